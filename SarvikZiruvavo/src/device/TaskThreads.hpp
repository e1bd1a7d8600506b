// A few plain threads that run the tasks handed to them, for background work
// that needs no Qt event loop (the device search's listing and probes).
//
// Unlike a QThreadPool's, these threads make no event dispatcher: Qt gives
// every QThread one as it starts, and on this platform's dispatcher that
// takes a descriptor of its own (its wake-up), whose creation aborts the
// whole program when the process has no descriptor left. A task may post to
// other threads' objects (QMetaObject::invokeMethod, queued) and log, but
// must not start timers, event loops or anything else that needs an event
// loop on its own thread.
//
// At most `maximumThreads` run at once: a task started while all are busy
// waits for one, in the order started. Threads are made as tasks need them
// and kept, idle, until waitForDone(), which lets every task started run to
// its end and joins every thread (the destructor waits the same way). A task
// that throws is logged and ends; its thread goes on. Any thread may start
// tasks; waitForDone() must not be called by a task.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TaskThreads {
public:
    explicit TaskThreads(int maximumThreads);
    ~TaskThreads();
    TaskThreads(const TaskThreads&) = delete;
    TaskThreads& operator=(const TaskThreads&) = delete;

    // Runs task on an idle thread, or on a new one while there are fewer
    // than the maximum, or else once a thread is free. When the system
    // refuses a new thread the task waits for one that exists; with none at
    // all it is dropped with a warning, and the answer is false.
    bool start(std::function<void()> task);
    // Runs every task started, also those that wait, to its end and joins
    // every thread. Tasks started afterwards make threads anew.
    void waitForDone();

    int maximumThreadCount() const { return m_maximum; }
    // Threads made and not yet joined.
    int threadCount() const;

private:
    void serve();

    const int m_maximum;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // a task is waiting, or the threads are to end
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    int m_running = 0; // threads in a task
    bool m_ending = false;
};
