/*
 * Runs one firmware installation on a Device's module from the GUI thread. install refuses to
 * start while an upgrade runs or when the Device's parent is not a DeviceOwner. Otherwise it has
 * the owner follow the upgrade, builds the image's resource path, marks the Device inactive and
 * upgrading, and schedules upgrade. upgrade reschedules itself while the owner searches or a
 * WorkerWait waits. Then it posts upgradeFirmware to the worker and runs a local event loop until
 * the worker's upgradeFirmwareFinished quits it. The Device's error string then decides between
 * failed and completed, and upgrading is cleared before either signal.
 */
#include "FirmwareInstallation.hpp"

#include "core/ApplicationProperties.hpp"
#include "device/Device.hpp"
#include "device/DeviceOwner.hpp"
#include "device/WorkerChannel.hpp"
#include "device/WorkerWait.hpp"
#include "firmware/FirmwareManager.hpp"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

// Parented to the Device, so Qt deletes it with the Device; the info text reads "No upgrade" until
// an installation sets it.
FirmwareInstallation::FirmwareInstallation(
    Device& device, WorkerChannel& worker, WorkerWait& wait, const FirmwareManager* firmwareManager)
    : QObject(&device)
    , m_device(device)
    , m_worker(worker)
    , m_wait(wait)
    , m_firmwareManager(firmwareManager)
    , m_info(QStringLiteral("No upgrade"))
{ }

QString FirmwareInstallation::latestVersion() const
{
    // Without a firmware manager there is no carried image: the latest version is empty and
    // carriedState reports FirmwareNotOnDisk.
    return m_firmwareManager ? m_firmwareManager->latestVersion(m_device.firmwareClass()) : QString();
}

FirmwareImage::FirmwareState FirmwareInstallation::carriedState() const
{
    if (!m_firmwareManager)
        return FirmwareImage::FirmwareNotOnDisk;
    return m_firmwareManager->stateForVersion(m_device.firmwareClass(), m_device.deviceFWVersion());
}

void FirmwareInstallation::install(const QString& version)
{
    // A second installation would reach the module while the first one
    // programs it.
    if (m_upgrading) {
        qWarning().noquote() << "WARNING: firmware installation refused: an upgrade is running";
        return;
    }
    // The outcome goes to the device manager; without one the user interface
    // would wait for it for ever.
    DeviceOwner* owner = dynamic_cast<DeviceOwner*>(m_device.parent());
    if (!owner) {
        qWarning().noquote() << "WARNING: firmware installation refused: no device manager to report to";
        return;
    }
    // Told before anything else changes, so the owner is already listening when upgrade emits
    // completed or failed.
    owner->followUpgradeOf(m_device);
    const FirmwareImage::FirmwareClass firmwareClass = m_device.firmwareClass();
    const QString fileName
        = m_firmwareManager ? m_firmwareManager->fileName(firmwareClass, version) : QString();
    // Vallorin images come from the vallorin folder, and every other class, DAX or unknown, from
    // the dax folder. For example, version 1.6.0 with file x.hex gives
    // ":/hex/vallorin/1.6.0/x.hex".
    const QString pattern = firmwareClass == FirmwareImage::Vallorin ? QStringLiteral(":/hex/vallorin/%1/%2")
                                                                     : QStringLiteral(":/hex/dax/%1/%2");
    m_path = pattern.arg(version, fileName);
    m_device.setActive(false);
    setUpgrading(true);
    emit applicationsChanged();
    m_info = tr("Please wait while firmware version %1 is installed onto your Sarvik Module").arg(version);
    emit infoChanged(m_info);
    // The first step runs from the event loop after one retry interval, 500 ms unless
    // setRetryInterval changed it.
    QTimer::singleShot(m_retryInterval, this, &FirmwareInstallation::upgrade);
}

void FirmwareInstallation::upgrade()
{
    if (!m_upgrading) {
        qWarning().noquote() << "WARNING: Attempting to trigger device upgrade while isUpgrading is false";
        return;
    }
    m_info = QStringLiteral("-- Module upgrade --\nEntering upgrade mode");
    emit infoChanged(m_info);
    const DeviceOwner* owner = dynamic_cast<DeviceOwner*>(m_device.parent());
    // The search opens the ports, the module's among them; and a configure
    // that still waits for the worker goes first.
    if ((owner && owner->isSearching()) || m_wait.isWaiting()) {
        if (ApplicationProperties::logLevel() > 0)
            qDebug().noquote() << "Waiting for device manager to finish device search";
        QTimer::singleShot(m_retryInterval, this, &FirmwareInstallation::upgrade);
        return;
    }
    if (m_path.isEmpty()) {
        QCoreApplication::processEvents();
        m_info = QStringLiteral("Module upgrade failed!\nUnable to find firmware for id: ")
            + m_device.moduleId() + QStringLiteral("\nPlease contact Kestrom support");
        emit infoChanged(m_info);
        setUpgrading(false);
        return;
    }
    SarvikDevice* worker = m_worker.worker();
    QEventLoop loop;
    // Connected before the job is posted, so a fast finish cannot fire before the loop is
    // listening for it.
    if (worker)
        connect(worker, &SarvikDevice::upgradeFirmwareFinished, &loop, &QEventLoop::quit);
    if (!m_worker.post("upgradeFirmware", &SarvikDevice::upgradeFirmware, m_path, m_versionInfo)) {
        setUpgrading(false);
        return;
    }
    if (!m_wait.wait(loop, worker))
        return;
    // The worker's result comes back through the Device's error string: empty means the upgrade
    // succeeded.
    const QString error = m_device.errorString();
    if (!error.isEmpty()) {
        qWarning().noquote() << "ERROR:" << error;
        m_info = error;
        emit infoChanged(m_info);
        setUpgrading(false);
        emit failed(m_info);
        return;
    }
    setUpgrading(false);
    emit completed();
}

void FirmwareInstallation::showStatus(const QString& info)
{
    m_info = info;
    emit infoChanged(info);
}

void FirmwareInstallation::setUpgrading(bool value)
{
    // Emits only on a change, so clearing a flag that is already clear signals nothing.
    if (value == m_upgrading)
        return;
    m_upgrading = value;
    emit upgradingChanged(value);
}
