// The installation of a carried firmware image on a Device's module: the
// upgrade's progress and status texts for the user interface, the wait for
// the owner's device search (which has the module's port open), the worker's
// upgrade (waited for in the Device's nested event loop) and how it ended.
// On the GUI thread, a part of its Device, whose properties and signals it
// feeds.
#pragma once

#include "firmware/FirmwareImage.hpp"

#include <QObject>
#include <QString>

#include <chrono>

class Device;
class FirmwareManager;
class WorkerChannel;
class WorkerWait;

class FirmwareInstallation : public QObject {
    Q_OBJECT

public:
    // Everything given must outlive this object (the Device owns it); no
    // firmware manager: no image is found.
    FirmwareInstallation(
        Device& device, WorkerChannel& worker, WorkerWait& wait, const FirmwareManager* firmwareManager);

    // The newest carried image of the module's firmware class, and whether
    // the module's version is carried, older or newer.
    QString latestVersion() const;
    FirmwareImage::FirmwareState carriedState() const;

    bool isUpgrading() const { return m_upgrading; }
    QString info() const { return m_info; }
    // The pause before an installation starts, and between its looks at a
    // running device search.
    void setRetryInterval(std::chrono::milliseconds interval) { m_retryInterval = interval; }

    // See Device::installFirmware.
    void install(const QString& version);
    // A status text of the worker's upgrade.
    void showStatus(const QString& info);

signals:
    void infoChanged(QString info);
    void upgradingChanged(bool upgrading);
    // The Device offers no applications while it upgrades.
    void applicationsChanged();
    void completed();
    void failed(QString reason);

private slots:
    // The installation's step once the retry interval has passed: waits
    // again while the owner searches or a configure waits, else has the
    // worker program the module and waits for it.
    void upgrade();
    void setUpgrading(bool value);

private:
    Device& m_device;
    WorkerChannel& m_worker;
    WorkerWait& m_wait;
    const FirmwareManager* m_firmwareManager;
    bool m_upgrading = false;
    QString m_info;
    // Handed to the worker's upgrade; nothing fills it.
    QString m_versionInfo;
    QString m_path;
    std::chrono::milliseconds m_retryInterval { 500 };
};
