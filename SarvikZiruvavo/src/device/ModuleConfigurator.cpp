/*
 * Configures a module through the routine for its model and keeps the baseband and pulse-Doppler
 * outputs in step with both configures and GUI requests. configure clears the error text and opens
 * the module. It resets a Corvid, restarts the debug recording if one is asked for, and notes
 * which outputs the configuration claims. It then dispatches by device type through the
 * connection's recordFailures. Each model routine queues its module calls into ConfigureSteps, and
 * runSteps carries the failing step's text into the error text. The output switches record what
 * they turned on, so a later call knows what to turn off.
 */
#include "ModuleConfigurator.hpp"

#include "device/ConfigureSteps.hpp"
#include "device/LibraryCalls.hpp"
#include "device/ModelProfiles.hpp"
#include "device/ModuleConnection.hpp"
#include "device/ModuleRecording.hpp"

#include <linkwell/DataPlayer.hpp>
#include <linkwell/Linkwell.hpp>

#include <QDebug>

namespace {

// Output ids of the Osprey family's switchable streams.
constexpr quint32 basebandIqOutput = 0x0C;
constexpr quint32 basebandApOutput = 0x0D;
constexpr quint32 pulseDopplerFloatOutput = 0x10;
constexpr quint32 pulseDopplerByteOutput = 0x11;
// The pulse-Doppler outputs are switched on with control 3, off with 0.
constexpr quint32 pulseDopplerOn = 3;

} // namespace

ModuleConfigurator::ModuleConfigurator(ModuleConnection& connection, ModuleRecording& recording)
    : m_connection(connection)
    , m_recording(recording)
{ }

ConfigureResult ModuleConfigurator::configure(const SarvikDeviceConfiguration& config)
{
    // Emptied first so that an open or reset failure below replaces it, and no earlier configure's
    // text survives.
    m_connection.setLastError(QString());
    ConfigureResult result;
    // run may fill reportedZone along the way. The success flag is set only here, from run's
    // result.
    result.success = run(config, result);
    return result;
}

bool ModuleConfigurator::run(const SarvikDeviceConfiguration& config, ConfigureResult& result)
{
    // A module that cannot be opened gets nothing sent, and the error text names the open.
    if (!m_connection.ensureOpen()) {
        m_connection.setLastError(QStringLiteral("failed to open module"));
        return false;
    }
    const SarvikDeviceInfo info = m_connection.deviceInfo();
    // A Corvid is reset before every configure. resetCorvid also pings the module and, when asked,
    // checks its identity again.
    if (info.deviceType == SarvikDeviceInfo::CorvidDevice && !m_connection.resetCorvid()) {
        m_connection.setLastError(QStringLiteral("failed to reset module"));
        return false;
    }
    // The debug recording is restarted before the model routine runs.
    if (config.debugRecording)
        startDebugRecording(config);
    // These flags let a configuration own the outputs it asks for, so the GUI switches stand aside
    // until the next configure. The mask 0xC0 covers the same two bits as the 0x40 and 0x80
    // recorded in m_pulseDopplerOutput.
    m_basebandByConfig = (config.outputDataTypes & 0x3) != 0;
    m_pulseDopplerByConfig = (config.outputDataTypes & 0xC0) != 0;
    return m_connection.recordFailures([&] { return configureModel(config, info, result); });
}

bool ModuleConfigurator::configureModel(
    const SarvikDeviceConfiguration& config, const SarvikDeviceInfo& info, ConfigureResult& result)
{
    switch (info.deviceType) {
    case SarvikDeviceInfo::CorvidDevice:
        return configureCorvid(config);
    case SarvikDeviceInfo::OspreyDevice:
    case SarvikDeviceInfo::FalconDevice:
    case SarvikDeviceInfo::MerlinDevice:
    case SarvikDeviceInfo::GannetDevice:
        return configureOspreyFamily(config, info, result);
    // A recording is never refused, because configurePlayback has no step that can fail.
    case SarvikDeviceInfo::PlaybackDevice:
        configurePlayback(info, result);
        return true;
    case SarvikDeviceInfo::DaxDevice:
        return configureDax(config, result);
    // A device type outside this switch, the unknown type included, fails with an internal error.
    default:
        m_connection.setLastError(QStringLiteral("internal error: device type not handled in configure"));
        return false;
    }
}

void ModuleConfigurator::startDebugRecording(const SarvikDeviceConfiguration& config)
{
    // Any recording of these data types is stopped first. A new one then starts in the configured
    // directory with the configured split size and the session id "debug".
    m_recording.stop(config.debugDataTypes);
    Sarvik::RecordingOptions options;
    options.set_session_id("debug");
    options.set_file_split_size(config.debugSplitSize);
    m_recording.start(config.debugDataTypes, config.debugDirectory, options);
}

bool ModuleConfigurator::runSteps(const ConfigureSteps& steps)
{
    QString failure;
    // Whatever text steps.run leaves in failure becomes the error text, whether the run succeeded
    // or not.
    const bool success = steps.run(failure);
    m_connection.setLastError(failure);
    return success;
}

bool ModuleConfigurator::configureCorvid(const SarvikDeviceConfiguration& config)
{
    // Every lambda below captures module and config by reference. Both outlive the steps, because
    // runSteps runs them before this function returns.
    Sarvik::Corvid& module = m_connection.linkwell()->get_corvid();
    ConfigureSteps steps;
    steps.add(QStringLiteral("failed to set debug level"),
        [&] { return module.set_debug_level(config.moduleDebugLevel); });
    // A Corvid loads only the sleep and respiration profiles. Any other kind up to HeartrateKind
    // adds a step that calls qFatal when it runs, and kinds above it load nothing.
    if (config.profileKind == SarvikDeviceConfiguration::SleepKind)
        steps.add(
            QStringLiteral("failed to load sleep profile"), [&] { return module.load_sleep_profile(); });
    else if (config.profileKind == SarvikDeviceConfiguration::RespirationKind)
        steps.add(QStringLiteral("failed to load respiration profile"),
            [&] { return module.load_respiration_profile(); });
    else if (config.profileKind <= SarvikDeviceConfiguration::HeartrateKind)
        steps.addUnchecked([] { qFatal("profile not supported for Corvid"); });
    // setBasebandOutput answers with a bool, while a step reports a status where 0 is success, so
    // true becomes 0 and false becomes 1.
    steps.add(QStringLiteral("failed to enable/disable baseband output"),
        [&] { return setBasebandOutput(config.outputDataTypes) ? 0 : 1; });
    // Detection zone and sensitivity are sent unchecked, and their return values are ignored.
    steps.addUnchecked([&] {
        module.set_detection_zone(config.zoneStart, config.zoneEnd);
        module.set_sensitivity(config.sensitivity);
    });
    steps.add(QStringLiteral("failed to set led control"),
        [&] { return module.set_led_control(config.ledMode, 0); });
    // Run mode is the last step, after every setting is in place.
    steps.add(QStringLiteral("failed to set sensor mode run"), [&] { return module.set_sensor_mode_run(); });
    return runSteps(steps);
}

bool ModuleConfigurator::configureOspreyFamily(
    const SarvikDeviceConfiguration& config, const SarvikDeviceInfo& info, ConfigureResult& result)
{
    // The profile is chosen before any step exists. Its text and id are read by reference when the
    // steps run, still inside this function.
    Sarvik::Osprey& module = m_connection.linkwell()->get_osprey();
    const ProfileLoad profile = ospreyFamilyProfile(info.deviceType, config.profileKind);
    ConfigureSteps steps;
    // The module is put in sensor mode 0x13 first and only set back to mode 1 in the last step, so
    // every setting in between is sent while it is stopped.
    steps.add(
        QStringLiteral("failed to set sensor mode stop"), [&] { return module.set_sensor_mode(0x13, 0); });
    steps.add(QStringLiteral("failed to set debug level"),
        [&] { return module.set_debug_level(config.moduleDebugLevel); });
    if (profile.action == ProfileLoad::NotOffered)
        steps.addUnchecked([&] { qFatal("%s", qPrintable(profile.text)); });
    else if (profile.action == ProfileLoad::Load)
        steps.add(profile.text, [&] { return module.load_profile(profile.profileId); });
    steps.add(QStringLiteral("failed to enable/disable baseband output"),
        [&] { return setBasebandOutput(config.outputDataTypes) ? 0 : 1; });
    steps.add(QStringLiteral("failed to enable/disable pulse doppler output"),
        [&] { return setPulseDopplerOutput(config.outputDataTypes) ? 0 : 1; });
    // The content id is copied into the lambda because the list returned by ospreyFamilyOutputs is
    // a temporary that is gone by the time the steps run.
    for (const ModuleOutput& output : ospreyFamilyOutputs(info))
        steps.add(
            output.failure, [&module, id = output.contentId] { return module.set_output_control(id, 1); });
    steps.add(QStringLiteral("failed to set noisemap control: %1").arg(config.noiseMapControl),
        [&] { return module.set_noisemap_control(config.noiseMapControl); });
    steps.add(QStringLiteral("failed to set detection zone"),
        [&] { return module.set_detection_zone(config.zoneStart, config.zoneEnd); });
    // The zone the module reports after the set is stored only on status 0. A failed read leaves
    // reportedZone as it was and fails the routine.
    steps.add(QStringLiteral("failed to get detection zone"), [&] {
        float start = 0.0f;
        float end = 0.0f;
        const int status = module.get_detection_zone(&start, &end);
        if (status == 0)
            result.reportedZone = ConfigureResult::Zone { start, end };
        return status;
    });
    steps.add(QStringLiteral("failed to set sensitivity"),
        [&] { return module.set_sensitivity(config.sensitivity); });
    steps.add(QStringLiteral("failed to set led control"),
        [&] { return module.set_led_control(config.ledMode, 0); });
    steps.add(QStringLiteral("failed to set I/O pin control"),
        [&] { return module.set_iopin_control(0, 0, config.ioPinFeature); });
    // Only the Merlin and the Gannet get a frequency band, and only when the transmit frequency is
    // known.
    if (ospreyFamilySetsFrequencyBand(info.deviceType) && info.txFrequencyKnown)
        steps.add(QStringLiteral("failed to set frequency band"),
            [&] { return module.set_tx_center_frequency(config.frequencyBand); });
    steps.add(QStringLiteral("failed to set sensor mode run"), [&] { return module.set_sensor_mode(1, 0); });
    return runSteps(steps);
}

bool ModuleConfigurator::configureDax(const SarvikDeviceConfiguration& config, ConfigureResult& result)
{
    Sarvik::Dax& module = m_connection.linkwell()->get_dax();
    ConfigureSteps steps;
    // The DAC range, iterations, pulses per step and frame rate below are fixed values, not taken
    // from the configuration.
    steps.addNamed(QStringLiteral("downconversion"),
        [&] { return module.z7driver_set_downconversion(config.downconversion); });
    steps.addNamed(QStringLiteral("frequency band"),
        [&] { return module.z7driver_set_tx_center_frequency(config.frequencyBand); });
    steps.addNamed(QStringLiteral("dac_min"), [&] { return module.z7driver_set_dac_min(949); });
    steps.addNamed(QStringLiteral("dac_max"), [&] { return module.z7driver_set_dac_max(1100); });
    steps.addNamed(QStringLiteral("iterations"), [&] { return module.z7driver_set_iterations(16); });
    steps.addNamed(
        QStringLiteral("pulses per step"), [&] { return module.z7driver_set_pulses_per_step(300); });
    steps.addNamed(QStringLiteral("detection zone"),
        [&] { return module.z7driver_set_frame_area(config.zoneStart, config.zoneEnd); });
    // The frame area is read back after it is set, as on the Osprey family, and only status 0
    // fills reportedZone.
    steps.add(QStringLiteral("failed to get detection zone"), [&] {
        Sarvik::FrameArea area {};
        const int status = module.z7driver_get_frame_area(&area);
        if (status == 0)
            result.reportedZone = ConfigureResult::Zone { area.start, area.end };
        return status;
    });
    // The frame rate comes last, after the zone is known. ModuleConnection::close sets it back to
    // 0 for this model.
    steps.addNamed(QStringLiteral("fps"), [&] { return module.z7driver_set_fps(17.0f); });
    return runSteps(steps);
}

void ModuleConfigurator::configurePlayback(const SarvikDeviceInfo& info, ConfigureResult& result)
{
    // The recording's RangeVec metadata wins over the info's zone. Its entries 0 and 1 become
    // start and end, so [0.4, 2.5] gives 0.4 to 2.5, and a missing entry turns into 0 through
    // value().
    const auto rangeVector = info.metadata.constFind(QStringLiteral("RangeVec"));
    if (rangeVector == info.metadata.constEnd()) {
        result.reportedZone = ConfigureResult::Zone { float(info.zoneMin), float(info.zoneMax) };
    } else {
        const QVariantList range = rangeVector->toList();
        result.reportedZone = ConfigureResult::Zone { range.value(0).toFloat(), range.value(1).toFloat() };
    }
    // Playback starts over at the first record, for the application that
    // has just been attached. A stop alone would not take it there from a
    // position set while it stood still (the playback bar parks a recording
    // that played to its end at the end): play goes on from such a position.
    if (Sarvik::DataPlayer* player = m_connection.dataPlayer()) {
        player->stop();
        player->set_position(0);
        player->play();
    }
}

// ---- Output switches ---------------------------------------------------------

int ModuleConfigurator::switchOutput(quint32 contentId, quint32 control)
{
    // Always goes through the Osprey interface. setBasebandOutput routes a Corvid elsewhere, and
    // setPulseDopplerOutput refuses one before reaching this.
    return m_connection.linkwell()->get_osprey().set_output_control(contentId, control);
}

bool ModuleConfigurator::setBasebandOutput(Sarvik::DataTypes types)
{
    Sarvik::Linkwell* linkwell = m_connection.linkwell();
    // Without a connection nothing can be switched, and the call fails.
    if (!linkwell)
        return false;
    const quint32 deviceType = m_connection.deviceInfo().deviceType;
    // A recording plays back what it holds; there is nothing to switch.
    if (deviceType == SarvikDeviceInfo::PlaybackDevice)
        return true;
    const bool corvid = deviceType == SarvikDeviceInfo::CorvidDevice;
    Sarvik::Corvid& older = linkwell->get_corvid();
    int status = 0;
    quint32 output = 0;
    // The first matching branch wins: IQ before amplitude/phase, and a configured type or a GUI
    // request switches an output on. Only when nothing is wanted is the recorded output switched
    // off. For example, a record of 2 with no types and no request switches IQ off and records 0.
    if (types & Sarvik::BasebandIqDataType) {
        status = corvid ? older.enable_baseband_iq() : switchOutput(basebandIqOutput, 1);
        output = 2;
    } else if ((types & Sarvik::BasebandApDataType) || m_basebandRequested) {
        status = corvid ? older.enable_baseband_ap() : switchOutput(basebandApOutput, 1);
        output = 1;
    } else if (m_basebandOutput & 0x2) {
        status = corvid ? older.disable_baseband_iq() : switchOutput(basebandIqOutput, 0);
    } else if (m_basebandOutput & 0x1) {
        status = corvid ? older.disable_baseband_ap() : switchOutput(basebandApOutput, 0);
    }
    // A failed switch keeps the old record, so a later call still knows what is on.
    if (status != 0)
        return false;
    // On success the record becomes what is on now: 0 after a switch-off, or when nothing was on.
    m_basebandOutput = output;
    return true;
}

bool ModuleConfigurator::setPulseDopplerOutput(Sarvik::DataTypes types)
{
    // Besides needing a connection, pulse-Doppler is switched only on Osprey-family modules.
    // Unknown, Corvid and Dax modules refuse it, and a recording accepts anything.
    if (!m_connection.linkwell())
        return false;
    const quint32 deviceType = m_connection.deviceInfo().deviceType;
    if (deviceType == SarvikDeviceInfo::PlaybackDevice)
        return true;
    if (deviceType == SarvikDeviceInfo::UnknownDevice || deviceType == SarvikDeviceInfo::CorvidDevice
        || deviceType == SarvikDeviceInfo::DaxDevice)
        return false;
    int status = 0;
    quint32 output = 0;
    // Same order as for baseband: float before byte, then switching off whatever the record shows.
    if (types & Sarvik::PulseDopplerFloatDataType) {
        status = switchOutput(pulseDopplerFloatOutput, pulseDopplerOn);
        output = 0x40;
    } else if ((types & Sarvik::PulseDopplerByteDataType) || m_pulseDopplerRequested) {
        status = switchOutput(pulseDopplerByteOutput, pulseDopplerOn);
        output = 0x80;
    } else if (m_pulseDopplerOutput & 0x80) {
        status = switchOutput(pulseDopplerByteOutput, 0);
    } else if (m_pulseDopplerOutput & 0x40) {
        status = switchOutput(pulseDopplerFloatOutput, 0);
    }
    if (status != 0)
        return false;
    // As with baseband, the record changes only when the switch succeeded.
    m_pulseDopplerOutput = output;
    return true;
}

void ModuleConfigurator::setBasebandRequested(bool enabled)
{
    // The request is stored even when the configuration owns the output. setBasebandOutput honours
    // it at the next configure that does not ask for baseband.
    m_basebandRequested = enabled;
    if (m_basebandByConfig)
        return;
    // Turning off passes no types, and with the request now false the call switches off whatever
    // m_basebandOutput records. logFailures turns a library throw into false, so a failure only
    // logs a warning and leaves the error text alone.
    if (!logFailures(
            [&] { return setBasebandOutput(enabled ? Sarvik::DataTypes(Sarvik::BasebandApDataType) : 0); }))
        qWarning().noquote() << "WARNING: failed to enable/disable baseband output";
}

void ModuleConfigurator::setPulseDopplerRequested(bool enabled)
{
    m_pulseDopplerRequested = enabled;
    if (m_pulseDopplerByConfig)
        return;
    // Same as for baseband: the request is stored first and acted on only while no configuration
    // owns the pulse-Doppler output.
    if (!logFailures([&] {
            return setPulseDopplerOutput(enabled ? Sarvik::DataTypes(Sarvik::PulseDopplerByteDataType) : 0);
        }))
        qWarning().noquote() << "WARNING: failed to enable/disable pulse doppler output";
}
