/*
 * Runs queued functions on a bounded set of std::threads that share one mutex, condition variable
 * and task queue. start enqueues a task and adds a thread when the idle ones cannot take every
 * waiting task. Each thread loops in serve, taking tasks until the queue is empty and waitForDone
 * has set m_ending. waitForDone takes the threads, wakes them all and joins them.
 */
#include "TaskThreads.hpp"

#include <QDebug>

#include <exception>
#include <system_error>
#include <utility>

// A maximum of zero or less is taken as one thread.
TaskThreads::TaskThreads(int maximumThreads)
    : m_maximum(maximumThreads > 0 ? maximumThreads : 1)
{ }

TaskThreads::~TaskThreads()
{
    waitForDone();
}

bool TaskThreads::start(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
    // Each thread not in a task takes one of the waiting tasks.
    const size_t running = size_t(m_running);
    // For example, three threads with two in a task leave one idle; a second waiting task then
    // needs a new thread, if the maximum allows one.
    const size_t idle = m_threads.size() > running ? m_threads.size() - running : 0;
    if (m_tasks.size() > idle && m_threads.size() < size_t(m_maximum)) {
        try {
            m_threads.emplace_back([this] { serve(); });
        } catch (const std::system_error& e) {
            // A refused thread drops the task only when no thread exists to take it later.
            if (m_threads.empty()) {
                m_tasks.pop_back();
                qWarning().noquote() << "WARNING: no thread for a background task:" << e.what();
                return false;
            }
        }
    }
    m_wake.notify_one();
    return true;
}

void TaskThreads::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_ending; });
        // The queue is empty here only when ending, so every waiting task runs before the thread
        // leaves.
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        ++m_running;
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("caught std::exception:") + QString::fromUtf8(e.what());
        } catch (...) {
            qWarning().noquote() << "caught unknown exception";
        }
        // Gone before the count drops, with whatever it captured.
        task = nullptr;
        lock.lock();
        --m_running;
    }
}

void TaskThreads::waitForDone()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared after the joins, so threads made by later calls to start stay idle instead of
    // leaving on an empty queue.
    m_ending = false;
}

int TaskThreads::threadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_threads.size());
}
