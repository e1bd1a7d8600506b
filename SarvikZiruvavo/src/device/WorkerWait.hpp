// The guard of a Device's nested event loop: configure and the firmware
// installation wait for the worker in one, during which GUI events keep
// flowing (a wait for a module that hangs lasts as long as the library waits
// for its answers: seconds). While one waits:
//   - the callers refuse to start another (isWaiting);
//   - applications that go (deactivation) are deleted only once the loop has
//     ended and control is back in the event loop below it, since one of
//     them may be the caller waiting in it;
//   - a deferred deletion of the Device likewise takes effect only then (the
//     Device passes its DeferredDelete events through holdsBack).
// A Device deleted under the loop ends the loop; wait returns false then, and
// its caller touches nothing of the Device again.
//
// Whoever waits to ask the Device something (the pages) hears when a wait
// begins, and when it has ended and its caller has returned to the event
// loop below: the changed function runs then (on a Device deleted meanwhile,
// it does not run).
#pragma once

#include "device/DeviceAppInterface.hpp"

#include <QList>
#include <QObject>

#include <functional>

class QEvent;
class QEventLoop;

class WorkerWait {
public:
    // The Device whose waits this guards; this object is one of its
    // members. `changed` tells that isWaiting changed (see above).
    WorkerWait(QObject& device, std::function<void()> changed)
        : m_device(device)
        , m_changed(std::move(changed))
    { }

    bool isWaiting() const { return m_loop != nullptr; }
    // Runs the loop until something quits it (the worker's finishing
    // signal, or the worker going). False when the Device was deleted
    // meanwhile: nothing of it may be touched then.
    bool wait(QEventLoop& loop, QObject* worker);
    // Whether the last wait that ended let the Device's applications go (it
    // was deactivated meanwhile): its caller, one of them or working for
    // one, is to leave the module as it is.
    bool releasedApplications() const { return m_releasedApplications; }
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
    std::function<void()> m_changed;
    QEventLoop* m_loop = nullptr;
    QList<DeviceAppInterface*> m_appsToDelete;
    bool m_deleteAfterWait = false;
    bool m_releasedApplications = false;
};
