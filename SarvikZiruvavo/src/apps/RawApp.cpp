/*
 * Shows a module's raw frames as one application per Kind. The constructor takes the zone limits
 * from the module info and the Kind, loads the stored zone (or the zone limits of a recording
 * played back), and creates the device-alive timer. Each frame restarts that timer and sets
 * ConnectedState, and a timeout sets NoConnectionState. In execute, configuration sends the
 * requested zone and onConfigured snaps the zone the module reports onto the settings grid.
 * recordLog starts and stops the module's recordings of the chosen outputs.
 */
#include "RawApp.hpp"

#include "apps/RawAppSettings.hpp"
#include "core/ApplicationProperties.hpp"
#include "core/SarvikDeviceConfiguration.hpp"
#include "device/Device.hpp"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr double shortestZone = 0.2;

} // namespace

RawApp::RawApp(Device* parent, const Kind& kind)
    : DeviceApp(parent)
    , m_kind(kind)
{
    const SarvikDeviceInfo& info = parent->moduleInfo();
    m_detectionZoneMin = info.zoneMin;
    // The longest zone is the shorter of the Kind's limit and the module's range; for example,
    // zoneMin 0.2, zoneMax 5.0 and longestZone 3.0 give min(3.0, 4.8) = 3.0.
    m_detectionZoneMaxLength = std::min(kind.longestZone, info.zoneMax - info.zoneMin);

    const QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    if (storesSettings()) {
        RawAppSettings::loadZone(
            settings, appName(), *this, defaultDetectionZoneStart(), defaultDetectionZoneEnd());
    } else {
        // A recording's zone limits are the zone it was recorded with; the
        // user's choices for the program are taken as stored, once.
        setDetectionZoneStart(m_detectionZoneMin);
        // With the numbers above, the zone runs from 0.2 to 3.2 metres.
        setDetectionZoneEnd(m_detectionZoneMin + m_detectionZoneMaxLength);
        RawAppSettings::loadLogging(settings, appName(), *this);
    }
    // A missing key reads as 1, so application output is on unless some other value is stored.
    m_applicationOutputEnabled = settings.value(QStringLiteral("Logging/ApplicationOutput"), 1).toInt() == 1;
    createDeviceTimer(this, &RawApp::onDeviceTimeout);
}

// Stopping needs nothing of the subclass, which is gone by now.
RawApp::~RawApp()
{
    recordLog(false);
}

QString RawApp::appName() const
{
    return QString::fromLatin1(m_kind.group);
}

quint32 RawApp::profileId() const
{
    return basebandProfileId;
}

void RawApp::connectToDevice()
{
    // Only one connection is kept, so a second call does not deliver each frame twice.
    if (!m_frameConnection)
        m_frameConnection = connectFrames();
}

void RawApp::disconnectFromDevice()
{
    disconnect(m_frameConnection);
    // The handle is cleared so that the next connectToDevice passes its check and connects again.
    m_frameConnection = QMetaObject::Connection();
}

double RawApp::detectionZoneMin() const
{
    return m_detectionZoneMin;
}

double RawApp::detectionZoneMax() const
{
    return m_device->moduleInfo().zoneMax;
}

double RawApp::detectionZoneMinLength() const
{
    return shortestZone;
}

double RawApp::detectionZoneMaxLength() const
{
    return m_detectionZoneMaxLength;
}

double RawApp::detectionZoneIncrement() const
{
    return m_device->moduleInfo().zoneStep;
}

// ---- State ----------------------------------------------------------------------

void RawApp::setState(RawState state)
{
    assign(m_state, state, &RawApp::stateChanged);
}

void RawApp::frameArrived()
{
    // Frames that arrive during an execute, or after a failed one, neither restart the timer nor
    // report a connection.
    if (!followsTheModule())
        return;
    restartDeviceTimer();
    setState(ConnectedState);
}

void RawApp::onDeviceTimeout()
{
    // The timer is stopped, so the state stays NoConnectionState until a frame restarts the timer.
    m_deviceTimer->stop();
    setState(NoConnectionState);
}

// ---- Execute --------------------------------------------------------------------

void RawApp::resetValues()
{
    m_device->close();
    setState(UnknownState);
}

void RawApp::showUnknownState()
{
    setState(UnknownState);
}

SarvikDeviceConfiguration RawApp::configuration() const
{
    const RawAppSettings::Zone zone = RawAppSettings::requestedZone(*this);
    // The noise-map control and the I/O pin keep their defaults.
    SarvikDeviceConfiguration config = DeviceApp::configuration();
    config.zoneStart = zone.start;
    config.zoneEnd = zone.end;
    config.frequencyBand = quint8(frequencyBand());
    addToConfiguration(config);
    return config;
}

void RawApp::onConfigured(const SarvikDeviceConfiguration& sent, float zoneStart, float zoneEnd)
{
    // If the module reports a zone that is not finite, the zone that was sent is used in its
    // place.
    if (!std::isfinite(zoneStart) || !std::isfinite(zoneEnd)) {
        zoneStart = sent.zoneStart;
        zoneEnd = sent.zoneEnd;
    }
    // On the grid the settings page offers, so that the page shows what is
    // stored and the next execute starts from the user's choice.
    const ZoneGrid::Zone used
        = ZoneGrid::of(*this).zone(zoneStart, zoneEnd, detectionZoneStart(), detectionZoneEnd());
    setDetectionZoneStart(used.start);
    setDetectionZoneEnd(used.end);
    // A recording played back shows the snapped zone but writes nothing to the settings file.
    if (!storesSettings())
        return;
    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    storeApplied(settings, used);
    syncSettings(settings);
}

void RawApp::storeApplied(QSettings& settings, const ZoneGrid::Zone& zone)
{
    RawAppSettings::storeZone(settings, appName(), zone.start, zone.end);
}

// ---- Settings -------------------------------------------------------------------

void RawApp::saveSettings()
{
    if (!storesSettings())
        return;
    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    RawAppSettings::storeZone(settings, appName(), detectionZoneStart(), detectionZoneEnd());
    RawAppSettings::saveLogging(settings, appName(), *this);
    saveOutputs(settings);
    syncSettings(settings);
}

void RawApp::loadSettings()
{
    // A recording played back holds what it was opened with and what the
    // user applied to it since.
    if (!storesSettings())
        return;
    const QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    RawAppSettings::loadZone(settings, appName(), *this, detectionZoneStart(), detectionZoneEnd());
    RawAppSettings::loadLogging(settings, appName(), *this);
    loadOutputs(settings);
}

// By default nothing is loaded; the Kind's subclasses may read their own outputs here.
void RawApp::loadOutputs(const QSettings&) { }

// ---- Recording ------------------------------------------------------------------

void RawApp::recordLog(bool enabled)
{
    // A repeated request does nothing, and so does a stop when no recording is running.
    if (enabled == recordingEnabled())
        return;
    // What the user chose when the recording was asked for.
    const RecordedOutput output = enabled ? recordedOutput() : RecordedOutput { 0, QStringList() };
    // An output type of 0 means no data type is selected, so the base recordLog is not called and
    // the recording state stays unchanged.
    if (enabled && output.type == 0) {
        refuseRecordingOfNothing(
            QStringLiteral("no %1 output is selected").arg(QLatin1String(m_kind.output)));
        return;
    }
    DeviceApp::recordLog(enabled);
    if (enabled) {
        const Sarvik::RecordingOptions options = recordingOptions();
        qDebug().noquote() << "Start recording" << appName();
        for (const QString& line : output.lines)
            qDebug().noquote() << line;
        qDebug().noquote() << "Recording session id:" << QString::fromStdString(options.get_session_id());
        m_device->startRecording(output.type, recordingPath(), options);
    } else {
        qDebug().noquote() << "Stop recording" << appName();
        // The stop covers every type the Kind can record, not only the types selected now, so a
        // change of choice during the recording still stops all of it.
        m_device->stopRecording(m_kind.recordedTypes);
        m_device->clearRecordingErrorCallback();
    }
}
