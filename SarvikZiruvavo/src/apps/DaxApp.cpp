/*
 * The DAX application: it takes the device's float frames and turns them into either amplitude and
 * phase or RF samples, depending on whether the module down-converts, and emits them with the bin
 * length and the zone start. When a recording directory is ready, it writes the down-conversion
 * setting and zone into a parameter file there. The baseband output flags are inert here: the
 * setters ignore their value and the getters return false.
 */
#include "DaxApp.hpp"

#include "apps/ChipFrameConverter.hpp"
#include "core/ApplicationProperties.hpp"
#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SettingsValues.hpp"
#include "device/Device.hpp"
#include "device/RecordingParameterFile.hpp"

#include <linkwell/DataType.hpp>

#include <QSettings>

#include <memory>

namespace {

const RawApp::Kind daxKind { "DAX", 9.8, "float", Sarvik::FloatDataType };
// RF samples lie this fraction of a bin apart.
constexpr double rfSampleFraction = 0.125;

} // namespace

DaxApp::DaxApp(Device* parent)
    : RawApp(parent, daxKind)
{
    const SarvikDeviceInfo& info = parent->moduleInfo();
    // The bin length is the module's zone step, taken once at construction.
    m_binLength = info.zoneStep;
    const QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    m_floatDataOutputEnabled
        = SettingsValues::flag(settings.value(QStringLiteral("Logging/FloatDataOutput")), false);
    // The down-conversion setting is read from the module info only here, and then used for
    // configuration, conversion and metadata.
    m_downConversion = moduleDownConversion();
    connect(parent, &Device::recordingDirectoryReady, this, &DaxApp::writeRecordingMetadata);
}

int DaxApp::moduleDownConversion() const
{
    return m_device->moduleInfo().downconversion ? 1 : 0;
}

QMetaObject::Connection DaxApp::connectFrames()
{
    return connect(m_device, &Device::sigNewDataFloat, this, &DaxApp::onDataFloat);
}

// Ignored, so the settings code shared through RawApp can't turn on a baseband output for this
// application.
void DaxApp::setBasebandOutputEnabled(bool) { }

bool DaxApp::basebandOutputEnabled() const
{
    return false;
}

void DaxApp::setBasebandAmplitudePhaseOutputEnabled(bool) { }

bool DaxApp::basebandAmplitudePhaseOutputEnabled() const
{
    return false;
}

void DaxApp::onDataFloat(uint, uint frameCounter, QList<qreal> data)
{
    if (m_downConversion != 0) {
        // With down-conversion on, each frame is converted to amplitude and phase using the
        // device's current baseband scale.
        const AmplitudePhaseFrame frame = ChipFrameConverter::amplitudeAndPhase(
            data, ChipFrameConverter::Scale(m_device->basebandScale()));
        emit rawBasebandReceived(
            frameCounter, m_binLength, detectionZoneStart(), frame.amplitudeValues, frame.phaseValues);
    } else {
        // RF samples are spaced at an eighth of a bin: a bin length of 0.04 gives a spacing of
        // 0.005.
        emit rfDataReceived(frameCounter, m_binLength * rfSampleFraction, detectionZoneStart(),
            ChipFrameConverter::rfSamples(data));
    }
    // The page shows the frame counter of the last frame.
    setFrameCounter(frameCounter);
    // frameArrived is called after the frame counter is set, on both branches.
    frameArrived();
}

void DaxApp::addToConfiguration(SarvikDeviceConfiguration& config) const
{
    // With float output off, the module is configured with no output data types.
    config.outputDataTypes = m_floatDataOutputEnabled ? Sarvik::DataTypes(Sarvik::FloatDataType) : 0;
    config.downconversion = quint8(m_downConversion);
}

void DaxApp::storeApplied(QSettings& settings, const ZoneGrid::Zone& zone)
{
    RawApp::storeApplied(settings, zone);
    // Stored under the application's name, next to the values that RawApp::storeApplied writes.
    settings.setValue(appName() + QStringLiteral("/BasebandDownConversion"), m_downConversion);
}

RawApp::RecordedOutput DaxApp::recordedOutput() const
{
    return { m_floatDataOutputEnabled ? Sarvik::DataTypes(Sarvik::FloatDataType) : 0,
        { QStringLiteral("  |- Float data: ") + flagText(m_floatDataOutputEnabled) } };
}

void DaxApp::saveOutputs(QSettings& settings) const
{
    settings.setValue(QStringLiteral("Logging/FloatDataOutput"), m_floatDataOutputEnabled);
}

void DaxApp::loadOutputs(const QSettings& settings)
{
    setFloatDataOutputEnabled(SettingsValues::flag(
        settings.value(QStringLiteral("Logging/FloatDataOutput")), m_floatDataOutputEnabled));
}

void DaxApp::writeRecordingMetadata(QString directory)
{
    // create refuses (with the warning) an empty, relative or missing
    // directory: the lookup answers empty when it found none.
    const std::unique_ptr<RecordingParameterFile> file = RecordingParameterFile::create(directory);
    // If the directory is refused, no parameter file is written.
    if (!file)
        return;
    file->setDownConversion(m_downConversion);
    file->setDetectionZoneStart(detectionZoneStart());
    file->setDetectionZoneEnd(detectionZoneEnd());
    // The zone step is read from the module info again here, rather than taken from m_binLength.
    file->setDetectionZoneStep(m_device->moduleInfo().zoneStep);
}
