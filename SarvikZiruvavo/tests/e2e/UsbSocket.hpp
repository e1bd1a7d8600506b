// A USB socket that simulated modules are plugged into and unplugged from:
// the port the program opens is a symbolic link in a folder of its own, which
// goes with the module, as a USB serial port's device node goes when the
// module is unplugged, and comes back, to the new module, when one is plugged
// in. The module runs in the driver's process.
#pragma once

#include "simmodule/SimModule.hpp"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class UsbSocket {
public:
    UsbSocket() = default;
    UsbSocket(const UsbSocket&) = delete;
    UsbSocket& operator=(const UsbSocket&) = delete;

    // The port's name, which the program is given as an extra serial port.
    QString port() const;
    // A module of the personality's model, streaming at 20 packets per
    // second, comes on the port.
    void plugIn(const char* model);
    // The module stops, and the port goes.
    void unplug();
    // The module plugged in last.
    simmodule::SimModule& module() { return *m_module; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<simmodule::SimModule> m_module;
};
