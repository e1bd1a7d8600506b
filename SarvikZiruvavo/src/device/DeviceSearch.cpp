/*
 * Finds modules on the serial ports and identifies them. searchDevices and probeModulePort keep
 * the ports whose USB ids match and probe each one: probePort first opens a library connection in
 * normal mode and runs identify, and only if that fails, and no stop was asked for, opens a
 * bootloader client and parses its info string. identify pings the module and reads its firmware
 * id. It then branches to safe mode, the embedded platform or the application firmware, filling a
 * SarvikDeviceInfo as it goes. The Reads choice cuts the reads short for readModuleIdentity. No
 * library object outlives the probe that made it.
 */
#include "DeviceSearch.hpp"

#include "BootloaderInfo.hpp"
#include "ConnectionFactory.hpp"
#include "LoggerIo.hpp"
#include "PortLister.hpp"
#include "core/ApplicationProperties.hpp"
#include "firmware/FirmwareImage.hpp"

#include <linkwell/Bootloader.hpp>
#include <linkwell/Linkwell.hpp>

#include <QDebug>
#include <QVersionNumber>

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// The function's signature text, used only as the label of the warning for a ping reply that
// identify does not handle.
const char fillDeviceInfoName[] = "void fillDeviceInfo(Sarvik::Linkwell&, SarvikDeviceInfo*)";

// Each attempt runs both probes, and probeModulePort makes a fresh record for each, so a failed
// attempt leaves nothing behind.
constexpr int attemptsPerPort = 3;
constexpr quint32 serialBaudRate = 115200;
constexpr quint32 crashDumpFileType = 0x04554D50;

// What a module answers to the ping.
constexpr quint32 normalModePong = 0xAAEEAEEA;
constexpr quint32 safeModePong = 0xFFEEFEEF;
constexpr quint32 notListedPong = 0xAEEAEEAA;

// System-information codes of the embedded platform.
constexpr quint8 embeddedFirmwareVersion = 3;
constexpr quint8 embeddedCoreId = 8;
constexpr quint8 embeddedBootloaderName = 9;

// Supported-application and feature bits.
constexpr quint32 respirationApp = 0x2;
constexpr quint32 sleepApp = 0x8;
constexpr quint32 presenceApp = 0x10;
constexpr quint32 adultAndBabyRespirationApps = 0x60;
constexpr quint32 daxApp = 0x100;
constexpr quint32 lowMemoryApps = 0xE00;
constexpr quint32 storedNoiseMap = 0x1000;
constexpr quint32 defaultNoiseMap = 0x2000;

// The band recorded when the module does not report its transmit centre frequency;
// txFrequencyKnown tells the two cases apart.
constexpr quint32 lowBand = 3;

struct UsbIds {
    quint16 vendor;
    quint16 product;
};
// Vendor and product pairs that isModulePort accepts; a port matches only when both of its ids
// equal one pair.
const UsbIds moduleUsbIds[]
    = { { 0x0403, 0x6001 }, { 0x03EB, 0x2404 }, { 0x03EB, 0x6124 }, { 0x03EB, 0x6014 } };

// Only a label: every port that passes the filter is probed.
QString connectionKindOf(const QString& description)
{
    // Bluetooth is checked first, so a description naming both Bluetooth and USB is labelled
    // Bluetooth; a description matching no mark is Serial.
    if (description.contains(QLatin1String("Bluetooth")))
        return QStringLiteral("Bluetooth");
    static const char* const usbMarks[] = { "USB", "ASF example", "Wren", "Osprey", "Corvid", "Falcon",
        "Merlin", "Z7TEST", "Sarvik Serial", "Sarvik Bootloader", "Bossa Program Port" };
    for (const char* mark : usbMarks)
        if (description.contains(QLatin1String(mark)))
            return QStringLiteral("USB");
    return QStringLiteral("Serial");
}

bool verboseLog()
{
    return ApplicationProperties::logLevel() > 0;
}

// Empty library text becomes "(unknown)" instead of an empty field. Upper-casing lets the later
// comparisons ignore case: modelOf, and the "DAX" firmware id.
QString upperOrUnknown(const std::string& text)
{
    return text.empty() ? QStringLiteral("(unknown)") : QString::fromStdString(text).toUpper();
}

QString asReportedOrUnknown(const std::string& text)
{
    return text.empty() ? QStringLiteral("(unknown)") : QString::fromStdString(text);
}

// The status of a call whose library method may throw (the embedded
// platform's system information does on a time-out); `reason` gets the
// exception's text.
template <typename Call> int statusOf(Call call, QString& reason)
{
    try {
        return call();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what()).trimmed();
    } catch (...) {
        reason = QStringLiteral("unknown exception");
    }
    // Reached only after a catch; -1 differs from the 0 that callers test for, so a throw reads as
    // a failed call.
    return -1;
}

void logFailure(const char* message, const QString& reason)
{
    // A plain failure status leaves reason empty, so only the message is logged; a caught
    // exception adds its text.
    if (reason.isEmpty())
        qDebug().noquote() << message;
    else
        qDebug().noquote() << message << reason;
}

// How much an identification reads: all the search shows of a module, or
// only what tells one module from another (its mode, model, serial number
// and firmware).
enum class Reads { Everything, IdentityOnly };

void identifyEmbeddedPlatform(Sarvik::Linkwell& connection, SarvikDeviceInfo* info, Reads reads)
{
    Sarvik::Dax& dax = connection.get_dax();
    // Set before any read, so a module whose version read fails keeps this name even though
    // identified stays false.
    info->displayName = QStringLiteral("Sarvik Embedded Platform (DAX)");

    std::string version;
    // This read is not wrapped in statusOf: what it throws leaves identification and reaches the
    // caller of fillDeviceInfo.
    if (dax.get_system_info(embeddedFirmwareVersion, &version) != 0)
        return;
    info->deviceType = SarvikDeviceInfo::DaxDevice;
    info->firmwareVersion = QString::fromStdString(version).toUpper();
    info->supportedApps = daxApp;

    // Neither of these is needed to use the module: a refusal or a time-out
    // is logged and identification goes on.
    std::string coreId;
    QString reason;
    if (statusOf([&] { return dax.get_system_info(embeddedCoreId, &coreId); }, reason) == 0)
        info->serialNumber = QString::fromStdString(coreId).toUpper();
    else
        logFailure("Failed getting system core id.", reason);
    // Identity stops after the serial number. The bootloader name, zone, band and downconversion
    // are read only for the full identification.
    if (reads == Reads::IdentityOnly) {
        info->identified = true;
        return;
    }
    std::string bootloaderName;
    reason.clear();
    if (statusOf([&] { return dax.get_system_info(embeddedBootloaderName, &bootloaderName); }, reason) == 0) {
        // Only this exact name sets the DAX firmware class; any other name leaves the UnknownClass
        // that identify set.
        if (bootloaderName == "SARVIK OPENBOOTLOADER")
            info->firmwareClass = FirmwareImage::DAX;
    } else {
        logFailure("Unable to identify bootloder from DAX.", reason);
    }

    // The embedded platform is not asked for zone limits; it gets the fixed radar reach and bin
    // length.
    info->zoneMin = SarvikDeviceInfo::radarReachStart;
    info->zoneMax = SarvikDeviceInfo::radarReachEnd;
    info->zoneStep = SarvikDeviceInfo::radarBinLength;

    quint8 band = 0;
    info->txFrequencyKnown = dax.z7driver_get_tx_center_frequency(&band) == 0;
    info->txFrequencyBand = info->txFrequencyKnown ? band : lowBand;
    quint8 downconversion = 0;
    // Downconversion counts as on when the read fails as well as when the module reports a nonzero
    // value; only a successful read of 0 turns it off.
    info->downconversion = dax.z7driver_get_downconversion(&downconversion) != 0 || downconversion != 0;

    info->identified = true;
}

// The model by order code. The code is kept upper-cased, as it is shown, so
// it is compared without regard to case.
quint32 modelOf(const QString& orderCode)
{
    const struct {
        const char* orderCode;
        quint32 deviceType;
    } models[] = {
        { "Corvid", SarvikDeviceInfo::CorvidDevice },
        { "Osprey", SarvikDeviceInfo::OspreyDevice },
        { "Falcon", SarvikDeviceInfo::FalconDevice },
        { "Merlin", SarvikDeviceInfo::MerlinDevice },
        { "Gannet", SarvikDeviceInfo::GannetDevice },
    };
    // For example, the upper-cased "OSPREY" matches "Osprey". An order code outside the table
    // leaves the module unidentified.
    for (const auto& model : models)
        if (orderCode.compare(QLatin1String(model.orderCode), Qt::CaseInsensitive) == 0)
            return model.deviceType;
    return SarvikDeviceInfo::UnknownDevice;
}

quint32 applicationsOf(quint32 deviceType)
{
    // Corvid and Osprey each get one application; Falcon, Merlin, Gannet and any other type get
    // the adult and baby respiration pair.
    switch (deviceType) {
    case SarvikDeviceInfo::CorvidDevice:
        return respirationApp;
    case SarvikDeviceInfo::OspreyDevice:
        return presenceApp;
    default:
        return adultAndBabyRespirationApps;
    }
}

bool sleepCapableCorvid(const QString& itemNumber)
{
    // Only Corvids whose item number starts with one of these prefixes gain the sleep application.
    for (const char* prefix : { "000095", "000092", "000132" })
        if (itemNumber.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QString metresText(double metres)
{
    // 'g' with 6 significant digits keeps both small and huge limits short: 0.25 prints as "0.25
    // m" and 1e30 as "1e+30 m".
    return QString::number(metres, 'g', 6) + QStringLiteral(" m");
}

// The module's detection-zone limits. Limits it does not report, or reports
// as no module can have them (SarvikDeviceInfo::isUsableZone: a module with
// limits of 1e30 to 1e38 m would be offered a zone of 1e30 m), give way to
// the defaults, and the user hears of the reported ones on choosing it.
void readZoneLimits(Sarvik::Osprey& osprey, SarvikDeviceInfo* info)
{
    float start = 0;
    float end = 0;
    float step = 0;
    const bool reported = osprey.get_detection_zone_limits(&start, &end, &step) == 0;
    if (reported && SarvikDeviceInfo::isUsableZone(start, end, step)) {
        info->zoneMin = start;
        info->zoneMax = end;
        info->zoneStep = step;
        return;
    }
    info->zoneMin = SarvikDeviceInfo::defaultZoneMin;
    info->zoneMax = SarvikDeviceInfo::defaultZoneMax;
    info->zoneStep = SarvikDeviceInfo::defaultZoneStep;
    // Unreported limits only reach the log; notice is set only for limits the module reported that
    // were then rejected.
    if (!reported) {
        qDebug().noquote() << "WARNING: failed to get detection zone limits";
        return;
    }
    info->notice = QStringLiteral("The module reports detection-zone limits no module can have (%1 to %2 in "
                                  "steps of %3): it is offered with the defaults (%4 to %5 in steps of %6).")
                       .arg(metresText(start), metresText(end), metresText(step), metresText(info->zoneMin),
                           metresText(info->zoneMax), metresText(info->zoneStep));
    qWarning().noquote() << "WARNING:" << info->notice;
}

void identifyApplicationFirmware(Sarvik::Linkwell& connection, SarvikDeviceInfo* info, Reads reads)
{
    Sarvik::Corvid& corvid = connection.get_corvid();
    Sarvik::Osprey& osprey = connection.get_osprey();

    std::string text;
    // Each failed read ends identification here with identified still false; fields already filled
    // stay in the record.
    if (corvid.get_order_code(&text) != 0)
        return;
    info->orderCode = upperOrUnknown(text);
    const quint32 model = modelOf(info->orderCode);
    // An order code naming no known model: deviceType stays UnknownDevice and identified stays
    // false.
    if (model == SarvikDeviceInfo::UnknownDevice)
        return;
    info->deviceType = model;
    const bool corvidModel = model == SarvikDeviceInfo::CorvidDevice;
    // The newer models take the same firmware images in normal mode as in
    // their bootloader.
    if (!corvidModel)
        info->firmwareClass = FirmwareImage::Vallorin;
    info->displayName = QStringLiteral("Sarvik ") + info->orderCode;
    const bool everything = reads == Reads::Everything;
    if (everything) {
        // The crash-dump search runs only for the full identification, and its mark is added to
        // the display name only here.
        info->hasCrashDump = hasCrashDumpOnModule(connection, info->deviceType, info->connectionMode);
        if (info->hasCrashDump)
            info->displayName += crashDumpMarker;
        info->supportedApps = applicationsOf(model);

        if (corvid.get_item_number(&text) != 0)
            return;
        info->itemNumber = asReportedOrUnknown(text);
        if (corvidModel && sleepCapableCorvid(info->itemNumber))
            info->supportedApps |= sleepApp;
    }
    if (corvid.get_firmware_version(&text) != 0)
        return;
    info->firmwareVersion = upperOrUnknown(text);
    // Parsed now because the comparisons further down need it. normalized drops trailing zeros, so
    // "1.6.0" equals QVersionNumber(1, 6).
    const QVersionNumber version = QVersionNumber::fromString(info->firmwareVersion).normalized();
    if (corvid.get_serial_number(&text) != 0)
        return;
    info->serialNumber = upperOrUnknown(text);
    if (corvid.get_build_info(&text) != 0)
        return;
    info->buildInfo = upperOrUnknown(text);
    if (!everything) {
        info->identified = true;
        return;
    }

    // Corvids are not asked for zone limits; only the other models are.
    if (!corvidModel)
        readZoneLimits(osprey, info);
    quint32 band = 0;
    info->txFrequencyKnown = osprey.get_tx_center_frequency(&band) == 0;
    info->txFrequencyBand = info->txFrequencyKnown ? band : lowBand;

    // Worked example: a Falcon at 1.5.10 gets firmwareAtLeast1_5_10 and the stored noise map (from
    // 1.2.1). It gets neither the low-memory apps nor the default noise map, which both need 1.6.
    info->firmwareAtLeast1_5_10 = version >= QVersionNumber(1, 5, 10);
    const bool respirationFamily = model == SarvikDeviceInfo::FalconDevice
        || model == SarvikDeviceInfo::MerlinDevice || model == SarvikDeviceInfo::GannetDevice;
    if (respirationFamily && version >= QVersionNumber(1, 6))
        info->supportedApps |= lowMemoryApps;
    if (version >= QVersionNumber(1, 2, 1))
        info->supportedApps |= storedNoiseMap;
    if (version >= QVersionNumber(1, 6))
        info->supportedApps |= defaultNoiseMap;

    info->baudRate = serialBaudRate;
    info->identified = true;
}

bool probeNormalMode(const SerialPortEntry& port, SarvikDeviceInfo& record)
{
    // The LoggerIo is handed over with new. Opening the port and identifying may both throw, and
    // any throw counts as no module in normal mode. The connection ends with this block, before
    // the bootloader probe opens the same port.
    try {
        // The connector owns the sink from the call on, also when it throws.
        Sarvik::Linkwell connection(
            port.systemLocation.toUtf8().toStdString(), libraryLogLevel(), new LoggerIo);
        fillDeviceInfo(connection, &record);
    } catch (...) {
        if (verboseLog())
            qDebug().noquote() << "Failed to open port";
        return false;
    }
    // The connection opened, but identify found no module: no ping reply, a pong it rejects, or a
    // failed read.
    if (!record.identified)
        return false;
    if (verboseLog())
        qDebug().noquote() << "Found device in normal mode";
    return true;
}

bool probeBootloader(const SerialPortEntry& port, SarvikDeviceInfo& record)
{
    try {
        Sarvik::Bootloader bootloader(
            port.systemLocation.toUtf8().toStdString(), unsigned(libraryLogLevel()), new LoggerIo);
        record.baudRate = serialBaudRate;
        record.connectionMode = SarvikDeviceInfo::BootloaderMode;
        record.identified = false;
        record.firmwareClass = FirmwareImage::UnknownClass;
        // Text fields that the normal-mode attempt left empty show "(unknown)" in a bootloader
        // record; fields it filled are kept.
        for (QString* text : { &record.extraInfo, &record.firmwareVersion, &record.firmwareId,
                 &record.connectionKind, &record.orderCode, &record.serialNumber })
            if (text->isEmpty())
                *text = QStringLiteral("(unknown)");
        const std::string info = bootloader.get_bootloader_info();
        if (verboseLog())
            qDebug().noquote() << "Checking if device is in bootloader mode";
        // Cleared so that the bootloader fields hold only what this reply's parse writes.
        record.bootloaderVersion.clear();
        record.bootloaderModuleId.clear();
        record.bootloaderTail.clear();
        // An info string that does not parse counts as no bootloader, and the record is dropped.
        if (!parseBootloaderInfo(QByteArray::fromStdString(info), record))
            return false;
    } catch (...) {
        return false;
    }
    if (verboseLog())
        qDebug().noquote() << "Found device in bootloader mode";
    return true;
}

// One attempt on a port: the record when a module was identified. Between
// its two probes it stops when asked to.
bool probePort(const SerialPortEntry& port, SarvikDeviceInfo& record, const std::atomic<bool>& stop)
{
    if (verboseLog())
        qDebug().noquote() << "Checking port:" << port.systemLocation;
    record.portName = port.systemLocation;
    record.connectionKind = connectionKindOf(port.description);
    // For example, a USB converter at COM3 with serial number A1 is described as "USB, COM3, A1";
    // without a serial number the last part is left out.
    record.description = QStringLiteral("%1, %2").arg(record.connectionKind, record.portName);
    if (!port.serialNumber.isEmpty())
        record.description += QStringLiteral(", %1").arg(port.serialNumber);
    if (probeNormalMode(port, record))
        return true;
    // The stop flag is checked only between the probes; a probe already running finishes or times
    // out first.
    return !stop.load() && probeBootloader(port, record);
}

void warnOfException(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("caught std::exception:") + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << "caught unknown exception";
    }
}

// The search's identification (fillDeviceInfo), or as much of it as tells
// one module from another (readModuleIdentity): the same reads in the same
// order, less those that only describe the module.
void identify(Sarvik::Linkwell& connection, SarvikDeviceInfo* info, Reads reads)
{
    // Reset first because readModuleIdentity may be handed a record that is already filled; every
    // early return below leaves identified false.
    info->connectionMode = SarvikDeviceInfo::NormalMode;
    info->deviceType = SarvikDeviceInfo::UnknownDevice;
    info->identified = false;
    info->hasCrashDump = false;
    info->firmwareClass = FirmwareImage::UnknownClass;
    info->notice.clear();

    Sarvik::Corvid& corvid = connection.get_corvid();
    quint32 pong = 0;
    if (corvid.ping(&pong) != 0)
        return;
    switch (pong) {
    // A not-listed reply ends identification quietly. A reply matching none of the three is warned
    // about. Both leave the module unidentified.
    case notListedPong:
        return;
    case safeModePong:
        info->connectionMode = SarvikDeviceInfo::SafeMode;
        break;
    case normalModePong:
        break;
    default:
        qWarning().noquote() << "case not handled in switch" << fillDeviceInfoName;
        return;
    }

    std::string firmwareId;
    if (corvid.get_firmware_id(&firmwareId) != 0)
        return;
    info->firmwareId = upperOrUnknown(firmwareId);

    // Safe mode reads nothing past the firmware id, except the crash-dump search in the full
    // identification, which hasCrashDumpOnModule makes because of the mode rather than the type.
    if (info->connectionMode == SarvikDeviceInfo::SafeMode) {
        if (reads == Reads::Everything)
            info->hasCrashDump = hasCrashDumpOnModule(
                connection, SarvikDeviceInfo::UnknownDevice, SarvikDeviceInfo::SafeMode);
        info->displayName = QStringLiteral("Sarvik Safe Mode");
        info->supportedApps = 0;
        info->identified = true;
        return;
    }
    // Compared in upper case, as upperOrUnknown stored it.
    if (info->firmwareId == QLatin1String("DAX")) {
        identifyEmbeddedPlatform(connection, info, reads);
        return;
    }
    identifyApplicationFirmware(connection, info, reads);
}

} // namespace

bool isModulePort(const SerialPortEntry& port)
{
    if (!port.hasUsbIds)
        return false;
    for (const UsbIds& ids : moduleUsbIds)
        if (port.vendorId == ids.vendor && port.productId == ids.product)
            return true;
    return false;
}

std::optional<SarvikDeviceInfo> probeModulePort(const SerialPortEntry& port, const std::atomic<bool>& stop)
{
    try {
        // The stop flag is checked before each attempt, and a record returns at the first attempt
        // that identifies a module.
        for (int attempt = 0; attempt < attemptsPerPort && !stop.load(); ++attempt) {
            SarvikDeviceInfo record;
            if (probePort(port, record, stop))
                return record;
        }
    } catch (...) {
        // Anything thrown outside the probes' own handlers ends the attempts here and is logged,
        // so the function never throws.
        warnOfException(std::current_exception());
    }
    return std::nullopt;
}

QList<SarvikDeviceInfo> searchDevices()
{
    QList<SarvikDeviceInfo> found;
    try {
        // This flag is never set, so the one-port-at-a-time search always runs every attempt on
        // every module port.
        const std::atomic<bool> never { false };
        const QList<SerialPortEntry> ports = PortLister::current().availablePorts();
        for (const SerialPortEntry& port : ports) {
            if (!isModulePort(port))
                continue;
            if (std::optional<SarvikDeviceInfo> record = probeModulePort(port, never))
                found.append(*record);
        }
    } catch (...) {
        warnOfException(std::current_exception());
    }
    return found;
}

void fillDeviceInfo(Sarvik::Linkwell& connection, SarvikDeviceInfo* info)
{
    identify(connection, info, Reads::Everything);
}

void readModuleIdentity(Sarvik::Linkwell& connection, SarvikDeviceInfo* info)
{
    identify(connection, info, Reads::IdentityOnly);
}

bool hasCrashDumpOnModule(Sarvik::Linkwell& connection, quint32 deviceType, quint32 connectionMode)
{
    // Compares the numeric device types, so every type whose value lies between Osprey's and
    // Gannet's counts.
    const bool keepsDumps
        = deviceType >= SarvikDeviceInfo::OspreyDevice && deviceType <= SarvikDeviceInfo::GannetDevice;
    if (!keepsDumps && connectionMode != SarvikDeviceInfo::SafeMode)
        return false;
    try {
        std::vector<int> identifiers;
        // A dump is reported only when the search succeeds and lists at least one file; a failed
        // search counts as no dump.
        return connection.get_dax().search_for_file_by_type(crashDumpFileType, identifiers) == 0
            && !identifiers.empty();
    } catch (const std::exception& e) {
        // Exceptions are logged and read as no crash dump, so identification goes on.
        qWarning().noquote() << QStringLiteral("caught std::exception:") + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << "caught unknown exception";
    }
    return false;
}
