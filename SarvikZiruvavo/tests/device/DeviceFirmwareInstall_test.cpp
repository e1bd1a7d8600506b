// A Device installing a carried firmware image: the image's resource path by
// firmware class and version, the wait for the device manager's search, the
// texts and signals on the way, and the outcome reported to the manager;
// through the manager against a simulated module that is programmed for real.
#include "core/ApplicationProperties.hpp"
#include "device/Device.hpp"
#include "device/DeviceManager.hpp"
#include "device/FirmwareInstallation.hpp"
#include "firmware/FirmwareManager.hpp"
#include "support/DeviceHarness.hpp"
#include "support/FirmwareResources.hpp"
#include "support/MessageLog.hpp"
#include "support/ProgrammableModule.hpp"
#include "support/PseudoTerminalPorts.hpp"
#include "support/QtPrinters.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

using namespace std::chrono_literals;
using FW = FirmwareImage;

namespace {

const QString enteringUpgradeMode = QStringLiteral("-- Module upgrade --\nEntering upgrade mode");
const QString unableToLoad = QStringLiteral("Module upgrade failed!\nUnable to load firmware");

SarvikDevice::UpgradeWaits shortWaits()
{
    SarvikDevice::UpgradeWaits waits;
    waits.beforeBootloader = 0ms;
    waits.betweenSearches = 50ms;
    waits.startApplicationSeconds = 1;
    return waits;
}

QString pleaseWait(const QString& version)
{
    return QStringLiteral("Please wait while firmware version %1 is installed onto your Sarvik Module")
        .arg(version);
}

QStringList texts(const QSignalSpy& spy)
{
    QStringList list;
    for (const QList<QVariant>& arguments : spy)
        list << arguments.first().toString();
    return list;
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ApplicationProperties::setSettingsFileName(folder.filePath(QStringLiteral("settings.ini")));
        firmware.loadImageList(QString::fromUtf8(FirmwareResources::shippedImageList()));
        ASSERT_FALSE(firmware.latestVersion(FW::Vallorin).isEmpty());
    }

    void TearDown() override
    {
        manager.reset();
        ApplicationProperties::setSettingsFileName(QString());
    }

    DeviceManager& makeManager(std::chrono::milliseconds searchInterval = 100ms)
    {
        DeviceManager::Options options;
        options.searchInterval = searchInterval;
        options.programDirectory = folder.filePath(QStringLiteral("program"));
        options.appFactory = &apps;
        manager = std::make_unique<DeviceManager>(options);
        return *manager;
    }

    // A Device of the manager (not one of its list) for a module that is not
    // there: whatever the worker is asked, it fails without a module.
    std::unique_ptr<Device> deviceOf(quint32 firmwareClass, QObject* parent)
    {
        SarvikDeviceInfo info;
        info.deviceType = SarvikDeviceInfo::FalconDevice;
        info.connectionMode = SarvikDeviceInfo::NormalMode;
        info.identified = true;
        info.firmwareClass = firmwareClass;
        info.firmwareId = QStringLiteral("FALCON");
        info.portName = folder.filePath(QStringLiteral("no-such-port"));
        auto device = std::make_unique<Device>(info, &firmware, parent, &apps);
        device->setUpgradeTimings(10ms, shortWaits());
        device->setWorkerCallObserver([this](const QByteArray& method, const QVariantList& arguments) {
            if (method == "upgradeFirmware")
                upgradeCalls << arguments;
        });
        return device;
    }

    // A simulated module of the personality on a pseudo-terminal, in the
    // test's port list: the manager's search sees it.
    simmodule::SimModule& listedModule(const char* personality)
    {
        if (!ports)
            ports = std::make_unique<PseudoTerminalPorts>();
        modules.push_back(simulatedModule(simmodule::personality(personality)));
        ports->add(*modules.back());
        return *modules.back();
    }

    // A module that can be programmed, on pseudo-terminals that it lists itself.
    ProgrammableModule& programmableModule(const ProgrammableModule::Script& script)
    {
        programmable = std::make_unique<ProgrammableModule>(script);
        return *programmable;
    }

    QTemporaryDir folder;
    FirmwareManager firmware;
    FakeAppFactory apps;
    // The modules the manager may probe go after it (TearDown): a module that
    // went first would leave its pseudo-terminal's number to the next one
    // opened on the machine, which a probe under way would open by the old
    // name, holding another test's module.
    std::unique_ptr<PseudoTerminalPorts> ports;
    std::vector<std::unique_ptr<simmodule::SimModule>> modules;
    std::unique_ptr<ProgrammableModule> programmable;
    std::unique_ptr<DeviceManager> manager;
    QList<QVariantList> upgradeCalls;
};

struct PathRow {
    const char* name;
    quint32 firmwareClass;
    const char* version;
    const char* path;
};

void PrintTo(const PathRow& row, std::ostream* os)
{
    *os << row.name;
}

class InstallPathTest : public InstallTest, public ::testing::WithParamInterface<PathRow> { };

// The worker gets the image's resource path and an empty version text; the
// texts and the upgrading state follow the installation; a worker failure
// ends it with the failure text, also on the manager. None of these images
// lies in this test's resources, so the worker fails before it touches the
// module.
TEST_P(InstallPathTest, HandsTheWorkerTheImagePathAndReportsItsFailure)
{
    const PathRow& row = GetParam();
    DeviceManager& devices = makeManager();
    auto device = deviceOf(row.firmwareClass, &devices);
    QSignalSpy upgrading(device.get(), &Device::isDeviceUpgradingChanged);
    QSignalSpy info(device.get(), &Device::deviceUpgradeInfoChanged);
    QSignalSpy appsChanged(device.get(), &Device::deviceAppsChanged);
    QSignalSpy failed(&devices, &DeviceManager::upgradeFailed);
    QSignalSpy complete(&devices, &DeviceManager::upgradeComplete);

    device->installFirmware(QLatin1String(row.version));

    EXPECT_TRUE(device->isDeviceUpgrading());
    EXPECT_EQ(1, appsChanged.count());
    EXPECT_EQ(pleaseWait(QLatin1String(row.version)), device->deviceUpgradeInfo());
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    ASSERT_EQ(1, upgradeCalls.size());
    EXPECT_EQ(QVariantList({ QLatin1String(row.path), QString() }), upgradeCalls.first());
    EXPECT_EQ(QStringList({ pleaseWait(QLatin1String(row.version)), enteringUpgradeMode,
                  QStringLiteral("-- Module upgrade --\nEnter bootloader mode"), unableToLoad }),
        texts(info));
    EXPECT_EQ(QVariantList({ unableToLoad }), failed.first());
    EXPECT_EQ(0, complete.count());
    EXPECT_EQ(QList<QVariant>({ true }), upgrading.takeFirst());
    EXPECT_EQ(QList<QVariant>({ false }), upgrading.takeFirst());
    EXPECT_FALSE(device->isDeviceUpgrading());
    EXPECT_FALSE(device->isDeviceActive());
    EXPECT_EQ(unableToLoad, device->deviceUpgradeInfo());
}

const PathRow pathRows[] = {
    { "Vallorin", FW::Vallorin, "1.5.10", ":/hex/vallorin/1.5.10/Vallorin_4bl_cert.hex" },
    { "VallorinWithItsOwnFileName", FW::Vallorin, "1.6.8",
        ":/hex/vallorin/1.6.8/Vallorin_4bl_cert_lite.hex" },
    { "Dax", FW::DAX, "3.3.0", ":/hex/dax/3.3.0/dax_egret_s70_4bl.hex" },
    // No image of the class or the version: a folder, which the worker
    // refuses as an image.
    { "UnknownClass", FW::UnknownClass, "3.3.0", ":/hex/dax/3.3.0/" },
    { "VersionNotCarried", FW::Vallorin, "9.9.9", ":/hex/vallorin/9.9.9/" },
};

INSTANTIATE_TEST_SUITE_P(Classes, InstallPathTest, ::testing::ValuesIn(pathRows),
    [](const ::testing::TestParamInfo<PathRow>& row) { return std::string(row.param.name); });

TEST_F(InstallTest, UpgradeStepWithoutAnInstallationOnlyWarns)
{
    DeviceManager& devices = makeManager();
    auto device = deviceOf(FW::Vallorin, &devices);
    MessageLog log;

    ASSERT_TRUE(QMetaObject::invokeMethod(
        device->findChild<FirmwareInstallation*>(), "upgrade", Qt::DirectConnection));

    EXPECT_EQ(1,
        log.count(
            QStringLiteral("WARNING: Attempting to trigger device upgrade while isUpgrading is false")));
    EXPECT_EQ(QStringLiteral("No upgrade"), device->deviceUpgradeInfo());
    EXPECT_TRUE(upgradeCalls.isEmpty());
}

// Nobody would hear the end of an upgrade of a Device without a manager; and
// a second installation while one runs would reach the module twice.
TEST_F(InstallTest, InstallationIsRefusedWithoutAManagerAndWhileOneRuns)
{
    QObject notAManager;
    auto orphan = deviceOf(FW::Vallorin, &notAManager);
    orphan->installFirmware(QStringLiteral("1.5.10"));
    EXPECT_FALSE(orphan->isDeviceUpgrading());
    EXPECT_EQ(QStringLiteral("No upgrade"), orphan->deviceUpgradeInfo());

    DeviceManager& devices = makeManager();
    auto device = deviceOf(FW::Vallorin, &devices);
    QSignalSpy failed(&devices, &DeviceManager::upgradeFailed);
    device->installFirmware(QStringLiteral("1.5.10"));
    device->installFirmware(QStringLiteral("1.6.8"));
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(1, upgradeCalls.size());
    EXPECT_TRUE(
        upgradeCalls.isEmpty() || upgradeCalls.first().first().toString().contains(QLatin1String("1.5.10")));
}

// While the manager searches, the upgrade looks again at every interval and
// starts at the first look after the search has ended.
TEST_F(InstallTest, UpgradeWaitsForTheManagersSearch)
{
    simmodule::SimModule& slow = listedModule("falcon");
    slow.add_rule_first(
        simmodule::Rule(simmodule::command::ping()).after(900ms).reply(simmodule::pong_reply(0xAAEEAEEA)));
    // One search only, long enough to be waited for.
    DeviceManager& devices = makeManager(1h);
    auto device = deviceOf(FW::Vallorin, &devices);
    constexpr auto interval = 200ms;
    device->setUpgradeTimings(interval, shortWaits());
    std::chrono::steady_clock::time_point searchEnded;
    QObject::connect(
        &devices, &DeviceManager::devicesChanged, [&] { searchEnded = std::chrono::steady_clock::now(); });
    bool searchingAtStart = true;
    std::chrono::steady_clock::time_point started;
    device->setWorkerCallObserver([&](const QByteArray& method, const QVariantList&) {
        if (method != "upgradeFirmware")
            return;
        searchingAtStart = devices.isSearching();
        started = std::chrono::steady_clock::now();
    });
    // Whether the search ran, as each look found it.
    QList<bool> looks;
    QObject::connect(device.get(), &Device::deviceUpgradeInfoChanged, [&](const QString& text) {
        if (text == enteringUpgradeMode)
            looks << devices.isSearching();
    });
    QSignalSpy failed(&devices, &DeviceManager::upgradeFailed);

    devices.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return devices.isSearching(); }));
    device->installFirmware(QStringLiteral("1.5.10"));
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));

    EXPECT_FALSE(searchingAtStart);
    EXPECT_GE(started, searchEnded);
    // Counted in looks, not timed: the first look that found the search
    // over started the upgrade, every one before it found the search running.
    ASSERT_GE(looks.size(), 2) << "looks while the search ran";
    EXPECT_FALSE(looks.last());
    EXPECT_EQ(1, looks.count(false));
}

// ---- The images the manager offers ------------------------------------------------

// Of the listed images the manager offers those the upgrade can load, those
// of the active device's class, newest first: an image that holds no data
// (a placeholder), a damaged one or one that is missing is no version to
// offer, and the device stands against the newest image that is.
TEST_F(InstallTest, ManagerOffersTheImagesThatLoadOfTheActiveDevicesClass)
{
    QTemporaryDir images;
    QFile hexFile(FirmwareFiles::writeImage(
        images.filePath(QStringLiteral("image.hex")), 0, FirmwareFiles::pages(130)));
    ASSERT_TRUE(hexFile.open(QIODevice::ReadOnly));
    const QByteArray image = hexFile.readAll();
    QByteArray damaged = image;
    damaged[damaged.indexOf('\n') - 1] = damaged[damaged.indexOf('\n') - 1] == '0' ? '1' : '0';
    const FirmwareResources resources(
        { { QStringLiteral(":/fw-images.xml"), FirmwareResources::shippedImageList() },
            { QStringLiteral(":/hex/vallorin/1.6.8/Vallorin_4bl_cert_lite.hex"), damaged },
            { QStringLiteral(":/hex/vallorin/1.6.6/Vallorin_4bl_cert_lite.hex"), image },
            { QStringLiteral(":/hex/vallorin/1.4.7/Vallorin_4bl_cert.hex"), QByteArray(":00000001FF\n") },
            { QStringLiteral(":/hex/dax/3.3.0/dax_egret_s70_4bl.hex"), image } });
    ASSERT_TRUE(resources.registered());
    listedModule("osprey");
    MessageLog log;
    DeviceManager& devices = makeManager();
    const QString notOffered = QStringLiteral("WARNING: firmware image not offered, it cannot be loaded: ");
    EXPECT_EQ(3, log.count(notOffered));
    for (const char* path :
        { ":/hex/vallorin/1.4.7/Vallorin_4bl_cert.hex", ":/hex/vallorin/1.5.10/Vallorin_4bl_cert.hex",
            ":/hex/vallorin/1.6.8/Vallorin_4bl_cert_lite.hex" })
        EXPECT_EQ(1, log.count(notOffered + QLatin1String(path))) << path;
    devices.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return devices.deviceList().size() == 2; }));
    const auto offered = [&devices] {
        QQmlListProperty<FirmwareImage> list = devices.firmwareImages();
        QStringList versions;
        for (int i = 0; i < list.count(&list); ++i)
            versions << list.at(&list, i)->version();
        return versions;
    };
    EXPECT_TRUE(offered().isEmpty()) << "no device is active";

    devices.setDeviceActivatedAt(1, true);
    const Device* device = devices.deviceList().at(1);
    ASSERT_EQ(FW::Vallorin, device->firmwareClass());
    ASSERT_EQ(QStringLiteral("1.6.2"), device->deviceFWVersion());
    EXPECT_EQ(QStringList { QStringLiteral("1.6.6") }, offered());
    EXPECT_EQ(QStringLiteral("1.6.6"), device->latestFWVersion());
    EXPECT_EQ(FW::DeviceIsBehind, device->firmwareState());
    EXPECT_EQ(QStringList { QStringLiteral("3.3.0") }, [&devices] {
        QStringList versions;
        for (const FirmwareImage* dax : devices.firmwareManager()->imagesOfClass(FW::DAX))
            versions << dax->version();
        return versions;
    }());

    devices.setDeviceActivatedAt(0, true);
    EXPECT_TRUE(offered().isEmpty()) << "the playback entry has no firmware";
}

// ---- Another module on the chosen module's port --------------------------------------

// The user chose a module from the device menu and installs firmware on it;
// by then another module answers on its port (modules swapped on one USB
// socket, whose device node the link stands for). It is sent nothing but
// the reads that tell who it is, least of all the chosen module's firmware,
// and the failure says which module answered.
class InstallOnSwappedModuleTest : public InstallTest {
protected:
    QString link() const { return linkFolder.filePath(QStringLiteral("ttyUSB0")); }
    void linkTo(const std::string& path)
    {
        QFile::remove(link());
        ASSERT_TRUE(QFile::link(QString::fromStdString(path), link()));
    }
    // Registers a Vallorin image of that version, as the program carries it.
    void carryImage(const char* version)
    {
        QFile hexFile(FirmwareFiles::writeImage(
            images.filePath(QStringLiteral("image.hex")), 0, FirmwareFiles::pages(140)));
        ASSERT_TRUE(hexFile.open(QIODevice::ReadOnly));
        resources = std::make_unique<FirmwareResources>(QMap<QString, QByteArray> {
            { QStringLiteral(":/fw-images.xml"), FirmwareResources::shippedImageList() },
            { QStringLiteral(":/hex/vallorin/%1/Vallorin_4bl_cert.hex").arg(QLatin1String(version)),
                hexFile.readAll() } });
        ASSERT_TRUE(resources->registered());
    }
    // Installs the version on the Device, a device of the manager's, and
    // gives the reason the manager heard of its failure.
    QString installFails(Device& device, const char* version)
    {
        QSignalSpy complete(manager.get(), &DeviceManager::upgradeComplete);
        QSignalSpy failed(manager.get(), &DeviceManager::upgradeFailed);
        device.setUpgradeTimings(10ms, shortWaits());
        device.installFirmware(QLatin1String(version));
        EXPECT_TRUE(waitUntil([&] { return complete.count() + failed.count() > 0; }));
        EXPECT_EQ(0, complete.count());
        return failed.isEmpty() ? QString() : failed.first().first().toString();
    }

    QTemporaryDir linkFolder;
    QTemporaryDir images;
    std::unique_ptr<FirmwareResources> resources;
};

TEST_F(InstallOnSwappedModuleTest, AnotherModuleInTheApplicationsPlaceIsNotSentIntoItsBootloader)
{
    carryImage("1.5.10");
    DeviceManager& devices = makeManager();
    const std::unique_ptr<simmodule::SimModule> chosen = simulatedModule(simmodule::personality("osprey"));
    linkTo(chosen->pty_path());
    SarvikDeviceInfo info
        = moduleRecordOf(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, link());
    info.firmwareClass = FW::Vallorin;
    auto device = std::make_unique<Device>(info, &firmware, &devices, &apps);
    const simmodule::Personality falcon = simmodule::personality("falcon");
    const std::unique_ptr<simmodule::SimModule> other = simulatedModule(falcon);
    chosen->stop();
    linkTo(other->pty_path());

    EXPECT_EQ(
        QStringLiteral("Module upgrade failed!\nAnother module answered on %1: Sarvik FALCON, serial number "
                       "SIMF0000001, firmware 1.6.2 (not the chosen module's model, serial number and "
                       "firmware). Nothing was installed.")
            .arg(link()),
        installFails(*device, "1.5.10"));
    // Asked who it is, no more: no bootloader command.
    EXPECT_EQ(identificationRequests(falcon), other->received());
    EXPECT_TRUE(device->isModuleReplaced());
    other->stop();
}

TEST_F(InstallOnSwappedModuleTest, AnotherModuleInTheChosenBootloadersPlaceIsNotProgrammed)
{
    carryImage("1.5.10");
    ProgrammableModule::Script chosenScript = ProgrammableModule::falcon("SIMF0000001");
    chosenScript.starts_in = ProgrammableModule::Mode::Bootloader;
    ProgrammableModule& chosen = programmableModule(chosenScript);
    SarvikDeviceInfo info = chosen.found();
    ASSERT_EQ(SarvikDeviceInfo::BootloaderMode, info.connectionMode);
    ProgrammableModule::Script otherScript = ProgrammableModule::falcon("SIMF0000002");
    otherScript.starts_in = ProgrammableModule::Mode::Bootloader;
    ProgrammableModule other(otherScript);
    linkTo(other.module().pty_path());
    info.portName = link();
    DeviceManager& devices = makeManager();
    auto device = std::make_unique<Device>(info, &firmware, &devices, &apps);

    EXPECT_EQ(
        QStringLiteral("Module upgrade failed!\nAnother module answered on %1: Sarvik Falcon (bootloader "
                       "mode) (not the chosen module's serial number). Nothing was installed.")
            .arg(link()),
        installFails(*device, "1.5.10"));
    EXPECT_EQ(0u, other.flash().starts());
    EXPECT_TRUE(other.flash().pages().empty());
    EXPECT_TRUE(device->isModuleReplaced());
}

// ---- Through the device manager, on a module programmed for real ------------------

struct ModuleRow {
    const char* name;
    ProgrammableModule::Script (*script)();
    const char* version;
    const char* imagePath;
};

void PrintTo(const ModuleRow& row, std::ostream* os)
{
    *os << row.name;
}

class InstallOnModuleTest : public InstallTest, public ::testing::WithParamInterface<ModuleRow> { };

// The active module gets the image, the manager hears upgradeComplete, drops
// the Device and lists the module anew, running its new application.
TEST_P(InstallOnModuleTest, ProgramsTheActiveModuleAndTheManagerListsItAnew)
{
    const ModuleRow& row = GetParam();
    const QByteArray data = FirmwareFiles::pages(150);
    QTemporaryDir images;
    const QString hex = FirmwareFiles::writeImage(images.filePath(QStringLiteral("image.hex")), 0, data);
    QFile hexFile(hex);
    ASSERT_TRUE(hexFile.open(QIODevice::ReadOnly));
    const FirmwareResources resources(
        { { QStringLiteral(":/fw-images.xml"), FirmwareResources::shippedImageList() },
            { QLatin1String(row.imagePath), hexFile.readAll() } });
    ASSERT_TRUE(resources.registered());
    ProgrammableModule& module = programmableModule(row.script());
    DeviceManager& devices = makeManager();
    devices.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return devices.deviceList().size() == 2; }));
    devices.setDeviceActivatedAt(1, true);
    QPointer<Device> device = devices.deviceList().at(1);
    device->setUpgradeTimings(20ms, shortWaits());
    QSignalSpy complete(&devices, &DeviceManager::upgradeComplete);
    QSignalSpy failed(&devices, &DeviceManager::upgradeFailed);
    QSignalSpy progress(device.data(), &Device::deviceUpgradeProgress);

    device->installFirmware(QLatin1String(row.version));
    ASSERT_TRUE(waitUntil([&] { return complete.count() + failed.count() > 0; }));

    ASSERT_EQ(1, complete.count()) << (failed.isEmpty() ? ""
                                                        : failed.first().first().toString().toStdString());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(1.0, progress.last().first().toDouble());
    EXPECT_EQ(1u, module.flash().starts());
    const auto pages = module.flash().pages();
    EXPECT_EQ(size_t(150 - 127), pages.size());
    for (const auto& [number, bytes] : pages)
        EXPECT_EQ(FirmwareFiles::page(data, number),
            QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())))
            << "page " << number;
    ASSERT_TRUE(waitUntil([&] { return device.isNull(); })) << "the manager drops the upgraded Device";
    ASSERT_TRUE(module.waitFor(ProgrammableModule::Mode::Application));
    EXPECT_TRUE(waitUntil([&] {
        for (const Device* listed : devices.deviceList())
            if (listed->moduleInfo().connectionMode == SarvikDeviceInfo::NormalMode
                && listed->moduleInfo().portName.toStdString() == module.module().pty_path())
                return true;
        return false;
    })) << "the module is listed anew, in its application";
}

// The manager goes (and its Devices with it) while the upgrade runs: the
// upgrade ends on the worker, nothing touches the deleted objects, and the
// module is programmed.
TEST_F(InstallTest, ManagerDeletedWhileTheUpgradeRunsLetsItFinish)
{
    const QByteArray data = FirmwareFiles::pages(140);
    QTemporaryDir images;
    QFile hexFile(FirmwareFiles::writeImage(images.filePath(QStringLiteral("image.hex")), 0, data));
    ASSERT_TRUE(hexFile.open(QIODevice::ReadOnly));
    const FirmwareResources resources(
        { { QStringLiteral(":/fw-images.xml"), FirmwareResources::shippedImageList() },
            { QStringLiteral(":/hex/dax/3.3.0/dax_egret_s70_4bl.hex"), hexFile.readAll() } });
    ASSERT_TRUE(resources.registered());
    ProgrammableModule& module = programmableModule(ProgrammableModule::embeddedPlatform());
    DeviceManager& devices = makeManager();
    devices.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return devices.deviceList().size() == 2; }));
    devices.setDeviceActivatedAt(1, true);
    QPointer<Device> device = devices.deviceList().at(1);
    device->setUpgradeTimings(20ms, shortWaits());
    QStringList seen;
    QObject::connect(device.data(), &Device::deviceUpgradeInfoChanged, [&](const QString& info) {
        seen << info;
        if (info.endsWith(QLatin1String("Enter bootloader mode")))
            QTimer::singleShot(0, [&] { manager.reset(); });
    });

    device->installFirmware(QStringLiteral("3.3.0"));
    ASSERT_TRUE(waitUntil([&] { return !manager; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(device.isNull());
    EXPECT_EQ(1u, module.flash().starts()) << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(size_t(140 - 127), module.flash().pages().size());
}

ProgrammableModule::Script falconInBootloader()
{
    ProgrammableModule::Script script = ProgrammableModule::falcon();
    script.starts_in = ProgrammableModule::Mode::Bootloader;
    return script;
}

const ModuleRow moduleRows[] = {
    { "EmbeddedPlatformFromItsApplication", [] { return ProgrammableModule::embeddedPlatform(); }, "3.3.0",
        ":/hex/dax/3.3.0/dax_egret_s70_4bl.hex" },
    { "FalconInItsBootloader", falconInBootloader, "1.5.10", ":/hex/vallorin/1.5.10/Vallorin_4bl_cert.hex" },
};

INSTANTIATE_TEST_SUITE_P(Modules, InstallOnModuleTest, ::testing::ValuesIn(moduleRows),
    [](const ::testing::TestParamInfo<ModuleRow>& row) { return std::string(row.param.name); });

} // namespace
