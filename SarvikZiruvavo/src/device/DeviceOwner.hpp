// What a Device asks of the object that owns it, its parent (the device
// manager). A firmware installation waits while the owner's device search has
// the serial ports open, the module's among them; and the owner hears how the
// installation ended, which the Device signals as upgradeComplete or
// upgradeFailed. A Device without such an owner installs nothing: nobody would
// hear the end.
#pragma once

class Device;

class DeviceOwner {
public:
    virtual ~DeviceOwner() = default;

    // A device search is listing the ports or probing one.
    virtual bool isSearching() const = 0;
    // The Device starts an installation: the owner follows its upgrade
    // signals from now on (once, however often it is told).
    virtual void followUpgradeOf(Device& device) = 0;
};
