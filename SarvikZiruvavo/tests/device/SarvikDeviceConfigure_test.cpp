// Every model's configure routine as the module sees it: the exact payloads
// in order, the failure text of each step and nothing sent after a failure,
// the zone the module reports, and the output switches around configures.
#include "device/SarvikDevice.hpp"
#include "support/MessageLog.hpp"
#include "support/QtPrinters.hpp"
#include "support/WirePayloads.hpp"
#include "support/WorkerHarness.hpp"

#include "simmodule/Framing.hpp"
#include "simmodule/Messages.hpp"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <ostream>

namespace {

using wire::Bytes;

// Pairs a payload the configure routine must send with the error text it leaves when the module
// refuses that payload. The refusal test fails each step in turn by matching this payload.
struct Step {
    Bytes payload;
    QString failure;
};

// Builds the one configuration every configure here uses. Its values show up in the expected
// payloads: debug level 3 gives debugLevel(3), the zone 0.5 to 6.0 gives setDetectionZone(0.5f,
// 6.0f), sensitivity 5 gives sensitivity(5), LED mode 2 gives ledControl(2, 0), the I/O pin
// feature 1 gives ioPinControl(0, 0, 1), band 4 gives txCenterFrequency(4), and downconversion 1
// gives the embedded platform's chipSetU8 with 1.
SarvikDeviceConfiguration settings(quint32 profileKind, quint32 outputs)
{
    SarvikDeviceConfiguration config;
    config.profileKind = profileKind;
    config.outputDataTypes = outputs;
    config.zoneStart = 0.5f;
    config.zoneEnd = 6.0f;
    config.sensitivity = 5;
    config.ledMode = 2;
    config.moduleDebugLevel = 3;
    config.frequencyBand = 4;
    config.ioPinFeature = 1;
    config.downconversion = 1;
    return config;
}

// Returns the first count payloads, in order, for comparison with what the module received. count
// must not exceed steps.size(), because steps is indexed without a check. For example, count 3 on
// an Osprey-family list gives stop, debug level and profile.
std::vector<Bytes> payloadsOf(const std::vector<Step>& steps, size_t count)
{
    std::vector<Bytes> payloads;
    for (size_t i = 0; i < count; ++i)
        payloads.push_back(steps[i].payload);
    return payloads;
}

// ---- The Osprey family and the embedded platform ------------------------------

struct ModelRow {
    const char* name;
    quint32 deviceType;
    // Firmware facts handed to the simulated module. The rows that set them differently expect
    // different output lists and a frequency-band step or none.
    SarvikDeviceInfo info;
    quint32 profileKind;
    // What the configure sends once the module is open, with the text that
    // the failure of each step leaves.
    std::vector<Step> steps;
};

// Lets gtest print a parameter by its name instead of dumping its byte vectors.
void PrintTo(const ModelRow& row, std::ostream* os)
{
    *os << row.name;
}

// Fills only the three firmware fields the model rows vary; everything else keeps
// SarvikDeviceInfo's defaults.
SarvikDeviceInfo withFirmware(bool vitalSigns, quint32 supportedApps, bool frequencyKnown)
{
    SarvikDeviceInfo info;
    info.firmwareAtLeast1_5_10 = vitalSigns;
    info.supportedApps = supportedApps;
    info.txFrequencyKnown = frequencyKnown;
    return info;
}

// Amplitude/phase baseband and float pulse-Doppler are asked for, so that
// both output steps send something.
constexpr quint32 outputs = 0x1 | 0x40;

// Builds the expected sequence shared by the Osprey family. It sends stop, debug level and the
// profile, then the baseband and pulse-Doppler output steps. Next come the model's own data
// outputs, then noise map, zone set and get, sensitivity, LED and I/O pin. An optional frequency
// band follows, and run comes last. The rows pass frequencyBand true only for Merlin and Gannet.
std::vector<Step> ospreyFamilySteps(quint32 profileId, const QString& profileFailure,
    const std::vector<Step>& dataOutputs, bool frequencyBand)
{
    std::vector<Step> steps {
        { wire::sensorMode(0x13), QStringLiteral("failed to set sensor mode stop") },
        { wire::debugLevel(3), QStringLiteral("failed to set debug level") },
        { wire::loadProfile(profileId), profileFailure },
        { wire::outputControl(0x0D, 1), QStringLiteral("failed to enable/disable baseband output") },
        { wire::outputControl(0x10, 3), QStringLiteral("failed to enable/disable pulse doppler output") },
    };
    // The model's data outputs go between the two general output steps and the noise-map step, in
    // the order the row lists them.
    steps.insert(steps.end(), dataOutputs.begin(), dataOutputs.end());
    const std::vector<Step> rest {
        { wire::noiseMapControl(7), QStringLiteral("failed to set noisemap control: 7") },
        { wire::setDetectionZone(0.5f, 6.0f), QStringLiteral("failed to set detection zone") },
        { wire::getDetectionZone(), QStringLiteral("failed to get detection zone") },
        { wire::sensitivity(5), QStringLiteral("failed to set sensitivity") },
        { wire::ledControl(2, 0), QStringLiteral("failed to set led control") },
        { wire::ioPinControl(0, 0, 1), QStringLiteral("failed to set I/O pin control") },
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    // The frequency step comes before the final run step, so a refused band means run is never
    // sent.
    if (frequencyBand)
        steps.push_back({ wire::txCenterFrequency(4), QStringLiteral("failed to set frequency band") });
    steps.push_back({ wire::sensorMode(0x01), QStringLiteral("failed to set sensor mode run") });
    return steps;
}

// Builds an expected enable (value 1) of one output content id, with its failure text.
Step output(uint32_t contentId, const char* failure)
{
    return { wire::outputControl(contentId, 1), QString::fromLatin1(failure) };
}

// These steps are shared by several rows, but each row sets its own order. Merlin, for example,
// puts the normalized list after the detection list, while Falcon puts it before.
const Step vitalSigns = output(0x20020102, "failed to enable vital signs output");
const Step respiration = output(0x2375A16C, "failed to enable respiration output");
const Step legacy = output(0x2375FE26, "failed to enable respiration legacy output");
const Step movingList = output(0x610A3B00, "failed to enable respiration moving list");
const Step normalized = output(0xC3A331CF, "failed to enable respiration normalized movement list");
const Step detectionList = output(0x610A3B02, "failed to enable respiration detection list");

// The embedded platform is configured through chip-level set and get payloads rather than the
// family's commands. Most of its failure texts end in ": 5", the same number the refusal test
// passes to error(5). The detection-zone read keeps a plain text.
std::vector<Step> daxSteps()
{
    using namespace wire;
    return {
        { chipSetU8(chip::downconversion, 1), QStringLiteral("failed to set downconversion: 5") },
        { chipSetU8(chip::txCenterFrequency, 4), QStringLiteral("failed to set frequency band: 5") },
        { chipSetU32(chip::dacMin, 949), QStringLiteral("failed to set dac_min: 5") },
        { chipSetU32(chip::dacMax, 1100), QStringLiteral("failed to set dac_max: 5") },
        { chipSetU32(chip::iterations, 16), QStringLiteral("failed to set iterations: 5") },
        { chipSetU32(chip::pulsesPerStep, 300), QStringLiteral("failed to set pulses per step: 5") },
        { chipSetArea(0.5f, 6.0f), QStringLiteral("failed to set detection zone: 5") },
        { chipGet(chip::frameArea), QStringLiteral("failed to get detection zone") },
        { chipSetF32(chip::fps, 17.0f), QStringLiteral("failed to set fps: 5") },
    };
}

// Each row is run through both parameterized tests below: once with every step accepted, and once
// per step with that step refused.
const ModelRow modelRows[] = {
    { "Osprey", SarvikDeviceInfo::OspreyDevice, withFirmware(true, 0x800, true),
        SarvikDeviceConfiguration::PresenceKind,
        ospreyFamilySteps(0x014D4AB8, QStringLiteral("failed to load presence profile"),
            { output(0x723BFA1E, "failed to enable presence single"),
                output(0x723BFA1F, "failed to enable presence movinglist") },
            false) },
    { "Falcon", SarvikDeviceInfo::FalconDevice, withFirmware(true, 0x800, true),
        SarvikDeviceConfiguration::AdultRespirationKind,
        ospreyFamilySteps(0x064E57AD, QStringLiteral("failed to load respiration adult profile"),
            { vitalSigns, respiration, legacy, movingList, normalized, detectionList }, false) },
    { "FalconOlderFirmware", SarvikDeviceInfo::FalconDevice, withFirmware(false, 0, false),
        SarvikDeviceConfiguration::BabyRespirationKind,
        ospreyFamilySteps(0x47FABEBA, QStringLiteral("failed to load respiration baby profile"),
            { respiration, legacy, movingList, detectionList }, false) },
    { "Merlin", SarvikDeviceInfo::MerlinDevice, withFirmware(true, 0x800, true),
        SarvikDeviceConfiguration::AdultRespirationLoMemKind,
        ospreyFamilySteps(0x4AC5D074, QStringLiteral("failed to load profile respiration_4"),
            { vitalSigns, respiration, legacy, movingList, detectionList, normalized }, true) },
    { "MerlinBandUnknown", SarvikDeviceInfo::MerlinDevice, withFirmware(true, 0, false),
        SarvikDeviceConfiguration::BasebandKind,
        ospreyFamilySteps(0x57DABF09, QStringLiteral("failed to load baseband profile"),
            { vitalSigns, respiration, legacy, movingList, detectionList }, false) },
    { "Gannet", SarvikDeviceInfo::GannetDevice, withFirmware(false, 0, true),
        SarvikDeviceConfiguration::HeartrateKind,
        ospreyFamilySteps(0x6B5C1609, QStringLiteral("failed to load heartrate profile"),
            { respiration, legacy, movingList, detectionList }, true) },
    // The Gannet has no presence profile: it loads its adult one.
    { "GannetPresenceKind", SarvikDeviceInfo::GannetDevice, withFirmware(false, 0, false),
        SarvikDeviceConfiguration::PresenceKind,
        ospreyFamilySteps(0x064E57AD, QStringLiteral("failed to load respiration adult profile"),
            { respiration, legacy, movingList, detectionList }, false) },
    { "Dax", SarvikDeviceInfo::DaxDevice, SarvikDeviceInfo(), SarvikDeviceConfiguration::SleepKind,
        daxSteps() },
};

class SarvikDeviceModelConfigureTest : public ::testing::TestWithParam<ModelRow> { };

TEST_P(SarvikDeviceModelConfigureTest, OpensAndSendsTheModelsSettingsInOrder)
{
    const ModelRow& row = GetParam();
    // Starts a simulated module of the row's model and a worker on its own thread connected to it.
    ModuleWorker fixture(row.deviceType, row.info);
    // Runs a configure on the worker's thread and waits for its outcome. The outputs ask for both
    // amplitude/phase baseband and float pulse-Doppler.
    const ConfigureOutcome outcome = fixture.thread().configure(settings(row.profileKind, outputs));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.success) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_TRUE(outcome.zoneReported);
    // The outcome's zone is checked against what the simulated module reports for the get-zone
    // step, not against the settings that were sent.
    EXPECT_EQ(ModuleWorker::reportedZoneStart, outcome.zoneStart);
    EXPECT_EQ(ModuleWorker::reportedZoneEnd, outcome.zoneEnd);

    std::vector<Bytes> expected = payloadsOf(row.steps, row.steps.size());
    // Opening the embedded platform sends only a ping. Every other model is first put to idle and
    // then pinged, so for Osprey the list starts with sensorIdle, ping, then the steps.
    const bool daxOpen = row.deviceType == SarvikDeviceInfo::DaxDevice;
    std::vector<Bytes> open { wire::ping() };
    if (!daxOpen)
        open.insert(open.begin(), wire::sensorIdle());
    expected.insert(expected.begin(), open.begin(), open.end());
    // received compares the whole ordered sequence, so an extra, missing or reordered payload
    // fails the check.
    EXPECT_TRUE(fixture.received(expected));
}

TEST_P(SarvikDeviceModelConfigureTest, ARefusedStepEndsTheRoutineWithItsText)
{
    const ModelRow& row = GetParam();
    ModuleWorker fixture(row.deviceType, row.info);
    // A first successful configure leaves the module open. The later configures therefore expect
    // no opening payloads, only the routine's steps.
    ASSERT_TRUE(fixture.thread().configure(settings(row.profileKind, outputs)).success);
    // A module that refuses its debug level leaves the library waiting out the
    // reply time-out: those rows take seconds.
    for (size_t failing = 0; failing < row.steps.size(); ++failing) {
        SCOPED_TRACE(row.steps[failing].failure.toStdString());
        // Forgets earlier traffic so that only this configure's payloads are compared.
        fixture.clearReceived();
        // The rule is placed ahead of the module's normal answers and applies once (times(1)).
        // Only the next matching payload is refused with code 5, and the following configure finds
        // the module accepting again.
        fixture.module().add_rule_first(simmodule::Rule(row.steps[failing].payload).times(1).error(5));
        const ConfigureOutcome outcome = fixture.thread().configure(settings(row.profileKind, outputs));
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(row.steps[failing].failure, outcome.error);
        // Every step up to and including the refused one is sent, and nothing after it. Refusing
        // the profile, for example, leaves exactly stop, debug level and profile.
        EXPECT_TRUE(fixture.received(payloadsOf(row.steps, failing + 1)));
    }
    // The module takes everything again: the error text goes.
    const ConfigureOutcome outcome = fixture.thread().configure(settings(row.profileKind, outputs));
    EXPECT_TRUE(outcome.success);
    EXPECT_TRUE(fixture.worker().lastError().isEmpty());
}

// Names each instantiation after the row so a failure reports the model.
INSTANTIATE_TEST_SUITE_P(ByModel, SarvikDeviceModelConfigureTest, ::testing::ValuesIn(modelRows),
    [](const ::testing::TestParamInfo<ModelRow>& row) { return std::string(row.param.name); });

// ---- The older module -------------------------------------------------------------

struct CorvidRow {
    const char* name;
    // Payloads the module refuses.
    std::vector<Bytes> refused;
    // The pong the simulated module answers to every ping, including the one after the restart.
    uint32_t pong;
    QString failure;
    // How many of the routine's settings reach the module.
    size_t settingsSent;
};

void PrintTo(const CorvidRow& row, std::ostream* os)
{
    *os << row.name;
}

// The older module's seven settings in the order sent. A row's settingsSent takes a prefix of this
// list.
std::vector<Bytes> corvidSettings()
{
    return { wire::debugLevel(3), wire::loadSleepProfile(), wire::corvidBaseband(2, true),
        wire::setDetectionZone(0.5f, 6.0f), wire::sensitivity(5), wire::ledControl(2, 0),
        wire::sensorMode(0x01) };
}

class SarvikDeviceCorvidConfigureTest : public ::testing::TestWithParam<CorvidRow> { };

// Every configure restarts the module first and lets it settle for a second:
// each row takes seconds.
TEST_P(SarvikDeviceCorvidConfigureTest, ResetsTheModuleThenSendsItsSettings)
{
    const CorvidRow& row = GetParam();
    ModuleWorker fixture(SarvikDeviceInfo::CorvidDevice);
    // With no times() limit, this reply serves every ping. 0xFFEEFEEF passes the opening check but
    // is not accepted after the restart, so that row fails with "failed to reset module" and sends
    // no settings.
    fixture.module().add_rule_first(simmodule::Rule(wire::ping()).reply(simmodule::pong_reply(row.pong)));
    // Each listed payload is refused every time it is sent.
    for (const Bytes& payload : row.refused)
        fixture.failCommand(payload);

    const ConfigureOutcome outcome
        = fixture.thread().configure(settings(SarvikDeviceConfiguration::SleepKind, 0x1));
    ASSERT_TRUE(outcome.finished);
    // Success exactly when the row expects no error text.
    EXPECT_EQ(row.failure.isEmpty(), outcome.success);
    EXPECT_EQ(row.failure, outcome.error);
    // The older module's routine has no get-zone step, so no zone is ever reported.
    EXPECT_FALSE(outcome.zoneReported);
    // Open (idle, ping), then restart (idle, reset, ping), and only then the settings.
    std::vector<Bytes> expected { wire::sensorIdle(), wire::ping(), wire::sensorIdle(), wire::moduleReset(),
        wire::ping() };
    const std::vector<Bytes> sent = corvidSettings();
    // For example, the Led row sends 6 settings (debug level, profile, baseband, zone,
    // sensitivity, LED) and stops before run. ZoneAndSensitivity sends all 7 and still succeeds.
    expected.insert(expected.end(), sent.begin(), sent.begin() + std::ptrdiff_t(row.settingsSent));
    EXPECT_TRUE(fixture.received(expected));
}

INSTANTIATE_TEST_SUITE_P(Steps, SarvikDeviceCorvidConfigureTest,
    ::testing::Values(CorvidRow { "Configured", {}, 0xAAEEAEEA, QString(), 7 },
        // The older module's pong after its restart must be the first one.
        CorvidRow { "OtherPongAfterReset", {}, 0xFFEEFEEF, QStringLiteral("failed to reset module"), 0 },
        CorvidRow { "DebugLevel", { wire::debugLevel(3) }, 0xAAEEAEEA,
            QStringLiteral("failed to set debug level"), 1 },
        CorvidRow { "Profile", { wire::loadSleepProfile() }, 0xAAEEAEEA,
            QStringLiteral("failed to load sleep profile"), 2 },
        CorvidRow { "Baseband", { wire::corvidBaseband(2, true) }, 0xAAEEAEEA,
            QStringLiteral("failed to enable/disable baseband output"), 3 },
        // Zone and sensitivity are sent without looking at the answers.
        CorvidRow { "ZoneAndSensitivity", { wire::setDetectionZone(0.5f, 6.0f), wire::sensitivity(5) },
            0xAAEEAEEA, QString(), 7 },
        CorvidRow {
            "Led", { wire::ledControl(2, 0) }, 0xAAEEAEEA, QStringLiteral("failed to set led control"), 6 },
        CorvidRow { "Run", { wire::sensorMode(0x01) }, 0xAAEEAEEA,
            QStringLiteral("failed to set sensor mode run"), 7 }),
    [](const ::testing::TestParamInfo<CorvidRow>& row) { return std::string(row.param.name); });

// Another program on the machine that opens the module's port by its name
// (one that goes on probing a port it used to know): a process of its own
// that, once the module has been told to restart, takes the port as soon as
// the worker lets go of it, pings the module and keeps the port past the
// worker's first attempt to reconnect.
class PortTakenWhileTheModuleRestarts {
public:
    // The module's observer writes one byte into a pipe when it sees the reset command. The forked
    // child blocks on that byte before it starts trying for the port.
    explicit PortTakenWhileTheModuleRestarts(simmodule::SimModule& module)
        : m_module(module)
    {
        // If the pipe cannot be made, m_child stays -1, so no child exists and hadThePort returns
        // false.
        if (::pipe2(m_start, O_CLOEXEC) != 0)
            return;
        // The write end is captured by value, so the observer does not reach into this object's
        // array.
        const int start = m_start[1];
        module.set_command_observer([start](const Bytes& command) {
            if (command == wire::moduleReset())
                (void)::write(start, "!", 1);
        });
        // Made before fork(): the child makes only system calls.
        const std::string path = module.pty_path();
        const Bytes ping = simmodule::frame(wire::ping());
        // The child inherits both pipe ends and closes the write end. Once the parent closes its
        // copy, a child that never got the byte reads end of file and exits with 2.
        m_child = ::fork();
        if (m_child == 0) {
            ::close(m_start[1]);
            ::_exit(takePort(path.c_str(), ping, m_start[0]));
        }
    }
    // Reaps the child even when an assertion leaves the test early; a second call after the test's
    // own call does nothing.
    ~PortTakenWhileTheModuleRestarts() { hadThePort(); }
    // Copying is deleted because the object owns the pipe descriptors and the child's pid.
    PortTakenWhileTheModuleRestarts(const PortTakenWhileTheModuleRestarts&) = delete;
    PortTakenWhileTheModuleRestarts& operator=(const PortTakenWhileTheModuleRestarts&) = delete;

    // Waits for the other program to end: true when it had the port. One
    // that was never told of a restart ends at once.
    bool hadThePort()
    {
        // The observer is removed before the pipe is closed, so the module never writes to a
        // closed descriptor.
        m_module.set_command_observer({});
        for (int& fd : m_start) {
            if (fd >= 0)
                ::close(fd);
            // The -1 marks a closed end, so a second call does not close the number again.
            fd = -1;
        }
        int status = -1;
        // Covers a failed fork (-1), an already reaped child (-1) and a waitpid error: all report
        // false.
        if (m_child <= 0 || ::waitpid(m_child, &status, 0) != m_child)
            return false;
        // Reaped once; the destructor's later call returns false without waiting.
        m_child = -1;
        // Only exit code 0, reached after holding the port, counts. A child killed by the alarm is
        // not a normal exit and gives false.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    // Exit codes: 2 for no restart signal, 3 for a short ping write, 4 for no answer within 2
    // seconds, 0 after holding the port.
    static int takePort(const char* path, const Bytes& ping, int start)
    {
        ::alarm(30);
        char go = 0;
        if (::read(start, &go, 1) != 1)
            return 2;
        int fd = -1;
        // Tries for the port every 10 ms.
        const timespec retry { 0, 10 * 1000 * 1000 };
        while (fd < 0) {
            // O_NONBLOCK keeps the open from waiting on the device. If another holder has the
            // port's flock, the non-blocking exclusive flock fails, and the descriptor is closed
            // and tried again.
            fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                fd = -1;
            }
            if (fd < 0)
                ::nanosleep(&retry, nullptr);
        }
        // Writes the framed ping in one call; a partial write counts as failure.
        if (::write(fd, ping.data(), ping.size()) != ssize_t(ping.size()))
            return 3;
        pollfd answer { fd, POLLIN, 0 };
        // Waits up to 2000 ms for any readable byte; what the reply says is not checked.
        if (::poll(&answer, 1, 2000) != 1)
            return 4;
        // The worker tries again 3 seconds after it closed the port.
        const timespec hold { 3, 500 * 1000 * 1000 };
        ::nanosleep(&hold, nullptr);
        ::close(fd);
        return 0;
    }

    simmodule::SimModule& m_module;
    // Read end and write end of the restart pipe; -1 when not open.
    int m_start[2] = { -1, -1 };
    // The child's pid, or -1 when there is none or it has been reaped.
    pid_t m_child = -1;
};

// The port is anybody's while the older module restarts: the worker's reset
// waits until it gets it back, and only then sends the settings.
TEST(SarvikDeviceConfigureTest, OlderModuleIsConfiguredAfterAnotherProgramHeldItsPortDuringTheRestart)
{
    ModuleWorker fixture(SarvikDeviceInfo::CorvidDevice);
    // Made before the configure, so the observer is in place when the reset goes out.
    PortTakenWhileTheModuleRestarts other(fixture.module());

    const ConfigureOutcome outcome
        = fixture.thread().configure(settings(SarvikDeviceConfiguration::SleepKind, 0x1));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.success) << outcome.error.toStdString();
    // Waits for the child: it must have got the port during the restart and answered.
    ASSERT_TRUE(other.hadThePort());
    std::vector<Bytes> expected { wire::sensorIdle(), wire::ping(), wire::sensorIdle(), wire::moduleReset(),
        wire::ping() };
    const std::vector<Bytes> sent = corvidSettings();
    expected.insert(expected.end(), sent.begin(), sent.end());
    EXPECT_TRUE(fixture.received(expected));
    // The only payload that reached the module from outside the worker is the child's ping.
    EXPECT_EQ(std::vector<Bytes> { wire::ping() }, fixture.module().received_from_other_processes());
}

TEST(SarvikDeviceConfigureTest, ModuleThatDoesNotOpenFailsWithoutSendingSettings)
{
    ModuleWorker fixture(SarvikDeviceInfo::OspreyDevice);
    // An unaccepted pong fails the open check, so the configure stops after idle and ping with no
    // settings.
    fixture.module().add_rule_first(simmodule::Rule(wire::ping()).reply(simmodule::pong_reply(0x12345678)));
    const ConfigureOutcome outcome
        = fixture.thread().configure(settings(SarvikDeviceConfiguration::PresenceKind, 0));
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(QStringLiteral("failed to open module"), outcome.error);
    EXPECT_FALSE(outcome.zoneReported);
    EXPECT_TRUE(fixture.received({ wire::sensorIdle(), wire::ping() }));
}

TEST(SarvikDeviceConfigureTest, UnknownModelIsNotConfigured)
{
    // Safe mode lets an unknown model open. The configure then finds no routine for it and sends
    // only the opening payloads.
    SarvikDeviceInfo safeMode;
    safeMode.connectionMode = SarvikDeviceInfo::SafeMode;
    ModuleWorker fixture(SarvikDeviceInfo::UnknownDevice, safeMode);
    const ConfigureOutcome outcome
        = fixture.thread().configure(settings(SarvikDeviceConfiguration::SleepKind, 0));
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(QStringLiteral("internal error: device type not handled in configure"), outcome.error);
    EXPECT_TRUE(fixture.received({ wire::sensorIdle(), wire::ping() }));
}

// A profile kind the model does not offer is a fault of the calling
// application, which must not go on as if the module were configured.
TEST(SarvikDeviceConfigureDeathTest, ProfileTheModelDoesNotOfferStopsTheProgram)
{
    // gtest runs each EXPECT_DEATH statement in a child process, so the fixture there is built and
    // ends in that child. The message is matched against the child's error output.
    const struct {
        quint32 deviceType;
        quint32 kind;
        const char* message;
    } table[] = {
        { SarvikDeviceInfo::OspreyDevice, SarvikDeviceConfiguration::SleepKind,
            "profile not supported for Osprey" },
        { SarvikDeviceInfo::FalconDevice, SarvikDeviceConfiguration::PresenceKind,
            "profile not supported for Falcon" },
        { SarvikDeviceInfo::MerlinDevice, SarvikDeviceConfiguration::HeartrateKind,
            "profile not supported for Merlin" },
        { SarvikDeviceInfo::CorvidDevice, SarvikDeviceConfiguration::PresenceKind,
            "profile not supported for Corvid" },
    };
    for (const auto& row : table) {
        EXPECT_DEATH(
            {
                ModuleWorker fixture(row.deviceType);
                fixture.thread().configure(settings(row.kind, 0));
            },
            row.message);
    }
}

// ---- Output switches ------------------------------------------------------------

TEST(SarvikDeviceOutputTest, GuiSwitchesYieldToAConfigureThatAskedForTheOutput)
{
    ModuleWorker fixture(SarvikDeviceInfo::OspreyDevice);
    SarvikDevice& worker = fixture.worker();
    // A failing ASSERT inside this lambda only returns from the lambda; the test goes on.
    const auto configure = [&](quint32 types) {
        fixture.clearReceived();
        ASSERT_TRUE(
            fixture.thread().configure(settings(SarvikDeviceConfiguration::PresenceKind, types)).success);
    };
    // The output steps of a presence configure come after stop, debug level
    // and profile.
    const auto outputSteps = [&]() {
        const std::vector<Bytes> received = fixture.module().received();
        return std::vector<Bytes>(received.begin() + 3, received.begin() + 5);
    };
    // invoke blocks until the slot has run on the worker's thread, so received is complete when
    // checked.
    const auto flip = [&](const char* slot, bool on, const std::vector<Bytes>& expected) {
        fixture.clearReceived();
        ASSERT_TRUE(fixture.thread().invoke(slot, QGenericReturnArgument(), Q_ARG(bool, on)));
        EXPECT_TRUE(fixture.received(expected)) << slot << " " << on;
    };

    // Closed: nothing can be switched.
    MessageLog log;
    // Before any configure the worker is not open: switching on sends nothing and logs one
    // warning.
    flip("onBasebandEnabledChanged", true, {});
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: failed to enable/disable baseband output")));
    flip("onBasebandEnabledChanged", false, {});

    // Opens and configures with no outputs asked for, so the switches act directly. The switch's
    // pulse-Doppler payload uses 0x11 where a configure asking for 0x40 sends 0x10.
    configure(0);
    flip("onBasebandEnabledChanged", true, { wire::outputControl(0x0D, 1) });
    flip("onBasebandEnabledChanged", false, { wire::outputControl(0x0D, 0) });
    flip("onPulseDopplerEnabledChanged", true, { wire::outputControl(0x11, 3) });
    flip("onPulseDopplerEnabledChanged", false, { wire::outputControl(0x11, 0) });

    // IQ baseband asked for by the configure: the GUI switch has no say
    // until a configure without baseband, which then keeps the switch's
    // amplitude/phase output on.
    configure(0x2 | 0x40);
    EXPECT_EQ(
        (std::vector<Bytes> { wire::outputControl(0x0C, 1), wire::outputControl(0x10, 3) }), outputSteps());
    // While the configure's own request holds, the switches send nothing but are remembered.
    flip("onBasebandEnabledChanged", true, {});
    flip("onPulseDopplerEnabledChanged", true, {});
    // The remembered switches now decide: amplitude/phase on and switch pulse-Doppler on.
    configure(0);
    EXPECT_EQ(
        (std::vector<Bytes> { wire::outputControl(0x0D, 1), wire::outputControl(0x11, 3) }), outputSteps());

    // Both switches off now take effect; a configure without outputs then
    // switches nothing.
    flip("onBasebandEnabledChanged", false, { wire::outputControl(0x0D, 0) });
    flip("onPulseDopplerEnabledChanged", false, { wire::outputControl(0x11, 0) });
    configure(0);
    const std::vector<Bytes> received = fixture.module().received();
    EXPECT_EQ(wire::outputControl(0x723BFA1E, 1), received.at(3));

    // A configure without pulse-Doppler after one with float pulse-Doppler
    // switches the float output off.
    configure(0x40);
    configure(0);
    EXPECT_EQ(wire::outputControl(0x10, 0), fixture.module().received().at(3));
    EXPECT_TRUE(worker.lastError().isEmpty());
}

TEST(SarvikDeviceOutputTest, SwitchPostedDuringAConfigureWaitsForItAndYieldsToIt)
{
    ModuleWorker fixture(SarvikDeviceInfo::FalconDevice);
    // The signal is caught on the relay, which forwards the worker's configureFinished to the
    // test's thread.
    QSignalSpy finished(&fixture.relay(), &WorkerSignals::configureFinished);
    // Both calls are posted, not waited on. Worker events run in order, so the switch runs only
    // after the configure.
    ASSERT_TRUE(fixture.thread().post("configure",
        Q_ARG(SarvikDeviceConfiguration, settings(SarvikDeviceConfiguration::AdultRespirationKind, 0x1))));
    ASSERT_TRUE(fixture.thread().post("onBasebandEnabledChanged", Q_ARG(bool, false)));
    // Waits until the configure has ended on the worker's thread.
    ASSERT_TRUE(waitForSignals(finished, 1));
    fixture.clearReceived();
    // A blocking call after the switch: the switch has run by now.
    ASSERT_TRUE(
        fixture.thread().invoke("stopRecording", QGenericReturnArgument(), Q_ARG(Sarvik::DataTypes, 0x1)));
    // The configure asked for amplitude/phase output, so switching baseband off sends nothing, and
    // stopRecording sends nothing either.
    EXPECT_TRUE(fixture.received({}));
}

TEST(SarvikDeviceOutputTest, ModelsWithoutPulseDopplerRefuseTheSwitch)
{
    for (const quint32 deviceType : { SarvikDeviceInfo::CorvidDevice, SarvikDeviceInfo::DaxDevice }) {
        ModuleWorker fixture(deviceType);
        // Opens the module first, so the refusal below is about the model and not a closed port.
        ASSERT_TRUE(fixture.thread().call("deleteCrashDumpOnModule"));
        fixture.clearReceived();
        MessageLog log;
        // The slot logs one warning per call on these models and sends no payload.
        ASSERT_TRUE(fixture.thread().invoke(
            "onPulseDopplerEnabledChanged", QGenericReturnArgument(), Q_ARG(bool, true)));
        EXPECT_EQ(1, log.count(QStringLiteral("WARNING: failed to enable/disable pulse doppler output")))
            << deviceType;
        EXPECT_TRUE(fixture.received({}));
    }
}

// ---- Debug recording -----------------------------------------------------------

TEST(SarvikDeviceConfigureTest, DebugRecordingStartsBeforeTheModuleIsConfigured)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    ModuleWorker fixture(SarvikDeviceInfo::OspreyDevice);
    SarvikDeviceConfiguration config = settings(SarvikDeviceConfiguration::PresenceKind, 0);
    config.debugRecording = true;
    // Only string data is recorded, which is what the text message below provides.
    config.debugDataTypes = Sarvik::StringDataType;
    config.debugDirectory = directory.path();
    // The module says something while it is being configured.
    fixture.module().add_rule_first(
        simmodule::Rule(wire::sensorMode(0x13))
            .packet(simmodule::text_data_message(1, 0, "stopping"), simmodule::Form::Framed)
            .ack());
    ASSERT_TRUE(fixture.thread().configure(config).success);
    // Ends the recording session so the recorder writes out its files.
    ASSERT_TRUE(fixture.thread().invoke(
        "stopRecording", QGenericReturnArgument(), Q_ARG(Sarvik::DataTypes, Sarvik::StringDataType)));
    // The recorder writes on its own thread: wait for the session's files.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QStringList files;
    while (files.isEmpty() && std::chrono::steady_clock::now() < deadline) {
        const QStringList sessions
            = QDir(directory.path()).entryList({ QStringLiteral("sarvik_recording_*_debug") }, QDir::Dirs);
        // A configure must start at most one debug session directory.
        ASSERT_LE(sessions.size(), 1);
        if (!sessions.isEmpty())
            files = QDir(directory.filePath(sessions.front())).entryList(QDir::Files);
        if (files.isEmpty())
            QThread::msleep(20);
    }
    // Files exist only if the text sent during the configure was recorded.
    EXPECT_FALSE(files.isEmpty());
}

} // namespace
