#include "WorkerWait.hpp"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>

bool WorkerWait::wait(QEventLoop& loop, QObject* worker)
{
    // A worker that vanishes would never answer.
    QObject::connect(worker, &QObject::destroyed, &loop, &QEventLoop::quit);
    const QPointer<QObject> alive(&m_device);
    m_loop = &loop;
    if (m_changed)
        m_changed();
    loop.exec();
    if (!alive)
        return false;
    m_loop = nullptr;
    m_releasedApplications = !m_appsToDelete.isEmpty();
    releaseAfterWait();
    // Told from the event loop below, once the caller has returned there.
    if (m_changed)
        QMetaObject::invokeMethod(&m_device, m_changed, Qt::QueuedConnection);
    return true;
}

void WorkerWait::abandon()
{
    if (m_loop) {
        m_loop->quit();
        m_loop = nullptr;
    }
}

void WorkerWait::deleteHeldApplications()
{
    qDeleteAll(m_appsToDelete);
    m_appsToDelete.clear();
}

void WorkerWait::deleteApplications(QList<DeviceAppInterface*> applications)
{
    if (m_loop) {
        m_appsToDelete += applications;
        return;
    }
    qDeleteAll(applications);
}

// Called on the stack that entered the wait, so the deletions it posts wait
// for the event loop below: the caller of configure, perhaps one of these
// applications, returns first.
void WorkerWait::releaseAfterWait()
{
    for (DeviceAppInterface* application : qAsConst(m_appsToDelete))
        application->deleteLater();
    m_appsToDelete.clear();
    if (m_deleteAfterWait) {
        m_deleteAfterWait = false;
        deleteLaterOutsideWaits();
    }
}

// The deletion the wait held back. Qt takes a second deleteLater of an object
// whose first one was delivered (here to the wait, which kept it) for one
// still pending and drops it whenever other events for the object wait, so
// the Device would never go. A new object's deleteLater, with the same rules
// of when it may run, takes its place; should the Device wait again by then,
// the deletion waits for that wait to end.
void WorkerWait::deleteLaterOutsideWaits()
{
    auto* standIn = new QObject;
    QObject::connect(standIn, &QObject::destroyed, [device = QPointer<QObject>(&m_device), this] {
        if (!device)
            return;
        if (m_loop)
            m_deleteAfterWait = true;
        else
            delete device.data();
    });
    standIn->deleteLater();
}

bool WorkerWait::holdsBack(QEvent* event)
{
    // A deletion requested from an event handled inside the wait would run
    // inside it too, under the caller of configure.
    if (event->type() == QEvent::DeferredDelete && m_loop) {
        m_deleteAfterWait = true;
        return true;
    }
    return false;
}
