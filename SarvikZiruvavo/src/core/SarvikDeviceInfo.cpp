/*
 * Checks zone limits and compares module records. isSameModule matches the fields that identify a
 * module across enumerations, and operator== adds the port and the description to it.
 */
#include "SarvikDeviceInfo.hpp"

#include <cmath>

bool SarvikDeviceInfo::isUsableZone(double start, double end, double step)
{
    // Non-finite values are refused before any arithmetic on them.
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(step))
        return false;
    // Single precision holds -0.4 a little below the reach's -0.4 in double,
    // and a zone of one step a little short of it.
    constexpr double rounding = 1e-6;
    constexpr double shortestStep = 0.001;
    // Worked case: a zone from 0.4 to 0.4514 with step 0.0514 passes, because its length equals
    // the step; 0.4 to 0.45 fails, since 0.05 is below 0.0514 minus the 1e-6 allowance. A start
    // stored in single precision slightly below -0.4 still passes.
    return step >= shortestStep && end - start >= step - rounding && start >= radarReachStart - rounding
        && end <= radarReachEnd + rounding;
}

bool sameBootloaderIdentity(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b)
{
    return a.bootloaderVersion == b.bootloaderVersion && a.bootloaderModuleId == b.bootloaderModuleId
        && a.bootloaderTail == b.bootloaderTail;
}

bool isSameModule(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b)
{
    // metadata is compared as a whole map, so any differing key or value makes the two records
    // different modules.
    return a.displayName == b.displayName && a.connectionKind == b.connectionKind
        && a.firmwareVersion == b.firmwareVersion && a.firmwareId == b.firmwareId
        && a.itemNumber == b.itemNumber && a.extraInfo == b.extraInfo && a.orderCode == b.orderCode
        && a.serialNumber == b.serialNumber && a.buildInfo == b.buildInfo && a.baudRate == b.baudRate
        && a.metadata == b.metadata && a.supportedApps == b.supportedApps
        && a.connectionMode == b.connectionMode && a.hasCrashDump == b.hasCrashDump
        && a.identified == b.identified && sameBootloaderIdentity(a, b) && a.deviceType == b.deviceType;
}

bool operator==(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b)
{
    // The same module moved to another port is still isSameModule but unequal here, so the device
    // list counts as changed.
    return isSameModule(a, b) && a.portName == b.portName && a.description == b.description;
}

bool operator!=(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b)
{
    return !(a == b);
}
