/*
 * Implements Device. The constructor creates the worker, moves it onto its own thread, reads the
 * serial baud rate and the update setting, and wires the parts' signals to the Device's own. Calls
 * into the worker go through m_calls: post queues a call, and ask or await block until the answer
 * comes. configure waits for the worker in a nested QEventLoop that m_wait guards, and m_wait also
 * keeps deleted applications and deferred deletion back until that loop has ended. Activation
 * builds the applications from the factory bit by bit, and deactivation closes the connection and
 * hands them to m_wait for deletion.
 */
#include "Device.hpp"

#include "core/ApplicationProperties.hpp"
#include "device/ConnectionFactory.hpp"
#include "device/DeviceAppFactory.hpp"
#include "device/ModuleIdentity.hpp"
#include "device/PulseDopplerSurface.hpp"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

// activate walks this table in order, so the indices of m_apps, which setDeviceAppActivatedAt
// takes, follow this order among the bits the module supports.
const quint32 Device::applicationBits[9] = { 0x2, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400 };

namespace {

constexpr quint32 vitalSignsDataType = 0x10000;
constexpr quint32 normalizedMovementListDataType = 0x40000;
constexpr quint32 normalizedMovementListFeature = 0x800;

} // namespace

Device::Device()
{
    qFatal("do not use this constructor, it purely exists due to QML requirements");
}

Device::Device(const SarvikDeviceInfo& info, FirmwareManager* firmwareManager, QObject* parent,
    const DeviceAppFactory* appFactory)
    : QObject(parent)
    , m_calls(new SarvikDevice(info))
    , m_info(info)
    , m_appFactory(appFactory)
    , m_firmware(*this, m_calls, m_wait, firmwareManager)
{
    registerLibraryMetaTypes();
    registerSarvikDeviceConfiguration();
    // What answers on the port when the worker opens it may not be the
    // module the search found there.
    if (!isPlaybackDevice())
        m_calls.worker()->checkIdentityOnOpen();
    // The worker is moved before its thread starts, so the queued calls made through m_calls run
    // on the worker thread from the start.
    m_calls.worker()->moveToThread(&m_workerThread);
    m_workerThread.start(QThread::InheritPriority);

    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    // Only the value 1 turns the setting on; a missing key reads as 0.
    m_ignoreUpdates = settings.value(QStringLiteral("IgnoreUpdates"), 0).toInt() == 1;
    m_serialBaudRate = settings.value(QStringLiteral("SarvikSerial/BaudRate"), 115200).toInt();
    // Wiring comes last, after the worker has been moved, so that connections between the two
    // objects on different threads are queued.
    relaySignals();
}

void Device::relaySignals()
{
    SarvikDevice* worker = m_calls.worker();
    // The applications hear of a packet before the frame tap takes it.
    connect(worker, &SarvikDevice::sigNewDataApp, this, &Device::sigNewDataApp);
    connect(worker, &SarvikDevice::sigNewDataApp, &m_frames, &FrameTap::take);
    connect(worker, &SarvikDevice::sigNewDataFloat, this, &Device::sigNewDataFloat);
    connect(worker, &SarvikDevice::firmwareUpgradeProgress, this, &Device::deviceUpgradeProgress);
    connect(worker, &SarvikDevice::firmwareUpgradeStatus, &m_firmware, &FirmwareInstallation::showStatus);
    // These two run from the GUI thread to the worker, so the worker's slots get the new value
    // queued on its own thread.
    connect(this, &Device::basebandEnabledChanged, worker, &SarvikDevice::onBasebandEnabledChanged);
    connect(this, &Device::pulseDopplerEnabledChanged, worker, &SarvikDevice::onPulseDopplerEnabledChanged);
    connect(worker, &SarvikDevice::recordingDirectoryReady, this, &Device::recordingDirectoryReady);
    connect(worker, &SarvikDevice::recordingError, this, &Device::recordingError);

    connect(&m_frames, &FrameTap::basebandFrame, this, &Device::sigNewBasebandFrame);
    connect(&m_frames, &FrameTap::pulseDopplerSurfaceReady, this,
        &Device::sigNewPulseDopplerSurfaceDataAvailable);

    connect(&m_firmware, &FirmwareInstallation::infoChanged, this, &Device::deviceUpgradeInfoChanged);
    connect(&m_firmware, &FirmwareInstallation::upgradingChanged, this, &Device::isDeviceUpgradingChanged);
    connect(&m_firmware, &FirmwareInstallation::applicationsChanged, this, &Device::deviceAppsChanged);
    connect(&m_firmware, &FirmwareInstallation::completed, this, &Device::upgradeComplete);
    connect(&m_firmware, &FirmwareInstallation::failed, this, &Device::upgradeFailed);

    connect(
        &m_playback, &PlaybackControl::loopModeEnabledChanged, this, &Device::playbackLoopModeEnabledChanged);
    connect(&m_playback, &PlaybackControl::positionChanged, this, &Device::playbackPositionChanged);
    connect(&m_playback, &PlaybackControl::positionUpdatedManually, this,
        &Device::playbackPositionUpdatedManually);
    connect(&m_playback, &PlaybackControl::stateChanged, this, &Device::playbackStateChanged);
    connect(&m_playback, &PlaybackControl::rateChanged, this, &Device::playbackRateChanged);
    connect(&m_playback, &PlaybackControl::durationChanged, this, &Device::playbackDurationChanged);
    connect(&m_playback, &PlaybackControl::failed, this, &Device::playbackFailed);
}

Device::~Device()
{
    // Deleted under configure's loop: the loop ends, and configure returns
    // without touching this object again.
    m_wait.abandon();
    // Deactivating here closes the connection and hands the applications to m_wait; because the
    // Device will not see another event-loop turn, the held applications are then deleted at once.
    setActive(false);
    m_wait.deleteHeldApplications();
    // Waited for, so that the module is idled and the connection deleted on
    // the worker's thread before that thread stops.
    m_calls.await("close", &SarvikDevice::close);
    // The worker is deleted only after its thread has finished, so no queued call can still be
    // running in it.
    m_workerThread.quit();
    m_workerThread.wait();
    delete m_calls.worker();
}

// ---- Calls into the worker ----------------------------------------------------

ConfigureResult Device::configure(SarvikDeviceConfiguration config)
{
    SarvikDevice* worker = m_calls.worker();
    // Without a worker, the default result is a failure with no zone, and applications are not
    // reported as released.
    if (!worker)
        return {};
    // Only one nested wait runs at a time; a second configure from a handler inside the loop is
    // refused.
    if (m_wait.isWaiting()) {
        qWarning().noquote() << "WARNING: configure refused: the Device waits for its worker already";
        return {};
    }
    if (isModuleReplaced()) {
        qWarning().noquote() << "ERROR: configure refused: another module answered on the module's port";
        noticeOtherModule();
        return {};
    }
    bool arrived = false;
    ConfigureResult result;
    QEventLoop loop;
    // The local loop is the connection's context, so the connection is removed when configure
    // returns, and a late configureFinished cannot write to the dead locals captured by reference.
    connect(worker, &SarvikDevice::configureFinished, &loop,
        [&](bool success, bool zoneReported, float zoneStart, float zoneEnd) {
            arrived = true;
            result.success = success;
            if (zoneReported)
                result.reportedZone = ConfigureResult::Zone { zoneStart, zoneEnd };
            loop.quit();
        });
    // If the call could not be queued, nothing will arrive, so the function returns before
    // entering the loop.
    if (!m_calls.post("configure", &SarvikDevice::configure, config))
        return {};
    // False means the Device was deleted under the loop; the function returns at once without
    // touching any member.
    if (!m_wait.wait(loop, worker))
        return {};

    // The loop ended without configureFinished, so there is no outcome to report.
    if (!arrived)
        return {};
    // The worker's identity check on this connection may just have met another module; that is
    // reported now, once.
    noticeOtherModule();
    result.applicationsReleased = m_wait.releasedApplications();
    const QString error = errorString();
    // A non-empty worker error turns even a reported success into failure, but a zone that was
    // read back is kept in the result.
    if (!result.success || !error.isEmpty()) {
        qWarning().noquote() << "ERROR:" << (error.isEmpty() ? QStringLiteral("configure failed") : error);
        result.success = false;
        return result;
    }
    // A recording the user left meanwhile is not played.
    if (!result.applicationsReleased)
        m_playback.play();
    return result;
}

bool Device::startRecording(
    Sarvik::DataTypes dataTypes, const QString& logPath, const Sarvik::RecordingOptions& options)
{
    return m_calls.post("startRecording", &SarvikDevice::startRecording, dataTypes, logPath, options);
}

void Device::stopRecording(Sarvik::DataTypes dataTypes)
{
    // Whether the call could be queued is not passed on.
    m_calls.post("stopRecording", &SarvikDevice::stopRecording, dataTypes);
}

bool Device::setBasenameForDataType(Sarvik::DataType type, const QString& basename)
{
    return m_calls.post("setBasenameForDataType", &SarvikDevice::setBasenameForDataType, type, basename);
}

bool Device::close()
{
    return m_calls.post("close", &SarvikDevice::close);
}

void Device::updateWorkerDeviceInfo(const SarvikDeviceInfo& info)
{
    if (SarvikDevice* worker = m_calls.worker())
        worker->setDeviceInfo(info);
}

bool Device::isModuleReplaced() const
{
    const SarvikDevice* worker = m_calls.worker();
    return worker && worker->otherModule();
}

void Device::noticeOtherModule()
{
    const SarvikDevice* worker = m_calls.worker();
    // The flag is set before the emit, so a handler that reaches this method again emits nothing
    // more.
    if (m_toldOtherModule || !worker)
        return;
    const std::optional<SarvikDeviceInfo> other = worker->otherModule();
    if (!other)
        return;
    m_toldOtherModule = true;
    emit anotherModuleAnswered(
        QStringLiteral("Another module answered on %1: %2. Returning to the device menu.")
            .arg(other->portName, otherModuleDescription(m_info, *other)));
}

bool Device::isConnected() const
{
    const SarvikDevice* worker = m_calls.worker();
    return worker && worker->isOpen();
}

QString Device::errorString() const
{
    const SarvikDevice* worker = m_calls.worker();
    return worker ? worker->lastError() : QString();
}

// ---- Activation and the applications -------------------------------------------

void Device::setActive(bool active)
{
    // A repeated value does nothing, so the destructor's setActive(false) after an earlier
    // deactivation does no second close or emit.
    if (active == m_isDeviceActive)
        return;
    m_isDeviceActive = active;
    if (active)
        activate();
    else
        deactivate();
}

void Device::deactivate()
{
    close();
    // The list is emptied before deviceAppsChanged, so QML sees no applications while the objects
    // still exist; they are deleted only through m_wait after the active one is cleared.
    QList<DeviceAppInterface*> applications;
    applications.swap(m_apps);
    emit deviceAppsChanged();
    if (m_activeApp) {
        m_activeApp = nullptr;
        emit activeDeviceAppChanged(nullptr);
    }
    m_wait.deleteApplications(applications);
    ApplicationProperties::setConsoleLogEnabled(false);
    emit isDeviceActiveChanged(false);
}

void Device::activate()
{
    ApplicationProperties::setConsoleLogEnabled(true);
    // The crash dump is handled before any application is made, so the dump is read before an
    // application configures the module.
    if (m_info.hasCrashDump) {
        // The module keeps its dump until it is safe on disk; another module
        // that answers in its place is not asked for one.
        if (!storeCrashDump().isEmpty())
            deleteCrashDump();
        else if (!isModuleReplaced())
            qWarning().noquote() << "WARNING: the module keeps its crash dump: storing it failed:"
                                 << errorString();
    }
    // Any applications still listed are swapped out and deleted through m_wait only after the new
    // list has been announced.
    QList<DeviceAppInterface*> previous;
    previous.swap(m_apps);
    // For example, supportedApps 0x12 gives the bits 0x2 and 0x10, which make two applications in
    // that order; a null from the factory is skipped.
    for (const quint32 bit : applicationBits) {
        if (!m_appFactory || !(m_info.supportedApps & bit))
            continue;
        if (DeviceAppInterface* application = m_appFactory->createApplication(bit, *this))
            m_apps.append(application);
    }
    // Each application is initialized only once the full list exists.
    for (DeviceAppInterface* application : qAsConst(m_apps))
        application->initialize();
    emit deviceAppsChanged();
    m_wait.deleteApplications(previous);
    emit isDeviceActiveChanged(true);
    // The user interface hears it from the Device it has been told is the
    // active one: its owner says so after this returns.
    if (isModuleReplaced())
        QTimer::singleShot(0, this, [this] { noticeOtherModule(); });
}

bool Device::event(QEvent* event)
{
    // Events that m_wait holds back are consumed here and never reach QObject::event.
    if (m_wait.holdsBack(event))
        return true;
    return QObject::event(event);
}

QQmlListProperty<DeviceAppInterface> Device::deviceApps()
{
    // The QML list reads m_apps directly, so it follows every later swap without being rebuilt.
    return QQmlListProperty<DeviceAppInterface>(this, &m_apps);
}

void Device::setDeviceAppActivatedAt(int index, bool activate)
{
    if (index < 0 || index >= m_apps.size())
        return;
    // Any switch, including a plain disconnect, first disconnects the current application and
    // turns baseband data off.
    if (m_activeApp)
        m_activeApp->disconnectFromDevice();
    if (m_basebandEnabled)
        setBasebandEnabled(false);
    if (activate) {
        m_activeApp = m_apps.at(index);
        m_activeApp->connectToDevice();
    }
    emit activeDeviceAppChanged(m_activeApp);
}

bool Device::tryReconnect()
{
    if (isModuleReplaced())
        return false;
    if (m_wait.isWaiting()) {
        qWarning().noquote() << "WARNING: reconnect refused: the Device waits for its worker already";
        return false;
    }
    // Whatever answers on the port now is not known to be this module.
    if (SarvikDevice* worker = m_calls.worker(); worker && !isPlaybackDevice())
        worker->checkIdentityOnOpen();
    close();
    // A playback that runs is stopped before the active application configures again.
    m_playback.stop();
    if (!m_activeApp)
        return false;
    return m_activeApp->reconnect();
}

// ---- Properties ----------------------------------------------------------------

QString Device::defaultLogPath() const
{
    return ApplicationProperties::defaultLogPath();
}

QString Device::settingsFileName() const
{
    return ApplicationProperties::settingsFileName();
}

FirmwareImage::FirmwareClass Device::firmwareClass() const
{
    return FirmwareImage::FirmwareClass(m_info.firmwareClass);
}

bool Device::supportsVitalSignsData() const
{
    // A recording is judged by the data types it holds; a live module is judged by its firmware
    // flag.
    return isPlaybackDevice() ? recordingHasDataTypes(vitalSignsDataType) : m_info.firmwareAtLeast1_5_10;
}

bool Device::supportsNormalizedMovementList() const
{
    return isPlaybackDevice() ? recordingHasDataTypes(normalizedMovementListDataType)
                              : (m_info.supportedApps & normalizedMovementListFeature) != 0;
}

QString Device::moduleId() const
{
    return inBootloaderMode() ? m_info.bootloaderModuleId : m_info.firmwareId;
}

QString Device::extraInfo() const
{
    return inBootloaderMode() ? m_info.bootloaderTail : m_info.extraInfo;
}

void Device::setBasebandScale(BasebandScale scale)
{
    // The signal is emitted only when the tap reports that the scale changed.
    if (m_frames.setScale(BasebandFrameDecoder::Scale(scale)))
        emit basebandScaleChanged();
}

void Device::setBasebandEnabled(bool enabled)
{
    // An unchanged value sends nothing to the worker.
    if (enabled == m_basebandEnabled)
        return;
    m_basebandEnabled = enabled;
    emit basebandEnabledChanged(enabled);
}

void Device::setPulseDopplerEnabled(bool enabled)
{
    if (enabled == m_pulseDopplerEnabled)
        return;
    m_pulseDopplerEnabled = enabled;
    emit pulseDopplerEnabledChanged(enabled);
}

void Device::resetPulseDopplerArray(QtDataVisualization::QSurface3DSeries* series)
{
    PulseDopplerSurface::reset(series);
}

// ---- Firmware installation, noise maps and crash dumps -------------------------------

void Device::setUpgradeTimings(
    std::chrono::milliseconds retryInterval, const SarvikDevice::UpgradeWaits& workerWaits)
{
    m_firmware.setRetryInterval(retryInterval);
    if (SarvikDevice* worker = m_calls.worker())
        worker->setUpgradeWaits(workerWaits);
}

bool Device::loadNoiseMap()
{
    // Device types below Osprey return false without a call to the worker, because && stops first.
    return m_info.deviceType >= SarvikDeviceInfo::OspreyDevice
        && m_calls.ask("loadNoiseMap", &SarvikDevice::loadNoiseMap);
}

bool Device::storeNoiseMap()
{
    return m_info.deviceType >= SarvikDeviceInfo::OspreyDevice
        && m_calls.ask("storeNoiseMap", &SarvikDevice::storeNoiseMap);
}

bool Device::deleteNoiseMap()
{
    return m_info.deviceType >= SarvikDeviceInfo::OspreyDevice
        && m_calls.ask("deleteNoiseMap", &SarvikDevice::deleteNoiseMap);
}

QString Device::storeCrashDump()
{
    // The file name carries a timestamp with one-second resolution, so two dumps stored in the
    // same second get the same name.
    const QString fileName
        = QStringLiteral("%1/sarvik_crash_dump_%2.dat")
              .arg(ApplicationProperties::defaultLogPath(),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
    // This blocks until the worker answers; the empty string on failure is what activate checks.
    return m_calls.ask("storeCrashDumpToDisk", &SarvikDevice::storeCrashDumpToDisk, fileName) ? fileName
                                                                                              : QString();
}

bool Device::deleteCrashDump()
{
    if (!m_calls.ask("deleteCrashDumpOnModule", &SarvikDevice::deleteCrashDumpOnModule))
        return false;
    // The local record and the display-name marker change only after the module has confirmed the
    // deletion.
    m_info.hasCrashDump = false;
    m_info.displayName.remove(crashDumpMarker);
    emit hasCrashDumpChanged();
    emit deviceNameChanged();
    return true;
}

// ---- Playback ------------------------------------------------------------------------

uint Device::playbackDataTypes() const
{
    // A recording without this metadata key reads as 0, which means no data types.
    return m_info.metadata.value(QStringLiteral("dataTypes")).toUInt();
}

bool Device::setRecordingUrl(QUrl url)
{
    if (!isPlaybackDevice())
        return m_playback.refuse(QStringLiteral("device is not a playback device"));
    if (!m_isDeviceActive)
        return m_playback.refuse(QStringLiteral("device not active"));
    // The worker must read from no player while this one is replaced.
    if (isConnected() || m_activeApp || m_wait.isWaiting())
        return m_playback.refuse(QStringLiteral("device app active"));
    if (!m_playback.open(url.toLocalFile()))
        return false;
    setActive(true);
    return true;
}
