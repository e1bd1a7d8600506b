// The guard of a Device's nested event loop: configure and the firmware
// installation wait for the worker in one, during which GUI events keep
// flowing. While one waits:
//   - the callers refuse to start another (isWaiting);
//   - applications that go (deactivation) are deleted only once the loop has
//     ended and control is back in the event loop below it, since one of
//     them may be the caller waiting in it;
//   - a deferred deletion of the Device likewise takes effect only then (the
//     Device passes its DeferredDelete events through holdsBack).
// A Device deleted under the loop ends the loop; wait returns false then, and
// its caller touches nothing of the Device again.
#pragma once

#include "device/DeviceAppInterface.hpp"

#include <QList>
#include <QObject>

class QEvent;
class QEventLoop;

class WorkerWait {
public:
    // The Device whose waits this guards; this object is one of its members.
    explicit WorkerWait(QObject& device)
        : m_device(device)
    { }

    bool isWaiting() const { return m_loop != nullptr; }
    // Runs the loop until something quits it (the worker's finishing
    // signal, or the worker going). False when the Device was deleted
    // meanwhile: nothing of it may be touched then.
    bool wait(QEventLoop& loop, QObject* worker);
    // Deletes the applications, or holds them until the wait has ended.
    void deleteApplications(QList<DeviceAppInterface*> applications);
    // True when the event is the Device's deferred deletion and a wait runs:
    // it is held until the wait has ended.
    bool holdsBack(QEvent* event);
    // For the Device's destructor: ends a wait that runs, then (after the
    // Device has deleted its applications) deletes those it held.
    void abandon();
    void deleteHeldApplications();

private:
    // After a wait: what was to go meanwhile goes once control is back in
    // the event loop.
    void releaseAfterWait();
    void deleteLaterOutsideWaits();

    QObject& m_device;
    QEventLoop* m_loop = nullptr;
    QList<DeviceAppInterface*> m_appsToDelete;
    bool m_deleteAfterWait = false;
};
