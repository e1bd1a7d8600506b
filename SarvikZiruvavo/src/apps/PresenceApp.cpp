/*
 * Turns the module's presence packets into state, distance, signal-quality and movement
 * properties, and keeps this profile's settings and recordings. Device packets enter through
 * onAppData, which restarts the device timer and hands each known content id to its decoder; when
 * the timer runs out the state becomes NoConnectionState. initialize reads the settings file once
 * after the base has set up, loadSettings and saveSettings read and write it later, and a
 * recording played back takes its module settings from the recording instead. configuration()
 * turns the chosen zone, noise-map flags and output flags into what is sent to the module, and
 * onConfigured takes back the zone the module reports.
 */
#include "PresenceApp.hpp"

#include "apps/ZoneGrid.hpp"
#include "core/ApplicationProperties.hpp"
#include "core/PayloadReader.hpp"
#include "core/SettingsValues.hpp"
#include "device/Device.hpp"
#include "device/PlaybackControl.hpp"

#include <linkwell/DataType.hpp>

#include <QDateTime>
#include <QDebug>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// The longest zone length this profile offers, whatever the module's span.
constexpr double longestZone = 9.0;
// The ranges the settings pages offer: anything else in the settings file
// is bounded to them.
constexpr int largestSensitivity = 9;
constexpr int smallestSplitValue = 2;
constexpr int largestSplitValue = 200;
constexpr qint64 shortestHistory = 30000;
constexpr qint64 longestHistory = 600000;

} // namespace

// Aborts at once, so an instance can only come from the constructor that takes a Device.
PresenceApp::PresenceApp()
{
    qFatal("do not use this constructor, it purely exists due to QML requirements");
}

PresenceApp::PresenceApp(Device* parent)
    : DeviceApp(parent)
{
    const SarvikDeviceInfo& info = parent->moduleInfo();
    m_detectionZoneMin = info.zoneMin;
    // The longest zone is the module's span, cut to longestZone: a module spanning 0.5 to 15
    // offers 9.0, one spanning 0.5 to 5 offers 4.5.
    m_detectionZoneMaxLength = std::min(longestZone, info.zoneMax - info.zoneMin);
    // Creates the timer that onAppData restarts on each packet; its running out calls
    // onDeviceTimeout.
    createDeviceTimer(this, &PresenceApp::onDeviceTimeout);
}

PresenceApp::~PresenceApp()
{
    // Stops any recording still running when the application goes; recordLog returns at once if
    // none is running.
    PresenceApp::recordLog(false);
}

// ---- The base's operations ------------------------------------------------------

QString PresenceApp::appName() const
{
    return QStringLiteral("Presence");
}

quint32 PresenceApp::profileId() const
{
    return 0x014D4AB8;
}

void PresenceApp::connectToDevice()
{
    // UniqueConnection keeps a repeated connect from delivering each packet twice.
    connect(m_device, &Device::sigNewDataApp, this, &PresenceApp::onAppData, Qt::UniqueConnection);
}

void PresenceApp::disconnectFromDevice()
{
    disconnect(m_device, &Device::sigNewDataApp, this, &PresenceApp::onAppData);
}

double PresenceApp::detectionZoneMin() const
{
    return m_detectionZoneMin;
}

double PresenceApp::detectionZoneMax() const
{
    // Unlike the zone start, the end limit is read from the module info each time rather than
    // stored.
    return m_device->moduleInfo().zoneMax;
}

double PresenceApp::detectionZoneMinLength() const
{
    return shortestZone;
}

double PresenceApp::detectionZoneMaxLength() const
{
    return m_detectionZoneMaxLength;
}

double PresenceApp::detectionZoneIncrement() const
{
    return m_device->moduleInfo().zoneStep;
}

QString PresenceApp::settingsGroup() const
{
    return appName();
}

quint32 PresenceApp::profileKind() const
{
    return SarvikDeviceConfiguration::PresenceKind;
}

quint32 PresenceApp::maximumLedControl() const
{
    return 2;
}

bool PresenceApp::isRespirationFamily() const
{
    // Goes by the Qt meta-object, so it is true for AdultRespirationApp and every class built on
    // it (such as HeartrateApp, which has its own Q_OBJECT), and false for a plain presence
    // application.
    return inherits("AdultRespirationApp");
}

// ---- Properties -----------------------------------------------------------------

void PresenceApp::setUseStoredNoiseMap(bool enabled)
{
    // A device without a stored noise map ignores the request, so the flag keeps its value and no
    // change signal is sent.
    if (m_device->supportsStoredNoiseMap())
        assign(m_useStoredNoiseMap, enabled, &PresenceApp::useStoredNoiseMapChanged);
}

void PresenceApp::setUseDefaultNoiseMap(bool enabled)
{
    if (m_device->supportsDefaultNoiseMap())
        assign(m_useDefaultNoiseMap, enabled, &PresenceApp::useDefaultNoiseMapChanged);
}

void PresenceApp::setInitProgressValue(uint percent)
{
    // A percentage above 100 is ignored rather than bounded.
    if (percent <= 100)
        assign(m_initProgressValue, quint32(percent), &PresenceApp::initProgressValueChanged);
}

void PresenceApp::setMovementSlowFast(double slow, double fast)
{
    assign(m_movementSlow, slow, &PresenceApp::movementSlowChanged);
    assign(m_movementFast, fast, &PresenceApp::movementFastChanged);
    // The combined signal is sent on every call, even when neither value changed, so a chart gets
    // a point for each packet.
    emit movementSlowFastChanged(slow, fast);
}

void PresenceApp::setNormalizedMovementSlowFast(double slow, double fast)
{
    assign(m_normalizedMovementSlow, slow, &PresenceApp::normalizedMovementSlowChanged);
    assign(m_normalizedMovementFast, fast, &PresenceApp::normalizedMovementFastChanged);
    emit normalizedMovementSlowFastChanged(slow, fast);
}

// ---- State machine --------------------------------------------------------------

void PresenceApp::setState(quint32 value)
{
    // assign reports whether the value changed; only then is stateChanged sent.
    if (assign(m_state, value))
        emit stateChanged();
    // Set directly, without initProgressValueChanged, so the progress restarts from 0 in any new
    // state.
    m_initProgressValue = 0;
    const qlonglong now = QDateTime::currentMSecsSinceEpoch();
    // The distance, quality and movement signals are sent whatever happened to the state, so the
    // views redraw with the values they held.
    emit objectDistanceChanged(m_objectDistance, now);
    emit signalQualityChanged();
    emit movementSlowFastChanged(m_movementSlow, m_movementFast);
}

void PresenceApp::resetValues()
{
    // Closes the device before the values are cleared; setState then sends the cleared values with
    // UnknownState.
    m_device->close();
    m_signalQuality = 0;
    m_initProgressValue = 0;
    m_objectDistance = 0.0;
    m_movementFast = 0.0;
    m_movementSlow = 0.0;
    setState(UnknownState);
}

void PresenceApp::onDeviceTimeout()
{
    // Stopped so that it does not fire again until the next packet restarts it.
    m_deviceTimer->stop();
    setState(NoConnectionState);
}

// ---- Packets --------------------------------------------------------------------

void PresenceApp::onAppData(uint contentId, QByteArray data)
{
    // Packets are ignored, and the timer is left to run out, while the application does not follow
    // the module.
    if (!followsTheModule())
        return;
    // Any packet counts as a sign of life, even one whose content id neither decoder takes.
    restartDeviceTimer();
    if (contentId == presenceSingleContentId)
        decodePresenceSingle(data);
    else if (contentId == presenceMovingListContentId)
        decodePresenceMovingList(data);
}

// Layout read here: frame counter at byte 0, state at 4, distance as a float at 8, signal quality
// at 13.
void PresenceApp::decodePresenceSingle(const QByteArray& data)
{
    const PayloadReader payload(data);
    const qlonglong now = QDateTime::currentMSecsSinceEpoch();
    setFrameCounter(payload.u32At(0));
    const quint32 newState = payload.u32At(4);
    // Compared before m_state is changed, because the signals below need to know whether this
    // packet opened a new state.
    const bool stateChangedNow = newState != m_state;
    if (stateChangedNow) {
        // The charts close the previous state's stretch at this moment.
        emit objectDistanceChanged(m_objectDistance, now);
        emit movementSlowFastChanged(m_movementSlow, m_movementFast);
        m_state = newState;
        emit stateChanged();
    }
    // Only a packet in PresenceState carries a distance; in any other state the last one is held
    // and sent again.
    if (m_state == PresenceState)
        m_objectDistance = payload.f32At(8);
    emit objectDistanceChanged(m_objectDistance, now);
    if (stateChangedNow)
        emit movementSlowFastChanged(m_movementSlow, m_movementFast);
    // Sent only when the quality differs from the last packet's.
    if (assign(m_signalQuality, payload.u32At(13)))
        emit signalQualityChanged();
}

// Layout: frame counter at byte 0, the item count at 8, then count slow values as floats from byte
// 16 and count fast values right after them; for a count of 3 the slow values sit at 16, 20 and 24
// and the fast ones at 28, 32 and 36.
void PresenceApp::decodePresenceMovingList(const QByteArray& data)
{
    const PayloadReader payload(data);
    const qint64 count = payload.u32At(8);
    // An empty list leaves the current movement values and sends nothing.
    if (count == 0)
        return;
    // The count comes from the module: no more items than the payload can
    // hold are read (or reserved); past its end the items read as 0.
    const qint64 items = std::min(count, std::max<qint64>(1, payload.wordsFrom(16)));
    const qint64 slowOffset = 16;
    // The fast list starts after the full count of slow values, whether or not all of them are
    // read.
    const qint64 fastOffset = 16 + 4 * count;
    QVector<qreal> slowList;
    QVector<qreal> fastList;
    slowList.reserve(int(items - 1));
    fastList.reserve(int(items - 1));
    // The first value of each list becomes the current value; only the rest go into the lists sent
    // below.
    const double firstSlow = payload.f32At(slowOffset);
    for (qint64 i = 1; i < items; ++i)
        slowList.append(payload.f32At(slowOffset + 4 * i));
    const double firstFast = payload.f32At(fastOffset);
    for (qint64 i = 1; i < items; ++i)
        fastList.append(payload.f32At(fastOffset + 4 * i));
    // Set only after both lists are read, just before the values are sent.
    setFrameCounter(payload.u32At(0));
    setMovementSlowFast(firstSlow, firstFast);
    emit movementSlowFastListChanged(slowList, fastList);
}

// ---- Settings -------------------------------------------------------------------

QString PresenceApp::settingsKey(const char* key) const
{
    // A key starting with '/' is put under this application's group, so "/sensitivity" becomes
    // "Presence/sensitivity" for this class; any other key, such as "Logging/BasebandOutput", is
    // used as it stands.
    return key[0] == '/' ? settingsGroup() + QLatin1String(key) : QLatin1String(key);
}

double PresenceApp::readZoneValue(const QSettings& settings, const char* key, double fallback) const
{
    // Read as a float, so a stored text that is not a number gives 0 rather than the fallback,
    // while infinity and NaN give the fallback.
    const float value = settings.value(settingsKey(key), fallback).toFloat();
    if (!std::isfinite(value))
        return fallback;
    const double low = detectionZoneMin();
    const double high = detectionZoneMax();
    // Without known limits there is nothing to bound to.
    if (high <= low)
        return value;
    // A stored value outside the module's limits is moved to the nearer one: with limits 0.2 and
    // 5.0, a stored 7 reads as 5.0.
    return qBound(low, double(value), high);
}

void PresenceApp::readFlag(
    const QSettings& settings, const QString& key, bool& member, void (PresenceApp::*changed)())
{
    // A key that is missing or unreadable leaves the member as it is; a change sends the given
    // signal.
    assign(member, SettingsValues::flag(settings.value(key), member), changed);
}

void PresenceApp::readRecordingFlags(const QSettings& settings, bool withNormalizedList)
{
    // Presence and respiration applications keep their recording flags under different keys,
    // matching what saveSettings writes for each.
    if (!isRespirationFamily()) {
        readFlag(settings, QStringLiteral("Logging/PresenceSingle"), m_logPresenceSingleEnabled,
            &PresenceApp::logPresenceSingleEnabledChanged);
        readFlag(settings, QStringLiteral("Logging/PresenceMovingList"), m_logPresenceMovingListEnabled,
            &PresenceApp::logPresenceMovingListEnabledChanged);
        return;
    }
    readFlag(settings, settingsKey("/LogRespirationDetectionList"), m_logRespirationDetectionListEnabled,
        &PresenceApp::logRespirationDetectionListEnabledChanged);
    readFlag(settings, settingsKey("/LogRespirationMovingList"), m_logRespirationMovingListEnabled,
        &PresenceApp::logRespirationMovingListEnabledChanged);
    // initialize passes false, so the normalized moving-list flag is only read from the file by
    // readStoredSettings.
    if (withNormalizedList)
        readFlag(settings, settingsKey("/LogRespirationNormalizedMovingList"),
            m_logRespirationNormalizedMovingListEnabled,
            &PresenceApp::logRespirationNormalizedMovingListEnabledChanged);
    readFlag(settings, settingsKey("/LogBreathingPattern"), m_logBreathingPattern,
        &PresenceApp::logBreathingPatternEnabledChanged);
    readFlag(settings, settingsKey("/LogVitalSigns"), m_logVitalSignsEnabled,
        &PresenceApp::logVitalSignsEnabledChanged);
}

void PresenceApp::initialize()
{
    // The base sets up first; the values read below then replace its defaults.
    DeviceApp::initialize();
    QSettings settings(m_device->settingsFileName(), QSettings::IniFormat);
    // The zone is read from the file only where settings are stored; otherwise
    // takeRecordedSettings sets it below.
    if (storesSettings()) {
        setDetectionZoneStart(readZoneValue(settings, "/DetectionZoneStart", defaultDetectionZoneStart()));
        qDebug().noquote() << "Getting zone end from settings for app" << settingsGroup() << ":"
                           << settings.value(settingsKey("/DetectionZoneEnd")).toString();
        setDetectionZoneEnd(readZoneValue(settings, "/DetectionZoneEnd", defaultDetectionZoneEnd()));
    }
    // A missing baseband IQ flag reads as off, a missing amplitude-phase flag as on.
    setBasebandOutputEnabled(
        SettingsValues::flag(settings.value(QStringLiteral("Logging/BasebandOutput")), false));
    readRecordingFlags(settings, false);
    setBasebandAmplitudePhaseOutputEnabled(
        SettingsValues::flag(settings.value(QStringLiteral("Logging/BasebandAPOutput")), true));
    setLogPulseDopplerFloatEnabled(SettingsValues::flag(
        settings.value(QStringLiteral("Logging/PulseDopplerFloat")), m_logPulseDopplerFloatEnabled));
    setLogPulseDopplerByteEnabled(SettingsValues::flag(
        settings.value(QStringLiteral("Logging/PulseDopplerByte")), m_logPulseDopplerByteEnabled));
    // Set directly, without change signals, and forced off on a device that lacks that noise map,
    // whatever the file says.
    m_useStoredNoiseMap = m_device->supportsStoredNoiseMap()
        && SettingsValues::flag(settings.value(settingsKey("/UseStoredNoiseMap")), m_useStoredNoiseMap);
    m_useDefaultNoiseMap = m_device->supportsDefaultNoiseMap()
        && SettingsValues::flag(settings.value(settingsKey("/UseDefaultNoiseMap")), m_useDefaultNoiseMap);
    if (storesSettings())
        m_ioPinControlEnabled = SettingsValues::flag(
            settings.value(settingsKey("/IoPinControlEnabled")), m_ioPinControlEnabled);
    else
        takeRecordedSettings(settings);
}

void PresenceApp::takeRecordedSettings(const QSettings& settings)
{
    // The module settings the recording was made with, where it names them;
    // a zone it does not name is the whole span its module offered.
    const SarvikDeviceInfo& info = m_device->moduleInfo();
    // With no recorded zone, the zone is the module's whole span: from its minimum to minimum plus
    // the longest length offered.
    const std::optional<TextLogHeader::Zone> zone = PlaybackControl::recordedZone(info);
    setDetectionZoneStart(zone ? zone->start : detectionZoneMin());
    setDetectionZoneEnd(zone ? zone->end : detectionZoneMin() + detectionZoneMaxLength());
    const std::optional<quint32> sensitivity = PlaybackControl::recordedSensitivity(info);
    // A recorded sensitivity above largestSensitivity is ignored, keeping the current one.
    if (sensitivity && *sensitivity <= quint32(largestSensitivity))
        setSensitivity(*sensitivity);
    // The user's choices for the program (the log folder, the file split,
    // the description, the history shown) are taken as stored, once.
    readStoredSettings(settings, false);
}

void PresenceApp::loadSettings()
{
    // A recording played back holds what it was opened with and what the
    // user applied to it since.
    if (!storesSettings())
        return;
    QSettings settings(m_device->settingsFileName(), QSettings::IniFormat);
    // true also reads the module settings, each bounded to its range and falling back to the
    // current value.
    readStoredSettings(settings, true);
}

void PresenceApp::readStoredSettings(const QSettings& settings, bool withModuleSettings)
{
    if (withModuleSettings) {
        setDetectionZoneStart(readZoneValue(settings, "/DetectionZoneStart", m_detectionZoneStart));
        setDetectionZoneEnd(readZoneValue(settings, "/DetectionZoneEnd", m_detectionZoneEnd));
        // A stored sensitivity outside 0 to largestSensitivity falls back to the current value;
        // the LED setting likewise outside 0 to maximumLedControl.
        setSensitivity(
            SettingsValues::boundedUnsigned(settings.value(settingsKey("/sensitivity"), m_sensitivity), 0,
                largestSensitivity, m_sensitivity));
        setLedControl(SettingsValues::boundedUnsigned(
            settings.value(settingsKey("/LEDControl"), m_ledControl), 0, maximumLedControl(), m_ledControl));
    }
    setLogPath(settings.value(settingsKey("/LoggingPath"), logPath()).toString());
    // The split size must lie between smallestSplitValue and largestSplitValue, the history
    // between shortestHistory and longestHistory; a value outside falls back to the current one.
    setLogSplitSize(SettingsValues::boundedUnsigned(
        settings.value(settingsKey("/PreferredFileSplitValue"), m_logSplitSize), smallestSplitValue,
        largestSplitValue, m_logSplitSize));
    bool unitOk = false;
    const int unit = settings.value(settingsKey("/PreferredFileSplitUnit"), m_logSplitUnit).toInt(&unitOk);
    // A unit that does not convert to a number is skipped and the current unit kept.
    if (unitOk)
        setLogSplitUnit(unit);
    setLogDescription(settings.value(settingsKey("/LoggingDescription"), m_logDescription).toString());
    setMovementSlowFastHistory(SettingsValues::boundedUnsigned(
        settings.value(settingsKey("/PlotMovementSlowFastHistory"), m_movementSlowFastHistory),
        shortestHistory, longestHistory, m_movementSlowFastHistory));
    if (withModuleSettings) {
        // These setters ignore the request on a device without that noise map.
        setUseStoredNoiseMap(
            SettingsValues::flag(settings.value(settingsKey("/UseStoredNoiseMap")), m_useStoredNoiseMap));
        setUseDefaultNoiseMap(
            SettingsValues::flag(settings.value(settingsKey("/UseDefaultNoiseMap")), m_useDefaultNoiseMap));
        setIoPinControlEnabled(
            SettingsValues::flag(settings.value(settingsKey("/IoPinControlEnabled")), m_ioPinControlEnabled));
    }
    readRecordingFlags(settings, true);
}

void PresenceApp::saveSettings()
{
    // Nothing is written for a recording played back, so its settings never reach the file.
    if (!storesSettings())
        return;
    QSettings settings(m_device->settingsFileName(), QSettings::IniFormat);
    settings.setValue(settingsKey("/DetectionZoneStart"), m_detectionZoneStart);
    settings.setValue(settingsKey("/DetectionZoneEnd"), m_detectionZoneEnd);
    settings.setValue(settingsKey("/sensitivity"), uint(m_sensitivity));
    settings.setValue(settingsKey("/LEDControl"), uint(m_ledControl));
    settings.setValue(settingsKey("/LoggingPath"), logPath());
    settings.setValue(settingsKey("/PreferredFileSplitUnit"), int(m_logSplitUnit));
    settings.setValue(settingsKey("/PreferredFileSplitValue"), uint(m_logSplitSize));
    settings.setValue(settingsKey("/LoggingDescription"), m_logDescription);
    settings.setValue(settingsKey("/PlotMovementSlowFastHistory"), uint(m_movementSlowFastHistory));
    settings.setValue(QStringLiteral("Logging/BasebandOutput"), basebandOutputEnabled());
    settings.setValue(QStringLiteral("Logging/BasebandAPOutput"), basebandAmplitudePhaseOutputEnabled());
    settings.setValue(QStringLiteral("Logging/PulseDopplerFloat"), m_logPulseDopplerFloatEnabled);
    settings.setValue(QStringLiteral("Logging/PulseDopplerByte"), m_logPulseDopplerByteEnabled);
    // The logging flags go under the keys readRecordingFlags reads for the same kind of
    // application.
    if (isRespirationFamily()) {
        settings.setValue(settingsKey("/LogRespirationDetectionList"), m_logRespirationDetectionListEnabled);
        settings.setValue(settingsKey("/LogRespirationMovingList"), m_logRespirationMovingListEnabled);
        settings.setValue(
            settingsKey("/LogRespirationNormalizedMovingList"), m_logRespirationNormalizedMovingListEnabled);
        settings.setValue(settingsKey("/LogBreathingPattern"), m_logBreathingPattern);
        settings.setValue(settingsKey("/LogVitalSigns"), m_logVitalSignsEnabled);
    } else {
        settings.setValue(QStringLiteral("Logging/PresenceSingle"), m_logPresenceSingleEnabled);
        settings.setValue(QStringLiteral("Logging/PresenceMovingList"), m_logPresenceMovingListEnabled);
    }
    settings.setValue(settingsKey("/UseStoredNoiseMap"), m_useStoredNoiseMap);
    settings.setValue(settingsKey("/UseDefaultNoiseMap"), m_useDefaultNoiseMap);
    settings.setValue(settingsKey("/IoPinControlEnabled"), m_ioPinControlEnabled);
    // Writes the file before the settings object goes out of scope.
    syncSettings(settings);
}

// ---- Configure ------------------------------------------------------------------

quint32 PresenceApp::outputDataTypes() const
{
    // The baseband and pulse-Doppler output chosen (one of each pair at
    // most), as a recording takes them.
    quint32 types = headerlessRecordingTypes();
    // Presence single, presence moving list, normalized respiration moving list and vital signs
    // are each added when their flag is set.
    if (m_logPresenceSingleEnabled)
        types |= Sarvik::PresenceSingleDataType;
    if (m_logPresenceMovingListEnabled)
        types |= Sarvik::PresenceMovingListDataType;
    if (m_logRespirationNormalizedMovingListEnabled)
        types |= Sarvik::RespirationNormalizedMovementListDataType;
    if (m_logVitalSignsEnabled)
        types |= Sarvik::VitalSignsDataType;
    return types;
}

quint32 PresenceApp::noiseMapControl() const
{
    // Each of the four combinations of the two flags gives its own value for the configuration.
    if (m_useStoredNoiseMap)
        return m_useDefaultNoiseMap ? 2 : 3;
    return m_useDefaultNoiseMap ? 6 : 7;
}

void PresenceApp::showUnknownState()
{
    setState(UnknownState);
}

SarvikDeviceConfiguration PresenceApp::configuration() const
{
    SarvikDeviceConfiguration config = DeviceApp::configuration();
    config.outputDataTypes = outputDataTypes();
    // The start is raised to the module's minimum if the chosen one lies below it.
    config.zoneStart = std::max(float(detectionZoneMin()), float(m_detectionZoneStart));
    // The end sent is half an increment below the chosen end, then lowered to the module's maximum
    // if needed: a chosen end of 3.0 with increment 0.1 sends 2.95.
    config.zoneEnd
        = std::min(float(detectionZoneMax()), float(m_detectionZoneEnd - detectionZoneIncrement() * 0.5));
    // A zone shorter than the minimum length is lengthened from its start: with start 2.0, a sent
    // end of 2.15 and a minimum length of 0.5, the end becomes 2.5.
    if (config.zoneEnd - config.zoneStart < detectionZoneMinLength())
        config.zoneEnd = float(config.zoneStart + detectionZoneMinLength());
    config.profileKind = profileKind();
    config.frequencyBand = m_frequencyBand;
    config.noiseMapControl = noiseMapControl();
    // The I/O pin feature is sent as 1 when enabled, otherwise 0.
    config.ioPinFeature = m_ioPinControlEnabled ? 1 : 0;
    return config;
}

void PresenceApp::onConfigured(const SarvikDeviceConfiguration&, float zoneStart, float zoneEnd)
{
    // A recording keeps the zone it was made with (taken when it was
    // opened), whatever its playback reports.
    if (m_device->isPlaybackDevice())
        return;
    // The zone the module uses, as the settings page offers it: a module
    // that took the end as sent reports it half an increment below the
    // user's choice, which must not become the next one.
    const ZoneGrid::Zone zone
        = ZoneGrid::of(*this).zone(zoneStart, zoneEnd, m_detectionZoneStart, m_detectionZoneEnd);
    setDetectionZoneStart(zone.start);
    setDetectionZoneEnd(zone.end);
    // Only the zone is written here, not the other settings.
    QSettings settings(m_device->settingsFileName(), QSettings::IniFormat);
    settings.setValue(settingsKey("/DetectionZoneStart"), m_detectionZoneStart);
    settings.setValue(settingsKey("/DetectionZoneEnd"), m_detectionZoneEnd);
    syncSettings(settings);
}

bool PresenceApp::reportsIntentionalReset() const
{
    return true;
}

// ---- Recording ------------------------------------------------------------------

quint32 PresenceApp::headerlessRecordingTypes() const
{
    quint32 types = 0;
    // At most one baseband type is recorded, amplitude-phase winning over IQ; likewise float
    // pulse-Doppler wins over byte.
    if (basebandAmplitudePhaseOutputEnabled())
        types |= Sarvik::BasebandApDataType;
    else if (basebandOutputEnabled())
        types |= Sarvik::BasebandIqDataType;
    if (m_logPulseDopplerFloatEnabled)
        types |= Sarvik::PulseDopplerFloatDataType;
    else if (m_logPulseDopplerByteEnabled)
        types |= Sarvik::PulseDopplerByteDataType;
    return types;
}

quint32 PresenceApp::recordedModuleTypes() const
{
    // The respiration flags hold for a presence application too, whose
    // page does not offer them: the files they start stay empty.
    constexpr quint32 presenceModuleTypes = Sarvik::BasebandApDataType | Sarvik::BasebandIqDataType
        | Sarvik::PulseDopplerFloatDataType | Sarvik::PulseDopplerByteDataType
        | Sarvik::PresenceSingleDataType | Sarvik::PresenceMovingListDataType;
    const quint32 chosen = headerlessRecordingTypes() | headerRecordingTypes();
    // For a presence application, the types outside the presence set are dropped, so only the
    // baseband, pulse-Doppler and presence types are counted.
    return isRespirationFamily() ? chosen : chosen & presenceModuleTypes;
}

quint32 PresenceApp::headerRecordingTypes() const
{
    quint32 types = 0;
    if (m_logPresenceSingleEnabled)
        types |= Sarvik::PresenceSingleDataType;
    if (m_logPresenceMovingListEnabled)
        types |= Sarvik::PresenceMovingListDataType;
    if (m_logRespirationMovingListEnabled)
        types |= Sarvik::RespirationMovingListDataType;
    if (m_logRespirationNormalizedMovingListEnabled)
        types |= Sarvik::RespirationNormalizedMovementListDataType;
    if (m_logRespirationDetectionListEnabled)
        types |= Sarvik::RespirationDetectionListDataType;
    if (m_logBreathingPattern)
        types |= Sarvik::RespirationDataType;
    // A respiration application always records sleep data, with no flag of its own.
    if (isRespirationFamily())
        types |= Sarvik::SleepDataType;
    if (m_logVitalSignsEnabled)
        types |= Sarvik::VitalSignsDataType;
    return types;
}

void PresenceApp::recordLog(bool enabled)
{
    // A request for the state already held does nothing.
    if (enabled == m_recordingEnabled)
        return;
    // Checked before the base is told, so a refused start leaves the recording off.
    if (enabled && recordedModuleTypes() == 0) {
        // A recording of nothing would show as running and write nothing.
        refuseRecordingOfNothing(QStringLiteral("no data type is selected"));
        return;
    }
    DeviceApp::recordLog(enabled);
    if (!enabled) {
        qDebug().noquote() << "Stop recording" << appName();
        // Stops the types recorded and drops the error callback set for the recording.
        m_device->stopRecording(recordedDataTypes);
        m_device->clearRecordingErrorCallback();
        return;
    }

    // Options from the base; they are used for every file started below, whose logged session id
    // they hold.
    Sarvik::RecordingOptions options = recordingOptions();
    qDebug().noquote() << "Start recording" << appName();
    if (isRespirationFamily()) {
        qDebug().noquote() << "  |- Respiration moving list data:"
                           << flagText(m_logRespirationMovingListEnabled);
        qDebug().noquote() << "  |- Respiration normalized moving list data:"
                           << flagText(m_logRespirationNormalizedMovingListEnabled);
        qDebug().noquote() << "  |- Respiration detection list data:"
                           << flagText(m_logRespirationDetectionListEnabled);
        qDebug().noquote() << "  |- Sleep data:" << flagText(true);
        qDebug().noquote() << "  |- Vital signs data:" << flagText(m_logVitalSignsEnabled);
    } else {
        qDebug().noquote() << "  |- Presence moving list data:" << flagText(m_logPresenceMovingListEnabled);
        qDebug().noquote() << "  |- Presence single data:" << flagText(m_logPresenceSingleEnabled);
    }
    qDebug().noquote() << "  |- Baseband iq data:" << flagText(basebandOutputEnabled());
    qDebug().noquote() << "  |- Baseband ap data:" << flagText(basebandAmplitudePhaseOutputEnabled());
    qDebug().noquote() << "  |- Pulse doppler float data:" << flagText(m_logPulseDopplerFloatEnabled);
    qDebug().noquote() << "  |- Pulse doppler byte data:" << flagText(m_logPulseDopplerByteEnabled);
    qDebug().noquote() << "Recording session id:" << QString::fromStdString(options.get_session_id());

    const quint32 headerless = headerlessRecordingTypes();
    // The headerless types are started before the user header is set on the options, so their
    // files do not get it.
    for (const quint32 type : { Sarvik::BasebandApDataType, Sarvik::BasebandIqDataType,
             Sarvik::PulseDopplerFloatDataType, Sarvik::PulseDopplerByteDataType })
        if (headerless & type)
            m_device->startRecording(type, recordingPath(), options);

    // From here every file started carries the text log header.
    options.set_user_header(textLogHeaderBytes(textLogHeader()));
    const quint32 withHeader = headerRecordingTypes();
    // Each chosen header type gets its own file, all under the same recording path and options.
    for (const quint32 type : { Sarvik::PresenceSingleDataType, Sarvik::PresenceMovingListDataType,
             Sarvik::RespirationMovingListDataType, Sarvik::RespirationNormalizedMovementListDataType,
             Sarvik::RespirationDetectionListDataType, Sarvik::RespirationDataType, Sarvik::SleepDataType,
             Sarvik::VitalSignsDataType })
        if (withHeader & type)
            m_device->startRecording(type, recordingPath(), options);
}
