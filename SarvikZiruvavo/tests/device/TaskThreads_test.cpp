// The search's threads: how many run at once, that every task started runs,
// that they make no event loop (and so no descriptor of their own), and that
// a task that throws costs only itself.
#include "device/TaskThreads.hpp"

#include "support/DescriptorLimit.hpp"
#include "support/DeviceHarness.hpp"
#include "support/MessageLog.hpp"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// Tasks that hold their thread until the test lets them go, counting how
// many run at once.
class HeldTasks {
public:
    std::function<void()> task()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_running;
            m_mostAtOnce = std::max(m_mostAtOnce, m_running);
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            --m_running;
            ++m_ended;
        };
    }
    // Waits, bounded, until `count` run at once; whether they do.
    bool running(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_running == count; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int mostAtOnce() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mostAtOnce;
    }
    int ended() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    int m_mostAtOnce = 0;
    int m_ended = 0;
    bool m_released = false;
};

TEST(TaskThreadsTest, RunsAtMostItsThreadsAtOnceAndEveryTaskStarted)
{
    TaskThreads threads(3);
    HeldTasks held;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(threads.start(held.task()));
    ASSERT_TRUE(held.running(3));
    // The seven others wait for a thread; none is made for them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(3, threads.threadCount());

    held.release();
    threads.waitForDone();
    EXPECT_EQ(10, held.ended());
    EXPECT_EQ(3, held.mostAtOnce());
    EXPECT_EQ(0, threads.threadCount());

    // Started again after waiting: threads are made anew.
    std::atomic<bool> ran { false };
    EXPECT_TRUE(threads.start([&ran] { ran = true; }));
    threads.waitForDone();
    EXPECT_TRUE(ran);
}

// A QThread makes an event dispatcher as it starts, which takes a
// descriptor (and aborts the program where there is none); these threads
// make none, also when their task logs and posts to another thread.
TEST(TaskThreadsTest, ItsThreadsMakeNoEventLoopAndTakeNoDescriptor)
{
    const int before = DescriptorLimit::open();
    TaskThreads threads(4);
    HeldTasks held;
    QObject receiver;
    std::atomic<int> dispatchers { 0 };
    std::atomic<int> delivered { 0 };
    for (int i = 0; i < 4; ++i)
        threads.start([&] {
            qDebug() << "a task logs";
            QMetaObject::invokeMethod(
                &receiver, [&delivered] { ++delivered; }, Qt::QueuedConnection);
            if (QAbstractEventDispatcher::instance(QThread::currentThread()))
                ++dispatchers;
            held.task()();
        });
    ASSERT_TRUE(held.running(4));
    EXPECT_EQ(before, DescriptorLimit::open());
    held.release();
    threads.waitForDone();
    EXPECT_EQ(0, dispatchers.load());
    EXPECT_TRUE(waitUntil([&] { return delivered == 4; }));
}

TEST(TaskThreadsTest, ATaskThatThrowsIsLoggedAndItsThreadGoesOn)
{
    MessageLog log;
    TaskThreads threads(1);
    std::atomic<bool> ran { false };
    threads.start([] { throw std::runtime_error("probe failed"); });
    threads.start([] { throw 42; });
    threads.start([&ran] { ran = true; });
    threads.waitForDone();
    EXPECT_TRUE(ran);
    EXPECT_EQ(1, log.count(QStringLiteral("caught std::exception:probe failed")));
    EXPECT_EQ(1, log.count(QStringLiteral("caught unknown exception")));
}

} // namespace
