// A recording opened in the playback device: the refusals in their order, a
// session recorded by the library from the simulated module opening and
// playing, the player's controls, and the texts that describe a recording.
#include "device/Device.hpp"

#include "device/ModuleParameterFile.hpp"
#include "device/PlaybackControl.hpp"
#include "device/RecordingParameterFile.hpp"
#include "device/RecordingSummary.hpp"
#include "support/DeviceHarness.hpp"
#include "support/MessageLog.hpp"
#include "support/ModuleMessages.hpp"
#include "support/QtPrinters.hpp"
#include "support/RecordedSession.hpp"
#include "support/SessionWriter.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/Personality.hpp"

#include <linkwell/DataReader.hpp>
#include <linkwell/DataRecord.hpp>
#include <linkwell/DataType.hpp>
#include <linkwell/PreferredSplitSize.hpp>
#include <linkwell/RecordingOptions.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <ostream>

namespace {

// Profile id that every session from writeSession carries unless a row replaces it. The profile
// and refusal rows set their own ids, and profile 0 marks a raw-radar session.
constexpr quint32 presenceProfile = 0x014D4AB8;
// Data type under which writeSession stores each baseband record. The frames decoded from these
// records come out of sigNewBasebandFrame.
constexpr quint32 basebandAmplitudePhase = 0x1;
// Module parameter file of the default session: range vector 0.2 to 9.4 and zone span 0.4 to 5.0.
// The profile test expects zoneMin 0.4 and RangeVec {0.2, 9.4} from it. DescribesTheRecording
// expects playbackParams to return this text byte for byte.
const QByteArray parameterText("# module parameters\nRangeVec = {0.2, 9.4};\nZoneSpan = {0.4, 5.0};\n");

// A baseband amplitude/phase frame of four bins as the recorder stores it:
// the module message behind its head.
QByteArray basebandRecord(quint32 counter)
{
    // Four bins, each 0.05 long. Only the counter changes from record to record, so frameCounters
    // can tell the records apart by it.
    simmodule::BasebandFrame frame;
    frame.frame_counter = counter;
    frame.bin_length = 0.05f;
    frame.first = { 1, 4, 9, 16 };
    frame.second = { 0, 0.5f, 1, 1.5f };
    const simmodule::Bytes message
        = simmodule::baseband_frame_message(simmodule::content::baseband_amplitude_phase, frame);
    return payloadOf(message);
}

// The defaults make a session the Device opens: version 13, the presence profile, a parameter
// file, and five records 100 ms apart. Each refusal or parameter row changes one field. The
// records sit at 0, 100, 200, 300 and 400 ms, and the tests read the last of these as
// playbackDuration, 400.
struct Session {
    // Shown to the user as "1.3". The OlderIndexVersion row writes 12 and is refused with "1.2
    // (requires >= 1.3)".
    quint32 version = 13;
    quint32 profile = presenceProfile;
    // Reset to write no parameter file at all. This differs from an empty text, which still writes
    // a file.
    std::optional<QByteArray> parameters = parameterText;
    quint32 records = 5;
    quint32 spacingMs = 100;
};

// Writes the session into the folder and returns its index file.
QString writeSession(const QString& folder, const Session& session)
{
    // The records are written first, then the parameter file if the session has one. finish closes
    // the session and returns the path of its index file, which the tests open.
    SessionWriter writer(folder);
    writer.setVersion(session.version);
    writer.setProfileId(session.profile);
    // Record i gets the timestamp i times the spacing, so the first record is at 0 and the last at
    // (records − 1) × spacing.
    for (quint32 i = 0; i < session.records; ++i)
        writer.addRecord(basebandAmplitudePhase, basebandRecord(i), i * session.spacingMs);
    if (session.parameters)
        writer.writeParameterFile(*session.parameters);
    return writer.finish();
}

// The Device opens recordings through a URL. A local path must become a file URL first.
QUrl urlOf(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

// The frame counters of the baseband frames the Device decoded.
QList<uint> frameCounters(const QSignalSpy& frames)
{
    // Collects the counter carried as the second argument of each sigNewBasebandFrame, in the
    // order the frames arrived. This lets a test compare the whole sequence at once.
    QList<uint> counters;
    for (const QList<QVariant>& frame : frames)
        counters.append(frame.at(1).toUInt());
    return counters;
}

// One way an open can be refused, with the exact text recordingErrorString must give afterwards.
struct RefusalRow {
    const char* name;
    // Prepares the folder; returns the path to open.
    std::function<QString(const QString& folder)> prepare;
    const char* error;
    // Whether the Device is still active after the refusal. The test expects it active only when
    // this flag and activate are both true.
    bool staysActive = true;
    quint32 deviceType = SarvikDeviceInfo::PlaybackDevice;
    // False leaves the Device inactive before the open. This is the Inactive row.
    bool activate = true;
    // Gives the entry one supported application and activates it before the open. This is the
    // ApplicationActive row.
    bool applicationActive = false;
    // The index file is cut short once the Device has read it, before the
    // player opens it.
    bool cutShortWhenDeactivated = false;
};

// Lets gtest print a row by its name rather than by its bytes.
void PrintTo(const RefusalRow& row, std::ostream* os)
{
    *os << row.name;
}

class DevicePlaybackRefusalTest : public ::testing::TestWithParam<RefusalRow> { };

TEST_P(DevicePlaybackRefusalTest, RefusesWithItsReason)
{
    // prepare runs before the Device is built, so every file or folder the row needs already
    // exists when the Device looks at it.
    const RefusalRow& row = GetParam();
    QTemporaryDir folder;
    const QString path = row.prepare(folder.path());
    FakeAppFactory factory;
    SarvikDeviceInfo info = playbackEntry();
    info.deviceType = row.deviceType;
    // Only this row gets an application. Without one, setDeviceAppActivatedAt would have nothing
    // to activate.
    if (row.applicationActive)
        info.supportedApps = 0x10;
    Device device(info, nullptr, nullptr, &factory);
    device.setActive(row.activate);
    if (row.applicationActive)
        device.setDeviceAppActivatedAt(0, true);
    if (row.cutShortWhenDeactivated) {
        // The resize fires on every change to inactive. It runs only when the row asks for it, and
        // that row expects the Device inactive after the refusal.
        QObject::connect(&device, &Device::isDeviceActiveChanged, [path](bool active) {
            if (!active)
                QFile::resize(path, 20);
        });
    }
    // No refused open may announce a duration. The test checks that the spy stays empty and that
    // playbackDuration stays at −1.
    QSignalSpy duration(&device, &Device::playbackDurationChanged);

    EXPECT_FALSE(device.setRecordingUrl(urlOf(path)));
    EXPECT_EQ(QString::fromLatin1(row.error), device.recordingErrorString());
    // For example, ZoneSpanWithoutRangeVector passes false for staysActive, so the Device must be
    // inactive afterwards even though it was activated.
    EXPECT_EQ(row.staysActive && row.activate, device.isDeviceActive());
    EXPECT_EQ(-1, device.playbackDuration());
    EXPECT_EQ(0, duration.count());
}

// The default session, for rows whose refusal comes from the Device's state or from a later step,
// not from the files.
QString aSession(const QString& folder)
{
    return writeSession(folder, Session());
}

// The default session with its parameter file text replaced. The parameter rows use it to test one
// key at a time.
QString withParameters(const QString& folder, const QByteArray& text)
{
    Session session;
    session.parameters = text;
    return writeSession(folder, session);
}

// The first three rows open a valid session. Their refusal therefore comes from the Device alone:
// its type, its activation, or an application that is active. Rows whose staysActive is false
// expect the Device to leave the active state during the refused open.
INSTANTIATE_TEST_SUITE_P(Reasons, DevicePlaybackRefusalTest,
    ::testing::Values(RefusalRow { "NotAPlaybackDevice", aSession, "device is not a playback device", true,
                          SarvikDeviceInfo::OspreyDevice },
        RefusalRow {
            "Inactive", aSession, "device not active", true, SarvikDeviceInfo::PlaybackDevice, false },
        RefusalRow { "ApplicationActive", aSession, "device app active", true,
            SarvikDeviceInfo::PlaybackDevice, true, true },
        RefusalRow { "NoSuchFile",
            [](const QString& folder) { return folder + "/sarvik_recording_meta.dat"; },
            "no such file exists" },
        RefusalRow { "NotARecording",
            [](const QString& folder) {
                // A file that exists but holds plain text, so it cannot be read as an index file.
                QFile file(folder + "/notes.txt");
                file.open(QIODevice::WriteOnly);
                file.write("not a recording\n");
                return file.fileName();
            },
            "invalid recording or corrupt data" },
        RefusalRow { "OlderIndexVersion",
            [](const QString& folder) {
                Session session;
                // One below the 13 that the default session writes.
                session.version = 12;
                return writeSession(folder, session);
            },
            "unsupported version: 1.2 (requires >= 1.3)" },
        RefusalRow { "RawRadarWithoutItsParameterFile",
            [](const QString& folder) {
                Session session;
                // Profile 0 with only the module parameter file. No raw-radar parameter file is
                // written, and that absence is what the expected message names.
                session.profile = 0;
                return writeSession(folder, session);
            },
            "Recording with profile_id 0 but no DAX metadata found." },
        RefusalRow { "NoParameterFile",
            [](const QString& folder) {
                Session session;
                // No module parameter file is written. The index file and the records are still
                // valid.
                session.parameters.reset();
                return writeSession(folder, session);
            },
            "no parameter file" },
        RefusalRow { "ParameterFileIsAFolder",
            [](const QString& folder) {
                Session session;
                session.parameters.reset();
                // A folder takes the parameter file's name. The file name is then found, but it
                // cannot be opened as a file.
                QDir(folder).mkdir("sarvik_parameter_file.par");
                return writeSession(folder, session);
            },
            "failed to open parameter file" },
        // Opening a pipe would wait for a writer.
        RefusalRow { "ParameterFileIsAPipe",
            [](const QString& folder) {
                Session session;
                session.parameters.reset();
                // Makes a named pipe, with owner-only rights, under the parameter file's name. The
                // row expects the same refusal as for a folder: "failed to open parameter file".
                mkfifo(QFile::encodeName(folder + "/sarvik_parameter_file.par").constData(), 0600);
                return writeSession(folder, session);
            },
            "failed to open parameter file" },
        RefusalRow { "ParameterFileTooLarge",
            [](const QString& folder) {
                const QString path = withParameters(folder, parameterText);
                // 3 × 1024 × 1024 × 1024 = 3221225472 bytes. This is more than an int can hold, so
                // the product is computed in qint64. The file keeps its valid text at the start
                // but is refused for its size.
                QFile::resize(folder + "/sarvik_parameter_file.par", qint64(3) * 1024 * 1024 * 1024);
                return path;
            },
            "parameter file too large" },
        RefusalRow { "ZoneSpanWithoutRangeVector",
            [](const QString& folder) { return withParameters(folder, "ZoneSpan = {0.4, 5.0};\n"); },
            "failed to read required parameters from parfile", false },
        RefusalRow { "ZoneSpanOfThreeNumbers",
            [](const QString& folder) {
                // A zone span needs exactly two numbers. The message repeats the key and the
                // values as they were read.
                return withParameters(folder, "RangeVec = {0.2, 9.4};\nZoneSpan = {0.4, 5.0, 6};\n");
            },
            "invalid zone span format: ZoneSpan=0.4,5.0,6", false },
        RefusalRow { "UnknownProfile",
            [](const QString& folder) {
                Session session;
                // The message prints the id in decimal: 0x12345678 is 305419896.
                session.profile = 0x12345678;
                return writeSession(folder, session);
            },
            "unsupported profile id: 305419896", false },
        RefusalRow { "PlayerCannotOpenIt", aSession, "invalid recording or corrupt data", false,
            SarvikDeviceInfo::PlaybackDevice, true, false, true }),
    [](const ::testing::TestParamInfo<RefusalRow>& row) { return std::string(row.param.name); });

// A session the library recorded from the simulated module opens with the
// module's zone and range vector, and plays once an application configures
// the playback connection.
TEST(DevicePlaybackTest, RecordingFromTheSimulatedModuleOpensAndPlays)
{
    // Data type mask 0x3000. The meta string below lists two types for it: Presence Single and
    // Presence Moving List.
    const RecordedSession session(simmodule::personality("osprey"), 0x3000, 20);
    // An empty path means the recorder produced no index file, and nothing below could be opened.
    ASSERT_FALSE(session.metaFile().isEmpty());
    FakeAppFactory factory;
    DeviceOverRecording playback(session.metaFile(), &factory);
    Device& device = *playback.device();

    // Opening the recording asks the factory for exactly one application, 0x10.
    EXPECT_EQ(QList<quint32> { 0x10 }, factory.asked());
    EXPECT_TRUE(device.isDeviceActive());
    const SarvikDeviceInfo& info = device.moduleInfo();
    // The zone and step come from the recorded module's parameters, not from the default zone.
    EXPECT_FLOAT_EQ(0.3f, float(info.zoneMin));
    EXPECT_FLOAT_EQ(7.5f, float(info.zoneMax));
    EXPECT_DOUBLE_EQ(0.0514, info.zoneStep);
    // The mask of data types the recording holds is the mask it was recorded with.
    EXPECT_EQ(0x3000u, device.playbackDataTypes());
    EXPECT_TRUE(device.playbackParams().contains(QStringLiteral("RangeVec = {0.2, 7.9};")));
    EXPECT_TRUE(device.playbackMetaString().startsWith(QStringLiteral("Started: ")));
    EXPECT_TRUE(device.playbackMetaString().endsWith(
        QStringLiteral("[0] Presence Single\n[1] Presence Moving List\n")));
    // State right after opening: loop mode on, rate 1, stopped. Playback does not start until
    // something configures the connection.
    EXPECT_TRUE(device.playbackLoopModeEnabled());
    EXPECT_EQ(1.0f, device.playbackRate());
    EXPECT_GT(device.playbackDuration(), 0);
    EXPECT_EQ(Device::StoppedState, device.playbackState());

    FakeDeviceApp* app = FakeAppFactory::applicationsOf(device).at(0);
    // The fake application configures the playback connection when it executes and keeps the
    // result. This is the way an application on a real module would be initialized.
    app->onExecute
        = [&device](FakeDeviceApp& self) { return self.keep(device.configure(SarvikDeviceConfiguration())); };
    device.setDeviceAppActivatedAt(0, true);
    QSignalSpy data(&device, &Device::sigNewDataApp);
    QSignalSpy position(&device, &Device::playbackPositionChanged);
    QSignalSpy state(&device, &Device::playbackStateChanged);
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    // The recording's range vector is the zone the playback reports.
    EXPECT_FLOAT_EQ(0.2f, app->reportedZoneStart);
    EXPECT_FLOAT_EQ(7.9f, app->reportedZoneEnd);
    // The configure starts playback. The state changes once, from stopped to playing.
    EXPECT_EQ(Device::PlayingState, device.playbackState());
    EXPECT_EQ(1, state.count());

    ASSERT_TRUE(waitUntil([&] { return data.count() >= 4; }));
    QList<uint> singles;
    // Keeps only presence single packets and reads each one's counter from the first four bytes of
    // its payload, as a little-endian number.
    for (const QList<QVariant>& packet : data)
        if (packet.at(0).toUInt() == simmodule::content::presence_single)
            singles.append(qFromLittleEndian<quint32>(packet.at(1).toByteArray().constData()));
    ASSERT_GE(singles.size(), 2);
    // The counters must rise from packet to packet, which shows the records arriving in their
    // recorded order.
    for (int i = 1; i < singles.size(); ++i)
        EXPECT_GT(singles.at(i), singles.at(i - 1));
    // The position advances and the playback bar hears of it.
    ASSERT_TRUE(waitUntil([&] { return position.count() >= 2 && device.playbackPosition() > 0; }));
    // Nothing of it went to a module: the worker only closes.
    for (const QByteArray& method : playback.calls().methods())
        EXPECT_TRUE(method == "configure" || method == "close") << method.constData();
}

// An hour of frames one second apart: at the rate of the recording the
// first few come, as fast as the connection reads all of them, in order;
// with loop mode the first comes again after the last.
TEST(DevicePlaybackTest, RateAndLoopModeChangeWhatArrives)
{
    QTemporaryDir folder;
    Session hour;
    // 3600 records, one second apart. The last one is at 3599 × 1000 = 3599000 ms, and that is the
    // duration: the time of the last record, not the number of records times the spacing.
    hour.records = 3600;
    hour.spacingMs = 1000;
    DeviceOverRecording playback(writeSession(folder.path(), hour));
    Device& device = *playback.device();
    EXPECT_EQ(3599000, device.playbackDuration());
    QSignalSpy frames(&device, &Device::sigNewBasebandFrame);
    // Loop off first, so the single pass ends after the last frame and does not wrap around before
    // the counters are checked.
    device.setPlaybackLoopModeEnabled(false);
    ASSERT_TRUE(device.configure(SarvikDeviceConfiguration()).success);
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 1; }));
    // At rate 1 an hour of frames would take an hour. So when the first frame arrives, the rest
    // must still be missing.
    EXPECT_LT(frames.count(), 3600);

    QSignalSpy rate(&device, &Device::playbackRateChanged);
    // −1 is the rate that plays the rest as fast as the connection can read it. The change signal
    // fires once.
    device.setPlaybackRate(-1.0f);
    EXPECT_EQ(1, rate.count());
    EXPECT_EQ(-1.0f, device.playbackRate());
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 3600; }));
    QList<uint> expected;
    for (uint i = 0; i < 3600; ++i)
        expected.append(i);
    // All 3600 counters, 0 to 3599, with none missing and none repeated.
    EXPECT_EQ(expected, frameCounters(frames).mid(0, 3600));

    QSignalSpy loop(&device, &Device::playbackLoopModeEnabledChanged);
    device.setPlaybackLoopModeEnabled(true);
    // Setting the same value a second time emits no change. The spy must count exactly one.
    device.setPlaybackLoopModeEnabled(true);
    EXPECT_EQ(1, loop.count());
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 3602; }));
    // Index 3599 holds the last frame of the first pass. The next two frames are counters 0 and 1,
    // which shows the recording was started again from its beginning.
    EXPECT_EQ((QList<uint> { 3599, 0, 1 }), frameCounters(frames).mid(3599, 3));
}

// The user's Apply configures the playback again: the recording plays from
// its first record wherever the player stood, also when it played to its
// end without loop and the playback bar parked it there (stopped, at its
// duration), from where it would play nothing.
TEST(DevicePlaybackTest, ConfiguredAgainItPlaysFromTheFirstRecordWhereverThePlayerStood)
{
    const struct {
        const char* how;
        std::function<void(Device&)> leave;
    } rows[] = {
        { "played to its end and parked there",
            [](Device& device) {
                // Stopped with the position at the duration. Played from there, the recording
                // would give no frame, so configure must not start from this position.
                device.setPlaybackState(Device::StoppedState);
                device.setPlaybackPosition(device.playbackDuration());
            } },
        { "stopped and moved",
            [](Device& device) {
                device.setPlaybackState(Device::StoppedState);
                device.setPlaybackPosition(200);
            } },
        { "paused at its end", [](Device& device) { device.setPlaybackState(Device::PausedState); } },
    };
    // The counters of the default session's five records.
    const QList<uint> everyFrame { 0, 1, 2, 3, 4 };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        QTemporaryDir folder;
        DeviceOverRecording playback(writeSession(folder.path(), Session()));
        Device& device = *playback.device();
        // Loop off, so the first pass ends and the position comes to rest at the duration before a
        // row moves the player.
        device.setPlaybackLoopModeEnabled(false);
        QSignalSpy frames(&device, &Device::sigNewBasebandFrame);
        ASSERT_TRUE(device.configure(SarvikDeviceConfiguration()).success);
        ASSERT_TRUE(waitUntil([&] { return frames.count() >= everyFrame.size(); }));
        // Five frames can arrive before the position reaches the end. Waiting for both makes the
        // row start from a player that has finished its pass.
        ASSERT_TRUE(waitUntil([&] { return device.playbackPosition() == device.playbackDuration(); }));
        row.leave(device);
        // Clears the frames of the first pass, so that only the frames after the second configure
        // are compared with everyFrame.
        frames.clear();

        // The second configure must play again from the first record, whatever state and position
        // the row left behind.
        ASSERT_TRUE(device.configure(SarvikDeviceConfiguration()).success);
        EXPECT_EQ(Device::PlayingState, device.playbackState());
        ASSERT_TRUE(waitUntil([&] { return frames.count() >= everyFrame.size(); }))
            << "frames after the configure: " << frames.count();
        EXPECT_EQ(everyFrame, frameCounters(frames));
    }
}

TEST(DevicePlaybackTest, PositionTheRecordingRefusesStillTellsThePlaybackBar)
{
    QTemporaryDir folder;
    DeviceOverRecording playback(writeSession(folder.path(), Session()));
    Device& device = *playback.device();
    QSignalSpy position(&device, &Device::playbackPositionChanged);
    QSignalSpy manual(&device, &Device::playbackPositionUpdatedManually);
    MessageLog log;
    // Duration 400 plus 1000 gives 1400, which the warning names. The recording refuses that
    // position.
    device.setPlaybackPosition(device.playbackDuration() + 1000);
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: failed to set playback position to: 1400")));
    // Even though the position was refused, the playback bar still hears one change and one manual
    // update. It can then move its handle back to the player's real position.
    EXPECT_EQ(1, position.count());
    EXPECT_EQ(1, manual.count());
    // A position within the recording adds no warning. The manual update counter goes to 2.
    device.setPlaybackPosition(200);
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING:")));
    EXPECT_EQ(2, manual.count());

    QSignalSpy state(&device, &Device::playbackStateChanged);
    device.setPlaybackState(Device::PausedState);
    // Unlike loop mode, a repeated paused state is announced again. The spy counts two changes for
    // the two calls.
    device.setPlaybackState(Device::PausedState);
    EXPECT_EQ(Device::PausedState, device.playbackState());
    EXPECT_EQ(2, state.count());
}

// A session the library recorded with directory splits: each part folder
// holds an index file chained to the next, and the recorder stores the
// module's parameter file once, in the session folder above them. Opened at
// its first part's index file, it plays with the module's parameters, all of
// its parts.
TEST(DevicePlaybackTest, SessionSplitIntoPartFoldersOpensWithTheParameterFileOfItsFolder)
{
    Sarvik::PreferredSplitSize split;
    // A split size of 200 bytes. The recorder uses it to split a session this small into several
    // part folders.
    split.set_byte_count(200);
    Sarvik::RecordingOptions options;
    options.set_directory_split_size(split);
    const RecordedSession session(
        simmodule::personality("osprey"), Sarvik::PresenceSingleDataType, 40, 50, options);
    // At least three index files, so the chain passes through more than one part boundary.
    ASSERT_GE(session.indexFiles().size(), 3);
    const QDir part = QFileInfo(session.metaFile()).dir();
    // Opening starts at the first part, whose folder name ends in "_0".
    ASSERT_TRUE(part.dirName().endsWith(QStringLiteral("_0"))) << part.path().toStdString();
    QDir sessionFolder = part;
    ASSERT_TRUE(sessionFolder.cdUp());
    // The parameter file exists only in the session folder. Opening succeeds only if the Device
    // looks one folder up from the part.
    ASSERT_FALSE(part.exists(ModuleParameterFile::fileName));
    ASSERT_TRUE(sessionFolder.exists(ModuleParameterFile::fileName));
    // What the reader finds in all the parts, from the first: at least a
    // record in each.
    Sarvik::DataReader reader;
    // An open that returns 0 has succeeded. The reader then follows the chain of index files
    // through every part.
    ASSERT_EQ(0, reader.open(session.metaFile().toStdString(), -1));
    int records = 0;
    while (!reader.at_end()) {
        const Sarvik::DataRecord record = reader.read_record();
        ASSERT_TRUE(record.is_valid);
        // The close entries and every data file's CSV header are no module
        // messages.
        records += record.data.empty() || record.is_user_header || record.is_csv_header() ? 0 : 1;
    }
    // At least one module message for each part, so every part holds data to play.
    ASSERT_GE(records, session.indexFiles().size());

    FakeAppFactory factory;
    DeviceOverRecording playback(session.metaFile(), &factory);
    Device& device = *playback.device();
    EXPECT_EQ(QList<quint32> { 0x10 }, factory.asked());
    EXPECT_FLOAT_EQ(0.3f, float(device.moduleInfo().zoneMin));
    EXPECT_FLOAT_EQ(7.5f, float(device.moduleInfo().zoneMax));
    EXPECT_TRUE(device.playbackParams().contains(QStringLiteral("RangeVec = {0.2, 7.9};")));

    QSignalSpy data(&device, &Device::sigNewDataApp);
    device.setPlaybackLoopModeEnabled(false);
    // Loop off and the fastest rate, so the single pass delivers every record soon and delivers
    // none twice.
    device.setPlaybackRate(-1.0f);
    ASSERT_TRUE(device.configure(SarvikDeviceConfiguration()).success);
    // The Device must deliver as many packets as the reader counted module messages, which means
    // records from every part.
    ASSERT_TRUE(waitUntil([&] { return data.count() >= records; })) << data.count() << " of " << records;
    QList<quint32> counters;
    for (const QList<QVariant>& packet : data)
        counters.append(qFromLittleEndian<quint32>(packet.at(1).toByteArray().constData()));
    for (int i = 1; i < counters.size(); ++i)
        EXPECT_GT(counters.at(i), counters.at(i - 1));
}

// Played as the playback bar starts it (looped): once its index file is
// gone, the next pass cannot open it. The playback bar hears that the player
// stopped, and the user why.
TEST(DevicePlaybackTest, ARecordingRemovedWhilePlayingStopsThePlaybackAndSaysWhy)
{
    QTemporaryDir folder;
    const QString metaFile = writeSession(folder.path(), Session());
    DeviceOverRecording playback(metaFile);
    Device& device = *playback.device();
    QSignalSpy frames(&device, &Device::sigNewBasebandFrame);
    QSignalSpy failed(&device, &Device::playbackFailed);
    QSignalSpy state(&device, &Device::playbackStateChanged);
    MessageLog log;
    // Configured with loop mode on by default. The pass after the current one must open the index
    // file again.
    ASSERT_TRUE(device.configure(SarvikDeviceConfiguration()).success);
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 1; }));
    // Clears the spy so that only the change to stopped, which the failure causes, is counted.
    state.clear();
    ASSERT_TRUE(QFile::remove(metaFile));

    ASSERT_TRUE(waitUntil([&] { return failed.count() >= 1; }));
    const QString reason = QStringLiteral("the recording cannot be opened: ") + metaFile;
    // The failure names its cause and the path it could not open.
    EXPECT_EQ(QList<QVariant> { reason }, failed.takeFirst());
    EXPECT_EQ(Device::StoppedState, device.playbackState());
    EXPECT_EQ(1, state.count());
    // The same reason goes to the log once, behind "playback stopped".
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: playback stopped: ") + reason));
}

// A recording whose data file holds zeros in place of its presence lines
// (as a power loss may leave it): none of its records can be played. The
// player stops at the end of its first pass instead of playing nothing for
// ever, and the playback bar hears why.
TEST(DevicePlaybackTest, ARecordingOfWhichNoRecordCanBePlayedStopsThePlaybackAndSaysWhy)
{
    // The data type of presence single records, as in the mask 0x3000 above.
    constexpr quint32 presenceSingle = 0x1000;
    QTemporaryDir folder;
    SessionWriter writer(folder.path());
    // The first record is the CSV header line. The record parser skips such a line as no module
    // message.
    writer.addRecord(
        presenceSingle, QByteArray("TimeStamp;Counter;PresenceState;Distance;Direction;SignalQuality\n"), 0);
    // Twenty data lines, 50 ms apart, after the header. Each one would be playable before the data
    // files are overwritten.
    for (quint32 i = 1; i <= 20; ++i)
        writer.addRecord(presenceSingle, QByteArray("2024-01-01T00:00:00.000+00:00;1;2;0.5;1;80\n"), i * 50);
    writer.writeParameterFile(parameterText);
    const QString metaFile = writer.finish();
    // Each data file keeps its size but holds only zero bytes. The index file still points at
    // every record.
    for (const QString& name : QDir(folder.path()).entryList({ QStringLiteral("data_*") })) {
        QFile data(folder.filePath(name));
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        ASSERT_TRUE(data.write(QByteArray(int(data.size()), '\0')) == data.size());
    }
    DeviceOverRecording playback(metaFile);
    Device& device = *playback.device();
    QSignalSpy failed(&device, &Device::playbackFailed);
    MessageLog log;
    // Configure succeeds. The failure is found only by the pass that reads the zeros.
    ASSERT_TRUE(device.configure(SarvikDeviceConfiguration()).success);

    ASSERT_TRUE(waitUntil([&] { return failed.count() >= 1; }));
    const QString reason = QStringLiteral("the recording holds no record that can be played: ") + metaFile;
    EXPECT_EQ(QList<QVariant> { reason }, failed.takeFirst());
    EXPECT_EQ(Device::StoppedState, device.playbackState());
    // Stopped, and logged once, instead of looping over records that can never be played.
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: playback stopped: ") + reason));
}

TEST(DevicePlaybackTest, DescribesTheRecording)
{
    QTemporaryDir folder;
    // A session id that the description must repeat as it was given.
    SessionWriter writer(folder.path(), QStringLiteral("5d3c2b1a"));
    // Creation time in milliseconds since the epoch. The expected start is formatted from the same
    // value, so the test does not depend on the time zone.
    writer.setCreated(1700000000000);
    // Three records of 500 bytes each. The expected text gives the size as 1.5 kB.
    const QByteArray record(500, 'r');
    // The types are listed in the expected text in the same order as these records were added.
    writer.addRecord(0x1, record, 0);
    writer.addRecord(0x40000, record, 1000);
    writer.addRecord(0x10000, record, 2000);
    writer.writeParameterFile(parameterText);
    // The duration passed to finish: 3723000 ms is 3600000 + 120000 + 3000, which the text shows
    // as 1 hour 2 minutes 3 seconds.
    DeviceOverRecording playback(writer.finish(3723000));
    Device& device = *playback.device();
    const QString start = QDateTime::fromMSecsSinceEpoch(1700000000000).toString(Qt::ISODate);
    EXPECT_EQ(QStringLiteral("Started: ") + start
            + QStringLiteral("\nDuration: 1 hour 2 minutes 3 seconds\nSize: 1.5 kB\nSession ID: 5d3c2b1a\n"
                             "Meta file version: 1.3\n\nData types included in recording:\n[0] Baseband A/P\n"
                             "[1] Respiration Normalized Moving List\n[2] Vital Signs\n"),
        device.playbackMetaString());
    EXPECT_EQ(QString::fromLatin1(parameterText), device.playbackParams());
    // True for these records: the session holds 0x10000, which is listed as Vital Signs, and
    // 0x40000, listed as Respiration Normalized Moving List.
    EXPECT_TRUE(device.supportsVitalSignsData());
    EXPECT_TRUE(device.supportsNormalizedMovementList());
    // True only when every bit of the mask is in the recording. 0x2 was never recorded, so 0x1 |
    // 0x2 is false.
    EXPECT_TRUE(device.recordingHasDataTypes(0x1 | 0x10000));
    EXPECT_FALSE(device.recordingHasDataTypes(0x1 | 0x2));

    // The texts stay as they were read, whatever becomes of the files.
    QFile::remove(folder.filePath(QStringLiteral("sarvik_parameter_file.par")));
    EXPECT_EQ(QString::fromLatin1(parameterText), device.playbackParams());
}

TEST(DevicePlaybackTest, ParameterTextTooLargeToShowIsNotRead)
{
    QTemporaryDir folder;
    DeviceOverRecording playback(writeSession(folder.path(), Session()));
    // 2 × 1024 × 1024 × 1024 = 2147483648 bytes, one more than the largest int, so the product is
    // computed in qint64. The file is enlarged after the recording has opened.
    QFile::resize(
        folder.filePath(QStringLiteral("sarvik_parameter_file.par")), qint64(2) * 1024 * 1024 * 1024);
    MessageLog log;
    // The text is not shown. A single warning takes its place.
    EXPECT_EQ(QString(), playback.device()->playbackParams());
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: parameter file too large to show:")));
    EXPECT_FALSE(playback.device()->supportsVitalSignsData());
}

struct ProfileRow {
    const char* name;
    quint32 profile;
    QList<quint32> applications;
};

void PrintTo(const ProfileRow& row, std::ostream* os)
{
    *os << row.name;
}

class DevicePlaybackProfileTest : public ::testing::TestWithParam<ProfileRow> { };

TEST_P(DevicePlaybackProfileTest, OpensWithTheApplicationsOfItsProfile)
{
    QTemporaryDir folder;
    Session session;
    session.profile = GetParam().profile;
    FakeAppFactory factory;
    DeviceOverRecording playback(writeSession(folder.path(), session), &factory);
    // The applications the factory was asked for, for this profile alone. An empty list means none
    // was asked for.
    EXPECT_EQ(GetParam().applications, factory.asked());
    EXPECT_FLOAT_EQ(0.4f, float(playback.device()->moduleInfo().zoneMin));
    // Every profile row uses the default parameter file, so the zone starts at its zone span's 0.4
    // and RangeVec appears in the metadata as two numbers.
    EXPECT_EQ(
        (QVariantList { 0.2f, 9.4f }), playback.device()->moduleInfo().metadata.value("RangeVec").toList());
}

// Each row pairs a profile with the application the Device asks for when it opens such a
// recording. The last row expects an empty list.
INSTANTIATE_TEST_SUITE_P(Profiles, DevicePlaybackProfileTest,
    ::testing::Values(ProfileRow { "BabyRespiration", 0x47FABEBA, { 0x40 } },
        ProfileRow { "AdultRespirationMemoryOptimised", 0x4AC5D074, { 0x200 } },
        // Recorded in a profile that no application plays back.
        ProfileRow { "NoApplication", 0x6B5C1609, {} }),
    [](const ::testing::TestParamInfo<ProfileRow>& row) { return std::string(row.param.name); });

// A raw-radar session takes its zone from the raw-radar parameter file.
TEST(DevicePlaybackTest, RawRadarRecordingOpensWithItsOwnParameters)
{
    QTemporaryDir folder;
    Session session;
    // A raw-radar session: profile 0, and no module parameter file.
    session.profile = 0;
    session.parameters.reset();
    const QString path = writeSession(folder.path(), session);
    {
        // Writes the raw-radar parameter file into the session folder. The block closes the file
        // object before the recording is opened.
        const std::unique_ptr<RecordingParameterFile> parameters
            = RecordingParameterFile::create(folder.path());
        ASSERT_TRUE(parameters);
        parameters->setDownConversion(1);
        parameters->setDetectionZoneStart(0.25);
        parameters->setDetectionZoneEnd(3.5);
        parameters->setDetectionZoneStep(0.05);
    }
    FakeAppFactory factory;
    DeviceOverRecording playback(path, &factory);
    const SarvikDeviceInfo& info = playback.device()->moduleInfo();
    // A raw-radar recording asks for application 0x100.
    EXPECT_EQ(QList<quint32> { 0x100 }, factory.asked());
    EXPECT_DOUBLE_EQ(0.25, info.zoneMin);
    EXPECT_DOUBLE_EQ(3.5, info.zoneMax);
    EXPECT_DOUBLE_EQ(0.05, info.zoneStep);
    // Comes from the DownConversion value of 1 set above.
    EXPECT_TRUE(info.downconversion);
    // There is no module parameter file, so there is no parameter text to show.
    EXPECT_EQ(QString(), playback.device()->playbackParams());
}

// A parameter file, and what the recording plays with and reports when it is opened with that
// file.
struct ParameterRow {
    const char* name;
    // The module parameter file, or for a raw-radar recording (profile 0)
    // the raw-radar parameter file.
    bool rawRadar;
    QByteArray text;
    // The zone and step the recording plays with, and the zone its playback
    // reports to the application.
    double zoneMin;
    double zoneMax;
    double zoneStep;
    float reportedStart;
    float reportedEnd;
    // The values the notice names; empty: no notice.
    const char* refused;
};

void PrintTo(const ParameterRow& row, std::ostream* os)
{
    *os << row.name;
}

class DevicePlaybackParameterTest : public ::testing::TestWithParam<ParameterRow> { };

// A parameter file comes from disk: values no module can have (not numbers,
// infinite, reversed, beyond the radar's reach, a bin step of 0 or below)
// would draw axes of "NaN", upside down or hundreds of metres long. The
// recording plays with the defaults instead, and says so in one line.
TEST_P(DevicePlaybackParameterTest, PlaysWithTheDefaultsInsteadOfValuesNoModuleCanHave)
{
    const ParameterRow& row = GetParam();
    QTemporaryDir folder;
    Session session;
    // The raw-radar row writes its text under the raw-radar file name and leaves out the module
    // file. A module row replaces the module file's text.
    if (row.rawRadar) {
        session.profile = 0;
        session.parameters.reset();
        QFile file(folder.filePath(RecordingParameterFile::fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.text);
    } else {
        session.parameters = row.text;
    }
    const QString path = writeSession(folder.path(), session);
    FakeAppFactory factory;
    // The log is created before the Device, so the warning written while the recording opens is
    // caught.
    const MessageLog log;
    DeviceOverRecording playback(path, &factory);
    Device& device = *playback.device();
    const SarvikDeviceInfo& info = device.moduleInfo();
    EXPECT_DOUBLE_EQ(row.zoneMin, info.zoneMin);
    EXPECT_DOUBLE_EQ(row.zoneMax, info.zoneMax);
    EXPECT_DOUBLE_EQ(row.zoneStep, info.zoneStep);

    const QString refused = QString::fromLatin1(row.refused);
    // An empty refused field means that every value was kept, so there is no notice.
    if (refused.isEmpty()) {
        EXPECT_EQ(QString(), device.recordingNoticeString());
    } else {
        EXPECT_EQ(QStringLiteral("The recording's parameter file holds values no module can have (%1): it "
                                 "plays with defaults in their place.")
                      .arg(refused),
            device.recordingNoticeString());
        // The notice is logged once as a warning, with the same text the user reads.
        EXPECT_EQ(1, log.count(QStringLiteral("WARNING: ") + device.recordingNoticeString()))
            << log.messages().join(QLatin1Char('\n')).toStdString();
    }

    ASSERT_EQ(1, FakeAppFactory::applicationsOf(device).size());
    FakeDeviceApp* app = FakeAppFactory::applicationsOf(device).at(0);
    // The application configures the playback connection, which reports a zone back to the
    // application through the reported fields.
    app->onExecute
        = [&device](FakeDeviceApp& self) { return self.keep(device.configure(SarvikDeviceConfiguration())); };
    device.setDeviceAppActivatedAt(0, true);
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    EXPECT_FLOAT_EQ(row.reportedStart, app->reportedZoneStart);
    EXPECT_FLOAT_EQ(row.reportedEnd, app->reportedZoneEnd);
}

// A module parameter file with the given range vector and zone span, each written between braces.
QByteArray moduleParameters(const char* rangeVector, const char* zoneSpan)
{
    return QByteArray("# module parameters\nRangeVec = {") + rangeVector + "};\nZoneSpan = {" + zoneSpan
        + "};\n";
}

// A raw-radar parameter file under [General], with down conversion on and the given zone start,
// end and step.
QByteArray rawParameters(const char* start, const char* end, const char* step)
{
    return QByteArray("[General]\nDownConversion=1\nDetectionZoneStart=") + start
        + "\nDetectionZoneEnd=" + end + "\nDetectionZoneStep=" + step + "\n";
}

constexpr double ospreyDefaultStep = SarvikDeviceInfo::defaultZoneStep;
constexpr double chipBinLength = SarvikDeviceInfo::radarBinLength;
// A refused raw-radar file names all three keys, even when only one of them is bad.
const char* const rawKeys = "DetectionZoneStart, DetectionZoneEnd, DetectionZoneStep";

// A refused RangeVec keeps the zone span and reports that span as the zone. A refused ZoneSpan
// gives a zone of 0.4 to 9.4 and still reports the range vector. A refused raw-radar file falls
// back to −0.4 to 30 with the chip's bin length. A zone span of 1.05 − 1.0 = 0.05 is refused,
// while 1.0514 − 1.0 = 0.0514 is kept.
INSTANTIATE_TEST_SUITE_P(Files, DevicePlaybackParameterTest,
    ::testing::Values(ParameterRow { "ModuleUsable", false, moduleParameters("0.2, 9.4", "0.4, 5.0"), 0.4f,
                          5.0f, ospreyDefaultStep, 0.2f, 9.4f, "" },
        ParameterRow { "ModuleAtTheRadarsReach", false, moduleParameters("-0.4, 30", "-0.4, 30"), -0.4f, 30.0,
            ospreyDefaultStep, -0.4f, 30.0f, "" },
        ParameterRow { "RangeVectorNotANumber", false, moduleParameters("nan, 9.4", "0.4, 5.0"), 0.4f, 5.0f,
            ospreyDefaultStep, 0.4f, 5.0f, "RangeVec" },
        ParameterRow { "RangeVectorInfinite", false, moduleParameters("0.2, inf", "0.4, 5.0"), 0.4f, 5.0f,
            ospreyDefaultStep, 0.4f, 5.0f, "RangeVec" },
        ParameterRow { "RangeVectorReversed", false, moduleParameters("9.4, 0.2", "0.4, 5.0"), 0.4f, 5.0f,
            ospreyDefaultStep, 0.4f, 5.0f, "RangeVec" },
        ParameterRow { "RangeVectorBeyondReach", false, moduleParameters("0.2, 3e38", "0.4, 5.0"), 0.4f, 5.0f,
            ospreyDefaultStep, 0.4f, 5.0f, "RangeVec" },
        ParameterRow { "ZoneSpanNotANumber", false, moduleParameters("0.2, 9.4", "nan, nan"), 0.4, 9.4,
            ospreyDefaultStep, 0.2f, 9.4f, "ZoneSpan" },
        ParameterRow { "ZoneSpanReversed", false, moduleParameters("0.2, 9.4", "5.0, 0.4"), 0.4, 9.4,
            ospreyDefaultStep, 0.2f, 9.4f, "ZoneSpan" },
        ParameterRow { "ZoneSpanBeyondReach", false, moduleParameters("0.2, 9.4", "-0.9, 191"), 0.4, 9.4,
            ospreyDefaultStep, 0.2f, 9.4f, "ZoneSpan" },
        ParameterRow { "BothHuge", false, moduleParameters("1e30, 2e30", "-inf, 1e30"), 0.4, 9.4,
            ospreyDefaultStep, 0.4f, 9.4f, "RangeVec, ZoneSpan" },
        // Shorter than one of the bins the recording plays with: no bin, an
        // axis from "1.00 m" to "1.00 m".
        ParameterRow { "RangeVectorShorterThanABin", false, moduleParameters("1.0, 1.0000001", "0.4, 5.0"),
            0.4f, 5.0f, ospreyDefaultStep, 0.4f, 5.0f, "RangeVec" },
        ParameterRow { "ZoneSpanShorterThanABin", false, moduleParameters("0.2, 9.4", "1.0, 1.05"), 0.4, 9.4,
            ospreyDefaultStep, 0.2f, 9.4f, "ZoneSpan" },
        ParameterRow { "ZoneSpanOfOneBin", false, moduleParameters("0.2, 9.4", "1.0, 1.0514"), 1.0f, 1.0514f,
            ospreyDefaultStep, 0.2f, 9.4f, "" },
        ParameterRow {
            "RawUsable", true, rawParameters("0.25", "3.5", "0.05"), 0.25, 3.5, 0.05, 0.25f, 3.5f, "" },
        ParameterRow { "RawInTheModulesSinglePrecision", true,
            rawParameters("-0.4000000059604645", "30", "0.0514"), -0.4000000059604645, 30.0, 0.0514, -0.4f,
            30.0f, "" },
        ParameterRow { "RawStartNotANumber", true, rawParameters("nan", "3.5", "0.05"), -0.4, 30.0,
            chipBinLength, -0.4f, 30.0f, rawKeys },
        ParameterRow { "RawEndInfinite", true, rawParameters("0.25", "inf", "0.05"), -0.4, 30.0,
            chipBinLength, -0.4f, 30.0f, rawKeys },
        ParameterRow { "RawReversed", true, rawParameters("3.5", "0.25", "0.05"), -0.4, 30.0, chipBinLength,
            -0.4f, 30.0f, rawKeys },
        ParameterRow { "RawBeyondReach", true, rawParameters("0.25", "3e38", "0.05"), -0.4, 30.0,
            chipBinLength, -0.4f, 30.0f, rawKeys },
        ParameterRow { "RawStepZero", true, rawParameters("0.25", "3.5", "0"), -0.4, 30.0, chipBinLength,
            -0.4f, 30.0f, rawKeys },
        ParameterRow { "RawStepNegative", true, rawParameters("0.25", "3.5", "-0.05"), -0.4, 30.0,
            chipBinLength, -0.4f, 30.0f, rawKeys },
        ParameterRow { "RawStepHuge", true, rawParameters("0.25", "3.5", "1e30"), -0.4, 30.0, chipBinLength,
            -0.4f, 30.0f, rawKeys },
        ParameterRow { "RawWithoutItsStep", true,
            "[General]\nDetectionZoneStart=0.25\nDetectionZoneEnd=3.5\n", -0.4, 30.0, chipBinLength, -0.4f,
            30.0f, rawKeys }),
    [](const ::testing::TestParamInfo<ParameterRow>& row) { return std::string(row.param.name); });

// The zone a recording was made with is named by the text header the
// program writes before its application data (the module parameter file
// holds the module's range, not the user's zone); without a header, or with
// one whose zone no module can have, the range vector stands in.
TEST(DevicePlaybackTest, RecordedZoneIsTheOneItsTextHeaderNames)
{
    // One presence single message, stripped of its head as the recorder stores it. Every row plays
    // the same message.
    const QByteArray single = payloadOf(simmodule::presence_single_message({ 1, 1, 2.0f, 0, 80 }));
    const struct {
        const char* what;
        // The header of the presence data; empty: none.
        QByteArray header;
        // What the recording plays with: the zone, and the sensitivity.
        float zoneStart;
        float zoneEnd;
        // Empty when the header names no sensitivity, or when there is no header at all.
        std::optional<quint32> sensitivity;
    } table[] = {
        { "a header", "# Log header\n# Detection zone: 1.2 to 5.1\n# Sensitivity: 7\n", 1.2f, 5.1f, 7u },
        { "none", QByteArray(), 0.2f, 9.4f, std::nullopt },
        { "a zone no module can have", "# Detection zone: 1 to 1e30\n# Sensitivity: 3\n", 0.2f, 9.4f, 3u },
        { "a reversed zone", "# Detection zone: 5.1 to 1.2\n", 0.2f, 9.4f, std::nullopt },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        QTemporaryDir folder;
        SessionWriter writer(folder.path());
        writer.writeParameterFile(parameterText);
        // A baseband record before and after the presence record, so the header sits between other
        // data, as it would in a session.
        writer.addRecord(basebandAmplitudePhase, basebandRecord(0), 0);
        if (!row.header.isEmpty())
            writer.addUserHeader(Sarvik::PresenceSingleDataType, row.header, 10);
        writer.addRecord(Sarvik::PresenceSingleDataType, single, 10);
        writer.addRecord(basebandAmplitudePhase, basebandRecord(1), 100);
        FakeAppFactory factory;
        DeviceOverRecording playback(writer.finish(), &factory);
        const SarvikDeviceInfo& info = playback.device()->moduleInfo();
        // The zone read back from the opened recording. A zone no module can have, or no header,
        // falls back to the 0.2 to 9.4 range vector.
        const std::optional<TextLogHeader::Zone> zone = PlaybackControl::recordedZone(info);
        ASSERT_TRUE(zone);
        EXPECT_FLOAT_EQ(row.zoneStart, float(zone->start));
        EXPECT_FLOAT_EQ(row.zoneEnd, float(zone->end));
        // The sensitivity is read even when the header's zone is refused. The row with a zone no
        // module can have still expects 3.
        EXPECT_EQ(row.sensitivity, PlaybackControl::recordedSensitivity(info));
    }
}

// A second recording replaces the first: its player, its texts, its
// applications.
TEST(DevicePlaybackTest, NextRecordingReplacesThePrevious)
{
    QTemporaryDir first;
    QTemporaryDir second;
    FakeAppFactory factory;
    DeviceOverRecording playback(writeSession(first.path(), Session()), &factory);
    Device& device = *playback.device();
    const QString firstText = device.playbackMetaString();
    Session baby;
    // The second recording uses the baby respiration profile, so a different application must be
    // asked for.
    baby.profile = 0x47FABEBA;
    baby.records = 20;
    // Clears what the first recording asked for, so that only the second one's requests are
    // compared.
    factory.clear();
    ASSERT_TRUE(device.setRecordingUrl(urlOf(writeSession(second.path(), baby))));
    EXPECT_EQ(QList<quint32> { 0x40 }, factory.asked());
    // Twenty records 100 ms apart end at 19 × 100 = 1900 ms, which the text shows as "1 second".
    EXPECT_EQ(1900, device.playbackDuration());
    EXPECT_NE(firstText, device.playbackMetaString());
    EXPECT_TRUE(device.playbackMetaString().contains(QStringLiteral("Duration: 1 second")));
}

} // namespace
