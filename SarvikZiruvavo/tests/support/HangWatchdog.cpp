/*
 * One watcher thread per arming holds the limit: it waits on the condition variable until m_armed
 * is false or the limit passes. disarm clears the flag under the mutex, wakes the thread and joins
 * it before returning.
 */
#include "HangWatchdog.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

HangWatchdog::~HangWatchdog()
{
    disarm();
}

void HangWatchdog::arm(int limitMs, const QString& what)
{
    // Joins any earlier watcher first, so at most one runs and m_thread is not assigned while
    // still joinable.
    disarm();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
    }
    m_thread = std::thread([this, limit = std::chrono::milliseconds(limitMs), what = what.toStdString()] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_disarmed.wait_for(lock, limit, [this] { return !m_armed; }))
            return;
        // The thread that should disarm is stuck: nothing else ends the run.
        std::fprintf(stderr, "FAILED: %s did not return within %lld ms: the program hangs\n", what.c_str(),
            static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    });
}

void HangWatchdog::disarm()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
    }
    m_disarmed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}
