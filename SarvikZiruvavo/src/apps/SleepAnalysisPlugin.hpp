// The sleep-analysis plug-in of this run (SleepAnalysisInterface): none until
// load finds one in the program's "plugins" folder (SleepAnalysisPluginLoader);
// once loaded it stays for the rest of the run. main has one made, the device
// manager has it loaded once the user interface is up, and the program's
// application factory hands it to every application, which asks it for the
// plug-in whenever it needs it: an application made before the plug-in was
// loaded finds it too.
#pragma once

#include "device/OptionalPlugin.hpp"

class SleepAnalysisInterface;

class SleepAnalysisPlugin : public OptionalPlugin {
public:
    bool load(const QString& programDirectory) override;
    bool isLoaded() const override { return m_analysis != nullptr; }

    // The loaded plug-in's interface, or null.
    SleepAnalysisInterface* analysis() const { return m_analysis; }

private:
    SleepAnalysisInterface* m_analysis = nullptr;
};
