// The program's applications, one per bit of the supported-applications mask;
// bits without an application make nothing. Each is handed the sleep-analysis
// plug-in of the run. main has one made and hands it to the device manager,
// which hands it to every Device it makes.
#pragma once

#include "apps/DeviceApp.hpp"
#include "device/DeviceAppFactory.hpp"

class SleepAnalysisPlugin;

class ProgramAppFactory : public DeviceAppFactory {
public:
    // The plug-in, if any, must outlive the applications.
    explicit ProgramAppFactory(const SleepAnalysisPlugin* sleepAnalysis = nullptr);

    DeviceApp* createApplication(quint32 applicationBit, Device& device) const override;

private:
    DeviceApp* create(quint32 applicationBit, Device& device) const;

    const SleepAnalysisPlugin* m_sleepAnalysis;
};
