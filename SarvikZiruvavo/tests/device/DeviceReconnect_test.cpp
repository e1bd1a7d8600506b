// A Device whose module left its port, asked to reconnect (tryReconnect, as
// the page asks every 2 s) once a module answers on that port again: the same
// module, or another one (another model, another serial number, other
// firmware), as when a user swaps modules on one USB socket. The port is a
// symbolic link that goes with the module, as a USB serial port's device node
// goes when the module is unplugged, and comes back to whatever is plugged in.
// The presence application records while it happens.
#include "device/Device.hpp"

#include "apps/PresenceApp.hpp"
#include "device/DeviceSearch.hpp"
#include "device/LoggerIo.hpp"
#include "support/AppHarness.hpp"
#include "support/DeviceHarness.hpp"
#include "support/QtPrinters.hpp"
#include "support/WorkerHarness.hpp"

#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <linkwell/Linkwell.hpp>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace devicereconnect_test {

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

// What the device search sends a module of the personality to tell what it
// is, over a connection of its own.
std::vector<Bytes> identificationRequests(const Personality& personality)
{
    std::unique_ptr<SimModule> module = simulatedModule(personality);
    {
        Sarvik::Linkwell connection(module->pty_path(), 0, new LoggerIo);
        SarvikDeviceInfo info;
        fillDeviceInfo(connection, &info);
        EXPECT_TRUE(info.identified);
    }
    const std::vector<Bytes> sent = module->received();
    module->stop();
    return sent;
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

// An Osprey on the port, its Device active with the presence application
// live and recording.
class SwappedModule {
public:
    SwappedModule()
        : m_first(osprey(), SarvikDeviceInfo::OspreyDevice, presenceApp, nullptr, 10,
            [this](SarvikDeviceInfo& info) {
                EXPECT_TRUE(QFile::link(info.portName, port()));
                info.portName = port();
            })
    {
        Device& device = *m_first.device();
        device.setActive(true);
        device.setDeviceAppActivatedAt(0, true);
        app = qobject_cast<PresenceApp*>(device.activeDeviceApp());
        if (!app) {
            ADD_FAILURE() << "no presence application";
            return;
        }
        EXPECT_EQ(DeviceApp::InitializationSucceeded, app->execute());
        app->setProperty("recordingEnabled", true);
        EXPECT_TRUE(app->recordingEnabled());
        QSignalSpy frames(app.data(), &DeviceApp::frameCounterChanged);
        EXPECT_TRUE(waitForSignals(frames, 5));
    }
    ~SwappedModule()
    {
        if (m_next)
            m_next->stop();
    }

    QString port() const { return m_ports.filePath(QStringLiteral("ttyUSB0")); }
    Device& device() { return *m_first.device(); }
    WorkerCallLog& calls() { return m_first.calls(); }
    QString logFolder() const { return m_settings.defaultLogPath(); }

    // The Osprey leaves the port, and a module of the personality comes.
    SimModule& swapTo(const Personality& personality)
    {
        m_first.module().stop();
        EXPECT_TRUE(QFile::remove(port()));
        m_next = simulatedModule(personality);
        EXPECT_TRUE(QFile::link(QString::fromStdString(m_next->pty_path()), port()));
        return *m_next;
    }

    QPointer<PresenceApp> app;

private:
    AppSettings m_settings;
    QTemporaryDir m_ports;
    DeviceOverModule m_first;
    std::unique_ptr<SimModule> m_next;
};

QString upper(const std::string& text)
{
    return QString::fromStdString(text).toUpper();
}

TEST(DeviceReconnectTest, AnotherModuleOnThePortIsSentNothingAndTheRecordingIsNotResumed)
{
    const struct {
        const char* what;
        Personality module;
    } table[] = {
        { "another model", simmodule::personality("falcon") },
        { "an Osprey of another serial number and firmware", osprey("OSP-0000002", "1.6.3") },
        { "an Osprey of another serial number", osprey("OSP-0000002") },
        { "an Osprey of other firmware", osprey(std::string(), "1.7.0") },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const std::vector<Bytes> identification = identificationRequests(row.module);
        SwappedModule swapped;
        ASSERT_TRUE(swapped.app);
        Device& device = swapped.device();
        // By name: the page finds it so.
        QSignalSpy told(&device, SIGNAL(anotherModuleAnswered(QString)));
        QSignalSpy recordingErrors(swapped.app.data(), &DeviceApp::recordingError);
        SimModule& other = swapped.swapTo(row.module);
        swapped.calls().clear();

        EXPECT_FALSE(device.tryReconnect());
        // It was asked what it is, as the search asks, and sent nothing else.
        EXPECT_EQ(identification, other.received());
        ASSERT_EQ(1, told.count());
        EXPECT_EQ(QStringLiteral("Another module answered on %1: Sarvik %2, serial number %3. Returning to "
                                 "the device menu.")
                      .arg(swapped.port(), upper(row.module.order_code), upper(row.module.serial_number)),
            told.at(0).at(0).toString());

        // The recording was stopped, and no recording started again: the
        // session made until then is closed, and no other follows it.
        EXPECT_FALSE(swapped.app->recordingEnabled());
        QList<QByteArray> recording;
        for (const WorkerCall& call : swapped.calls().recordingCalls())
            recording.append(call.method);
        EXPECT_EQ(QList<QByteArray> { "stopRecording" }, recording);
        EXPECT_EQ(1, recordingErrors.count());
        Sessions sessions;
        EXPECT_TRUE(waitUntil([&] { return (sessions = sessionsBelow(swapped.logFolder())).closed == 1; }));
        EXPECT_EQ(1, sessions.count);

        // Once told, the Device tries no more: nothing reaches the module.
        other.clear_received();
        swapped.calls().clear();
        EXPECT_FALSE(device.tryReconnect());
        QTest::qWait(100);
        EXPECT_EQ(0u, other.received_count());
        EXPECT_TRUE(swapped.calls().methods().isEmpty()) << swapped.calls().methods().size();
        EXPECT_EQ(1, told.count());
    }
}

TEST(DeviceReconnectTest, TheSameModuleBackOnThePortIsLiveAgainAndRecordsOn)
{
    const Personality same = osprey();
    const std::vector<Bytes> identification = identificationRequests(same);
    SwappedModule swapped;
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

} // namespace devicereconnect_test
