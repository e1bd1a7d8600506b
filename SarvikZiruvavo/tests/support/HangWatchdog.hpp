// A time limit for a step that may never return, such as a key press that
// sends Qt Quick round its focus chain for good: the event loop is then
// stuck, so no wait of the test itself can end it. Armed with a limit and a
// description, the watchdog's own thread ends the process with exit code 1
// and a "FAILED:" line when the step has not disarmed it in time; a hang
// then fails the test instead of holding the run until its time-out.
//
//     watchdog.arm(5000, "Tab on the device menu");
//     keyClick(Qt.Key_Tab);          // in QML, the runner's "watchdog"
//     watchdog.disarm();
//
// The limit only catches hangs: choose it many times what the step takes on
// a loaded machine. Arming again restarts it; the destructor disarms.
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class HangWatchdog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HangWatchdog() override;

    Q_INVOKABLE void arm(int limitMs, const QString& what);
    Q_INVOKABLE void disarm();

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_armed = false;
    std::thread m_thread;
};
