#include "ModuleUpgrade.hpp"

#include "device/BootloaderInfo.hpp"
#include "device/ConnectionFactory.hpp"
#include "device/DeviceSearch.hpp"
#include "device/LoggerIo.hpp"
#include "device/ModuleConnection.hpp"
#include "device/ModuleIdentity.hpp"
#include "firmware/IntelHexImage.hpp"

#include <linkwell/Bootloader.hpp>
#include <linkwell/Linkwell.hpp>

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

namespace {

constexpr int flashPageSize = 512;
// Where the module's flash begins in the image's addresses.
constexpr quint32 flashStartOffset = 0x400000;
// Pages 1 to 127 hold the bootloader itself and are never written.
constexpr quint16 firstProtectedPage = 1;
constexpr quint16 lastProtectedPage = 127;
constexpr int bootloaderSearches = 5;

QString upgradeFailure(const char* reason)
{
    return QStringLiteral("Module upgrade failed!\n") + QLatin1String(reason);
}

QString upgradeStatus(const char* step)
{
    return QStringLiteral("-- Module upgrade --\n") + QLatin1String(step);
}

// Whether a search entry is this module waiting in its bootloader. The serial
// numbers are compared without regard to case: the search upper-cases the
// one the application reports, while the bootloader's text is taken as it
// comes.
bool isInBootloader(const SarvikDeviceInfo& entry, const QString& serialNumber)
{
    if (entry.connectionMode != SarvikDeviceInfo::BootloaderMode)
        return false;
    if (entry.deviceType == SarvikDeviceInfo::DaxDevice
        && entry.bootloaderModuleId.compare(serialNumber, Qt::CaseInsensitive) == 0)
        return true;
    const QStringList parts
        = entry.bootloaderTail.split(QStringLiteral("SerialNumber = \""), Qt::KeepEmptyParts);
    return parts.size() == 2
        && parts.at(1).split(QLatin1Char('"')).first().compare(serialNumber, Qt::CaseInsensitive) == 0;
}

// Another module answered on the module's port in its place: it was sent
// nothing, least of all this module's firmware.
QString anotherModuleFailure(const SarvikDeviceInfo& info, const SarvikDeviceInfo& other)
{
    return upgradeFailure("Another module answered on ")
        + QStringLiteral("%1: %2. Nothing was installed.")
              .arg(other.portName, otherModuleDescription(info, other));
}

// Why the module's connection did not open.
QString openFailure(const SarvikDeviceInfo& info, const std::optional<SarvikDeviceInfo>& other)
{
    return other ? anotherModuleFailure(info, *other) : upgradeFailure("Unable to open device");
}

// Page n of `count` pages numbered from 0: how far the writing has come, from
// 0 to 1. A single page is all of it.
double pageProgress(quint16 page, int count)
{
    if (count <= 1)
        return 1.0;
    return std::clamp(double(page) / double(count - 1), 0.0, 1.0);
}

} // namespace

ModuleUpgrade::ModuleUpgrade(ModuleConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{ }

bool ModuleUpgrade::canInstall(const QString& hexFileName)
{
    IntelHexImage image(hexFileName);
    return image.load() && image.adjustStartAddress(flashStartOffset)
        && IntelHexImage::fitsInPages(flashPageSize, image.startAddress(), image.size());
}

bool ModuleUpgrade::install(const QString& hexFileName, const QString& versionInfo)
{
    m_connection.setLastError(QString());
    emit status(upgradeStatus("Enter bootloader mode"));
    bool success = false;
    try {
        success = run(hexFileName, versionInfo);
    } catch (const std::exception& e) {
        m_connection.setLastError(
            upgradeFailure("Caught std::exception: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        m_connection.setLastError(upgradeFailure("Caught unknown exception"));
    }
    // The connection was left to the bootloader, or is of no use after a
    // failure: the owner finds the module anew.
    m_connection.close();
    return success && m_connection.lastError().isEmpty();
}

bool ModuleUpgrade::run(const QString& hexFileName, const QString& versionInfo)
{
    const auto fail = [this](const char* reason) {
        m_connection.setLastError(upgradeFailure(reason));
        return false;
    };
    // The image is checked before the module is touched: a module sent into
    // its bootloader for an image that cannot be written would be stranded
    // there.
    IntelHexImage image(hexFileName);
    const bool loaded = image.load();
    const bool placed = loaded && image.adjustStartAddress(flashStartOffset);
    const QList<MemorySegment> pages
        = placed ? IntelHexImage::buildPages(flashPageSize, image.memory()) : QList<MemorySegment>();
    if (pages.isEmpty())
        return fail("Unable to load firmware");

    const SarvikDeviceInfo info = m_connection.deviceInfo();
    const bool alreadyInBootloader = info.connectionMode == SarvikDeviceInfo::BootloaderMode;
    if (!alreadyInBootloader && !enterBootloader(info))
        return false;
    m_connection.close();
    // The bootloader to be programmed, where the program knows it: the
    // chosen module's, or the one found by the module's serial number on the
    // port it came back on. A Corvid keeps its port, and its bootloader is
    // not known beforehand.
    std::optional<SarvikDeviceInfo> bootloader;
    if (alreadyInBootloader)
        bootloader = info;
    else if (info.deviceType != SarvikDeviceInfo::CorvidDevice && !(bootloader = findInBootloader(info)))
        return fail("Unable to find device in bootloader mode");

    emit status(upgradeStatus("Loading firmware"));
    emit status(upgradeStatus("Programming new firmware\n") + versionInfo);
    return programPages(pages, m_connection.deviceInfo().portName, bootloader);
}

bool ModuleUpgrade::enterBootloader(const SarvikDeviceInfo& info)
{
    if (!m_connection.ensureOpen()) {
        m_connection.setLastError(openFailure(info, m_connection.otherModule()));
        return false;
    }
    if (info.deviceType != SarvikDeviceInfo::CorvidDevice)
        std::this_thread::sleep_for(m_waits.beforeBootloader);
    if (m_connection.linkwell()->get_corvid().start_bootloader() != 0) {
        m_connection.setLastError(upgradeFailure("Unable to enter upgrade mode"));
        return false;
    }
    return true;
}

std::optional<SarvikDeviceInfo> ModuleUpgrade::findInBootloader(const SarvikDeviceInfo& info)
{
    for (int search = 1; search <= bootloaderSearches; ++search) {
        for (const SarvikDeviceInfo& entry : searchDevices()) {
            if (isInBootloader(entry, info.serialNumber)) {
                m_connection.setPortName(entry.portName);
                return entry;
            }
        }
        if (search < bootloaderSearches)
            std::this_thread::sleep_for(m_waits.betweenSearches);
    }
    return std::nullopt;
}

bool ModuleUpgrade::isExpectedBootloader(Sarvik::Bootloader& bootloader, const SarvikDeviceInfo& expected)
{
    // What the search recorded besides the bootloader's text stays as it was.
    SarvikDeviceInfo answered = expected;
    answered.bootloaderVersion.clear();
    answered.bootloaderModuleId.clear();
    answered.bootloaderTail.clear();
    if (!parseBootloaderInfo(QByteArray::fromStdString(bootloader.get_bootloader_info()), answered)) {
        m_connection.setLastError(upgradeFailure("Unable to find device in bootloader mode"));
        return false;
    }
    if (identityDifferences(expected, answered).isEmpty())
        return true;
    m_connection.setOtherModule(answered);
    m_connection.setLastError(anotherModuleFailure(expected, answered));
    return false;
}

bool ModuleUpgrade::programPages(const QList<MemorySegment>& pages, const QString& portName,
    const std::optional<SarvikDeviceInfo>& expected)
{
    // Deleting the client closes the port, also when a call throws.
    Sarvik::Bootloader bootloader(portName.toUtf8().toStdString(), unsigned(libraryLogLevel()), new LoggerIo);
    if (expected && !isExpectedBootloader(bootloader, *expected))
        return false;
    qDebug().noquote() << "Number of pages:" << pages.size();
    for (const MemorySegment& page : pages) {
        const auto number = quint16(page.address());
        if (number >= firstProtectedPage && number <= lastProtectedPage)
            continue;
        qDebug().noquote() << "write page (from QZ) address:" << number << ", size:" << page.data().size();
        const Bytes bytes(page.data().begin(), page.data().end());
        if (bootloader.write_page(number, bytes) != 0) {
            m_connection.setLastError(upgradeFailure("Unable to program new firmware"));
            return false;
        }
        emit progress(pageProgress(number, pages.size()));
    }
    if (bootloader.start_application(m_waits.startApplicationSeconds) != 0) {
        m_connection.setLastError(upgradeFailure("Unable to start application"));
        return false;
    }
    emit progress(1.0);
    emit status(QStringLiteral("Module upgrade completed successfully!"));
    return true;
}
