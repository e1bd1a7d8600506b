// The tests' watchdog: a step that does not return in time ends the program
// with a failure that names it (the test run must not hang with it), and a
// step that returns leaves the program running.
#include "support/HangWatchdog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Stuck far longer than the watchdog allows, but not for good: a watchdog
// that never fires fails the death test instead of holding the run.
void stuckStep()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(HangWatchdogTest, AStepThatHangsEndsTheProgramWithAFailureNamingIt)
{
    EXPECT_EXIT(
        {
            HangWatchdog watchdog;
            watchdog.arm(100, QStringLiteral("Tab on the device menu"));
            stuckStep();
            watchdog.disarm();
        },
        ::testing::ExitedWithCode(1), "FAILED: Tab on the device menu did not return within 100 ms");
}

TEST(HangWatchdogTest, AStepThatReturnsLeavesTheProgramRunning)
{
    HangWatchdog watchdog;
    for (int step = 0; step < 3; ++step) {
        watchdog.arm(60000, QStringLiteral("a quick step"));
        watchdog.disarm();
    }
    // Armed when it goes: its destructor disarms it.
    HangWatchdog leftArmed;
    leftArmed.arm(60000, QStringLiteral("a step the test forgot"));
}

} // namespace
