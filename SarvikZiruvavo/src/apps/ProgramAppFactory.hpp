// The program's applications, one per bit of the supported-applications mask;
// bits without an application make nothing. main has one made and hands it to
// the device manager, which hands it to every Device it makes.
#pragma once

#include "apps/DeviceApp.hpp"
#include "device/DeviceAppFactory.hpp"

class ProgramAppFactory : public DeviceAppFactory {
public:
    DeviceApp* createApplication(quint32 applicationBit, Device& device) const override;
};
