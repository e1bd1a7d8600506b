// The program's record of one module that the device search found, or of the
// playback pseudo-module that stands for a recording. A plain copyable value:
// lists of it cross threads by value.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

struct SarvikDeviceInfo {
    enum ConnectionMode : quint32 { NormalMode = 1, BootloaderMode = 2, SafeMode = 3 };

    // The reach of the radar chip in every module, in metres: the frame area
    // an embedded-platform module samples, and its bin length. No module
    // measures outside it.
    static constexpr double radarReachStart = -0.4;
    static constexpr double radarReachEnd = 30.0;
    static constexpr double radarBinLength = 0.05144032835;
    // The zone limits taken for a module of the Osprey family that does not
    // report its own, in metres.
    static constexpr double defaultZoneMin = 0.4;
    static constexpr double defaultZoneMax = 9.4;
    static constexpr double defaultZoneStep = 0.0514;

    // Whether zone limits (start, end and step, in metres) can be a module's:
    // finite, the start before the end by at least one step, both within the
    // radar's reach, and a step of at least a millimetre. A module, a
    // recording's parameter file and a raw-radar recording's own may report
    // anything: 1e30 to 1e38 m in steps of 1e-30 m would show as such on
    // the settings page, and a reversed or stepless zone has no grid to
    // offer. Values read in single precision are allowed its rounding.
    static bool isUsableZone(double start, double end, double step);

    enum DeviceType : quint32 {
        UnknownDevice = 0,
        CorvidDevice = 1,
        OspreyDevice = 2,
        FalconDevice = 3,
        MerlinDevice = 4,
        GannetDevice = 5,
        PlaybackDevice = 6,
        DaxDevice = 7,
    };

    QString bootloaderVersion;
    QString bootloaderModuleId;
    QString bootloaderTail;
    QString displayName;
    QString connectionKind;
    QString firmwareVersion;
    QString firmwareId;
    QString itemNumber;
    QString extraInfo;
    QString orderCode;
    QString serialNumber;
    QString buildInfo;
    QString description;
    QString portName;
    quint32 baudRate = 0;
    double zoneMin = 0.0;
    double zoneMax = 0.0;
    double zoneStep = 0.0;
    QVariantMap metadata;
    quint32 supportedApps = 0;
    quint32 connectionMode = 0;
    quint32 deviceType = UnknownDevice;
    bool hasCrashDump = false;
    bool identified = false;
    bool txFrequencyKnown = false;
    quint32 txFrequencyBand = 0;
    bool downconversion = false;
    bool firmwareAtLeast1_5_10 = false;
    // A FirmwareImage::FirmwareClass value.
    quint32 firmwareClass = 0;
    // What the user is told on choosing the module: values it reported that
    // the program does not use, and what it uses in their place. Empty when
    // there is nothing to tell; the comparisons below ignore it, as they
    // ignore the zone limits it speaks of.
    QString notice;
};

// The same bootloader version, module id and bootloader tail.
bool sameBootloaderIdentity(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b);

// The same module, wherever it is attached: recognises the active module again
// after it was enumerated anew, possibly on another port. Port, description,
// zone limits, frequency, down-conversion and firmware class do not count.
bool isSameModule(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b);

// The same module on the same port: decides whether a search result differs
// from the current device list.
bool operator==(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b);
bool operator!=(const SarvikDeviceInfo& a, const SarvikDeviceInfo& b);

Q_DECLARE_METATYPE(SarvikDeviceInfo)
