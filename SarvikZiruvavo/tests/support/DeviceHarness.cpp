/*
 * Test fixtures that build a Device either over a simulated module on a pseudo-terminal or as the
 * playback entry with a recording opened. Each fixture attaches a WorkerCallLog as soon as its
 * Device exists, so the worker calls the test causes are caught. FakeAppFactory gives every
 * FakeDeviceApp the same shared list, so all the applications of one factory record into a single
 * ordered log. Free helpers wait on the event loop, flush deferred deletes, and build the device
 * records and configurations that fixtures and tests compare against.
 */
#include "DeviceHarness.hpp"

#include "device/DeviceSearch.hpp"
#include "device/LoggerIo.hpp"

#include <linkwell/Linkwell.hpp>

#include <QCoreApplication>
#include <QTest>
#include <QUrl>

// The log pointer is shared, not copied, so every app made by one factory appends to the same
// list.
FakeDeviceApp::FakeDeviceApp(Device* device, quint32 applicationBit, std::shared_ptr<QStringList> log)
    : DeviceApp(device)
    , m_bit(applicationBit)
    , m_log(std::move(log))
{ }

QString FakeDeviceApp::appName() const
{
    // The bit is written in hex without padding: bit 16 gives "fake 0x10".
    return QStringLiteral("fake 0x%1").arg(m_bit, 0, 16);
}

void FakeDeviceApp::record(const char* call)
{
    // Entries read "<bit in hex> <call>", so bit 1 and initialize give "0x1 initialize", and
    // calls() can tell the applications apart in one log.
    m_log->append(QStringLiteral("0x%1 %2").arg(m_bit, 0, 16).arg(QLatin1String(call)));
}

void FakeDeviceApp::initialize()
{
    record("initialize");
}

void FakeDeviceApp::connectToDevice()
{
    record("connectToDevice");
}

void FakeDeviceApp::disconnectFromDevice()
{
    record("disconnectFromDevice");
}

DeviceApp::InitializationResult FakeDeviceApp::execute(bool tryReconnect)
{
    record(tryReconnect ? "execute(true)" : "execute(false)");
    // The call is logged first, whatever the answer; onExecute, when set, takes precedence over
    // executeResult.
    return onExecute ? onExecute(*this) : executeResult;
}

DeviceApp::InitializationResult FakeDeviceApp::keep(const ConfigureResult& configured)
{
    // Without a reported zone, the values from before stay (0 at first).
    if (configured.reportedZone) {
        reportedZoneStart = configured.reportedZone->start;
        reportedZoneEnd = configured.reportedZone->end;
    }
    return configured.success ? InitializationSucceeded : InitializationFailed;
}

DeviceApp* FakeAppFactory::createApplication(quint32 applicationBit, Device& device) const
{
    // createApplication is const in the interface, hence the mutable list; a bit asked for twice
    // is recorded twice.
    m_asked.append(applicationBit);
    return new FakeDeviceApp(&device, applicationBit, m_calls);
}

void FakeAppFactory::clear()
{
    m_asked.clear();
    // This clears through the shared pointer, so apps already made keep logging into the emptied
    // list.
    m_calls->clear();
}

QList<FakeDeviceApp*> FakeAppFactory::applicationsOf(Device& device)
{
    QList<FakeDeviceApp*> applications;
    QQmlListProperty<DeviceAppInterface> list = device.deviceApps();
    for (int i = 0; i < list.count(&list); ++i)
        applications.append(qobject_cast<FakeDeviceApp*>(list.at(&list, i)));
    return applications;
}

WorkerCallLog::WorkerCallLog(Device& device)
    : m_device(&device)
{
    // The observer captures this, which is why the destructor must remove it while the Device
    // lives, and why the log cannot be copied.
    device.setWorkerCallObserver([this](const QByteArray& method, const QVariantList& arguments) {
        m_calls.append({ method, arguments });
    });
}

WorkerCallLog::~WorkerCallLog()
{
    // m_device is a QPointer, so if the Device was deleted first it is null and there is no
    // observer left to clear.
    if (m_device)
        m_device->setWorkerCallObserver({});
}

QList<QByteArray> WorkerCallLog::methods() const
{
    QList<QByteArray> names;
    for (const WorkerCall& call : m_calls)
        names.append(call.method);
    return names;
}

QList<SarvikDeviceConfiguration> WorkerCallLog::configurations() const
{
    QList<SarvikDeviceConfiguration> configurations;
    for (const WorkerCall& call : m_calls)
        if (call.method == "configure")
            configurations.append(call.arguments.value(0).value<SarvikDeviceConfiguration>());
    return configurations;
}

QList<WorkerCall> WorkerCallLog::recordingCalls() const
{
    QList<WorkerCall> recording;
    for (const WorkerCall& call : m_calls)
        if (call.method == "startRecording" || call.method == "stopRecording"
            || call.method == "setBasenameForDataType")
            recording.append(call);
    return recording;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    // steady_clock keeps a change of the wall clock from stretching or cutting the wait; the
    // condition is checked before the deadline, so one that already holds returns true even with a
    // zero timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // qWait handles events for 5 ms, so queued signals and results can arrive between checks.
        QTest::qWait(5);
    }
    return true;
}

void runDeferredDeletes()
{
    // Only DeferredDelete events posted in this thread are sent, so objects given to deleteLater
    // are gone when this returns and no other events are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

SarvikDeviceConfiguration presenceConfiguration(float zoneStart, float zoneEnd)
{
    SarvikDeviceConfiguration config;
    config.profileKind = SarvikDeviceConfiguration::PresenceKind;
    config.zoneStart = zoneStart;
    config.zoneEnd = zoneEnd;
    config.sensitivity = 5;
    config.ledMode = 2;
    return config;
}

std::unique_ptr<simmodule::SimModule> simulatedModule(const simmodule::Personality& personality)
{
    auto module = std::make_unique<simmodule::SimModule>(simmodule::Transport::Pty);
    simmodule::apply_personality(*module, personality, 5.0);
    return module;
}

std::vector<wire::Bytes> identificationRequests(const simmodule::Personality& personality)
{
    std::unique_ptr<simmodule::SimModule> module = simulatedModule(personality);
    {
        // The connection lives in an inner scope, so it is closed before the module's received
        // payloads are read and the module is stopped.
        Sarvik::Linkwell connection(module->pty_path(), 0, new LoggerIo);
        SarvikDeviceInfo info;
        readModuleIdentity(connection, &info);
        EXPECT_TRUE(info.identified);
    }
    // The payloads are copied out before stop(); a failed EXPECT_TRUE above still returns them.
    const std::vector<wire::Bytes> sent = module->received();
    module->stop();
    return sent;
}

SarvikDeviceInfo playbackEntry()
{
    SarvikDeviceInfo info;
    info.displayName = QStringLiteral("Sarvik Playback");
    info.connectionKind = QStringLiteral("Playback");
    info.extraInfo = QStringLiteral("playback");
    info.portName = QStringLiteral("from recording");
    info.description = QStringLiteral("Playback, from recording");
    info.supportedApps = 0x1;
    info.connectionMode = SarvikDeviceInfo::NormalMode;
    info.deviceType = SarvikDeviceInfo::PlaybackDevice;
    info.identified = true;
    return info;
}

SarvikDeviceInfo moduleRecordOf(const simmodule::Personality& personality, quint32 deviceType,
    const QString& portName, quint32 supportedApps)
{
    SarvikDeviceInfo info;
    // The order code is upper-cased: "ab12" gives "Sarvik AB12".
    info.displayName = QStringLiteral("Sarvik ") + QString::fromStdString(personality.order_code).toUpper();
    info.connectionKind = QStringLiteral("USB");
    info.firmwareVersion = QString::fromStdString(personality.firmware_version).toUpper();
    info.firmwareId = QString::fromStdString(personality.firmware_id).toUpper();
    info.itemNumber = QString::fromStdString(personality.item_number);
    info.orderCode = QString::fromStdString(personality.order_code).toUpper();
    info.serialNumber = QString::fromStdString(personality.serial_number).toUpper();
    info.buildInfo = QString::fromStdString(personality.build_info).toUpper();
    info.portName = portName;
    info.description = QStringLiteral("USB, ") + portName;
    info.baudRate = 115200;
    // Zone limits are set only when the personality has them; otherwise the record keeps its
    // defaults.
    if (personality.zone_limits) {
        info.zoneMin = personality.zone_limits->min;
        info.zoneMax = personality.zone_limits->max;
        info.zoneStep = personality.zone_limits->step;
    }
    info.supportedApps = supportedApps;
    info.connectionMode = SarvikDeviceInfo::NormalMode;
    info.deviceType = deviceType;
    info.identified = true;
    // The embedded platform tells its core id for a serial number, and no
    // order code, item number or build.
    if (deviceType == SarvikDeviceInfo::DaxDevice) {
        info.displayName = QStringLiteral("Sarvik Embedded Platform (DAX)");
        // A personality without a core id gives an empty serial number.
        info.serialNumber = QString::fromStdString(personality.core_id.value_or(std::string())).toUpper();
        info.orderCode.clear();
        info.itemNumber.clear();
        info.buildInfo.clear();
    }
    return info;
}

const DeviceAppFactory& programApplications()
{
    // A function-local static, made on first use and shared by every fixture given no factory.
    static const ProgramAppFactory factory;
    return factory;
}

DeviceOverModule::DeviceOverModule(const simmodule::Personality& personality, quint32 deviceType,
    quint32 supportedApps, const DeviceAppFactory* appFactory, double rateHz,
    const std::function<void(SarvikDeviceInfo&)>& adjust)
    : m_module(simmodule::Transport::Pty)
{
    simmodule::apply_personality(m_module, personality, rateHz);
    // The record takes the module's pty path as its port, so it is made after the personality is
    // applied.
    SarvikDeviceInfo info
        = moduleRecordOf(personality, deviceType, QString::fromStdString(m_module.pty_path()), supportedApps);
    // adjust sees the whole record and may change anything before the Device is made from it.
    if (adjust)
        adjust(info);
    m_device = new Device(info, nullptr, nullptr, appFactory ? appFactory : &programApplications());
    // Attached after construction, so calls made inside the Device's constructor are not logged.
    m_calls = std::make_unique<WorkerCallLog>(*m_device);
}

DeviceOverModule::~DeviceOverModule()
{
    // Deleting through the QPointer is a no-op when the test already deleted the Device. m_calls
    // is destroyed after this body, finds its pointer null, and clears nothing.
    delete m_device.data();
    m_module.stop();
}

::testing::AssertionResult DeviceOverModule::received(const std::vector<wire::Bytes>& expected)
{
    // Waits up to 2 s for as many payloads as expected, then compares whatever arrived, so a
    // time-out fails only as a mismatch.
    m_module.wait_for_received(expected.size(), std::chrono::seconds(2));
    const std::vector<wire::Bytes> actual = m_module.received();
    if (actual == expected)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "expected " << expected.size() << " payloads, received " << actual.size() << ":";
    // Runs to the longer list with "-" for a missing side, marking differing pairs with "! ".
    // Expected 2 and received 3 gives a third pair of "-" and the extra payload, marked.
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string want = i < expected.size() ? wire::toHex(expected[i]) : "-";
        const std::string got = i < actual.size() ? wire::toHex(actual[i]) : "-";
        failure << "\n  " << (want == got ? "  " : "! ") << "expected " << want << "\n    received " << got;
    }
    return failure;
}

DeviceOverRecording::DeviceOverRecording(const QString& metaFile, const DeviceAppFactory* appFactory)
    : m_device(
        new Device(playbackEntry(), nullptr, nullptr, appFactory ? appFactory : &programApplications()))
    , m_calls(std::make_unique<WorkerCallLog>(*m_device))
{
    m_device->setActive(true);
    // A refused recording fails the test, but the fixture still exists, so device() stays usable
    // afterwards.
    EXPECT_TRUE(m_device->setRecordingUrl(QUrl::fromLocalFile(metaFile)))
        << m_device->recordingErrorString().toStdString();
}

DeviceOverRecording::~DeviceOverRecording()
{
    // As in DeviceOverModule, the delete is a no-op if the test deleted the Device, and the log
    // then finds its pointer null.
    delete m_device.data();
}
