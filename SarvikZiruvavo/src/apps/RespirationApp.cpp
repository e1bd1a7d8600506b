/*
 * Configures the older respiration module, turns its 24-byte respiration status packets into live
 * values stamped on a frame clock, and records its outputs. The constructor reads the zone limits
 * and output flags from the settings file and creates the device-alive timer. connectToDevice
 * routes the Device's app packets to radarDataApp, which restarts that timer and decodes by
 * content id; a timeout sets NoConnectionState, and setState announces every value again at the
 * current time. The frame clock is started by afterConfigure or by a frame numbered 1. The
 * file-wide timestamp adjustment is shared by every instance in the program. recordLog stops all
 * recorded data types as one, or starts one recording per chosen output under a shared session id.
 */
#include "RespirationApp.hpp"

#include "apps/LedList.hpp"
#include "core/ApplicationProperties.hpp"
#include "core/PayloadReader.hpp"
#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SettingsValues.hpp"
#include "device/Device.hpp"

#include <linkwell/DataType.hpp>
#include <linkwell/PreferredSplitSize.hpp>
#include <linkwell/RecordingOptions.hpp>

#include <QDateTime>
#include <QDebug>
#include <QSettings>
#include <QTimer>

namespace {

// Every frame's nominal time is corrected by this, re-based on every 1000th
// frame of any module (see the header).
qint64 s_timestampAdjustment = 0;

// At 50 ms frames, a re-basing every 1000 frames comes about every 50 seconds.
constexpr quint32 timestampRebaseFrames = 1000;
// How late a frame may come after its time before it re-bases the clock.
constexpr qint64 maximumFrameLatenessMs = 250;
// The exact size decodeRespirationStatus accepts: the last field read is 4 bytes at offset 20.
constexpr int respirationStatusSize = 24;

// The ranges the settings pages offer: anything else in the settings file
// is bounded to them (a negative history would show a chart of no time).
constexpr int largestSensitivity = 9;
constexpr int largestLedControl = 3;
constexpr int smallestSplitValue = 2;
constexpr int largestSplitValue = 200;
// The breathing pattern chart has its own range, 1 to 20 seconds, apart from the 30 to 300 seconds
// the rate and distance charts take from shortestHistory and longestHistory.
constexpr qint64 shortestBreathingPatternHistory = 1000;
constexpr qint64 longestBreathingPatternHistory = 20000;

// Everything this application may record, stopped as one.
constexpr Sarvik::DataTypes recordedDataTypes = Sarvik::BasebandApDataType | Sarvik::BasebandIqDataType
    | Sarvik::SleepDataType | Sarvik::RespirationDataType | Sarvik::VitalSignsDataType;

} // namespace

RespirationApp::RespirationApp()
    : DeviceApp()
{ }

// Starts from a 0.5 m zone minimum and 0.7 m longest zone, unless the settings file stores others.
RespirationApp::RespirationApp(Device* parent)
    : DeviceApp(parent)
{
    m_detectionZoneMin = 0.5;
    m_detectionZoneMaxLength = 0.7;
    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    // The output is on when the key is absent; any stored value other than 1 turns it off.
    m_applicationOutputEnabled = settings.value(QStringLiteral("Logging/ApplicationOutput"), 1).toInt() == 1;
    setBasebandOutputEnabled(
        SettingsValues::flag(settings.value(QStringLiteral("Logging/BasebandOutput")), false));
    // Read second, so amplitude/phase wins when both are stored on.
    setBasebandAmplitudePhaseOutputEnabled(
        SettingsValues::flag(settings.value(QStringLiteral("Logging/BasebandAPOutput")), true));
    // Keys here sit under constructionGroup, not settingsKey: settingsKey goes through the virtual
    // appName, which during construction resolves to this class's anyway.
    const QString group = constructionGroup();
    setExtendedBreathingTelegramEnabled(
        SettingsValues::flag(settings.value(group + QStringLiteral("/UseExtendedBreathingTelegram")), true));
    m_detectionZoneMin
        = settings.value(group + QStringLiteral("/DetectionZoneMin"), m_detectionZoneMin).toFloat();
    m_detectionZoneMaxLength
        = settings.value(group + QStringLiteral("/DetectionZoneMaxLength"), m_detectionZoneMaxLength)
              .toFloat();
    // The zone starts at its defaults; the stored start and end are applied only by loadSettings.
    setDetectionZoneStart(defaultDetectionZoneStart());
    setDetectionZoneEnd(defaultDetectionZoneEnd());
    createDeviceTimer(this, &RespirationApp::onDeviceTimeout);
}

RespirationApp::~RespirationApp()
{
    // With false it stops every type in recordedDataTypes and clears the recording error callback.
    RespirationApp::recordLog(false);
}

qint64 RespirationApp::timestampAdjustment()
{
    return s_timestampAdjustment;
}

// The distance chart's range follows the current detection zone rather than a fixed span.
double RespirationApp::objectDistanceMin() const
{
    return detectionZoneStart();
}

double RespirationApp::objectDistanceMax() const
{
    return detectionZoneEnd();
}

QString RespirationApp::appName() const
{
    return QStringLiteral("Respiration");
}

quint32 RespirationApp::profileId() const
{
    return 0x1423A2D6;
}

void RespirationApp::connectToDevice()
{
    // Dropping the old connection first keeps a repeated call from delivering each packet twice.
    disconnect(m_dataConnection);
    m_dataConnection = connect(device(), &Device::sigNewDataApp, this, &RespirationApp::radarDataApp);
    // Until this application configures the module, its frames are of a run
    // another one started.
    m_frameClockRunning = false;
}

void RespirationApp::disconnectFromDevice()
{
    disconnect(m_dataConnection);
    m_dataConnection = QMetaObject::Connection();
    // The LED list is made again by afterConfigure after the next configure.
    delete m_ledList;
    m_ledList = nullptr;
}

double RespirationApp::detectionZoneMin() const
{
    return m_detectionZoneMin;
}

double RespirationApp::detectionZoneMax() const
{
    return 2.5;
}

double RespirationApp::detectionZoneMinLength() const
{
    return 0.2;
}

double RespirationApp::detectionZoneMaxLength() const
{
    return m_detectionZoneMaxLength;
}

double RespirationApp::detectionZoneIncrement() const
{
    return 0.1;
}

void RespirationApp::radarDataApp(uint contentId, QByteArray data)
{
    // This returns before the timer restart, so packets that are ignored do not keep the
    // connection alive either.
    if (!followsTheModule())
        return;
    restartDeviceTimer();
    // Any other content id only restarts the timer.
    if (contentId == respirationStatusId)
        decodeRespirationStatus(data);
    else if (contentId == sleepStatusId)
        decodeSleepStatus(data);
}

void RespirationApp::decodeRespirationStatus(const QByteArray& data)
{
    // A payload of another size is dropped, and the values keep their last state, though the timer
    // has already been restarted.
    if (data.size() != respirationStatusSize)
        return;
    const PayloadReader payload(data);
    RespirationStatus status;
    status.frameCounter = payload.u32At(0);
    // The state is a single byte at offset 4; bytes 5 to 7 are not read.
    status.state = quint8(data.at(4));
    status.rpm = payload.u32At(8);
    status.objectDistance = payload.f32At(12);
    status.objectMovement = payload.f32At(16);
    status.signalQuality = payload.u32At(20);

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Frame 1 begins a new run: the clock restarts at the current time and counts this run even
    // when this application did not configure it.
    if (status.frameCounter == 1) {
        m_frameClockStart = now;
        m_frameClockRunning = true;
    }
    // In 64 bits: 50 ms frames overflow 32 bits after 49.7 days, and the
    // time stamps would jump back by as much until the next re-basing.
    const qint64 nominal = m_frameClockStart + framePeriodMs * qint64(status.frameCounter);
    // For example, with nominal 1001000, an adjustment of 0 and a current time of 1001300, the
    // frame is 300 ms late, more than 250, so it re-bases the adjustment to 300 ms.
    const bool late = m_frameClockRunning && now - (nominal + s_timestampAdjustment) > maximumFrameLatenessMs;
    // Frame 0 also passes the modulo test, as do frames 1000, 2000 and so on.
    if (status.frameCounter % timestampRebaseFrames == 0 || late) {
        s_timestampAdjustment = now - nominal;
        qDebug() << "timestamp_adjustment:" << s_timestampAdjustment;
    }
    // Right after a re-basing, the time stamp is exactly the current time.
    const qint64 timestamp = nominal + s_timestampAdjustment;

    // The raw byte is stored as the state without a range check. Every value is then announced
    // with this frame's time stamp, and the state without one.
    m_state = status.state;
    m_rpm = status.rpm;
    m_objectDistance = double(status.objectDistance);
    m_objectMovement = double(status.objectMovement);
    m_signalQuality = status.signalQuality;
    setFrameCounter(status.frameCounter);
    emit stateChanged(m_state);
    emit rpmChanged(m_rpm, timestamp);
    emit objectDistanceChanged(m_objectDistance, timestamp);
    emit objectMovementChanged(m_objectMovement, timestamp);
    emit signalQualityChanged(m_signalQuality, timestamp);
    // The LED list exists only after a configure, so until then no LEDs are updated.
    if (m_ledList != nullptr)
        m_ledList->showRespirationStatus(status);
}

// The base class ignores sleep status packets; a subclass decodes them.
void RespirationApp::decodeSleepStatus(const QByteArray&) { }

void RespirationApp::setState(uint state)
{
    // The state and every value are announced even when the state is unchanged.
    m_state = state;
    emit stateChanged(state);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    emit rpmChanged(m_rpm, now);
    emit objectDistanceChanged(m_objectDistance, now);
    emit objectMovementChanged(m_objectMovement, now);
    emit signalQualityChanged(m_signalQuality, now);
    announceMoreValues();
}

void RespirationApp::resetValues()
{
    device()->close();
    m_rpm = 0;
    m_signalQuality = 0;
    m_objectDistance = 0.0;
    m_objectMovement = 0.0;
    setState(UnknownState);
}

void RespirationApp::createLedList()
{
    // The LED list is made once; after a disconnect deletes it, the next call makes it again.
    if (m_ledList == nullptr)
        m_ledList = new LedList(this);
}

LedList* RespirationApp::ledList() const
{
    return m_ledList;
}

void RespirationApp::onDeviceTimeout()
{
    // Stopping the timer makes the timeout fire once, until a packet restarts it.
    deviceTimer()->stop();
    setState(NoConnectionState);
}

quint32 RespirationApp::profileKind() const
{
    return SarvikDeviceConfiguration::RespirationKind;
}

QString RespirationApp::respirationBasename() const
{
    return QStringLiteral("sarvik_log_Respiration_SarvikCorvid");
}

void RespirationApp::showUnknownState()
{
    setState(UnknownState);
}

SarvikDeviceConfiguration RespirationApp::configuration() const
{
    // The noise-map control and the I/O pin keep their defaults.
    SarvikDeviceConfiguration config = DeviceApp::configuration();
    // The output type is 2 for IQ baseband and 1 for amplitude/phase. IQ is tested first, so it
    // wins if both flags are set; 0 means neither is chosen.
    config.outputDataTypes = basebandOutputEnabled() ? 2 : (basebandAmplitudePhaseOutputEnabled() ? 1 : 0);
    config.zoneStart = float(detectionZoneStart());
    config.zoneEnd = float(detectionZoneEnd());
    config.profileKind = profileKind();
    return config;
}

void RespirationApp::afterConfigure()
{
    // The module counts its frames anew from here.
    m_frameClockStart = QDateTime::currentMSecsSinceEpoch();
    m_frameClockRunning = true;
    createLedList();
}

QString RespirationApp::settingsKey(const QString& suffix) const
{
    // Because appName is virtual, after construction a subclass's name chooses the group.
    return appName() + suffix;
}

void RespirationApp::saveSettings()
{
    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    settings.setValue(settingsKey(QStringLiteral("/DetectionZoneStart")), detectionZoneStart());
    settings.setValue(settingsKey(QStringLiteral("/DetectionZoneEnd")), detectionZoneEnd());
    settings.setValue(settingsKey(QStringLiteral("/sensitivity")), sensitivity());
    settings.setValue(settingsKey(QStringLiteral("/LEDControl")), ledControl());
    settings.setValue(settingsKey(QStringLiteral("/LoggingPath")), logPath());
    settings.setValue(settingsKey(QStringLiteral("/PreferredFileSplitUnit")), logSplitUnit());
    settings.setValue(settingsKey(QStringLiteral("/PreferredFileSplitValue")), logSplitSize());
    // The key's spelling is shared with loadSettings; the two must change together or stored
    // values stop being read.
    settings.setValue(settingsKey(QStringLiteral("/LoggingBreatingPattern")), m_logBreathingPattern);
    settings.setValue(settingsKey(QStringLiteral("/LoggingDescription")), logDescription());
    settings.setValue(settingsKey(QStringLiteral("/PlotRpmHistory")), m_rpmHistory);
    settings.setValue(settingsKey(QStringLiteral("/PlotDistanceHistory")), m_objectDistanceHistory);
    settings.setValue(settingsKey(QStringLiteral("/PlotBreathingPatternHistory")), m_objectMovementHistory);
    // The subclass keys are written before the telegram and Logging keys, and syncSettings comes
    // last.
    saveMoreSettings(settings);
    settings.setValue(
        settingsKey(QStringLiteral("/UseExtendedBreathingTelegram")), extendedBreathingTelegramEnabled());
    // The "Logging/" keys are outside the application group, so they are shared with other
    // applications.
    settings.setValue(QStringLiteral("Logging/BasebandOutput"), basebandOutputEnabled());
    settings.setValue(QStringLiteral("Logging/BasebandAPOutput"), basebandAmplitudePhaseOutputEnabled());
    syncSettings(settings);
}

void RespirationApp::saveMoreSettings(QSettings&) { }

void RespirationApp::loadSettings()
{
    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    // Returns the stored value, or the current one when the key is absent, so missing keys leave a
    // setting unchanged.
    const auto value = [&](const char* suffix, const QVariant& current) {
        return settings.value(settingsKey(QLatin1String(suffix)), current);
    };
    setDetectionZoneStart(value("/DetectionZoneStart", detectionZoneStart()).toFloat());
    setDetectionZoneEnd(value("/DetectionZoneEnd", detectionZoneEnd()).toFloat());
    // The range is 0 to 9, and the current sensitivity is passed as the fallback.
    setSensitivity(SettingsValues::boundedUnsigned(
        value("/sensitivity", sensitivity()), 0, largestSensitivity, sensitivity()));
    setLedControl(SettingsValues::boundedUnsigned(
        value("/LEDControl", ledControl()), 0, largestLedControl, ledControl()));
    setLogPath(value("/LoggingPath", logPath()).toString());
    setLogSplitSize(SettingsValues::boundedUnsigned(value("/PreferredFileSplitValue", logSplitSize()),
        smallestSplitValue, largestSplitValue, logSplitSize()));
    // The split unit is read without any bounds, unlike the split value above it.
    setLogSplitUnit(value("/PreferredFileSplitUnit", logSplitUnit()).toInt());
    setLogBreathingPattern(
        SettingsValues::flag(value("/LoggingBreatingPattern", m_logBreathingPattern), m_logBreathingPattern));
    setLogDescription(value("/LoggingDescription", logDescription()).toString());
    setRpmHistory(SettingsValues::boundedUnsigned(
        value("/PlotRpmHistory", m_rpmHistory), shortestHistory, longestHistory, m_rpmHistory));
    setObjectDistanceHistory(
        SettingsValues::boundedUnsigned(value("/PlotDistanceHistory", m_objectDistanceHistory),
            shortestHistory, longestHistory, m_objectDistanceHistory));
    setObjectMovementHistory(
        SettingsValues::boundedUnsigned(value("/PlotBreathingPatternHistory", m_objectMovementHistory),
            shortestBreathingPatternHistory, longestBreathingPatternHistory, m_objectMovementHistory));
    // loadMoreSettings runs before the telegram flag is read, as in saveSettings.
    loadMoreSettings(settings);
    setExtendedBreathingTelegramEnabled(
        SettingsValues::flag(value("/UseExtendedBreathingTelegram", extendedBreathingTelegramEnabled()),
            extendedBreathingTelegramEnabled()));
}

void RespirationApp::loadMoreSettings(QSettings&) { }

void RespirationApp::recordLog(bool enabled)
{
    // Sleep data needs both a subclass that records it and the extended telegram. In this class
    // recordsSleepData is false, so sleep data is never recorded here.
    const bool sleepData = extendedBreathingTelegramEnabled() && recordsSleepData();
    const bool respirationData = applicationOutputEnabled();
    const bool basebandIq = basebandOutputEnabled();
    const bool basebandAp = basebandAmplitudePhaseOutputEnabled();
    // The refusal applies only when starting while not already recording; an enable during a
    // recording passes on to DeviceApp::recordLog.
    if (enabled && !recordingEnabled() && !(sleepData || respirationData || basebandIq || basebandAp)) {
        // "Logging/ApplicationOutput" off and no other output chosen.
        refuseRecordingOfNothing(QStringLiteral("no data type is selected"));
        return;
    }
    DeviceApp::recordLog(enabled);
    if (!enabled) {
        qDebug().noquote() << "Stop recording" << appName();
        // Stopping covers every type this application may record, whichever ones were started.
        device()->stopRecording(recordedDataTypes);
        device()->clearRecordingErrorCallback();
        return;
    }

    // A fresh session id, which every recording of this call shares; the
    // baseband files alone are split (a byte split at 10000 bytes at least).
    const Sarvik::RecordingOptions baseband = recordingOptions();
    const std::string sessionId = baseband.get_session_id();
    qDebug().noquote() << "Start recording" << appName();
    qDebug() << "  |- Respiration data:" << respirationData;
    qDebug() << "  |- Sleep data/VitalSigns:" << sleepData;
    qDebug() << "  |- Baseband iq data:" << basebandIq;
    qDebug() << "  |- Baseband ap data:" << basebandAp;
    qDebug() << "Recording session id:" << sessionId.c_str();

    // At most one baseband recording runs; amplitude/phase wins over IQ when both are set.
    if (basebandIq || basebandAp)
        device()->startRecording(
            basebandAp ? Sarvik::BasebandApDataType : Sarvik::BasebandIqDataType, recordingPath(), baseband);

    // The text recordings get their own options, carrying the session id and header but no split.
    Sarvik::RecordingOptions options;
    options.set_session_id(sessionId);
    options.set_user_header(textLogHeaderBytes(textLogHeader()));
    if (sleepData)
        device()->startRecording(Sarvik::SleepDataType, recordingPath(), options);
    if (respirationData) {
        // Without the breathing pattern one packet a second is enough for
        // the rate and the state.
        options.set_data_rate_limit(m_logBreathingPattern ? -1 : 1000);
        // The basename is set before starting, so the respiration files take this application's
        // name.
        device()->setBasenameForDataType(Sarvik::RespirationDataType, respirationBasename());
        device()->startRecording(Sarvik::RespirationDataType, recordingPath(), options);
    }
}
