// A user who swaps modules on one USB socket: after the search identified the
// module on the port, another one answers there by the time the Device
// reaches it, or the same one again. Whenever that can be, at the first Apply
// after the module was chosen, at the activation's crash-dump step, and when
// the page reconnects to a module that left (tryReconnect, as the page asks
// every 2 s), the module that answers is asked who it is, with the search's
// reads of its mode, model, serial number and firmware, and is sent nothing
// else unless it is the chosen module. The port is a symbolic link that goes
// with the module, as a USB serial port's device node goes when the module
// is unplugged, and comes back to whatever is plugged in.
#include "device/Device.hpp"

#include "apps/PresenceApp.hpp"
#include "support/AppHarness.hpp"
#include "support/DeviceHarness.hpp"
#include "support/QtPrinters.hpp"
#include "support/WorkerHarness.hpp"

#include "simmodule/FileSystem.hpp"
#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devicemoduleswap_test {

using simmodule::Personality;
using simmodule::SimModule;

constexpr quint32 presenceApp = 0x10;

Personality osprey(
    const std::string& serialNumber = std::string(), const std::string& firmware = std::string())
{
    Personality module = simmodule::personality("osprey");
    if (!serialNumber.empty())
        module.serial_number = serialNumber;
    if (!firmware.empty())
        module.firmware_version = firmware;
    return module;
}

// Once the Device told that another module answered, what the user tries
// again reaches no module, and nothing is told a second time.
void expectNothingMoreReaches(SimModule& other, const QSignalSpy& told, const std::function<void()>& tryAgain)
{
    other.clear_received();
    tryAgain();
    QTest::qWait(100);
    EXPECT_EQ(0u, other.received_count());
    EXPECT_EQ(1, told.count());
}

// The session folders below the log folder, and how many of them hold a
// closed index file.
struct Sessions {
    int count = 0;
    int closed = 0;
};

Sessions sessionsBelow(const QString& folder)
{
    Sessions sessions;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ++sessions.count;
        sessions.closed += QFile::exists(folder + '/' + name + QStringLiteral("/sarvik_recording_meta.dat"));
    }
    return sessions;
}

QString upper(const std::string& text)
{
    return QString::fromStdString(text).toUpper();
}

// What the user is told when the module of the personality answers in the
// chosen Osprey's place.
QString toldOf(const QString& port, const Personality& module, const char* differs)
{
    return QStringLiteral("Another module answered on %1: Sarvik %2, serial number %3, firmware %4 (not the "
                          "chosen module's %5). Returning to the device menu.")
        .arg(port, upper(module.order_code), upper(module.serial_number), upper(module.firmware_version),
            QLatin1String(differs));
}

// A module on a port that is a symbolic link, and its Device, which the
// search made of it (a presence Osprey unless told otherwise).
class ModuleOnLinkedPort {
public:
    explicit ModuleOnLinkedPort(const Personality& module = osprey(),
        quint32 deviceType = SarvikDeviceInfo::OspreyDevice, quint32 supportedApps = presenceApp,
        const std::function<void(SarvikDeviceInfo&)>& adjust = {})
        : m_first(module, deviceType, supportedApps, nullptr, 10, [this, adjust](SarvikDeviceInfo& info) {
            EXPECT_TRUE(QFile::link(info.portName, port()));
            info.portName = port();
            if (adjust)
                adjust(info);
        })
    { }
    ~ModuleOnLinkedPort()
    {
        if (m_next)
            m_next->stop();
    }

    // The user picks the module and its presence application: its settings
    // page shows, nothing is applied yet.
    void choose()
    {
        device().setActive(true);
        device().setDeviceAppActivatedAt(0, true);
        app = qobject_cast<PresenceApp*>(device().activeDeviceApp());
        if (!app)
            ADD_FAILURE() << "no presence application";
    }
    // Applied, live and recording.
    void goLive()
    {
        choose();
        if (!app)
            return;
        EXPECT_EQ(DeviceApp::InitializationSucceeded, app->execute());
        app->setProperty("recordingEnabled", true);
        EXPECT_TRUE(app->recordingEnabled());
        QSignalSpy frames(app.data(), &DeviceApp::frameCounterChanged);
        EXPECT_TRUE(waitForSignals(frames, 5));
    }

    QString port() const { return m_ports.filePath(QStringLiteral("ttyUSB0")); }
    Device& device() { return *m_first.device(); }
    SimModule& first() { return m_first.module(); }
    WorkerCallLog& calls() { return m_first.calls(); }
    QString logFolder() const { return m_settings.defaultLogPath(); }

    // The first module leaves the port, and a module of the personality
    // comes.
    SimModule& swapTo(const Personality& personality)
    {
        m_first.module().stop();
        SimModule& next = standBy(personality);
        relink();
        return next;
    }
    // A module of the personality, ready to come on the port (relink).
    SimModule& standBy(const Personality& personality)
    {
        m_next = simulatedModule(personality);
        return *m_next;
    }
    // The port leads to the module standing by from now on, while the first
    // one still serves the connection it has. Any thread.
    void relink()
    {
        EXPECT_TRUE(QFile::remove(port()));
        EXPECT_TRUE(QFile::link(QString::fromStdString(m_next->pty_path()), port()));
    }

    QPointer<PresenceApp> app;

private:
    AppSettings m_settings;
    QTemporaryDir m_ports;
    DeviceOverModule m_first;
    std::unique_ptr<SimModule> m_next;
};

struct OtherModuleRow {
    const char* what;
    Personality module;
    // What tells it from the chosen Osprey, as the user is told.
    const char* differs;
};

std::vector<OtherModuleRow> otherModules()
{
    return {
        { "another model", simmodule::personality("falcon"), "model, serial number and firmware" },
        { "an Osprey of another serial number and firmware", osprey("OSP-0000002", "1.6.3"),
            "serial number and firmware" },
        { "an Osprey of another serial number", osprey("OSP-0000002"), "serial number" },
        { "an Osprey of other firmware", osprey(std::string(), "1.7.0"), "firmware" },
    };
}

// ---- Before the first Apply ----------------------------------------------------------

TEST(DeviceModuleSwapTest, AnotherModuleBeforeTheFirstApplyGetsOnlyTheReadsThatIdentifyIt)
{
    for (const OtherModuleRow& row : otherModules()) {
        SCOPED_TRACE(row.what);
        const std::vector<Bytes> identification = identificationRequests(row.module);
        ModuleOnLinkedPort swapped;
        swapped.choose();
        ASSERT_TRUE(swapped.app);
        Device& device = swapped.device();
        EXPECT_EQ(0u, swapped.first().received_count()) << "choosing the module sends it nothing";
        QSignalSpy told(&device, SIGNAL(anotherModuleAnswered(QString)));
        QSignalSpy initialized(swapped.app.data(), &DeviceApp::initialized);
        SimModule& other = swapped.swapTo(row.module);

        EXPECT_EQ(DeviceApp::InitializationFailed, swapped.app->execute());
        // It was asked what it is, and sent no profile, parameter, zone or
        // start.
        EXPECT_EQ(identification, other.received());
        ASSERT_EQ(1, told.count());
        EXPECT_EQ(toldOf(swapped.port(), row.module, row.differs), told.at(0).at(0).toString());
        EXPECT_TRUE(device.isModuleReplaced());
        EXPECT_TRUE(device.property("moduleReplaced").toBool());
        ASSERT_EQ(1, initialized.count());
        EXPECT_EQ(DeviceApp::InitializationFailed,
            initialized.at(0).at(0).value<DeviceApp::InitializationResult>());
        EXPECT_FALSE(device.isConnected());

        // Applied again: refused without a word to the module, and told once.
        expectNothingMoreReaches(
            other, told, [&] { EXPECT_EQ(DeviceApp::InitializationFailed, swapped.app->execute()); });
    }
}

TEST(DeviceModuleSwapTest, TheSameModuleBackBeforeTheFirstApplyIsConfiguredAsOneThatStayed)
{
    const Personality same = osprey();
    const std::vector<Bytes> identification = identificationRequests(same);
    ModuleOnLinkedPort stayed;
    stayed.choose();
    ModuleOnLinkedPort back;
    back.choose();
    ASSERT_TRUE(stayed.app && back.app);
    QSignalSpy told(&back.device(), SIGNAL(anotherModuleAnswered(QString)));
    SimModule& module = back.swapTo(same);

    EXPECT_EQ(DeviceApp::InitializationSucceeded, stayed.app->execute());
    EXPECT_EQ(DeviceApp::InitializationSucceeded, back.app->execute());
    EXPECT_EQ(0, told.count());
    EXPECT_FALSE(back.device().isModuleReplaced());
    // It paid the reads that tell it is the same, then got what a module
    // that stayed gets.
    const std::vector<Bytes> received = module.received();
    EXPECT_EQ(stayed.first().received(), received);
    ASSERT_GT(received.size(), identification.size());
    EXPECT_EQ(identification, std::vector<Bytes>(received.begin(), received.begin() + identification.size()));
    QSignalSpy frames(back.app.data(), &DeviceApp::frameCounterChanged);
    EXPECT_TRUE(waitForSignals(frames, 3));

    // Applied again on the open connection: nothing is asked again.
    module.clear_received();
    stayed.first().clear_received();
    EXPECT_EQ(DeviceApp::InitializationSucceeded, back.app->execute());
    EXPECT_EQ(DeviceApp::InitializationSucceeded, stayed.app->execute());
    EXPECT_EQ(stayed.first().received(), module.received());
}

// ---- At the activation's crash-dump step ------------------------------------------------

// The chosen module held a crash dump when the search found it; another one,
// which holds a dump of its own, answers when the Device is activated.
TEST(DeviceModuleSwapTest, AnotherModuleAtTheActivationKeepsItsCrashDumpAndIsToldOf)
{
    ModuleOnLinkedPort swapped(
        osprey(), SarvikDeviceInfo::OspreyDevice, presenceApp, [](SarvikDeviceInfo& info) {
            info.hasCrashDump = true;
            info.displayName += crashDumpMarker;
        });
    Personality falcon = simmodule::personality("falcon");
    const std::vector<Bytes> identification = identificationRequests(falcon);
    simmodule::FileSystem files = falcon.files;
    files.store(simmodule::file_type::crash_dump, 0, simmodule::Bytes { 1, 2, 3 });
    Device& device = swapped.device();
    QSignalSpy told(&device, SIGNAL(anotherModuleAnswered(QString)));
    SimModule& other = swapped.swapTo(falcon);

    device.setActive(true);
    EXPECT_EQ(identification, other.received());
    EXPECT_TRUE(files.contains(simmodule::file_type::crash_dump, 0));
    EXPECT_TRUE(QDir(swapped.logFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(device.hasCrashDump()) << "the chosen module's dump is not known to be gone";
    // Told once the owner has announced the Device active: after the
    // activation returned.
    EXPECT_EQ(0, told.count());
    ASSERT_TRUE(waitUntil([&] { return told.count() == 1; }));
    EXPECT_EQ(
        toldOf(swapped.port(), falcon, "model, serial number and firmware"), told.at(0).at(0).toString());
}

// ---- When the library opens the port again ---------------------------------------------

// Every configure of a Corvid resets it, and the library opens its port anew
// once it has restarted, seconds later: by then a Falcon answers there.
TEST(DeviceModuleSwapTest, AnotherModuleOnThePortWhenTheCorvidComesBackFromItsResetIsNotConfigured)
{
    const Personality falcon = simmodule::personality("falcon");
    const std::vector<Bytes> identification = identificationRequests(falcon);
    ModuleOnLinkedPort swapped(simmodule::personality("corvid"), SarvikDeviceInfo::CorvidDevice, 0x2);
    Device& device = swapped.device();
    device.setActive(true);
    QSignalSpy told(&device, SIGNAL(anotherModuleAnswered(QString)));
    SimModule& other = swapped.standBy(falcon);
    std::atomic<bool> reset { false };
    swapped.first().set_command_observer([&](const Bytes& command) {
        if (command == wire::moduleReset() && !reset.exchange(true))
            swapped.relink();
    });

    SarvikDeviceConfiguration config = presenceConfiguration(0.4f, 2.0f);
    config.profileKind = SarvikDeviceConfiguration::RespirationKind;
    EXPECT_FALSE(device.configure(config).success);
    EXPECT_TRUE(reset);
    EXPECT_EQ(QStringLiteral("failed to reset module"), device.errorString());
    // The ping that waits for the restart, then the reads that tell who
    // answers: no profile, parameter, zone or start.
    std::vector<Bytes> expected { wire::ping() };
    expected.insert(expected.end(), identification.begin(), identification.end());
    EXPECT_EQ(expected, other.received());
    ASSERT_EQ(1, told.count());
    EXPECT_TRUE(told.at(0).at(0).toString().startsWith(
        QStringLiteral("Another module answered on %1: Sarvik FALCON").arg(swapped.port())))
        << told.at(0).at(0).toString().toStdString();
}

// ---- While live: the page reconnects -----------------------------------------------------

TEST(DeviceModuleSwapTest, AnotherModuleOnThePortOfOneThatLeftIsSentNothingAndTheRecordingIsNotResumed)
{
    for (const OtherModuleRow& row : otherModules()) {
        SCOPED_TRACE(row.what);
        const std::vector<Bytes> identification = identificationRequests(row.module);
        ModuleOnLinkedPort swapped;
        swapped.goLive();
        ASSERT_TRUE(swapped.app);
        Device& device = swapped.device();
        // By name: the page finds it so.
        QSignalSpy told(&device, SIGNAL(anotherModuleAnswered(QString)));
        QSignalSpy recordingErrors(swapped.app.data(), &DeviceApp::recordingError);
        SimModule& other = swapped.swapTo(row.module);
        swapped.calls().clear();

        EXPECT_FALSE(device.tryReconnect());
        // It was asked what it is and sent nothing else.
        EXPECT_EQ(identification, other.received());
        ASSERT_EQ(1, told.count());
        EXPECT_EQ(toldOf(swapped.port(), row.module, row.differs), told.at(0).at(0).toString());

        // The recording was stopped, and no recording started again: the
        // session made until then is closed, and no other follows it.
        EXPECT_FALSE(swapped.app->recordingEnabled());
        QList<QByteArray> recording;
        for (const WorkerCall& call : swapped.calls().recordingCalls())
            recording.append(call.method);
        EXPECT_EQ(QList<QByteArray> { "stopRecording" }, recording);
        // One event, one message with its true cause: the other module. No
        // "connection lost" follows it.
        EXPECT_EQ(0, recordingErrors.count());
        Sessions sessions;
        EXPECT_TRUE(waitUntil([&] { return (sessions = sessionsBelow(swapped.logFolder())).closed == 1; }));
        EXPECT_EQ(1, sessions.count);

        // Once told, the Device tries no more: nothing reaches the module.
        swapped.calls().clear();
        expectNothingMoreReaches(other, told, [&] { EXPECT_FALSE(device.tryReconnect()); });
        EXPECT_TRUE(swapped.calls().methods().isEmpty()) << swapped.calls().methods().size();
    }
}

TEST(DeviceModuleSwapTest, TheSameModuleBackOnThePortIsLiveAgainAndRecordsOn)
{
    const Personality same = osprey();
    const std::vector<Bytes> identification = identificationRequests(same);
    ModuleOnLinkedPort swapped;
    swapped.goLive();
    ASSERT_TRUE(swapped.app);
    Device& device = swapped.device();
    QSignalSpy told(&device, SIGNAL(anotherModuleAnswered(QString)));
    SimModule& back = swapped.swapTo(same);
    swapped.calls().clear();

    EXPECT_TRUE(device.tryReconnect());
    EXPECT_EQ(0, told.count());
    // Asked what it is before anything else, then configured.
    const std::vector<Bytes> received = back.received();
    ASSERT_GT(received.size(), identification.size());
    EXPECT_EQ(identification, std::vector<Bytes>(received.begin(), received.begin() + identification.size()));
    EXPECT_EQ(1, swapped.calls().configurations().size());
    QSignalSpy frames(swapped.app.data(), &DeviceApp::frameCounterChanged);
    EXPECT_TRUE(waitForSignals(frames, 3));

    // The recording goes on in a new session; the one before is closed.
    EXPECT_TRUE(swapped.app->recordingEnabled());
    QList<QByteArray> recording;
    for (const WorkerCall& call : swapped.calls().recordingCalls())
        recording.append(call.method);
    EXPECT_EQ(QByteArray("stopRecording"), recording.value(0));
    EXPECT_TRUE(recording.contains("startRecording"));
    EXPECT_TRUE(waitUntil([&] { return sessionsBelow(swapped.logFolder()).count == 2; }));
    EXPECT_EQ(1, sessionsBelow(swapped.logFolder()).closed);
}

} // namespace devicemoduleswap_test
