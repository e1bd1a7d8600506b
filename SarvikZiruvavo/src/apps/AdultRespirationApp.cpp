/*
 * The application of the respiration profile family. A static Constants table picks the names,
 * profile, zone and rate limits of each variant, and the constructor narrows the profile's zone to
 * the limits the connected module reports. onAppData dispatches each packet by content id to a
 * decoder. Sleep and vital-signs packets both pass through applyState, and each value change is
 * emitted with a timestamp for the pages. The sleep analysis becomes active only after
 * saveSettings has initialised the plug-in with the limits text. From then on, each vital-signs
 * packet feeds it, and its hypnogram and stage are read back. Settings are read from the device's
 * settings file under settingsGroup().
 */
#include "AdultRespirationApp.hpp"

#include "apps/RespirationFamilyPayloads.hpp"
#include "apps/SleepAnalysisInterface.hpp"
#include "core/SettingsValues.hpp"
#include "device/Device.hpp"

#include <QDateTime>
#include <QSettings>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <cmath>

using Payloads = RespirationFamilyPayloads;

// Fields in Constants order: name, settings group, description, profile id, profile kind, zone
// start, zone length, rpm minimum and maximum, and keepsHeartrateState. The adult zone runs from
// 0.4 to 0.4 + 4.6 = 5.0.
const AdultRespirationApp::Constants AdultRespirationApp::adultConstants = { "Adult Respiration", nullptr,
    "Respiration_2\nAdult, 0.4-5.0 m range\nFeature Optimized", 0x064E57AD, 3, 0.4, 4.6, 8, 30, false };
const AdultRespirationApp::Constants AdultRespirationApp::babyConstants = { "Baby Respiration", nullptr,
    "Respiration_3\nBaby, 0.4-5.0 m range\nFeature Optimized", 0x47FABEBA, 2, 0.4, 4.6, 15, 65, false };
// The memory-optimised variants share their app name with the standard profile but set their own
// settings group, so the two keep separate settings. This zone runs from 0.4 to 0.4 + 2.6 = 3.0.
const AdultRespirationApp::Constants AdultRespirationApp::adultLoMemConstants
    = { "Adult Respiration", "Adult Respiration Memory Optimized",
          "Respiration_4\nAdult, 0.4-3.0 m range\nMemory Optimized", 0x064E57AD, 5, 0.4, 2.6, 8, 30, false };
// 0.4 + 3.1 gives the 3.5 end that the description names.
const AdultRespirationApp::Constants AdultRespirationApp::babyLoMemConstants
    = { "Baby Respiration", "Baby Respiration Memory Optimized",
          "Respiration_5\nBaby, 0.4-3.5 m range\nMemory Optimized", 0x47FABEBA, 4, 0.4, 3.1, 15, 65, false };
// The only Constants entry with keepsHeartrateState set. Its null settings group makes the
// settings group "Heartrate".
const AdultRespirationApp::Constants AdultRespirationApp::heartrateConstants
    = { "Heartrate", nullptr, "Heartrate\n0.4-5.0 m range\n", 0x064E57AD, 8, 0.4, 4.6, 8, 30, true };

// m_constants is a reference and must be bound even in a constructor that never returns.
AdultRespirationApp::AdultRespirationApp()
    : m_constants(adultConstants)
{
    qFatal("do not use this constructor, it purely exists due to QML requirements");
}

AdultRespirationApp::AdultRespirationApp(Device* parent)
    : AdultRespirationApp(parent, adultConstants)
{ }

// Derived classes pass their own static Constants here. Only a reference is kept, so the constants
// must outlive the application. The zone is worked out once, here, from the module info that
// parent holds at this moment; parent must not be null.
AdultRespirationApp::AdultRespirationApp(Device* parent, const Constants& constants)
    : PresenceApp(parent)
    , m_constants(constants)
{
    const ZoneGrid::Zone zone = zoneWithinModule(constants, parent->moduleInfo());
    m_detectionZoneMin = zone.start;
    // Kept as a start and a length; detectionZoneMax adds them back together.
    m_detectionZoneMaxLength = zone.end - zone.start;
}

ZoneGrid::Zone AdultRespirationApp::zoneWithinModule(
    const Constants& constants, const SarvikDeviceInfo& module)
{
    const ZoneGrid::Zone profile { constants.zoneMin, constants.zoneMin + constants.zoneMaxLength };
    // If the module reports limits that aren't usable, the profile's zone is returned untouched.
    if (!SarvikDeviceInfo::isUsableZone(module.zoneMin, module.zoneMax, module.zoneStep))
        return profile;
    // The module reports its limits in single precision: within its
    // rounding they are the profile's own.
    constexpr double rounding = 1e-6;
    // Example: a profile of 0.4 to 5.0 and a module reporting 0.4000001 to 2.5. The start stays at
    // 0.4, since 0.4000001 is within 1e-6 of it, and the end becomes 2.5.
    const ZoneGrid::Zone within { module.zoneMin > profile.start + rounding ? module.zoneMin : profile.start,
        module.zoneMax < profile.end - rounding ? module.zoneMax : profile.end };
    // Limits that leave no zone of the profile's are no help: the module
    // limits what it is sent, and the settings page says so.
    if (within.end - within.start < shortestZone)
        return profile;
    return within;
}

// The plug-in belongs to the run (SleepAnalysisPlugin).
AdultRespirationApp::~AdultRespirationApp() = default;

QString AdultRespirationApp::appName() const
{
    return QString::fromUtf8(m_constants.appName);
}

QString AdultRespirationApp::descriptiveName() const
{
    return QString::fromUtf8(m_constants.descriptiveName);
}

quint32 AdultRespirationApp::profileId() const
{
    return m_constants.profileId;
}

QString AdultRespirationApp::settingsGroup() const
{
    return m_constants.settingsGroup ? QString::fromUtf8(m_constants.settingsGroup) : appName();
}

quint32 AdultRespirationApp::profileKind() const
{
    return m_constants.profileKind;
}

void AdultRespirationApp::connectToDevice()
{
    // disconnectFromDevice removes exactly this signal–slot pair, so the two must name the same
    // signal and slot.
    connect(device(), &Device::sigNewDataApp, this, &AdultRespirationApp::onAppData);
}

void AdultRespirationApp::disconnectFromDevice()
{
    disconnect(device(), &Device::sigNewDataApp, this, &AdultRespirationApp::onAppData);
}

double AdultRespirationApp::detectionZoneMin() const
{
    return m_detectionZoneMin;
}

double AdultRespirationApp::detectionZoneMax() const
{
    return m_detectionZoneMin + m_detectionZoneMaxLength;
}

void AdultRespirationApp::resetValues()
{
    m_rpm = 0;
    PresenceApp::resetValues();
}

void AdultRespirationApp::setState(quint32 value)
{
    PresenceApp::setState(value == PresenceApp::NoConnectionState ? NoConnectionState : UnknownState);
    // All values are re-emitted with a single timestamp, so the plots get a point at the state
    // change even when the values themselves are unchanged.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    emit rpmChanged(m_rpm, now);
    emit rcsChanged(m_rcs, now);
    emit objectMovementChanged(m_objectMovement, now);
    emit heartrateChanged(m_heartrate, m_heartDistance, m_heartrateConfidence, now);
}

QByteArray AdultRespirationApp::sleepAnalysisLimits(int hypnogramBufferLength)
{
    // The length is bounded before formatting: 30 becomes 60 and 5000 becomes 1200.
    const int length
        = std::clamp(hypnogramBufferLength, minimumHypnogramBufferLength, maximumHypnogramBufferLength);
    // For a length of 960 this gives "[Limits]\nEpochLength = 30;\nHypnogramBufferLength =
    // 960;\n".
    return QStringLiteral("[Limits]\nEpochLength = %1;\nHypnogramBufferLength = %2;\n")
        .arg(epochSeconds)
        .arg(length)
        .toUtf8();
}

int AdultRespirationApp::storedHypnogramBufferLength(int fallback) const
{
    QSettings settings(device()->settingsFileName(), QSettings::IniFormat);
    // Read in 64 bits, so that a huge number is not cut to some other one.
    bool ok = false;
    // A missing or non-numeric value leaves ok false, and then the fallback is used. A value like
    // 99999999999 is read whole and then clamped to 1200.
    const qlonglong stored
        = settings.value(settingsGroup() + QStringLiteral("/HypnogramBufferLength")).toLongLong(&ok);
    // The fallback is clamped as well, so the result always lies within 60..1200.
    return int(std::clamp<qlonglong>(
        ok ? stored : fallback, minimumHypnogramBufferLength, maximumHypnogramBufferLength));
}

// The base initialises first. The presence-only logs are then switched off, the two respiration
// lists default to on, and the breathing-pattern flag defaults to its current value.
void AdultRespirationApp::initialize()
{
    PresenceApp::initialize();
    setLogPresenceSingleEnabled(false);
    setLogPresenceMovingListEnabled(false);
    {
        QSettings settings(device()->settingsFileName(), QSettings::IniFormat);
        const QString group = settingsGroup();
        setLogRespirationDetectionListEnabled(SettingsValues::flag(
            settings.value(group + QStringLiteral("/LogRespirationDetectionList")), true));
        setLogRespirationMovingListEnabled(
            SettingsValues::flag(settings.value(group + QStringLiteral("/LogRespirationMovingList")), true));
        setLogBreathingPattern(SettingsValues::flag(
            settings.value(group + QStringLiteral("/LogBreathingPattern")), logBreathingPattern()));
    }
    // The buffer length and the playback hook are set up only when a plug-in was given. A manual
    // jump in playback then clears the analysis through resetSal.
    if (sleepAnalysisPlugin()) {
        setHypnogramBufferLength(storedHypnogramBufferLength(m_hypnogramBufferLength));
        connect(device(), &Device::playbackPositionUpdatedManually, this, &AdultRespirationApp::resetSal);
    }
}

void AdultRespirationApp::saveSettings()
{
    PresenceApp::saveSettings();
    if (storesSettings()) {
        QSettings settings(device()->settingsFileName(), QSettings::IniFormat);
        settings.setValue(
            settingsGroup() + QStringLiteral("/HypnogramBufferLength"), m_hypnogramBufferLength);
        syncSettings(settings);
    }
    SleepAnalysisInterface* plugin = sleepAnalysisPlugin();
    if (!plugin)
        return;
    // The plug-in is initialised again on each save, using the current buffer length. Only a zero
    // return sets m_sleepAnalysis, which is what makes vital-signs packets feed the analysis.
    const QByteArray limits = sleepAnalysisLimits(m_hypnogramBufferLength);
    if (plugin->initialize(limits.constData()) == 0)
        m_sleepAnalysis = plugin;
    else
        qWarning() << "Failed to initialize SAL!";
}

void AdultRespirationApp::loadSettings()
{
    PresenceApp::loadSettings();
    // The length read here reaches the analysis only at the next saveSettings, which is where the
    // plug-in is initialised.
    if (storesSettings())
        setHypnogramBufferLength(storedHypnogramBufferLength(m_hypnogramBufferLength));
}

void AdultRespirationApp::resetSal()
{
    // m_sleepAnalysis is null until saveSettings has initialised the plug-in, so before that this
    // does nothing.
    if (m_sleepAnalysis)
        m_sleepAnalysis->reset();
}

void AdultRespirationApp::onAppData(uint contentId, QByteArray data)
{
    if (!followsTheModule())
        return;
    // The device timer is restarted for every packet that passes the check, including packets with
    // content ids this application ignores.
    restartDeviceTimer();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    switch (contentId) {
    case Payloads::SleepId:
        onSleep(data, now);
        break;
    case Payloads::VitalSignsId:
        onVitalSigns(data, now);
        break;
    case Payloads::RespirationId:
        m_objectMovement = Payloads::respirationMovement(data);
        emit objectMovementChanged(m_objectMovement, now);
        break;
    case Payloads::MovingListId:
        // Both moving-list decoders return an optional. An empty result leaves the frame counter
        // and the movement values unchanged.
        if (const auto list = Payloads::movingList(data)) {
            setFrameCounter(list->frameCounter);
            setMovementSlowFast(list->slow, list->fast);
            emit movementSlowFastListChanged(list->slowList, list->fastList);
        }
        break;
    case Payloads::NormalizedMovingListId:
        if (const auto list = Payloads::normalizedMovingList(data)) {
            setFrameCounter(list->frameCounter);
            setNormalizedMovementSlowFast(list->slow, list->fast);
            emit normalizedMovementSlowFastListChanged(list->slowList, list->fastList);
        }
        break;
    case Payloads::DetectionListId:
        onDetectionList(data, now);
        break;
    default:
        break;
    }
}

void AdultRespirationApp::onSleep(const QByteArray& data, qint64 now)
{
    const Payloads::Sleep sleep = Payloads::sleep(data);
    setFrameCounter(sleep.frameCounter);
    // signalQualityChanged is emitted only when assign reports that the value changed.
    if (assign(m_signalQuality, sleep.signalQuality))
        emit signalQualityChanged();
    applyState(sleep.state, sleep.rpm, true, now);
}

void AdultRespirationApp::onVitalSigns(const QByteArray& data, qint64 now)
{
    const Payloads::VitalSigns v = Payloads::vitalSigns(data);
    setFrameCounter(v.frameCounter);
    // Exact comparison: any new value is shown (NaN always is).
    bool changed = assign(m_heartrate, v.heartRate);
    // assign is called before the "|| changed", so each field is stored even after an earlier
    // field has already flagged a change.
    changed = assign(m_heartDistance, v.heartDistance) || changed;
    changed = assign(m_heartrateConfidence, v.heartConfidence) || changed;
    if (changed)
        emit heartrateChanged(m_heartrate, m_heartDistance, m_heartrateConfidence, now);

    if (m_sleepAnalysis) {
        // The heart-rate state (7) is passed to the analysis as 0, the breathing state.
        m_sleepAnalysis->addVitalSigns(v.frameCounter, v.state == HeartrateState ? 0 : v.state, v.rpm,
            v.distance, v.respirationConfidence, v.heartRate, v.heartDistance, v.heartConfidence,
            v.movementSlow, v.movementFast, v.movementStart, v.movementEnd);
        // The hypnogram and stage are read back after every packet fed in. The byte values are
        // widened through quint8, so stages from 128 to 255 don't turn negative.
        const QByteArray& stages = m_sleepAnalysis->hypnogram();
        QVector<int> hypnogram;
        hypnogram.reserve(stages.size());
        for (char stage : stages)
            hypnogram.append(int(quint8(stage)));
        if (assign(m_hypnogram, hypnogram))
            emit hypnogramChanged(m_hypnogram);
        if (assign(m_sleepStage, m_sleepAnalysis->sleepStage()))
            emit sleepStageChanged(m_sleepStage, now);
    }
    // The state is applied after the analysis has been fed, using the same state and rpm values
    // from the packet.
    applyState(v.state, v.rpm, false, now);
}

void AdultRespirationApp::applyState(quint32 s, float rpm, bool sleepPacket, qint64 now)
{
    // Example: the heart-rate profile is in state 7 and a sleep packet reports 0; the state stays
    // 7. Vital-signs packets are never held back this way.
    if (sleepPacket && s == BreathingState && state() == HeartrateState && m_constants.keepsHeartrateState)
        s = HeartrateState;
    // A state change re-emits every value, not only the state.
    if (assign(m_state, s)) {
        emit stateChanged();
        emitValues(now);
    }
    // The rpm value is taken only in the breathing and heart-rate states. In other states the last
    // rpm is kept but is still emitted for every packet.
    if (state() == BreathingState || state() == HeartrateState)
        m_rpm = rpm;
    emit rpmChanged(m_rpm, now);
}

void AdultRespirationApp::emitValues(qint64 now)
{
    emit objectDistanceChanged(objectDistance(), now);
    emit objectMovementChanged(m_objectMovement, now);
    emit rpmChanged(m_rpm, now);
    emit rcsChanged(m_rcs, now);
    emit movementSlowFastChanged(movementSlow(), movementFast());
    emit heartrateChanged(m_heartrate, m_heartDistance, m_heartrateConfidence, now);
}

void AdultRespirationApp::onDetectionList(const QByteArray& data, qint64 now)
{
    const auto list = Payloads::detectionList(data);
    if (!list)
        return;
    // A distance missing from the list keeps its current value.
    const double newObjectDistance = list->objectDistance ? double(*list->objectDistance) : objectDistance();
    const float newBreathingDistance = list->breathingDistance.value_or(m_breathingDistance);
    setFrameCounter(list->frameCounter);
    const quint32 s = state();
    // rcs and object distance are taken only in the states listed here. In other states the old
    // rcs is emitted again.
    if (s == BreathingState || s == MovementState || s == MovementTrackingState || s == HeartrateState) {
        m_rcs = list->rcs;
        m_objectDistance = newObjectDistance;
    }
    emit rcsChanged(m_rcs, now);
    if (assign(m_detectionCount, list->count))
        emit detectionCountChanged();
    // Equal within a relative 1e-5.
    const float a = newBreathingDistance;
    const float b = m_breathingDistance;
    // Example: a = 1.0 and b = 1.000005 give 0.5 <= 1.0, so they count as equal and no signal is
    // sent. When both are 0, nothing is emitted; a NaN on either side always counts as a change.
    if (!(std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b)))) {
        m_breathingDistance = newBreathingDistance;
        emit breathingDistanceChanged();
    }
    emit objectDistanceChanged(objectDistance(), now);
}
