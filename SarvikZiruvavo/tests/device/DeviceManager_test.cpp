// The device manager over simulated modules on pseudo-terminals, listed
// through the test's own port list: the device list and when it changes,
// activation, ports that answer nothing beside modules, recovery of the
// active module, the end of an upgrade, the firmware images of the active
// module, the sleep-analysis plug-in, the version check and the shut-down
// with a search under way.
#include "device/DeviceManager.hpp"

#include "apps/SleepAnalysisInterface.hpp"
#include "apps/SleepAnalysisPlugin.hpp"
#include "core/ApplicationProperties.hpp"
#include "core/OnlineUpgrade.hpp"
#include "device/Device.hpp"
#include "device/FileDescriptors.hpp"
#include "device/PortSearch.hpp"
#include "firmware/FirmwareManager.hpp"
#include "support/DescriptorLimit.hpp"
#include "support/DeviceHarness.hpp"
#include "support/FakeSleepAnalysis.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/MessageLog.hpp"
#include "support/PseudoTerminalPorts.hpp"
#include "support/QtPrinters.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;
using simmodule::personality;
using simmodule::SimModule;

namespace {

// The test's port list, counting the searches: each search asks for the
// ports once, as it begins.
class CountingPorts : public PseudoTerminalPorts {
public:
    QList<SerialPortEntry> availablePorts() const override
    {
        ++m_asked;
        return PseudoTerminalPorts::availablePorts();
    }
    int searches() const { return m_asked; }

private:
    mutable std::atomic<int> m_asked { 0 };
};

// A module that answers nothing: every search spends its attempts on it.
std::unique_ptr<SimModule> silent()
{
    auto module = simulatedModule(personality("falcon"));
    module->clear_rules();
    return module;
}

// A module that answers its first command, the ping, only after a while:
// its probe holds a thread that long.
std::unique_ptr<SimModule> slowToAnswer(std::chrono::milliseconds delay)
{
    auto module = simulatedModule(personality("osprey"));
    module->add_rule_first(
        simmodule::Rule(simmodule::command::ping()).after(delay).reply(simmodule::pong_reply(0xAAEEAEEA)));
    return module;
}

QString pathOf(const SimModule& module)
{
    return QString::fromStdString(module.pty_path());
}

// The attempts a probe has made of a silent module so far: one ping each.
size_t pingsReceivedBy(const SimModule& module)
{
    const Bytes ping = simmodule::command::ping();
    size_t count = 0;
    for (const Bytes& command : module.received())
        count += command.size() >= ping.size() && std::equal(ping.begin(), ping.end(), command.begin());
    return count;
}

// A whole probe of a port that answers nothing: three attempts, each a ping
// and a request for the bootloader's text, each waiting for its time-out.
constexpr size_t silentProbeAttempts = 3;

class DeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // No address of a version document: the check makes no request.
        ApplicationProperties::setSettingsFileName(folder.filePath(QStringLiteral("settings.ini")));
    }

    void TearDown() override
    {
        manager.reset();
        ApplicationProperties::setLogLevel(0);
        ApplicationProperties::setSettingsFileName(QString());
    }

    DeviceManager& make(std::chrono::milliseconds searchInterval = 100ms,
        std::chrono::milliseconds recoveryWindow = 15000ms, const QString& programDirectory = QString(),
        OptionalPlugin* sleepAnalysisPlugin = nullptr)
    {
        DeviceManager::Options options;
        options.searchInterval = searchInterval;
        options.recoveryWindow = recoveryWindow;
        options.programDirectory
            = programDirectory.isEmpty() ? folder.filePath(QStringLiteral("program")) : programDirectory;
        options.appFactory = &apps;
        options.sleepAnalysisPlugin = sleepAnalysisPlugin;
        manager = std::make_unique<DeviceManager>(options);
        return *manager;
    }

    // Waits until `count` more searches have begun and the last one's list
    // has been taken.
    bool searchesEnded(int count)
    {
        const int target = ports.searches() + count;
        return waitUntil([&] { return ports.searches() >= target && !manager->isSearching(); });
    }

    // Waits until no search runs (one may be under way at the call).
    bool idle()
    {
        return waitUntil([&] { return !manager->isSearching(); });
    }

    QList<Device*> devices() const { return manager->deviceList(); }

    // The modules attached that were asked anything.
    int modulesAsked() const
    {
        return int(std::count_if(modules.begin(), modules.end(),
            [](const std::unique_ptr<SimModule>& module) { return module->received_count() > 0; }));
    }

    QStringList portsListed() const
    {
        QStringList names;
        for (const Device* device : manager->deviceList())
            names.append(device->moduleInfo().portName);
        return names;
    }

    SimModule& attach(std::unique_ptr<SimModule> module)
    {
        ports.add(*module);
        return keep(std::move(module));
    }

    // A module the test lists in its own way, if at all.
    SimModule& keep(std::unique_ptr<SimModule> module)
    {
        modules.push_back(std::move(module));
        return *modules.back();
    }

    // `count` modules, of each model in turn.
    void attachModulesOfEachModel(int count);

    // The body of AProcessShortOfDescriptorsListsWhatFitsAndAbortsNever, in
    // its own process: 0 when all went as it should, else 1 and why on the
    // standard error.
    int searchShortOfDescriptors();
    // The body of AProcessShortOfDescriptorsSaysWhatItLeftOutWhileItLasts,
    // likewise.
    int noticeShortOfDescriptors();

    QTemporaryDir folder;
    CountingPorts ports;
    FakeAppFactory apps;
    // They go after the manager (TearDown): a module that went first would
    // leave its pseudo-terminal's number to the next one opened on the
    // machine, which a probe under way would open by the old name, holding
    // another test's module. A test stops one that leaves while it runs.
    std::vector<std::unique_ptr<SimModule>> modules;
    std::unique_ptr<DeviceManager> manager;
};

// ---- A process short of descriptors, the steps ---------------------------------------

int failed(const char* step)
{
    std::fprintf(stderr, "failed: %s\n", step);
    return 1;
}

void DeviceManagerTest::attachModulesOfEachModel(int count)
{
    const char* const models[] = { "osprey", "falcon", "merlin", "gannet", "corvid", "dax" };
    for (int i = 0; i < count; ++i)
        attach(simulatedModule(personality(models[i % 6])));
}

int DeviceManagerTest::searchShortOfDescriptors()
{
    constexpr int count = 12;
    attachModulesOfEachModel(count);
    DescriptorLimit limit;
    MessageLog log;

    // Room for a probe or two and a few Devices: the list grows as far as
    // the descriptors allow, and then stays as it is, with a warning.
    if (!limit.allow(30))
        return failed("lowering the limit");
    DeviceManager& m = make();
    m.onQmlCompleted();
    const QString listHeldBack = QStringLiteral("WARNING: the device list is not updated now");
    const QString portHeldBack = QStringLiteral("WARNING: port ");
    if (!waitUntil([&] { return log.count(listHeldBack) + log.count(portHeldBack) > 0; })
        || !searchesEnded(5))
        return failed("the search held back for want of descriptors");
    const QStringList listedShort = portsListed();
    if (listedShort.size() < 2 || listedShort.size() > count)
        return failed("a list of what fits");
    if (listedShort.first() != QStringLiteral("from recording"))
        return failed("the playback entry first");
    if (log.count(listHeldBack) > 1)
        return failed("one warning while the list is held back");

    // Room for no probe: each port is passed over, said once however many
    // searches pass it over, and the modules listed stay.
    if (!limit.allow(10) || !searchesEnded(5))
        return failed("searches with room for no probe");
    for (const std::unique_ptr<SimModule>& module : modules)
        if (log.count(QStringLiteral("WARNING: port %1 not probed now").arg(pathOf(*module))) != 1)
            return failed("one warning for each port passed over");
    if (portsListed() != listedShort)
        return failed("the modules listed stay listed");

    // With room again, every module is listed.
    if (!limit.restore())
        return failed("restoring the limit");
    if (!waitUntil([&] { return devices().size() == count + 1; }))
        return failed("every module listed once there is room");
    for (const QString& port : listedShort)
        if (!portsListed().contains(port))
            return failed("the modules listed before among them");
    manager.reset();
    return 0;
}

// The notice while ports are left out: how many, the limit and a larger one.
bool noticeSays(const QString& notice, const QString& leftOut)
{
    return notice.contains(QStringLiteral("left out %1:").arg(leftOut))
        && notice.contains(QStringLiteral("no more than %1 files").arg(fileDescriptorLimit()))
        && notice.contains(QStringLiteral("\"ulimit -n 1024\""));
}

int DeviceManagerTest::noticeShortOfDescriptors()
{
    constexpr int count = 12;
    attachModulesOfEachModel(count);
    DescriptorLimit limit;

    // Room for the playback entry, and for no probe: every port is passed
    // over, and the notice says so once, however many searches pass them
    // over.
    if (!limit.allow(PortSearch::descriptorsPerProbe + fileDescriptorsKeptFree - 2))
        return failed("lowering the limit");
    DeviceManager& m = make();
    QSignalSpy notices(&m, &DeviceManager::searchNoticeChanged);
    m.onQmlCompleted();
    if (!searchesEnded(2) || devices().size() != 1)
        return failed("the playback entry alone");
    if (!noticeSays(m.searchNotice(), QStringLiteral("12 serial ports")))
        return failed(qPrintable(QStringLiteral("the notice of 12 ports passed over: ") + m.searchNotice()));
    if (!searchesEnded(5) || notices.count() != 1)
        return failed("the notice once, not once a search");

    // With room again, every module is listed, and the notice goes.
    if (!limit.restore())
        return failed("restoring the limit");
    if (!waitUntil([&] { return devices().size() == count + 1; }))
        return failed("every module listed once there is room");
    if (!m.searchNotice().isEmpty())
        return failed(qPrintable(QStringLiteral("no notice once all are listed: ") + m.searchNotice()));

    // Room for one probe at a time, not for a longer list: a module plugged
    // in is found, and the list that would show it is held back. (The room
    // is counted while no probe holds descriptors: choosing a device stops
    // the searches, and the probes under way end. With a search every 100 ms
    // and a probe of each of 12 ports in every one, a moment between two
    // searches in which no probe runs may never come on a busy machine.)
    std::unique_ptr<SimModule> pluggedIn = simulatedModule(personality("osprey"));
    m.setDeviceActivatedAt(0, true);
    if (!idle() || !limit.allow(PortSearch::descriptorsPerProbe + fileDescriptorsKeptFree + 2))
        return failed("lowering the limit again");
    m.setDeviceActivatedAt(0, false);
    attach(std::move(pluggedIn));
    if (!waitUntil([&] { return noticeSays(m.searchNotice(), QStringLiteral("1 serial port")); }))
        return failed(qPrintable(QStringLiteral("the notice of 1 module not listed: ") + m.searchNotice()));
    // The searches go on probing a port at a time: they do not end together.
    const int told = notices.count();
    const int searched = ports.searches();
    if (!waitUntil([&] { return ports.searches() >= searched + 3; }) || notices.count() != told
        || devices().size() != count + 1)
        return failed("the list held back, and said once");
    if (!limit.restore())
        return failed("restoring the limit at last");
    if (!waitUntil([&] { return devices().size() == count + 2 && m.searchNotice().isEmpty(); }))
        return failed("the module listed and the notice gone");
    manager.reset();
    return 0;
}

// ---- The device list --------------------------------------------------------------

TEST_F(DeviceManagerTest, NothingRunsBeforeTheInterfaceIsUpAndThenTheListLeadsWithPlayback)
{
    DeviceManager& m = make(50ms);
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    QTest::qWait(300);
    EXPECT_EQ(0, ports.searches());
    EXPECT_TRUE(devices().isEmpty());
    EXPECT_EQ(nullptr, m.activeDevice());
    EXPECT_EQ(QStringLiteral("About:\nSW Version: 2.7.3"), m.swInfo());
    EXPECT_NE(nullptr, m.onlineUpgrade());

    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    EXPECT_EQ(1, changed.count());
    ASSERT_EQ(1, devices().size());
    const SarvikDeviceInfo& playback = devices().at(0)->moduleInfo();
    EXPECT_EQ(QStringLiteral("Sarvik Playback"), playback.displayName);
    EXPECT_EQ(QStringLiteral("from recording"), playback.portName);
    EXPECT_EQ(QStringLiteral("Playback"), playback.connectionKind);
    EXPECT_EQ(QStringLiteral("Playback, from recording"), playback.description);
    for (const QString* text : { &playback.firmwareVersion, &playback.firmwareId, &playback.itemNumber,
             &playback.extraInfo, &playback.orderCode, &playback.serialNumber, &playback.buildInfo })
        EXPECT_EQ(QStringLiteral("playback"), *text);
    EXPECT_EQ(0x1u, playback.supportedApps);
    EXPECT_EQ(1u, playback.connectionMode);
    EXPECT_EQ(6u, playback.deviceType);
    EXPECT_TRUE(playback.identified);
    EXPECT_TRUE(devices().at(0)->isPlaybackDevice());
    EXPECT_EQ(&m, devices().at(0)->parent());
}

TEST_F(DeviceManagerTest, AnEqualSearchKeepsTheDevicesAndSaysNothing)
{
    const SimModule& osprey = attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make();
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    ASSERT_EQ((QStringList { QStringLiteral("from recording"), pathOf(osprey) }), portsListed());
    const QList<Device*> first = devices();

    ASSERT_TRUE(searchesEnded(3));
    EXPECT_EQ(2, changed.count()); // the playback entry at once, then the module
    EXPECT_EQ(first, devices());
}

TEST_F(DeviceManagerTest, AModuleThatComesAndGoesChangesTheList)
{
    DeviceManager& m = make();
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    const QPointer<Device> playback = devices().value(0);

    const SimModule& gannet = attach(simulatedModule(personality("gannet")));
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
    EXPECT_EQ((QStringList { QStringLiteral("from recording"), pathOf(gannet) }), portsListed());
    EXPECT_EQ(QStringLiteral("GANNET"), devices().value(1)->orderCode());
    // The list is made anew, playback entry and all; the old Devices go.
    EXPECT_TRUE(playback.isNull());
    const QPointer<Device> module = devices().value(1);

    ASSERT_TRUE(ports.remove(pathOf(gannet)));
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 3; }));
    EXPECT_EQ(QStringList { QStringLiteral("from recording") }, portsListed());
    EXPECT_TRUE(module.isNull());
}

// ---- Ports that answer nothing ------------------------------------------------------

// A port of a module's USB ids that answers nothing costs its probe three
// attempts of two time-outs each. Neither the playback entry nor a module
// on another port waits for that: the entry is listed as the interface comes
// up, and the module while the silent ports are still in their first probe.
TEST_F(DeviceManagerTest, SilentPortsHoldBackNeitherThePlaybackEntryNorAModule)
{
    const SimModule& first = attach(silent());
    const SimModule& second = attach(silent());
    const SimModule& osprey = attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make();
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    m.onQmlCompleted();
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(QStringList { QStringLiteral("from recording") }, portsListed());

    ASSERT_TRUE(waitUntil([&] { return devices().size() == 2; }));
    EXPECT_EQ((QStringList { QStringLiteral("from recording"), pathOf(osprey) }), portsListed());
    for (const SimModule* quiet : { &first, &second })
        EXPECT_LT(pingsReceivedBy(*quiet), silentProbeAttempts) << "listed once the silent port was done";
    EXPECT_TRUE(m.isSearching());
}

// A module plugged in, and pulled out, while a silent port is being probed
// comes into the list, and goes, at the pace of the searches.
TEST_F(DeviceManagerTest, AModuleComesAndGoesWhileASilentPortIsProbed)
{
    const SimModule& quiet = attach(silent());
    DeviceManager& m = make();
    m.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return quiet.received_count() > 0; }));

    const SimModule& gannet = attach(simulatedModule(personality("gannet")));
    ASSERT_TRUE(waitUntil([&] { return devices().size() == 2; }));
    EXPECT_EQ((QStringList { QStringLiteral("from recording"), pathOf(gannet) }), portsListed());
    ASSERT_TRUE(ports.remove(pathOf(gannet)));
    ASSERT_TRUE(waitUntil([&] { return devices().size() == 1; }));
    EXPECT_LT(pingsReceivedBy(quiet), silentProbeAttempts) << "the module waited for the silent port";
    EXPECT_TRUE(m.isSearching());
}

// The timer ticks many times while a silent port is probed: the port is
// probed by one probe at a time, which the next search after it ended
// follows.
TEST_F(DeviceManagerTest, APortIsProbedByOneProbeAtATime)
{
    const SimModule& quiet = attach(silent());
    ApplicationProperties::setLogLevel(1);
    MessageLog log;
    DeviceManager& m = make(10ms);
    m.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return quiet.received_count() > 0; }));
    QTest::qWait(300);
    ASSERT_TRUE(m.isSearching()) << "the probe ended too soon to show anything";
    EXPECT_EQ(1, log.count(QStringLiteral("Checking port: ") + pathOf(quiet)));
}

// Quitting while a silent port is probed: the probe ends with the step it is
// in, and the manager goes without waiting for the other attempts.
TEST_F(DeviceManagerTest, GoesWithoutWaitingForTheAttemptsOfASilentPort)
{
    const SimModule& quiet = attach(silent());
    DeviceManager& m = make();
    m.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return quiet.received_count() > 0; }));
    ASSERT_TRUE(m.isSearching());

    manager.reset();
    EXPECT_EQ(1u, pingsReceivedBy(quiet)) << "the manager waited for every attempt";
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(quiet)));
}

// However many ports there are, a few are probed at a time; the others wait
// for a probe to end, and the list follows each as before.
TEST_F(DeviceManagerTest, ProbesAFewPortsAtATime)
{
    constexpr int count = 2 * PortSearch::maximumProbes;
    for (int i = 0; i < count; ++i)
        attach(slowToAnswer(300ms));
    DeviceManager& m = make();
    m.onQmlCompleted();
    // A probe ends, and the next begins, on the test's thread: between two
    // looks, the modules asked and not yet listed are those probed.
    int mostAtOnce = 0;
    ASSERT_TRUE(waitUntil([&] {
        mostAtOnce = std::max(mostAtOnce, modulesAsked() - (int(devices().size()) - 1));
        return devices().size() == count + 1;
    }));
    EXPECT_EQ(PortSearch::maximumProbes, mostAtOnce);
    EXPECT_EQ(QStringLiteral("from recording"), portsListed().value(0));
}

// A port waiting for its probe when a device is chosen is not probed: its
// module may be the one about to be opened. The search takes it up again
// with the next search once the device is given up.
TEST_F(DeviceManagerTest, PortsWaitingForAProbeWhenADeviceIsChosenWaitForTheNextSearch)
{
    for (int i = 0; i < PortSearch::maximumProbes; ++i)
        attach(slowToAnswer(600ms));
    const SimModule& waiting = attach(simulatedModule(personality("gannet")));
    DeviceManager& m = make();
    m.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return modulesAsked() == PortSearch::maximumProbes; }));
    ASSERT_EQ(0u, waiting.received_count()) << "more ports probed at once than the bound";

    m.setDeviceActivatedAt(0, true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(0u, waiting.received_count());

    m.setDeviceActivatedAt(0, false);
    ASSERT_TRUE(waitUntil([&] { return devices().size() == PortSearch::maximumProbes + 2; }));
    EXPECT_EQ(pathOf(waiting), portsListed().last());
}

// ---- A process short of descriptors ---------------------------------------------------

// Every probe and every listed Device takes descriptors, and a thread with an
// event loop that finds none aborts the program. Run in a process of its
// own, since the limit it lowers is the whole process's.
TEST_F(DeviceManagerTest, AProcessShortOfDescriptorsListsWhatFitsAndAbortsNever)
{
    EXPECT_EXIT(std::_Exit(searchShortOfDescriptors()), ::testing::ExitedWithCode(0), "");
}

// Ports left out for want of descriptors are told where the user looks (the
// log says nothing at level 0): how many, and what to raise, as long as it
// lasts and not once a search.
TEST_F(DeviceManagerTest, AProcessShortOfDescriptorsSaysWhatItLeftOutWhileItLasts)
{
    EXPECT_EXIT(std::_Exit(noticeShortOfDescriptors()), ::testing::ExitedWithCode(0), "");
}

// ---- Activation ----------------------------------------------------------------------

TEST_F(DeviceManagerTest, ActivationStopsTheSearchAndDeactivationStartsIt)
{
    attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make(50ms);
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    QSignalSpy active(&m, &DeviceManager::activeDeviceChanged);
    Device* playback = devices().at(0);
    Device* osprey = devices().at(1);

    m.setDeviceActivatedAt(1, true);
    ASSERT_EQ(1, active.count());
    EXPECT_EQ(osprey, active.at(0).at(0).value<QObject*>());
    EXPECT_EQ(osprey, m.activeDevice());
    EXPECT_TRUE(osprey->isDeviceActive());
    ASSERT_TRUE(idle());
    const int searches = ports.searches();
    QTest::qWait(400);
    EXPECT_EQ(searches, ports.searches());

    // Another device: the first is deactivated before it.
    m.setDeviceActivatedAt(0, true);
    EXPECT_FALSE(osprey->isDeviceActive());
    EXPECT_TRUE(playback->isDeviceActive());
    EXPECT_EQ(playback, m.activeDevice());

    // Indexes outside the list change nothing.
    for (int index : { -1, 2, 99 }) {
        m.setDeviceActivatedAt(index, false);
        m.setDeviceActivatedAt(index, true);
    }
    EXPECT_EQ(2, active.count());
    EXPECT_EQ(playback, m.activeDevice());

    m.setDeviceActivatedAt(0, false);
    ASSERT_EQ(3, active.count());
    EXPECT_EQ(nullptr, active.at(2).at(0).value<QObject*>());
    EXPECT_FALSE(playback->isDeviceActive());
    EXPECT_TRUE(searchesEnded(2));

    m.setDeviceActivatedAt(1, true);
    ASSERT_TRUE(idle());
    m.clearActiveDevice();
    EXPECT_EQ(nullptr, m.activeDevice());
    EXPECT_FALSE(osprey->isDeviceActive());
    EXPECT_TRUE(searchesEnded(2));
}

TEST_F(DeviceManagerTest, AListThatArrivesWhileADeviceIsActiveIsDropped)
{
    attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make(300ms);
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    ASSERT_EQ(2, devices().size());
    const QPointer<Device> device = devices().at(1);
    const int shown = changed.count();

    // Another module, slow to answer, is found by a probe that ends after
    // the first module was chosen.
    auto slow = simulatedModule(personality("gannet"));
    slow->add_rule_first(
        simmodule::Rule(simmodule::command::ping()).after(900ms).reply(simmodule::pong_reply(0xAAEEAEEA)));
    SimModule& gannet = attach(std::move(slow));
    ASSERT_TRUE(waitUntil([&] { return gannet.received_count() > 0; }));
    ASSERT_TRUE(m.isSearching());
    MessageLog log;
    m.setDeviceActivatedAt(1, true);
    ASSERT_TRUE(idle());

    EXPECT_EQ(1, log.count(QStringLiteral("ignoring new device list: device already selected")));
    EXPECT_EQ(shown, changed.count());
    ASSERT_FALSE(device.isNull());
    EXPECT_EQ(device.data(), m.activeDevice());
    EXPECT_EQ(2, devices().size());

    // Given up, the module is in use no more: the list shows what was found.
    m.clearActiveDevice();
    ASSERT_TRUE(waitUntil([&] { return devices().size() == 3; }));
    EXPECT_EQ(pathOf(gannet), portsListed().value(2));
}

// ---- Recovery --------------------------------------------------------------------------

TEST_F(DeviceManagerTest, RecoveryFindsTheSameModuleOnAnotherPort)
{
    SimModule& first = attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make();
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    m.setDeviceActivatedAt(1, true);
    const QPointer<Device> device = devices().at(1);
    QSignalSpy active(&m, &DeviceManager::activeDeviceChanged);
    QSignalSpy recovered(&m, &DeviceManager::activeDeviceRecovered);

    // The module vanishes and comes back on another port; another module
    // appears meanwhile.
    ports.remove(pathOf(first));
    first.stop();
    m.recoverActiveDevice();
    EXPECT_TRUE(m.isRecovering());
    attach(simulatedModule(personality("gannet")));
    const SimModule& again = attach(simulatedModule(personality("osprey")));

    ASSERT_TRUE(recovered.wait(20000));
    ASSERT_EQ(1, recovered.count());
    EXPECT_TRUE(recovered.at(0).at(0).toBool());
    ASSERT_EQ(1, active.count());
    EXPECT_EQ(device.data(), active.at(0).at(0).value<QObject*>());
    EXPECT_EQ(device.data(), m.activeDevice());
    EXPECT_FALSE(m.isRecovering());
    EXPECT_EQ(2, changed.count()); // the playback entry at once, then the module
    EXPECT_EQ(2, devices().size());

    // Its worker reaches the module on its new port.
    EXPECT_TRUE(device->configure(presenceConfiguration(1.0f, 3.0f)).success)
        << device->errorString().toStdString();
    EXPECT_GT(again.received_count(), 0u);

    // No more searching while it is in use, and once it is given up the
    // list follows the ports again.
    ASSERT_TRUE(idle());
    const int searches = ports.searches();
    QTest::qWait(400);
    EXPECT_EQ(searches, ports.searches());
    m.clearActiveDevice();
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 3; }));
    EXPECT_EQ(3, devices().size());
    EXPECT_TRUE(portsListed().contains(pathOf(again)));
}

TEST_F(DeviceManagerTest, RecoveryGivesUpAfterItsWindow)
{
    const SimModule& osprey = attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make(100ms, 700ms);
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    m.setDeviceActivatedAt(1, true);
    const QPointer<Device> device = devices().at(1);
    QSignalSpy active(&m, &DeviceManager::activeDeviceChanged);
    QSignalSpy recovered(&m, &DeviceManager::activeDeviceRecovered);

    ports.remove(pathOf(osprey));
    const auto began = std::chrono::steady_clock::now();
    m.recoverActiveDevice();
    ASSERT_TRUE(recovered.wait(20000));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 650ms);
    EXPECT_FALSE(recovered.at(0).at(0).toBool());
    EXPECT_FALSE(m.isRecovering());
    EXPECT_EQ(nullptr, m.activeDevice());
    ASSERT_EQ(1, active.count());
    EXPECT_EQ(nullptr, active.at(0).at(0).value<QObject*>());
    // The playback entry at once, then the module; then the device dropped.
    EXPECT_EQ(3, changed.count());
    EXPECT_EQ(QStringList { QStringLiteral("from recording") }, portsListed());
    runDeferredDeletes();
    EXPECT_TRUE(device.isNull());

    // The list is made anew by the next search, though it holds the same.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 4; }));
    EXPECT_EQ(QStringList { QStringLiteral("from recording") }, portsListed());
}

TEST_F(DeviceManagerTest, GivingUpTheDeviceEndsItsRecovery)
{
    const struct {
        const char* how;
        std::function<void(DeviceManager&)> giveUp;
        bool playbackActive; // afterwards
    } table[] = {
        { "another device chosen", [](DeviceManager& m) { m.setDeviceActivatedAt(0, true); }, true },
        { "deactivated", [](DeviceManager& m) { m.setDeviceActivatedAt(1, false); }, false },
        { "cleared", [](DeviceManager& m) { m.clearActiveDevice(); }, false },
    };
    const SimModule& osprey = attach(simulatedModule(personality("osprey")));
    for (const auto& row : table) {
        SCOPED_TRACE(row.how);
        DeviceManager& m = make(100ms, 500ms);
        m.onQmlCompleted();
        ASSERT_TRUE(searchesEnded(1));
        m.setDeviceActivatedAt(1, true);
        const QPointer<Device> module = devices().at(1);
        const QPointer<Device> playback = devices().at(0);
        QSignalSpy recovered(&m, &DeviceManager::activeDeviceRecovered);
        ports.remove(pathOf(osprey));
        m.recoverActiveDevice();

        row.giveUp(m);
        EXPECT_FALSE(m.isRecovering());
        ASSERT_EQ(1, recovered.count());
        EXPECT_FALSE(recovered.at(0).at(0).toBool());
        // Past the window: nothing more is reported or removed.
        QTest::qWait(800);
        EXPECT_EQ(1, recovered.count());
        if (row.playbackActive) {
            ASSERT_FALSE(playback.isNull());
            EXPECT_EQ(playback.data(), m.activeDevice());
            EXPECT_TRUE(playback->isDeviceActive());
            EXPECT_TRUE(devices().contains(playback.data()));
        } else {
            // Browsing again: the list follows the ports.
            EXPECT_EQ(nullptr, m.activeDevice());
            EXPECT_TRUE(searchesEnded(1));
            EXPECT_EQ(QStringList { QStringLiteral("from recording") }, portsListed());
        }
        ports.add(osprey);
    }
}

// ---- Another module on the port of the active one ------------------------------------------

// The active module leaves its port, and a Falcon comes on the port name: the
// active Device's reconnection meets it and says so. Given up, the Device
// leaves the list at once (no row offers the Osprey on the Falcon's port),
// and the search lists the Falcon there; the port's listing is the same
// throughout, as a converter without a serial number of its own gives.
TEST_F(DeviceManagerTest, AnotherModuleOnTheActiveModulesPortIsListedInItsPlace)
{
    const QString port = folder.filePath(QStringLiteral("ttyUSB0"));
    SimModule& osprey = keep(simulatedModule(personality("osprey")));
    ASSERT_TRUE(QFile::link(pathOf(osprey), port));
    SerialPortEntry entry = PseudoTerminalPorts::usbPort();
    entry.systemLocation = port;
    ports.add(entry);
    DeviceManager& m = make();
    m.onQmlCompleted();
    ASSERT_TRUE(waitUntil([&] { return devices().size() == 2; }));
    m.setDeviceActivatedAt(1, true);
    const QPointer<Device> device = devices().at(1);
    EXPECT_EQ(SarvikDeviceInfo::OspreyDevice, device->moduleInfo().deviceType);
    device->setDeviceAppActivatedAt(0, true);
    FakeDeviceApp* app = FakeAppFactory::applicationsOf(*device).at(0);
    app->onExecute = [](FakeDeviceApp& fake) {
        return fake.keep(fake.device()->configure(presenceConfiguration(1, 3)));
    };
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute());

    osprey.stop();
    ASSERT_TRUE(QFile::remove(port));
    const SimModule& falcon = keep(simulatedModule(personality("falcon")));
    ASSERT_TRUE(QFile::link(pathOf(falcon), port));
    QSignalSpy told(device.data(), SIGNAL(anotherModuleAnswered(QString)));
    QSignalSpy changed(&m, &DeviceManager::devicesChanged);
    EXPECT_FALSE(device->tryReconnect());
    EXPECT_EQ(1, told.count());

    m.clearActiveDevice();
    EXPECT_EQ(nullptr, m.activeDevice());
    EXPECT_EQ(QStringList { QStringLiteral("from recording") }, portsListed());
    EXPECT_EQ(1, changed.count());
    runDeferredDeletes();
    EXPECT_TRUE(device.isNull());

    ASSERT_TRUE(waitUntil([&] { return devices().size() == 2; }));
    EXPECT_EQ(port, devices().at(1)->moduleInfo().portName);
    EXPECT_EQ(SarvikDeviceInfo::FalconDevice, devices().at(1)->moduleInfo().deviceType);
    // And it stays so.
    ASSERT_TRUE(searchesEnded(2));
    ASSERT_EQ(2, devices().size());
    EXPECT_EQ(SarvikDeviceInfo::FalconDevice, devices().at(1)->moduleInfo().deviceType);
}

// ---- Upgrades -------------------------------------------------------------------------------

TEST_F(DeviceManagerTest, AnEndedUpgradeDropsTheDeviceAndTheNextSearchListsTheModuleAnew)
{
    const struct {
        const char* how;
        std::function<void(DeviceManager&)> end;
    } table[] = {
        { "completed", [](DeviceManager& m) { emit m.upgradeComplete(); } },
        { "failed", [](DeviceManager& m) { emit m.upgradeFailed(QStringLiteral("no answer")); } },
    };
    const SimModule& osprey = attach(simulatedModule(personality("osprey")));
    for (const auto& row : table) {
        SCOPED_TRACE(row.how);
        DeviceManager& m = make();
        QSignalSpy changed(&m, &DeviceManager::devicesChanged);
        m.onQmlCompleted();
        ASSERT_TRUE(searchesEnded(1));
        m.setDeviceActivatedAt(1, true);
        const QPointer<Device> upgraded = devices().at(1);
        const QPointer<Device> playback = devices().at(0);
        QSignalSpy active(&m, &DeviceManager::activeDeviceChanged);

        row.end(m);
        EXPECT_EQ(nullptr, m.activeDevice());
        EXPECT_EQ(1, active.count());
        // The playback entry at once, then the module; then the device dropped.
        EXPECT_EQ(3, changed.count());
        EXPECT_EQ(QStringList { QStringLiteral("from recording") }, portsListed());
        ASSERT_FALSE(upgraded.isNull()) << "deleted at once, not later";
        runDeferredDeletes();
        EXPECT_TRUE(upgraded.isNull());

        ASSERT_TRUE(waitUntil([&] { return changed.count() == 4; }));
        EXPECT_EQ((QStringList { QStringLiteral("from recording"), pathOf(osprey) }), portsListed());
        EXPECT_TRUE(playback.isNull());
    }
}

// ---- Firmware images ------------------------------------------------------------------------

// The program's source tree carries placeholder images only (hex/README.md),
// which an upgrade refuses: no version is offered, and the active device
// stands as a device for which no image exists. (A program with images
// that load: DeviceFirmwareInstall_test.)
TEST_F(DeviceManagerTest, PlaceholderImagesAreNotOffered)
{
    attach(simulatedModule(personality("osprey")));
    MessageLog log;
    DeviceManager& m = make();
    EXPECT_EQ(5, log.count(QStringLiteral("WARNING: firmware image not offered, it cannot be loaded:")));
    EXPECT_TRUE(m.firmwareManager()->imagesOfClass(FirmwareImage::Vallorin).isEmpty());
    EXPECT_TRUE(m.firmwareManager()->imagesOfClass(FirmwareImage::DAX).isEmpty());
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    m.setDeviceActivatedAt(1, true);
    const Device* osprey = devices().at(1);
    ASSERT_EQ(FirmwareImage::Vallorin, osprey->firmwareClass());
    QQmlListProperty<FirmwareImage> list = m.firmwareImages();
    EXPECT_EQ(0, list.count(&list));
    EXPECT_EQ(QString(), osprey->latestFWVersion());
    EXPECT_EQ(FirmwareImage::FirmwareNotOnDisk, osprey->firmwareState());
}

// ---- Sleep-analysis plug-in -------------------------------------------------------------------

TEST_F(DeviceManagerTest, LoadsTheSleepAnalysisPluginOnceFromThePluginsFolder)
{
    using FakeSleepAnalysis::install;
    const struct {
        const char* what;
        const char* programDirectory; // below the row's folder
        const char* pluginFolder; // below the row's folder; null: none
        bool withPlugin;
        bool loaded;
    } table[] = {
        { "no plugins folder", "bin", nullptr, false, false },
        { "only libraries that are not the plug-in", "bin", "bin/plugins", false, false },
        { "the plug-in among others", "bin", "bin/plugins", true, true },
        { "beside a release folder", "bin/release", "bin/plugins", true, true },
        { "not below a release folder", "bin/release", "bin/release/plugins", true, false },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(row.programDirectory)));
        if (row.pluginFolder) {
            const QString plugins = root.filePath(QString::fromUtf8(row.pluginFolder));
            ASSERT_FALSE(
                install(FakeSleepAnalysis::notAPluginPath(), plugins, QStringLiteral("a.so")).isEmpty());
            ASSERT_FALSE(
                install(FakeSleepAnalysis::otherInterfacePluginPath(), plugins, QStringLiteral("b.so"))
                    .isEmpty());
            QFile text(plugins + QStringLiteral("/c.txt"));
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            if (row.withPlugin) {
                ASSERT_FALSE(
                    install(FakeSleepAnalysis::pluginPath(), plugins, QStringLiteral("d.so")).isEmpty());
            }
        }
        SleepAnalysisPlugin sleepAnalysis;
        DeviceManager& m
            = make(100ms, 15000ms, root.filePath(QString::fromUtf8(row.programDirectory)), &sleepAnalysis);
        QSignalSpy plugin(&m, &DeviceManager::hasSleepAnalysisPluginChanged);
        m.onQmlCompleted();
        QTest::qWait(100);
        m.onQmlCompleted();
        QTest::qWait(100);
        EXPECT_EQ(row.loaded, m.hasSleepAnalysisPlugin());
        EXPECT_EQ(row.loaded ? 1 : 0, plugin.count());
        EXPECT_EQ(row.loaded, sleepAnalysis.analysis() != nullptr);
        if (row.loaded) {
            EXPECT_EQ(QStringLiteral("fake-sleep-analysis 1.0"), sleepAnalysis.analysis()->version());
            EXPECT_TRUE(FakeSleepAnalysis::wasLoaded(FakeSleepAnalysis::pluginPath()));
        }
        // An application of one of the manager's Devices, given the plug-in
        // as the program's factory gives it, shows its version.
        ASSERT_TRUE(searchesEnded(1));
        // (The Device owns it.)
        auto* app = new FakeDeviceApp(devices().at(0), 0x10, std::make_shared<QStringList>());
        app->setSleepAnalysisPlugin(&sleepAnalysis);
        EXPECT_EQ(
            row.loaded, app->swInfo().endsWith(QStringLiteral("\nSAL Version: fake-sleep-analysis 1.0\n")))
            << app->swInfo().toStdString();
        EXPECT_EQ(row.loaded, app->swInfo().contains(QStringLiteral("SAL Version")));
        EXPECT_FALSE(FakeSleepAnalysis::wasLoaded(FakeSleepAnalysis::notAPluginPath()));
        EXPECT_FALSE(FakeSleepAnalysis::wasLoaded(FakeSleepAnalysis::otherInterfacePluginPath()));
        manager.reset();
    }
}

// ---- Version check ----------------------------------------------------------------------------

TEST_F(DeviceManagerTest, StartsTheVersionCheckOnceAndRelaysItsAnswer)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.setReply(200,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Versions Format=\"856CDEE0-AC65-401F-896A-E454CA63703A\">"
        "<Application Name=\"SarvikZiruvavo\"><LatestVersion Stage=\"Beta\" Version=\"2.8.0-1\"/>"
        "<Instance Stage=\"Beta\" Version=\"2.8.0-1\" Description=\"Better\" WebpageUrl=\"https://w\"/>"
        "</Application></Versions>\n");

    {
        SCOPED_TRACE("no address");
        DeviceManager& m = make();
        QSignalSpy available(&m, &DeviceManager::newVersionAvailable);
        m.onQmlCompleted();
        QTest::qWait(300);
        EXPECT_TRUE(server.requests().isEmpty());
        EXPECT_EQ(0, available.count());
    }
    {
        SCOPED_TRACE("an address");
        QSettings(ApplicationProperties::settingsFileName(), QSettings::IniFormat)
            .setValue(OnlineUpgrade::addressKey, server.url().toString());
        DeviceManager& m = make();
        QSignalSpy available(&m, &DeviceManager::newVersionAvailable);
        m.onQmlCompleted();
        m.onQmlCompleted();
        ASSERT_TRUE(available.wait(20000));
        QTest::qWait(200);
        EXPECT_EQ(1, available.count());
        EXPECT_EQ(1, server.requests().size());
        EXPECT_EQ(QStringLiteral("2.8.0-1"), m.onlineUpgrade()->newVersion());
        EXPECT_EQ(QStringLiteral("Better"), m.onlineUpgrade()->newDescription());
    }
}

// ---- Shut-down ----------------------------------------------------------------------------------

TEST_F(DeviceManagerTest, DestructionWaitsForARunningSearchAndDeletesEveryDevice)
{
    const SimModule& osprey = attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make(50ms);
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    QList<QPointer<Device>> made;
    for (Device* device : devices())
        made.append(device);
    ASSERT_EQ(2, made.size());
    // The active device holds its module's port, and a recovery searches
    // meanwhile.
    m.setDeviceActivatedAt(1, true);
    ASSERT_TRUE(made.at(1)->configure(presenceConfiguration(1.0f, 3.0f)).success)
        << made.at(1)->errorString().toStdString();
    EXPECT_FALSE(PseudoTerminalPorts::isFree(pathOf(osprey)));
    const SimModule& quiet = attach(silent());
    m.recoverActiveDevice();
    ASSERT_TRUE(waitUntil([&] { return quiet.received_count() > 0; }));
    ASSERT_TRUE(m.isSearching());

    manager.reset();
    // The search has ended: it probes the silent module no more.
    const size_t probes = quiet.received_count();
    QTest::qWait(1500);
    EXPECT_EQ(probes, quiet.received_count()) << "the search went on after the manager";
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(quiet)));
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(osprey)))
        << "the active device's connection is still open";
    for (const QPointer<Device>& device : made)
        EXPECT_TRUE(device.isNull());
}

TEST_F(DeviceManagerTest, ADeviceDroppedAfterAnUpgradeGoesWithTheManager)
{
    const SimModule& osprey = attach(simulatedModule(personality("osprey")));
    DeviceManager& m = make();
    m.onQmlCompleted();
    ASSERT_TRUE(searchesEnded(1));
    m.setDeviceActivatedAt(1, true);
    const QPointer<Device> upgraded = devices().at(1);
    ASSERT_TRUE(upgraded->configure(presenceConfiguration(1.0f, 3.0f)).success)
        << upgraded->errorString().toStdString();

    emit m.upgradeComplete();
    ASSERT_FALSE(upgraded.isNull());
    manager.reset();
    EXPECT_TRUE(upgraded.isNull());
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(osprey)));
}

} // namespace
