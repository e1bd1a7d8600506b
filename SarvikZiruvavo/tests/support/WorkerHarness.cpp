/*
 * A SarvikDevice runs on its own QThread under WorkerThread, which calls its slots by name,
 * blocking or queued. WorkerSignals, made on the test thread, re-emits the worker's signals there,
 * so that QSignalSpy and waitForSignals see them while the test's event loop runs. ModuleWorker
 * scripts a simulated module's answers, starts a WorkerThread on its pseudo-terminal, and compares
 * what the module received with what a test expects.
 */
#include "WorkerHarness.hpp"

#include "simmodule/Messages.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>

WorkerSignals::WorkerSignals(SarvikDevice& worker)
{
    // Worker and relay live on different threads, so each signal-to-signal connection is queued
    // and the re-emission happens on the test thread.
    connect(&worker, &SarvikDevice::configureFinished, this, &WorkerSignals::configureFinished);
    connect(&worker, &SarvikDevice::sigNewDataApp, this, &WorkerSignals::sigNewDataApp);
    connect(&worker, &SarvikDevice::sigNewDataFloat, this, &WorkerSignals::sigNewDataFloat);
    connect(&worker, &SarvikDevice::recordingDirectoryReady, this, &WorkerSignals::recordingDirectoryReady);
    connect(&worker, &SarvikDevice::recordingError, this, &WorkerSignals::recordingError);
    connect(&worker, &SarvikDevice::upgradeFirmwareFinished, this, &WorkerSignals::upgradeFirmwareFinished);
    connect(&worker, &SarvikDevice::firmwareUpgradeProgress, this, &WorkerSignals::firmwareUpgradeProgress);
    connect(&worker, &SarvikDevice::firmwareUpgradeStatus, this, &WorkerSignals::firmwareUpgradeStatus);
}

bool waitForSignals(QSignalSpy& spy, int count, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A count already reached returns true at once; otherwise the event loop runs in 50 ms slices
    // until the deadline.
    while (spy.count() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        spy.wait(50);
    }
    return true;
}

WorkerThread::WorkerThread(const SarvikDeviceInfo& info, Sarvik::DataPlayer* player)
    : m_worker(new SarvikDevice(info))
{
    m_worker->setDataPlayer(player);
    // The relay is made before the move, so it stays on the calling thread.
    m_signals = new WorkerSignals(*m_worker);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

WorkerThread::~WorkerThread()
{
    post("close");
    m_thread.quit();
    // The worker is deleted only after the thread has finished, so none of its slots can run
    // meanwhile.
    m_thread.wait();
    delete m_worker;
    delete m_signals;
}

bool WorkerThread::invoke(const char* method, QGenericReturnArgument result, QGenericArgument a0,
    QGenericArgument a1, QGenericArgument a2)
{
    // The caller blocks until the slot has returned on the worker thread, which fills result; a
    // call from that thread itself would deadlock.
    return QMetaObject::invokeMethod(m_worker, method, Qt::BlockingQueuedConnection, result, a0, a1, a2);
}

bool WorkerThread::post(const char* method, QGenericArgument a0, QGenericArgument a1, QGenericArgument a2)
{
    return QMetaObject::invokeMethod(m_worker, method, Qt::QueuedConnection, a0, a1, a2);
}

bool WorkerThread::call(const char* method)
{
    bool result = false;
    // A method that cannot be invoked adds a non-fatal failure naming it, and the call returns
    // false.
    EXPECT_TRUE(invoke(method, Q_RETURN_ARG(bool, result))) << method;
    return result;
}

void WorkerThread::close()
{
    EXPECT_TRUE(invoke("close"));
}

ConfigureOutcome WorkerThread::configure(const SarvikDeviceConfiguration& config)
{
    ConfigureOutcome outcome;
    // The spy exists before configure is posted, so a quick finish cannot be missed.
    QSignalSpy finished(m_signals, &WorkerSignals::configureFinished);
    if (!post("configure", Q_ARG(SarvikDeviceConfiguration, config))) {
        ADD_FAILURE() << "configure could not be queued";
        return outcome;
    }
    // A Corvid configure waits out the module's restart: seconds, not more.
    if (!waitForSignals(finished, 1, std::chrono::seconds(30))) {
        ADD_FAILURE() << "configure did not finish";
        return outcome;
    }
    // The signal's arguments are success, whether a zone was reported, and the zone's start and
    // end.
    const QList<QVariant> arguments = finished.takeFirst();
    outcome.finished = true;
    outcome.success = arguments.at(0).toBool();
    outcome.zoneReported = arguments.at(1).toBool();
    outcome.zoneStart = arguments.at(2).toFloat();
    outcome.zoneEnd = arguments.at(3).toFloat();
    outcome.error = m_worker->lastError();
    return outcome;
}

SarvikDeviceInfo moduleRecord(quint32 deviceType, const QString& portName, SarvikDeviceInfo base)
{
    base.deviceType = deviceType;
    base.portName = portName;
    // A connection mode of 0 becomes NormalMode; any other mode given stays.
    if (base.connectionMode == 0)
        base.connectionMode = SarvikDeviceInfo::NormalMode;
    base.identified = true;
    return base;
}

ModuleWorker::ModuleWorker(quint32 deviceType, SarvikDeviceInfo base)
    : m_module(simmodule::Transport::Pty)
{
    using simmodule::Rule;
    m_module.add_rule(Rule(wire::ping()).reply(simmodule::pong_reply(0xAAEEAEEA)));
    m_module.add_rule(Rule(wire::getDetectionZone())
                          .reply(simmodule::f32_reply(0x96A10A1C, { reportedZoneStart, reportedZoneEnd })));
    m_module.add_rule(
        Rule(wire::chipGet(wire::chip::frameArea))
            .reply(simmodule::f32_reply(wire::chip::frameArea, { reportedZoneStart, reportedZoneEnd })));
    // A recording asks the module for its parameter file and profile id:
    // this module keeps neither.
    m_module.add_rule(Rule(simmodule::command::open_file()).error(1));
    m_module.add_rule(Rule(simmodule::command::get_profile_id()).error(1));
    m_module.add_rule(Rule({}).ack());
    // The worker is made once the rules are in, on the module's pseudo-terminal path.
    m_thread = std::make_unique<WorkerThread>(
        moduleRecord(deviceType, QString::fromStdString(m_module.pty_path()), std::move(base)));
}

void ModuleWorker::storeFilesIn(const simmodule::FileSystem& files)
{
    const std::vector<simmodule::Rule> rules = files.rules();
    // Walking backwards while each rule goes first keeps the files' order: for rules A, B, B goes
    // first, then A ahead of it.
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule)
        m_module.add_rule_first(*rule);
}

void ModuleWorker::failCommand(const wire::Bytes& payload, uint32_t code)
{
    m_module.add_rule_first(simmodule::Rule(payload).error(code));
}

::testing::AssertionResult ModuleWorker::received(const std::vector<wire::Bytes>& expected)
{
    // The worker waits for each answer, so what it sent has arrived by now;
    // the wait only covers a command that expects no answer.
    m_module.wait_for_received(expected.size(), std::chrono::seconds(2));
    // Only what the worker sent counts: another program on the machine may
    // open the module's port while the worker has it closed.
    const std::vector<wire::Bytes> actual = m_module.received_from_this_process();
    if (actual == expected)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "expected " << expected.size() << " payloads, received " << actual.size() << ":";
    // Rows run to the longer list, with '-' for a missing payload and '! ' marking a mismatch. Two
    // expected and three received give a third row that expects -.
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string want = i < expected.size() ? wire::toHex(expected[i]) : "-";
        const std::string got = i < actual.size() ? wire::toHex(actual[i]) : "-";
        failure << "\n  " << (want == got ? "  " : "! ") << "expected " << want << "\n    received " << got;
    }
    // Payloads from other processes are shown only to explain a failure; they never change the
    // outcome.
    for (const wire::Bytes& payload : m_module.received_from_other_processes())
        failure << "\n  (from another process: " << wire::toHex(payload) << ")";
    return failure;
}
