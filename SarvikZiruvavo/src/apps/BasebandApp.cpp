/*
 * The baseband application: it configures the module to stream baseband frames, either as I/Q or
 * as amplitude and phase, chooses which of those a recording holds, and stores both choices. Its
 * flags come from the program-wide settings file, and frames are counted through frameArrived in
 * the base.
 */
#include "BasebandApp.hpp"

#include "core/ApplicationProperties.hpp"
#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SettingsValues.hpp"
#include "device/Device.hpp"

namespace {

const RawApp::Kind basebandKind { "Baseband", 9.0, "baseband",
    Sarvik::BasebandApDataType | Sarvik::BasebandIqDataType };

} // namespace

BasebandApp::BasebandApp(Device* parent)
    : RawApp(parent, basebandKind)
{
    // This reads the program-wide settings file, not the device's file.
    const QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    // Both stored on: amplitude and phase wins, as it is applied last.
    setBasebandOutputEnabled(
        SettingsValues::flag(settings.value(QStringLiteral("Logging/BasebandOutput")), false));
    setBasebandAmplitudePhaseOutputEnabled(
        SettingsValues::flag(settings.value(QStringLiteral("Logging/BasebandAPOutput")), true));
}

QMetaObject::Connection BasebandApp::connectFrames()
{
    return connect(m_device, &Device::sigNewDataApp, this, &BasebandApp::frameArrived);
}

void BasebandApp::addToConfiguration(SarvikDeviceConfiguration& config) const
{
    // I/Q takes precedence for the module configuration; amplitude and phase are used only when
    // I/Q is off.
    config.outputDataTypes
        = basebandOutputEnabled() ? Sarvik::BasebandIqDataType : Sarvik::BasebandApDataType;
    config.profileKind = SarvikDeviceConfiguration::BasebandKind;
}

RawApp::RecordedOutput BasebandApp::recordedOutput() const
{
    const bool inPhaseQuadrature = basebandOutputEnabled();
    const bool amplitudePhase = basebandAmplitudePhaseOutputEnabled();
    // For recording, amplitude and phase take precedence over I/Q. With neither flag set the type
    // stays 0, and no baseband data type is recorded.
    Sarvik::DataTypes type = 0;
    if (amplitudePhase)
        type = Sarvik::BasebandApDataType;
    else if (inPhaseQuadrature)
        type = Sarvik::BasebandIqDataType;
    return { type,
        { QStringLiteral("  |- Baseband iq data: ") + flagText(inPhaseQuadrature),
            QStringLiteral("  |- Baseband ap data: ") + flagText(amplitudePhase) } };
}

void BasebandApp::saveOutputs(QSettings& settings) const
{
    settings.setValue(QStringLiteral("Logging/BasebandOutput"), basebandOutputEnabled());
    settings.setValue(QStringLiteral("Logging/BasebandAPOutput"), basebandAmplitudePhaseOutputEnabled());
}
