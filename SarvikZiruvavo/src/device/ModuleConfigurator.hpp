// How a module's worker configures it: the model's routine of module calls
// for one SarvikDeviceConfiguration (Corvid, the Osprey family, the embedded
// platform, a recording played back), the debug recording started before it,
// and the baseband and pulse-Doppler outputs, which both a configure and the
// GUI's output switches turn on and off.
//
// A piece of the worker (SarvikDevice), on the worker's thread, over the
// worker's connection (opened when needed); a failure's text goes to the
// connection's error text.
#pragma once

#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SarvikDeviceInfo.hpp"
#include "device/ConfigureResult.hpp"

#include <linkwell/DataType.hpp>

class ConfigureSteps;
class ModuleConnection;
class ModuleRecording;

class ModuleConfigurator {
public:
    ModuleConfigurator(ModuleConnection& connection, ModuleRecording& recording);

    // Opens the module when needed and sends it the configuration by its
    // model's routine; a recording played back starts again at its first
    // record, wherever the player stood. Empties the error text first.
    ConfigureResult configure(const SarvikDeviceConfiguration& config);
    // The GUI's output switches; a configure that asked for the output itself
    // takes precedence until a configure without it.
    void setBasebandRequested(bool enabled);
    void setPulseDopplerRequested(bool enabled);

private:
    bool run(const SarvikDeviceConfiguration& config, ConfigureResult& result);
    bool configureModel(
        const SarvikDeviceConfiguration& config, const SarvikDeviceInfo& info, ConfigureResult& result);
    void startDebugRecording(const SarvikDeviceConfiguration& config);
    bool configureCorvid(const SarvikDeviceConfiguration& config);
    bool configureOspreyFamily(
        const SarvikDeviceConfiguration& config, const SarvikDeviceInfo& info, ConfigureResult& result);
    bool configureDax(const SarvikDeviceConfiguration& config, ConfigureResult& result);
    void configurePlayback(const SarvikDeviceInfo& info, ConfigureResult& result);
    bool setBasebandOutput(Sarvik::DataTypes types);
    bool setPulseDopplerOutput(Sarvik::DataTypes types);
    int switchOutput(quint32 contentId, quint32 control);
    // Runs the routine; the failing step's text becomes the error text.
    bool runSteps(const ConfigureSteps& steps);

    ModuleConnection& m_connection;
    ModuleRecording& m_recording;
    bool m_basebandRequested = false;
    bool m_basebandByConfig = false;
    bool m_pulseDopplerRequested = false;
    bool m_pulseDopplerByConfig = false;
    // 0 none, 1 amplitude/phase, 2 IQ.
    quint32 m_basebandOutput = 0;
    // 0 none, 0x40 float, 0x80 byte.
    quint32 m_pulseDopplerOutput = 0;
};
