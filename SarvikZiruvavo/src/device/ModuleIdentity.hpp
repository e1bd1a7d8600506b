// Whether the module that answers on a port is the module a record describes,
// and how another one differs from it, in the words the user is told.
#pragma once

#include "core/SarvikDeviceInfo.hpp"

#include <QString>
#include <QStringList>

// What tells the module that answered from the record's: "model", "serial
// number", "firmware" (its id, version or build) and "mode" (normal, safe or
// bootloader), those that differ, in that order; empty for the record's
// module. A module in its bootloader tells them by its bootloader's text
// (module id, tail and version). What changes on a module that stays the
// same (a crash dump it keeps now, the port it is found on) does not count.
QStringList identityDifferences(const SarvikDeviceInfo& record, const SarvikDeviceInfo& answered);

// The module that answered, as the device menu would show it, and how it
// differs from the record's: "Sarvik FALCON, serial number SIMF0000001,
// firmware 1.6.2 (not the chosen module's model, serial number and
// firmware)". A serial number or firmware version it did not report (empty,
// or "(unknown)") is left out.
QString otherModuleDescription(const SarvikDeviceInfo& record, const SarvikDeviceInfo& answered);
