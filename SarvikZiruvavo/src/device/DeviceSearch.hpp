// Finding modules on the serial ports and telling what they are: a module
// running its application firmware (normal or safe mode), or one waiting in
// its bootloader.
#pragma once

#include "core/SarvikDeviceInfo.hpp"

#include <QList>

#include <atomic>
#include <optional>

struct SerialPortEntry;

namespace Sarvik {
class Linkwell;
} // namespace Sarvik

// Walks the ports of PortLister::current(), keeps those whose USB ids are a
// module's, and probes each one up to 3 times: through a connection of its
// own in normal mode, then through a bootloader client. One record per port
// where a module was identified, in the order the ports are enumerated.
// Each probe's library object is gone before the next port is touched, so
// the ports are free again when it returns. Never throws; runs on any thread.
// One port after the other: a port that answers nothing holds back the
// ports after it (the device manager probes each port on its own instead,
// PortSearch).
QList<SarvikDeviceInfo> searchDevices();

// Whether the port's USB ids are those of a module's serial converter: the
// only ports the search probes.
bool isModulePort(const SerialPortEntry& port);

// The search's probe of one port: up to 3 attempts, each in normal mode and
// then through a bootloader client; the record of the module identified, or
// nothing. Once `stop` is set it begins no further step (a step waits at
// most for one reply's time-out) and returns what it has. Its library
// objects are gone when it returns. Never throws; runs on any thread.
std::optional<SarvikDeviceInfo> probeModulePort(const SerialPortEntry& port, const std::atomic<bool>& stop);

// Identifies the module behind an open connection into `info`; `identified`
// tells whether it succeeded. A library failure ends identification quietly;
// what the library throws passes to the caller. Detection-zone limits the
// module does not report, or reports as no module can have them, give the
// defaults (SarvikDeviceInfo::defaultZoneMin...); of the latter, `notice`
// tells the user.
void fillDeviceInfo(Sarvik::Linkwell& connection, SarvikDeviceInfo* info);

// Identifies the module behind an open connection only as far as it takes to
// tell one module from another: its mode, model (order code), serial number
// and firmware (id, version and build), with the reads of fillDeviceInfo that
// give them, in its order, and no others (no crash-dump search, item number,
// zone limits or frequency band; for an embedded platform none after its
// serial number). The record's display name is set as the search sets it,
// without the crash-dump mark. Failures and exceptions as fillDeviceInfo.
void readModuleIdentity(Sarvik::Linkwell& connection, SarvikDeviceInfo* info);

// Whether the module holds a crash-dump file. Only modules of device types
// Osprey to Gannet, or any module in safe mode, are asked; never throws.
bool hasCrashDumpOnModule(Sarvik::Linkwell& connection, quint32 deviceType, quint32 connectionMode);
