/*
 * The sleep variant of the respiration application. It sets its detection-zone defaults, then
 * reads overrides from the "Sleep" group of the settings file. It decodes the sleep-status payload
 * into a frame counter and slow and fast movement, and saves and restores the history length of
 * the slow/fast movement plot under the application's name.
 */
#include "SleepApp.hpp"

#include "core/ApplicationProperties.hpp"
#include "core/PayloadReader.hpp"
#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SettingsValues.hpp"

#include <QSettings>

SleepApp::SleepApp()
    : RespirationApp()
{ }

SleepApp::SleepApp(Device* parent)
    : RespirationApp(parent)
{
    // The defaults are set first, so that a settings file without these keys leaves 0.4 m and 1.6
    // m.
    m_detectionZoneMin = 0.4;
    m_detectionZoneMaxLength = 1.6;
    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    const QString group = QStringLiteral("Sleep");
    m_detectionZoneMin
        = settings.value(group + QStringLiteral("/DetectionZoneMin"), m_detectionZoneMin).toFloat();
    m_detectionZoneMaxLength
        = settings.value(group + QStringLiteral("/DetectionZoneMaxLength"), m_detectionZoneMaxLength)
              .toFloat();
    // True is the default given to SettingsValues::flag for a missing key.
    setExtendedBreathingTelegramEnabled(
        SettingsValues::flag(settings.value(group + QStringLiteral("/UseExtendedBreathingTelegram")), true));
    setDetectionZoneStart(defaultDetectionZoneStart());
    setDetectionZoneEnd(defaultDetectionZoneEnd());
}

void SleepApp::setMovementSlowFast(double slow, double fast)
{
    assign(m_movementSlow, slow, &SleepApp::movementSlowChanged);
    assign(m_movementFast, fast, &SleepApp::movementFastChanged);
    // The pair signal is emitted even when neither value changed, so its listeners hear of every
    // decoded frame.
    emit movementSlowFastChanged(m_movementSlow, m_movementFast);
}

QString SleepApp::appName() const
{
    return QStringLiteral("Sleep");
}

quint32 SleepApp::profileId() const
{
    return 0x00F17B17;
}

double SleepApp::detectionZoneMax() const
{
    return 2.5;
}

double SleepApp::detectionZoneMinLength() const
{
    return 0.2;
}

void SleepApp::decodeSleepStatus(const QByteArray& data)
{
    // The module's older firmware sends shorter payloads: the fields it
    // leaves out read as 0.
    const PayloadReader payload(data);
    setFrameCounter(payload.u32At(0));
    // Offsets 20 and 24 are the sixth and seventh 32-bit fields of the payload.
    setMovementSlowFast(double(payload.f32At(20)), double(payload.f32At(24)));
}

void SleepApp::announceMoreValues()
{
    // Re-sends the stored pair without waiting for a new frame.
    emit movementSlowFastChanged(m_movementSlow, m_movementFast);
}

void SleepApp::saveMoreSettings(QSettings& settings)
{
    // The key is under appName(), that is "Sleep/PlotMovementSlowFastHistory", the same group the
    // constructor reads from.
    settings.setValue(appName() + QStringLiteral("/PlotMovementSlowFastHistory"), movementSlowFastHistory());
}

void SleepApp::loadMoreSettings(QSettings& settings)
{
    // The stored length is bounded between shortestHistory and longestHistory. The current length
    // is the default for a missing key and the fallback given to SettingsValues::boundedUnsigned.
    setMovementSlowFastHistory(SettingsValues::boundedUnsigned(
        settings.value(appName() + QStringLiteral("/PlotMovementSlowFastHistory"), movementSlowFastHistory()),
        shortestHistory, longestHistory, movementSlowFastHistory()));
}

quint32 SleepApp::profileKind() const
{
    return SarvikDeviceConfiguration::SleepKind;
}

QString SleepApp::respirationBasename() const
{
    return QStringLiteral("sarvik_log_Sleep_SarvikCorvid");
}
