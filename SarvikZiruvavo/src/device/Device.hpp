// The object through which the user interface and the application objects see
// one module, or a recording opened for playback: the QML type "Device". It
// lives on the GUI thread and owns the module's worker (a SarvikDevice on a
// thread of its own, which makes every library call of the module) and its
// application objects. It relays: what a feature needs beyond a few lines is
// a part of its own beside it, which the Device's properties, signals and
// invokables forward to:
//   - WorkerChannel: the typed calls into the worker (queued, or blocking
//     where the answer is needed);
//   - WorkerWait: the guard of the nested event loop configure and the
//     firmware installation wait in (below);
//   - FirmwareInstallation: installing a carried firmware image;
//   - PlaybackControl: opening a recording, its player and its controls;
//   - FrameTap: the baseband frames and pulse-Doppler matrices taken off the
//     module's data.
//
// configure and the firmware installation wait for the worker in a nested
// event loop, during which GUI events keep flowing; a wait for a module that
// hangs where its port stays lasts seconds. waitingForWorker tells the pages
// that one runs, and when it has ended and its caller has returned. While one
// waits:
//   - a configure and a reconnection are refused, and an installation waits
//     its turn;
//   - applications that go (deactivation) are deleted only once the loop has
//     ended and control is back in the event loop below it, since one of
//     them may be the caller waiting in it;
//   - deleteLater on the Device likewise takes effect only then. Delete a
//     Device with deleteLater, or directly only while isWaitingForWorker is
//     false: a Device deleted under the loop ends the loop, and configure
//     returns a failure without touching it, but its applications go with it.
#pragma once

#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SarvikDeviceInfo.hpp"
#include "device/ConfigureResult.hpp"
#include "device/DeviceAppInterface.hpp"
#include "device/FirmwareInstallation.hpp"
#include "device/FrameTap.hpp"
#include "device/LibraryMetaTypes.hpp"
#include "device/PlaybackControl.hpp"
#include "device/SarvikDevice.hpp"
#include "device/WorkerChannel.hpp"
#include "device/WorkerWait.hpp"
#include "firmware/FirmwareImage.hpp"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DeviceAppFactory;
class FirmwareManager;
class SarvikDevice;

namespace QtDataVisualization {
class QSurface3DSeries;
}

class Device : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString defaultLogPath READ defaultLogPath CONSTANT)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString deviceFWVersion READ deviceFWVersion CONSTANT)
    Q_PROPERTY(QString latestFWVersion READ latestFWVersion CONSTANT)
    Q_PROPERTY(QString deviceInfo READ deviceInfo CONSTANT)
    Q_PROPERTY(QString deviceType READ deviceType CONSTANT)
    Q_PROPERTY(QString deviceUpgradeInfo READ deviceUpgradeInfo NOTIFY deviceUpgradeInfoChanged)
    Q_PROPERTY(
        BasebandScale basebandScale READ basebandScale WRITE setBasebandScale NOTIFY basebandScaleChanged)
    Q_PROPERTY(bool isDeviceUpgrading READ isDeviceUpgrading NOTIFY isDeviceUpgradingChanged)
    Q_PROPERTY(bool isDeviceActive READ isDeviceActive WRITE setActive NOTIFY isDeviceActiveChanged)
    Q_PROPERTY(
        bool basebandEnabled READ basebandEnabled WRITE setBasebandEnabled NOTIFY basebandEnabledChanged)
    Q_PROPERTY(bool pulseDopplerEnabled READ pulseDopplerEnabled WRITE setPulseDopplerEnabled NOTIFY
            pulseDopplerEnabledChanged)
    Q_PROPERTY(QQmlListProperty<DeviceAppInterface> deviceApps READ deviceApps NOTIFY deviceAppsChanged)
    Q_PROPERTY(DeviceAppInterface* activeDeviceApp READ activeDeviceApp NOTIFY activeDeviceAppChanged)
    Q_PROPERTY(bool isZ7Device READ isZ7Device CONSTANT)
    Q_PROPERTY(bool isDaxDevice READ isDaxDevice CONSTANT)
    Q_PROPERTY(bool inSafeMode READ inSafeMode CONSTANT)
    Q_PROPERTY(bool hasCrashDump READ hasCrashDump NOTIFY hasCrashDumpChanged)
    Q_PROPERTY(bool isPlaybackDevice READ isPlaybackDevice CONSTANT)
    Q_PROPERTY(bool playbackLoopModeEnabled READ playbackLoopModeEnabled WRITE setPlaybackLoopModeEnabled
            NOTIFY playbackLoopModeEnabledChanged)
    Q_PROPERTY(qint64 playbackDuration READ playbackDuration NOTIFY playbackDurationChanged)
    Q_PROPERTY(qint64 playbackPosition READ playbackPosition WRITE setPlaybackPosition NOTIFY
            playbackPositionChanged)
    Q_PROPERTY(
        PlaybackState playbackState READ playbackState WRITE setPlaybackState NOTIFY playbackStateChanged)
    Q_PROPERTY(float playbackRate READ playbackRate WRITE setPlaybackRate NOTIFY playbackRateChanged)
    // Constant for QML although another recording changes them: the pages
    // read them anew each time they show them.
    Q_PROPERTY(QString playbackParams READ playbackParams CONSTANT)
    Q_PROPERTY(QString playbackMetaString READ playbackMetaString CONSTANT)
    Q_PROPERTY(uint playbackDataTypes READ playbackDataTypes CONSTANT)
    Q_PROPERTY(bool supportsFrequencyBandSetting READ supportsFrequencyBandSetting CONSTANT)
    Q_PROPERTY(FirmwareImage::FirmwareClass firmwareClass READ firmwareClass CONSTANT)
    Q_PROPERTY(FirmwareImage::FirmwareState firmwareState READ firmwareState CONSTANT)
    Q_PROPERTY(bool supportsVitalSignsData READ supportsVitalSignsData CONSTANT)
    Q_PROPERTY(bool supportsNormalizedMovementList READ supportsNormalizedMovementList CONSTANT)
    Q_PROPERTY(bool supportsStoredNoiseMap READ supportsStoredNoiseMap CONSTANT)
    Q_PROPERTY(bool supportsDefaultNoiseMap READ supportsDefaultNoiseMap CONSTANT)
    Q_PROPERTY(bool moduleReplaced READ isModuleReplaced NOTIFY anotherModuleAnswered)
    Q_PROPERTY(bool waitingForWorker READ isWaitingForWorker NOTIFY waitingForWorkerChanged)

public:
    enum BasebandScale { LogarithmicBasebandScale = 0, LinearBasebandScale = 1 };
    Q_ENUM(BasebandScale)
    // The player's own state values.
    enum PlaybackState { StoppedState = 0, PlayingState = 1, PausedState = 2 };
    Q_ENUM(PlaybackState)

    // Bits of the supported-applications mask that name applications, in the
    // order the applications are made.
    static const quint32 applicationBits[9];

    // Exists only because QML type registration needs a default constructor;
    // calling it stops the program.
    Device();
    // The application factory must outlive the Device; none: the Device
    // makes no applications.
    Device(const SarvikDeviceInfo& info, FirmwareManager* firmwareManager, QObject* parent = nullptr,
        const DeviceAppFactory* appFactory = nullptr);
    // Deactivates, has the worker close the connection, stops the worker's
    // thread and deletes the worker; the player goes after it.
    ~Device() override;

    QString defaultLogPath() const;
    QString deviceName() const { return m_info.displayName; }
    QString deviceFWVersion() const { return m_info.firmwareVersion; }
    QString latestFWVersion() const { return m_firmware.latestVersion(); }
    QString deviceInfo() const { return m_info.description; }
    QString deviceType() const { return m_info.connectionKind; }
    QString deviceUpgradeInfo() const { return m_firmware.info(); }
    BasebandScale basebandScale() const { return BasebandScale(m_frames.scale()); }
    void setBasebandScale(BasebandScale scale);
    bool isDeviceUpgrading() const { return m_firmware.isUpgrading(); }
    bool isDeviceActive() const { return m_isDeviceActive; }
    // Activation makes the applications of the supported-applications mask
    // (after storing and deleting a crash dump the module holds; when
    // another module answers there, it is sent nothing more, and
    // anotherModuleAnswered tells it once control is back in the event
    // loop, when the owner has announced the Device active); deactivation
    // deletes them and has the worker close the connection.
    void setActive(bool active);
    bool basebandEnabled() const { return m_basebandEnabled; }
    void setBasebandEnabled(bool enabled);
    bool pulseDopplerEnabled() const { return m_pulseDopplerEnabled; }
    void setPulseDopplerEnabled(bool enabled);
    QQmlListProperty<DeviceAppInterface> deviceApps();
    DeviceAppInterface* activeDeviceApp() const { return m_activeApp; }
    bool isZ7Device() const { return m_info.deviceType > SarvikDeviceInfo::CorvidDevice; }
    bool isDaxDevice() const { return m_info.deviceType == SarvikDeviceInfo::DaxDevice; }
    bool inSafeMode() const { return m_info.connectionMode == SarvikDeviceInfo::SafeMode; }
    bool hasCrashDump() const { return m_info.hasCrashDump; }
    bool isPlaybackDevice() const { return m_info.deviceType == SarvikDeviceInfo::PlaybackDevice; }

    bool playbackLoopModeEnabled() const { return m_playback.loopModeEnabled(); }
    void setPlaybackLoopModeEnabled(bool enabled) { m_playback.setLoopModeEnabled(enabled); }
    qint64 playbackDuration() const { return m_playback.duration(); }
    qint64 playbackPosition() const { return m_playback.position(); }
    void setPlaybackPosition(qint64 ms) { m_playback.setPosition(ms); }
    PlaybackState playbackState() const { return PlaybackState(m_playback.state()); }
    void setPlaybackState(PlaybackState state) { m_playback.setState(Sarvik::DataPlayer::State(state)); }
    float playbackRate() const { return m_playback.rate(); }
    void setPlaybackRate(float rate) { m_playback.setRate(rate); }
    QString playbackParams() { return m_playback.parameters(); }
    QString playbackMetaString() { return m_playback.metaString(); }
    uint playbackDataTypes() const;

    bool supportsFrequencyBandSetting() const { return m_info.txFrequencyKnown; }
    FirmwareImage::FirmwareClass firmwareClass() const;
    FirmwareImage::FirmwareState firmwareState() const { return m_firmware.carriedState(); }
    bool supportsVitalSignsData() const;
    bool supportsNormalizedMovementList() const;
    bool supportsStoredNoiseMap() const { return m_info.supportedApps & 0x1000; }
    bool supportsDefaultNoiseMap() const { return m_info.supportedApps & 0x2000; }

    Q_INVOKABLE QString settingsFileName() const;
    Q_INVOKABLE bool inBootloaderMode() const
    {
        return m_info.connectionMode == SarvikDeviceInfo::BootloaderMode;
    }
    // The worker's error text (of the last configure or crash-dump call).
    Q_INVOKABLE QString errorString() const;
    // Why the last recording was refused.
    Q_INVOKABLE QString recordingErrorString() const { return m_playback.errorString(); }
    // What the user should know about the recording opened last, in one
    // line: values of its parameter file that it plays without. Empty when
    // there is nothing to tell.
    Q_INVOKABLE QString recordingNoticeString() const { return m_playback.noticeString(); }
    // What the user should know about the module on choosing it, in one
    // line: values it reported that the program uses the defaults for.
    // Empty when there is nothing to tell.
    Q_INVOKABLE QString moduleNoticeString() const { return m_info.notice; }
    Q_INVOKABLE bool loadNoiseMap();
    Q_INVOKABLE bool storeNoiseMap();
    Q_INVOKABLE bool deleteNoiseMap();
    // The file the module's crash dump was written to; empty when it failed.
    Q_INVOKABLE QString storeCrashDump();
    Q_INVOKABLE bool deleteCrashDump();
    // Installs the carried firmware image of that version for the module's
    // firmware class: deactivates the Device, shows the upgrade's progress
    // and status texts and, once no device search of its owner (the parent,
    // see DeviceOwner) runs, has the worker program the module; the end is
    // upgradeComplete or upgradeFailed, which the owner relays. Refused
    // while an upgrade runs, and for a Device that has no owner to report to.
    Q_INVOKABLE void installFirmware(const QString& version) { m_firmware.install(version); }

    // -- for the applications and the device manager

    // Sends the configuration to the module and waits (in a nested event
    // loop) until the worker has finished; the result carries the detection
    // zone the module reported. For playback a successful configure plays
    // the recording from its first record. A failure when it failed, when
    // another configure is running, or when the Device was deleted
    // meanwhile. The module is identified before anything else is sent to
    // it on every connection the worker makes (the first after the module
    // was chosen, or after tryReconnect): another module that answers on the
    // port (another model, serial number or firmware, as when modules are
    // swapped on one USB socket) is sent nothing more, the configure fails,
    // and anotherModuleAnswered says so (once); once one answered, every
    // configure fails at once. When the Device was deactivated while it
    // waited, the result says that its applications were let go, and a
    // recording is not played.
    ConfigureResult configure(SarvikDeviceConfiguration config);
    // Queued; the outcome comes back as recordingDirectoryReady or
    // recordingError. True at once.
    bool startRecording(
        Sarvik::DataTypes dataTypes, const QString& logPath, const Sarvik::RecordingOptions& options);
    void stopRecording(Sarvik::DataTypes dataTypes);
    // Whether the call could be queued.
    bool setBasenameForDataType(Sarvik::DataType type, const QString& basename);
    void setupRecordingErrorCallback()
    {
        if (SarvikDevice* worker = m_calls.worker())
            worker->setupRecordingErrorCallback();
    }
    void clearRecordingErrorCallback()
    {
        if (SarvikDevice* worker = m_calls.worker())
            worker->clearRecordingErrorCallback();
    }
    // Queues close to the worker.
    bool close();
    // Data types an application puts in the debug recording of its
    // configuration: performance status and string data.
    static quint32 debugRecordingDataTypes() { return 0x30; }
    const SarvikDeviceInfo& moduleInfo() const { return m_info; }
    // A newer record of the same module, for the worker only.
    void updateWorkerDeviceInfo(const SarvikDeviceInfo& info);
    bool isConnected() const;
    // Another module answered on the module's port in its place
    // (anotherModuleAnswered, or an installation that failed for it): the
    // Device no longer reaches its module.
    bool isModuleReplaced() const;
    QString orderCode() const { return m_info.orderCode; }
    QString serialNumber() const { return m_info.serialNumber; }
    QString itemNumber() const { return m_info.itemNumber; }
    // The module's id as the upgrade names it: the bootloader's module id in
    // bootloader mode, else the firmware id.
    QString moduleId() const;
    // The bootloader's tail in bootloader mode, else the extra information.
    QString extraInfo() const;
    // True while configure or an installation waits for the worker: delete
    // the Device with deleteLater then. The pages ask nothing of the module
    // meanwhile; waitingForWorkerChanged tells when a wait begins, and when
    // it has ended and its caller has returned to the event loop.
    bool isWaitingForWorker() const { return m_wait.isWaiting(); }

    // -- playback

    // Whether the recording holds every data type of the mask.
    bool recordingHasDataTypes(quint32 mask) const { return m_playback.recordingHasDataTypes(mask); }

    // Watches every call the Device makes into its worker: the method's name
    // and its arguments, before the call is made. For tests.
    using WorkerCallObserver = std::function<void(const QByteArray& method, const QVariantList& arguments)>;
    void setWorkerCallObserver(WorkerCallObserver observer) { m_calls.setObserver(std::move(observer)); }
    // The pause before an installation starts, and between its looks at a
    // running device search; and the worker's waits during the upgrade. For
    // tests; set them before installFirmware.
    void setUpgradeTimings(
        std::chrono::milliseconds retryInterval, const SarvikDevice::UpgradeWaits& workerWaits);

signals:
    void basebandEnabledChanged(bool enabled);
    void pulseDopplerEnabledChanged(bool enabled);
    void basebandScaleChanged();
    void deviceUpgradeProgress(double percent);
    void deviceModeChanged(int mode);
    void isDeviceUpgradingChanged(bool upgrading);
    void deviceUpgradeInfoChanged(QString info);
    void isDeviceActiveChanged(bool active);
    void deviceAppsChanged();
    void activeDeviceAppChanged(DeviceAppInterface* app);
    void hasCrashDumpChanged();
    void deviceNameChanged();
    void sigNewDataApp(uint contentId, QByteArray data);
    void sigNewBasebandFrame(uint contentId, uint frameCounter, double binLength, double rangeOffset,
        QList<qreal> amplitudeValues, QList<qreal> phaseValues);
    void sigNewPulseDopplerSurfaceDataAvailable(uint dopplerInstance);
    void sigNewDataFloat(uint contentId, uint info, QList<qreal> data);
    void debug(QString strLog);
    void playbackLoopModeEnabledChanged();
    void playbackPositionChanged();
    void playbackPositionUpdatedManually();
    void playbackStateChanged();
    void playbackRateChanged();
    void playbackDurationChanged();
    // Playback stopped by itself: the recording can no longer be read. The
    // reason names what.
    void playbackFailed(QString reason);
    void recordingDirectoryReady(QString path);
    void recordingError(QString error);
    // How a firmware installation ended; its owner relays them.
    void upgradeComplete();
    void upgradeFailed(QString reason);
    // Another module answered on the module's port (at a configure, a
    // reconnection or the activation's crash-dump step) and was sent nothing
    // but the reads that identified it; the message tells the user which,
    // and how it differs, for the page to show on its way back to the device
    // menu. Said once. An installation that meets another module fails
    // instead, with upgradeFailed naming it.
    void anotherModuleAnswered(QString message);
    // A wait for the worker began, or has ended and its caller has returned
    // to the event loop (isWaitingForWorker).
    void waitingForWorkerChanged();

public slots:
    // Makes the application at index the active one (activate) or only
    // disconnects the active one; an index out of range is ignored.
    void setDeviceAppActivatedAt(int index, bool activate);
    // Closes the connection and has the active application configure the
    // module again; false without an active application or when it failed.
    // The module that answers is identified first, with the device search's
    // reads of its mode, model, serial number and firmware, and configured
    // only when it is this Device's module; until one identifies itself,
    // nothing is sent but those reads, and no module is idled. When another
    // module answers, it is sent nothing more, the application's configure
    // fails (its running recording is closed, not resumed: execute finds no
    // connection), and anotherModuleAnswered tells it, the one message of
    // it; from then on (once isModuleReplaced) tryReconnect does nothing and
    // returns false. While the Device waits for its worker (a configure, a
    // reconnection or an installation runs), it does nothing either and
    // returns false: closing the connection would undo what that one sets
    // up. The call waits for the module in configure's nested event loop: a
    // page asks for it from the event loop, not from a handler of its own,
    // since the user may leave the page meanwhile.
    bool tryReconnect();
    // Opens a recording (its index file) for playback. False, with the
    // reason in recordingErrorString, when it is refused.
    bool setRecordingUrl(QUrl url);
    // Hands the oldest complete pulse-Doppler matrix of the instance to the
    // series.
    void updatePulseDopplerArray(QtDataVisualization::QSurface3DSeries* series, uint dopplerInstance)
    {
        m_frames.updatePulseDopplerArray(series, dopplerInstance);
    }
    void resetPulseDopplerData() { m_frames.resetPulseDopplerData(); }
    void resetPulseDopplerArray(QtDataVisualization::QSurface3DSeries* series);

protected:
    // Holds back the Device's deferred deletion while configure waits.
    bool event(QEvent* event) override;

private:
    void activate();
    void deactivate();
    // Connects the parts' and the worker's signals to the Device's own.
    void relaySignals();
    // Tells anotherModuleAnswered, once, when the worker met another module.
    void noticeOtherModule();

    QThread m_workerThread;
    WorkerChannel m_calls { nullptr };
    WorkerWait m_wait { *this, [this] { emit waitingForWorkerChanged(); } };
    QPointer<DeviceAppInterface> m_activeApp;
    bool m_isDeviceActive = false;
    bool m_ignoreUpdates = false;
    bool m_basebandEnabled = false;
    bool m_pulseDopplerEnabled = false;
    bool m_toldOtherModule = false;
    int m_serialBaudRate = 115200;
    SarvikDeviceInfo m_info;
    QList<DeviceAppInterface*> m_apps;
    const DeviceAppFactory* m_appFactory = nullptr;
    FrameTap m_frames { this };
    FirmwareInstallation m_firmware { *this, m_calls, m_wait, nullptr };
    // Holds the player, which goes after the worker (the worker reads from
    // it until it is deleted).
    PlaybackControl m_playback { m_info, m_calls, [this] { setActive(false); }, this };
};
