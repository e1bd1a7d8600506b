// The tests' message log: a module worker may log on its own thread while a
// test's log goes out of scope; the message must land in the log or nowhere,
// never in one that is being destroyed.
#include "support/MessageLog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MessageLogTest, LogsComeAndGoWhileAnotherThreadLogs)
{
    std::atomic_bool stop { false };
    std::atomic_int written { 0 };
    std::thread worker([&] {
        while (!stop) {
            qWarning("WARNING: from the worker");
            ++written;
        }
    });
    while (written == 0)
        std::this_thread::yield();
    // Each log goes while the worker may be handing it a message.
    for (int i = 0; i < 3000; ++i) {
        MessageLog log;
        log.count(QStringLiteral("WARNING: from the worker"));
    }
    stop = true;
    worker.join();
    EXPECT_GT(written.load(), 0);
}

} // namespace
