/*
 * Implements the shared behaviour of every sensor application: the execute sequence, which stops
 * recording and the device-alive timer, configures the module through the Device and then calls
 * the subclass hooks and resumes; the guarded configureDevice call; the recording flag; and the
 * file-split, header and settings helpers. configureDevice sets m_configuring while the Device
 * waits for its worker, and event() holds back a deferred deletion until that wait ends. A
 * QPointer lets configureDevice notice that the object was deleted meanwhile. One atomic flag,
 * shared by all applications, makes a failing settings file get reported once until a write
 * succeeds again.
 */
#include "DeviceApp.hpp"

#include "apps/SleepAnalysisInterface.hpp"
#include "apps/SleepAnalysisPlugin.hpp"
#include "apps/ZoneGrid.hpp"
#include "core/ApplicationProperties.hpp"
#include "core/TextLogHeader.hpp"
#include "device/Device.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QSettings>

#include <atomic>
#include <limits>

namespace {

// Decimal units: a split of 15 KiloByte becomes 15000 bytes and 15 MegaByte becomes 15000000.
constexpr qint64 bytesPerKiloByte = 1000;
constexpr qint64 bytesPerMegaByte = 1000000;
// The recorder takes no smaller byte split.
constexpr qint64 smallestByteSplit = 10000;
// Opens the header, the module-settings block and the end of every text log header.
const char* const dashedLine = "#-------------------------------------";

// Whether a failed write of the settings file has been reported and no
// write has succeeded since: the user hears of it once, not at every apply.
std::atomic_bool s_settingsFailureReported { false };

} // namespace

// resultOf compares the worker's error text with this exact string; any other wording counts as an
// ordinary failure.
const char* const DeviceApp::intentionalResetError = "failed to set sensor mode run";

DeviceApp::DeviceApp()
    : m_device(nullptr)
{
    // qFatal ends the program, so no object ever has a null m_device.
    qFatal("do not use this constructor, it purely exists due to QML requirements");
}

DeviceApp::DeviceApp(Device* parent)
    : DeviceAppInterface(parent)
    , m_device(parent)
{
    // Signals carry it, also to QML and across queued connections.
    qRegisterMetaType<InitializationResult>("DeviceApp::InitializationResult");
    // Starting from the band the module reports makes a fresh application and "Defaults" agree.
    m_frequencyBand = moduleFrequencyBand();
    connect(parent, &Device::debug, this, &DeviceApp::debug);
    // Every baseband frame the Device announces updates frameCounter, through
    // onSigNewBasebandFrame.
    connect(parent, &Device::sigNewBasebandFrame, this, &DeviceApp::onSigNewBasebandFrame);
    // A recording failure reported by the Device ends this application's recording flag in
    // onRecordingError.
    connect(parent, &Device::recordingError, this, &DeviceApp::onRecordingError);
}

DeviceApp::~DeviceApp() = default;

// ---- The base's operations ------------------------------------------------------

void DeviceApp::initialize() { }

QString DeviceApp::appName() const
{
    return QString();
}

QString DeviceApp::descriptiveName() const
{
    return appName();
}

quint32 DeviceApp::profileId() const
{
    return 0;
}

void DeviceApp::connectToDevice() { }

void DeviceApp::disconnectFromDevice() { }

bool DeviceApp::reconnect()
{
    // Only InitializationFailed counts as failure here, so an intentional reset still returns
    // true.
    return execute(true) != InitializationFailed;
}

double DeviceApp::detectionZoneMin() const
{
    return 0.0;
}

double DeviceApp::detectionZoneMax() const
{
    return 0.0;
}

double DeviceApp::detectionZoneMinLength() const
{
    return 0.0;
}

double DeviceApp::detectionZoneMaxLength() const
{
    return 0.0;
}

double DeviceApp::detectionZoneIncrement() const
{
    return 0.0;
}

double DeviceApp::defaultDetectionZoneStart() const
{
    // Start and end come from two separate calls with the same arguments, so they describe the
    // same zone.
    return ZoneGrid::of(*this).longest(detectionZoneMaxLength()).start;
}

double DeviceApp::defaultDetectionZoneEnd() const
{
    return ZoneGrid::of(*this).longest(detectionZoneMaxLength()).end;
}

QString DeviceApp::swInfo() const
{
    QString text = QStringLiteral("About:\n");
    // m_device is never null, because the only usable constructor takes the parent Device.
    text += QStringLiteral("Device: ") + m_device->deviceName() + QStringLiteral(", ")
        + m_device->deviceInfo() + QStringLiteral("\n");
    text += QStringLiteral("FW Version: ") + m_device->deviceFWVersion() + QStringLiteral("\n");
    text += QStringLiteral("SW Version: ") + QCoreApplication::applicationVersion() + QStringLiteral("\n");
    if (SleepAnalysisInterface* plugin = sleepAnalysisPlugin())
        text += QStringLiteral("SAL Version: ") + plugin->version() + QStringLiteral("\n");
    return text;
}

SleepAnalysisInterface* DeviceApp::sleepAnalysisPlugin() const
{
    // Null when no plug-in was given; otherwise whatever the plug-in's analysis() returns.
    return m_sleepAnalysisPlugin ? m_sleepAnalysisPlugin->analysis() : nullptr;
}

// ---- Execute --------------------------------------------------------------------

DeviceApp::InitializationResult DeviceApp::execute(bool tryReconnect)
{
    // The refusal comes before any state changes, so a refused execute stops no recording and
    // emits nothing.
    if (refusesExecute())
        return InitializationFailed;
    // Read before recordLog(false) clears the flag, so the resume at the end still knows that a
    // recording ran.
    const bool wasRecording = m_recordingEnabled;
    if (wasRecording)
        recordLog(false);
    if (m_deviceTimer)
        m_deviceTimer->stop();
    // From here until a successful configure, followsTheModule tells applications to ignore
    // incoming packets.
    m_followsTheModule = false;
    // A reconnection leaves the state as it is until the module took the
    // configuration: while the module is away, the no-connection state
    // that had the page reconnect stays, instead of turning unknown at
    // every try and back at the time-out.
    if (!tryReconnect) {
        resetValues();
        showUnknownState();
        emit initializing();
    }

    // Built once: the same configuration is sent and then passed to onConfigured.
    const SarvikDeviceConfiguration config = configuration();
    const Configured configured = configureDevice(config, asksForTheZone());
    // Gone means this object may already be deleted, so nothing after this touches a member.
    if (configured.outcome == ConfigureOutcome::Gone)
        return InitializationFailed;
    const bool ok = configured.outcome == ConfigureOutcome::Succeeded;
    m_followsTheModule = ok;
    // A refused configure sent nothing: the worker's text is another's.
    const QString error
        = configured.outcome == ConfigureOutcome::Refused ? QString() : m_device->errorString();
    InitializationResult result = ok ? InitializationSucceeded : InitializationFailed;
    // Only applications that opt in tell a reset apart, e.g. a failure with "failed to set sensor
    // mode run" gives InitializationIntentionalReset instead of InitializationFailed.
    if (reportsIntentionalReset())
        result = resultOf(ok, error);
    if (!tryReconnect)
        emit initialized(result, error);

    afterConfigure();
    // m_deviceTimer is read after afterConfigure, so a timer made in that hook is counted.
    const bool watch = m_deviceTimer && watchesTheModule();
    if (ok) {
        // A reconnection skipped step 3, so the unknown state is shown only now that the module
        // has taken the configuration.
        if (tryReconnect)
            showUnknownState();
        reportExecuted(true);
        onConfigured(config, configured.zoneStart, configured.zoneEnd);
        if (watch)
            m_deviceTimer->start();
    } else {
        // After a failed full execute the timer stays stopped; only a reconnection keeps it
        // running.
        if (tryReconnect && watch)
            m_deviceTimer->start();
        reportExecuted(false);
    }
    if (wasRecording)
        resumeRecording();
    return result;
}

bool DeviceApp::refusesExecute()
{
    // The Device configures one at a time: an execute while it waits (for
    // this application's configure or another's) would stop the recording,
    // clear the values and tell of a failure while the module is being set
    // up.
    if (!m_device->isWaitingForWorker())
        return false;
    qWarning().noquote() << "WARNING:" << appName() << "cannot execute while the module is being configured";
    return true;
}

void DeviceApp::resetValues() { }

void DeviceApp::showUnknownState() { }

SarvikDeviceConfiguration DeviceApp::configuration() const
{
    SarvikDeviceConfiguration config;
    config.sensitivity = m_sensitivity;
    // The LED control value is narrowed to 8 bits for the configuration.
    config.ledMode = quint8(m_ledControl);
    config.moduleDebugLevel = moduleDebugLevel();
    prepareDebugRecording(config);
    return config;
}

void DeviceApp::afterConfigure() { }

void DeviceApp::onConfigured(const SarvikDeviceConfiguration&, float, float) { }

bool DeviceApp::asksForTheZone() const
{
    return true;
}

bool DeviceApp::watchesTheModule() const
{
    // A playback device is never watched by the timer.
    return !m_device->isPlaybackDevice();
}

bool DeviceApp::reportsIntentionalReset() const
{
    return false;
}

void DeviceApp::saveSettings() { }

void DeviceApp::loadSettings() { }

// ---- Properties -----------------------------------------------------------------

QString DeviceApp::logPath() const
{
    // The stored path stays empty while the user has chosen none; only the getter substitutes the
    // default.
    return m_logPath.isEmpty() ? ApplicationProperties::defaultLogPath() : m_logPath;
}

DeviceApp::FrequencyBand DeviceApp::moduleFrequencyBand() const
{
    // Any band other than the high one, including none reported, maps to the low band.
    return m_device->moduleInfo().txFrequencyBand == HighFrequencyBand ? HighFrequencyBand : LowFrequencyBand;
}

void DeviceApp::setLogSplitUnit(int unit)
{
    // The unit held is always a valid one: an invalid unit is no change.
    if (unit < Minutes || unit > MegaByte) {
        qWarning() << Q_FUNC_INFO << "WARNING: Invalid log split unit:" << unit;
        return;
    }
    assign(m_logSplitUnit, qint32(unit), &DeviceApp::logSplitUnitChanged);
}

void DeviceApp::setBasebandOutputEnabled(bool enabled)
{
    // The other setter is called through a virtual member pointer, so a subclass override of it
    // runs too.
    assignExclusive(m_basebandOutputEnabled, enabled, &DeviceApp::basebandOutputEnabledChanged,
        &DeviceApp::setBasebandAmplitudePhaseOutputEnabled);
}

bool DeviceApp::basebandOutputEnabled() const
{
    return m_basebandOutputEnabled;
}

void DeviceApp::setBasebandAmplitudePhaseOutputEnabled(bool enabled)
{
    assignExclusive(m_basebandAmplitudePhaseOutputEnabled, enabled,
        &DeviceApp::basebandAmplitudePhaseOutputEnabledChanged, &DeviceApp::setBasebandOutputEnabled);
}

bool DeviceApp::basebandAmplitudePhaseOutputEnabled() const
{
    return m_basebandAmplitudePhaseOutputEnabled;
}

void DeviceApp::setDeviceTimerInterval(int milliseconds)
{
    // Without a timer the interval is dropped; a timer made later starts at deviceAliveInterval.
    if (m_deviceTimer)
        m_deviceTimer->setInterval(milliseconds);
}

void DeviceApp::setLogUrl(QUrl url)
{
    // For a URL that is not a local file, toLocalFile gives an empty path, and logPath then falls
    // back to the default folder.
    setLogPath(url.toLocalFile());
}

QString DeviceApp::defaultLogPath()
{
    return ApplicationProperties::defaultLogPath();
}

bool DeviceApp::logPathContainsNonAscii()
{
    // The stored path is checked, not logPath(), so the default folder never counts.
    for (const QChar c : qAsConst(m_logPath))
        if (c.unicode() > 127)
            return true;
    return false;
}

// ---- Split size -----------------------------------------------------------------

Sarvik::PreferredSplitSize DeviceApp::preferredLogSize() const
{
    Sarvik::PreferredSplitSize size;
    // Widened to 64 bits before multiplying, so even the largest quint32 in MegaByte does not
    // overflow.
    const qint64 value = m_logSplitSize;
    switch (m_logSplitUnit) {
    case Minutes:
        // Minutes times 60, clamped to int: 15 minutes gives 900, and huge values stop at INT_MAX.
        size.set_duration(int(qMin<qint64>(value * 60, std::numeric_limits<int>::max())));
        break;
    case KiloByte:
        size.set_byte_count(value * bytesPerKiloByte);
        break;
    case MegaByte:
        size.set_byte_count(value * bytesPerMegaByte);
        break;
    default:
        // Unreachable through setLogSplitUnit, which refuses other units; the field starts as
        // Minutes.
        qDebug() << Q_FUNC_INFO;
        qFatal("internal error; case not handled in switch");
    }
    return size;
}

// ---- Recording ------------------------------------------------------------------

void DeviceApp::recordLog(bool enabled)
{
    // Setting the same value again changes nothing and emits no signal.
    if (enabled == m_recordingEnabled)
        return;
    if (enabled) {
        // The folder the user sees: the default one while none was chosen.
        m_recordingPath = logPath();
        // The Device's error callback is set up again each time recording turns on.
        m_device->setupRecordingErrorCallback();
    } else {
        m_recordingPath.clear();
    }
    m_recordingEnabled = enabled;
    emit recordingEnabledChanged();
}

void DeviceApp::refuseRecordingOfNothing(const QString& reason)
{
    const QString error = QStringLiteral("nothing to record: ") + reason;
    qWarning().noquote() << "WARNING:" << appName() << "starts no recording:" << error;
    emit recordingError(error);
    // The flag did not change, but the signal makes a bound switch read false again.
    emit recordingEnabledChanged();
}

void DeviceApp::onRecordingError(QString error)
{
    emit recordingError(error);
    // What failed is no longer recorded: the recording is over, whatever
    // its other data types do.
    if (m_recordingEnabled)
        recordLog(false);
}

Sarvik::RecordingOptions DeviceApp::recordingOptions() const
{
    Sarvik::RecordingOptions options;
    Sarvik::PreferredSplitSize size = preferredLogSize();
    // Only byte splits are raised, e.g. 5 KiloByte (5000 bytes) becomes 10000; duration splits
    // pass through as they are.
    if (size.get_type() == Sarvik::PreferredSplitSize::ByteCountSplit
        && size.get_byte_count() < smallestByteSplit)
        size.set_byte_count(smallestByteSplit);
    options.set_file_split_size(size);
    return options;
}

QStringList DeviceApp::textLogHeaderLines(const QStringList& extraLines) const
{
    QStringList lines {
        QStringLiteral("# Log header"),
        QLatin1String(dashedLine),
        QStringLiteral("# Application: ") + appName(),
        QStringLiteral("# Log description: ") + m_logDescription,
        QStringLiteral("# Device: ") + m_device->deviceName() + QStringLiteral(", ") + m_device->deviceInfo(),
        QStringLiteral("# FW Version: ") + m_device->deviceFWVersion(),
        QStringLiteral("# SW Version: ") + QCoreApplication::applicationVersion(),
        QStringLiteral("# Time: ")
            + QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat),
        QStringLiteral("#"),
        QStringLiteral("# Module settings"),
        QLatin1String(dashedLine),
        TextLogHeader::zoneLine(m_detectionZoneStart, m_detectionZoneEnd),
        TextLogHeader::sensitivityLine(m_sensitivity),
    };
    lines += extraLines;
    lines += QLatin1String(dashedLine);
    return lines;
}

QByteArray DeviceApp::textLogHeader(const QStringList& extraLines) const
{
    QByteArray header;
    for (const QString& line : textLogHeaderLines(extraLines)) {
        // Converted to Latin-1, so characters outside that set do not survive in the header.
        header += line.toLatin1();
        header += '\n';
    }
    return header;
}

Bytes DeviceApp::textLogHeaderBytes(const QByteArray& header)
{
    return Bytes(header.constBegin(), header.constEnd());
}

QString DeviceApp::flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// ---- Configure ------------------------------------------------------------------

DeviceApp::Configured DeviceApp::configureDevice(const SarvikDeviceConfiguration& config, bool askForTheZone)
{
    // What the module reports back; nothing reported: what was sent.
    Configured configured { ConfigureOutcome::Refused, config.zoneStart, config.zoneEnd };
    // Guards against re-entry while the first call is still waiting for the worker.
    if (m_configuring) {
        qWarning().noquote() << "WARNING:" << appName() << "is configuring the module already";
        return configured;
    }
    // configure waits for the worker, and the Device or this object may be deleted during that
    // wait; the QPointer detects it.
    const QPointer<DeviceApp> alive(this);
    m_configuring = true;
    const ConfigureResult result = m_device->configure(config);
    if (!alive)
        return { ConfigureOutcome::Gone, 0.0f, 0.0f };
    m_configuring = false;
    // A deletion that event() held back during the wait is posted again now.
    if (m_deleteAfterConfigure) {
        // Posted from the caller's level: it runs once the caller returned.
        m_deleteAfterConfigure = false;
        deleteLater();
    }
    // The Device let this application go meanwhile (the user left the
    // module): it is about to be deleted, and leaves the module as it is.
    if (result.applicationsReleased)
        return { ConfigureOutcome::Gone, 0.0f, 0.0f };
    // The reported zone is used only when asked for and present; otherwise the zone that was sent
    // stays.
    if (askForTheZone && result.reportedZone) {
        configured.zoneStart = result.reportedZone->start;
        configured.zoneEnd = result.reportedZone->end;
    }
    configured.outcome = result.success ? ConfigureOutcome::Succeeded : ConfigureOutcome::Failed;
    return configured;
}

bool DeviceApp::event(QEvent* event)
{
    // A deletion asked for from an event handled while configure waits
    // would run inside that wait, under the execute waiting in it.
    if (event->type() == QEvent::DeferredDelete && m_configuring) {
        // The event is consumed and remembered; configureDevice calls deleteLater once the wait is
        // over.
        m_deleteAfterConfigure = true;
        return true;
    }
    return QObject::event(event);
}

DeviceApp::InitializationResult DeviceApp::resultOf(bool ok, const QString& errorString)
{
    if (ok)
        return InitializationSucceeded;
    return errorString == QLatin1String(intentionalResetError) ? InitializationIntentionalReset
                                                               : InitializationFailed;
}

void DeviceApp::reportExecuted(bool ok)
{
    debug(ok ? QStringLiteral("%1 app executed successfully.").arg(appName())
             : QStringLiteral("ERROR: %1 app execute failed!").arg(appName()));
}

quint8 DeviceApp::moduleDebugLevel()
{
    // Verbose module logging whenever the program's own log level is above 0.
    return ApplicationProperties::logLevel() > 0 ? 9 : 5;
}

void DeviceApp::prepareDebugRecording(SarvikDeviceConfiguration& config) const
{
    // All debug fields are cleared first, so each early return below leaves debug recording off.
    config.debugRecording = false;
    config.debugDataTypes = 0;
    config.debugSplitSize = Sarvik::PreferredSplitSize();
    config.debugDirectory.clear();
    if (ApplicationProperties::logLevel() <= 0)
        return;
    const QString directory = logPath();
    const Sarvik::DataTypes dataTypes = Device::debugRecordingDataTypes();
    if (directory.isEmpty()) {
        qWarning().noquote() << "WARNING: invalid recording options: empty directory";
        return;
    }
    if (dataTypes == 0) {
        qWarning().noquote() << "WARNING: invalid recording options: invalid data type";
        return;
    }
    config.debugDirectory = directory;
    config.debugDataTypes = dataTypes;
    config.debugSplitSize = preferredLogSize();
    config.debugRecording = true;
}

void DeviceApp::restartDeviceTimer()
{
    // Only a running timer is restarted; start() on an active QTimer resets its countdown, so a
    // stopped timer stays stopped.
    if (m_deviceTimer && m_deviceTimer->isActive())
        m_deviceTimer->start();
}

// ---- Slots ----------------------------------------------------------------------

void DeviceApp::debug(QString strLog)
{
    qDebug().noquote() << strLog;
}

void DeviceApp::onSigNewBasebandFrame(uint, uint frameCounter, double, double, QList<qreal>, QList<qreal>)
{
    // Only the frame counter is taken from the frame; the other arguments are ignored.
    setFrameCounter(frameCounter);
}

bool DeviceApp::storesSettings() const
{
    return !m_device->isPlaybackDevice();
}

bool DeviceApp::syncSettings(QSettings& settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        // A successful write allows the next failure to be reported again.
        s_settingsFailureReported = false;
        return true;
    }
    // exchange returns the previous value, so only the first failure after a success is reported,
    // for all applications together.
    if (s_settingsFailureReported.exchange(true))
        return false;
    const QString message = QStringLiteral("The settings could not be saved: the settings file %1 cannot be "
                                           "written. They apply until the program ends.")
                                .arg(settings.fileName());
    qWarning().noquote() << "WARNING:" << message;
    emit settingsNotSaved(message);
    return false;
}

void DeviceApp::resumeRecording()
{
    // A connected module gets a new recording session through recordLog(true).
    if (m_device->isConnected()) {
        recordLog(true);
        return;
    }
    // The user hears of the other module once, with the true cause.
    if (m_device->isModuleReplaced()) {
        qWarning().noquote() << "WARNING:" << appName()
                             << "stops recording: another module answered on the module's port";
        return;
    }
    qWarning().noquote() << "WARNING:" << appName()
                         << "stops recording: the connection to the module was lost";
    emit recordingError(
        QStringLiteral("the connection to the module was lost; the recording made until then is closed"));
}
