// The recorder under pressure: a disk that fills up in the middle of a
// session, a directory that cannot be made, callbacks that throw, a disk
// slower than the data, and starts, stops and packets from several threads
// at once. Whatever happens, what was written stays readable.
#include <linkwell/DataReader.hpp>
#include <linkwell/DataRecorder.hpp>

#include "recording/RecordFormats.hpp"
#include "support/FileSizeLimit.hpp"
#include "support/ProcessResources.hpp"
#include "support/RecordingLogger.hpp"
#include "support/SessionFiles.hpp"
#include "support/SimulatedConnection.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <thread>

using Sarvik::ByteDataType;
using Sarvik::DataRecorder;
using Sarvik::DataType;
using Sarvik::FloatDataType;
using Sarvik::PreferredSplitSize;
using Sarvik::RecordingOptions;
using Sarvik::RespirationDataType;
using Sarvik::SleepStageDataType;
using Sarvik::StringDataType;
using testsupport::byte_message;
using testsupport::eventually;
using testsupport::files_under;
using testsupport::payloads;
using testsupport::read_session;
using testsupport::RecordingLogger;
using testsupport::TempDir;

namespace {

// The texts handed to a recorder's error callback.
class Errors {
public:
    void attach(DataRecorder& recorder)
    {
        recorder.set_error_callback([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(text);
        });
    }
    std::vector<std::string> texts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    size_t count() const { return texts().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// The failures that the error texts stand for: one for each text told in
// full, n for each summary "<n> more recording failures (last: ...)".
long long failures_told(const std::vector<std::string>& texts)
{
    long long told = 0;
    for (const std::string& text : texts) {
        const std::regex summary("^([0-9]+) more recording failures? \\(last: .*\\)$");
        std::smatch match;
        told += std::regex_match(text, match, summary) ? std::stoll(match[1]) : 1;
    }
    return told;
}

// Holds a recorder's thread, as a disk that takes no write for as long as
// the test likes: a new base name closes the byte-data file, whose
// file-available callback waits there until the gate opens (at the latest
// when the gate goes). `held` runs on the recorder thread as it stops.
class Gate {
public:
    ~Gate() { open(); }

    void hold(DataRecorder& recorder, std::function<void()> held = nullptr)
    {
        recorder.subscribe_to_file_available(ByteDataType, [this, held](DataType, const std::string&) {
            if (!std::exchange(first_, false))
                return;
            if (held)
                held();
            entered_.set_value();
            opened_.wait();
        });
        recorder.process(ByteDataType, byte_message({ 0xEE }));
        recorder.set_basename_for_data_type(ByteDataType, "sarvik_databyte_held");
        ASSERT_EQ(std::future_status::ready, entered_.get_future().wait_for(std::chrono::seconds(60)));
    }

    void open()
    {
        if (!std::exchange(open_, true))
            go_.set_value();
    }

private:
    bool first_ = true; // recorder thread
    bool open_ = false;
    std::promise<void> entered_;
    std::promise<void> go_;
    std::shared_future<void> opened_ = go_.get_future().share();
};

// The write system calls the calling thread has made, as the kernel counts
// them; none where it does not say.
std::optional<long long> write_calls_of_this_thread()
{
    return testsupport::write_calls("/proc/thread-self/io");
}

// The write calls a recorder thread makes from the release of its gate to
// the close of its index file.
struct WriteCalls {
    bool counted() const { return released && closed; }
    long long from_release_to_close() const { return *closed - *released; }

    std::optional<long long> released;
    std::optional<long long> closed;
};

// Every index file of the sessions under a directory.
std::vector<std::string> index_files_under(const std::string& root)
{
    std::vector<std::string> found;
    for (const auto& name : files_under(root))
        if (name.find("sarvik_recording_meta") != std::string::npos)
            found.push_back(root + "/" + name);
    return found;
}

class RecorderFailure : public testing::Test {
protected:
    RecorderFailure()
    {
        options.set_session_id("3c1d9f00-aaaa-4bbb-8ccc-0123456789ab");
        errors.attach(*recorder);
    }

    // The size of the one data file whose name holds the text; 0 while
    // there is none.
    std::uintmax_t data_file_size(const std::string& name_part) const
    {
        for (const auto& name : files_under(dir.path()))
            if (name.find(name_part) != std::string::npos)
                return std::filesystem::file_size(dir.path() + "/" + name);
        return 0;
    }

    // Records byte and float data with the recorder thread held at the
    // gate; `writes` counts that thread's write calls from the gate's
    // release to the close of the index file.
    void start_held(Gate& gate)
    {
        recorder->subscribe_to_meta_file_available(
            [this](const std::string&, const std::string&) { writes.closed = write_calls_of_this_thread(); });
        ASSERT_EQ(0, recorder->start_recording(ByteDataType | FloatDataType, dir.path(), options));
        gate.hold(*recorder, [this] { writes.released = write_calls_of_this_thread(); });
    }

    std::string index_file() const
    {
        const auto found = index_files_under(dir.path());
        EXPECT_EQ(1u, found.size()) << testing::PrintToString(found);
        return found.empty() ? std::string() : found.front();
    }

    TempDir dir;
    RecordingLogger log;
    RecordingOptions options;
    Errors errors;
    WriteCalls writes;
    std::unique_ptr<DataRecorder> recorder = std::make_unique<DataRecorder>(log);
};

TEST_F(RecorderFailure, AFullDiskLosesOnlyThePacketsThatDidNotFit)
{
    ASSERT_EQ(0, recorder->start_recording(ByteDataType | FloatDataType, dir.path(), options));
    std::vector<Bytes> records;
    for (uint8_t i = 0; i < 8; ++i)
        records.push_back(Bytes(4000, i));
    for (int i = 0; i < 3; ++i)
        recorder->process(ByteDataType, byte_message(records[size_t(i)]));
    ASSERT_TRUE(eventually([&] { return data_file_size("sarvik_databyte_") == 12000; }));
    {
        // Room for half of the next record.
        const testsupport::FileSizeLimit limit(14000);
        for (int i = 3; i < 6; ++i)
            recorder->process(ByteDataType, byte_message(records[size_t(i)]));
        // A small record of another type fits: once it is written, so are
        // the three before it.
        recorder->process(FloatDataType, { 0xA0, 0x12, 0x7F });
        ASSERT_TRUE(eventually([&] { return data_file_size("sarvik_datafloat_") == 1; }));
    }
    // Room again: recording goes on behind the last record that fitted.
    for (int i = 6; i < 8; ++i)
        recorder->process(ByteDataType, byte_message(records[size_t(i)]));
    recorder.reset();

    // The first failure in full, the other two when the recording stops.
    const std::vector<std::string> texts = errors.texts();
    ASSERT_EQ(2u, texts.size()) << testing::PrintToString(texts);
    EXPECT_EQ(0u, texts[0].rfind("failed writing file " + dir.path(), 0)) << texts[0];
    EXPECT_NE(std::string::npos, texts[0].find("File too large"));
    EXPECT_EQ(0u, texts[1].rfind("2 more recording failures (last: failed writing file " + dir.path(), 0))
        << texts[1];
    std::vector<Sarvik::DataRecord> byte_records = read_session(index_file());
    byte_records.erase(std::remove_if(byte_records.begin(), byte_records.end(),
                           [](const Sarvik::DataRecord& r) { return r.data_type != ByteDataType; }),
        byte_records.end());
    EXPECT_EQ((std::vector<Bytes> { records[0], records[1], records[2], records[6], records[7] }),
        payloads(byte_records));
    EXPECT_EQ(20000u, data_file_size("sarvik_databyte_"));
}

// A disk that stays full while the module streams: the first failure is
// told in full at once, the rest in summaries at most once a second and
// when the recording stops, whose counts add up to every packet lost; the
// type whose file still has room records on. Counted over the run, however
// long a loaded machine makes it.
TEST_F(RecorderFailure, AFullDiskIsToldOnceAndThenAtMostOnceASecond)
{
    ASSERT_EQ(0, recorder->start_recording(ByteDataType | FloatDataType, dir.path(), options));
    recorder->process(ByteDataType, byte_message(Bytes(4000, 0xB0)));
    ASSERT_TRUE(eventually([&] { return data_file_size("sarvik_databyte_") == 4000; }));
    constexpr int lost = 3000;
    const auto started = std::chrono::steady_clock::now();
    {
        // No room for another byte-data record; the float records are small.
        const testsupport::FileSizeLimit limit(4000);
        for (int i = 0; i < lost; ++i) {
            recorder->process(ByteDataType, byte_message(Bytes(100, uint8_t(i))));
            if (i % 100 == 0)
                recorder->process(FloatDataType, { 0xA0, 0x12, uint8_t(i / 100) });
        }
        recorder.reset();
    }
    const auto seconds
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
              .count();

    const std::vector<std::string> texts = errors.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(0u, texts.front().rfind("failed writing file " + dir.path(), 0)) << texts.front();
    EXPECT_NE(std::string::npos, texts.front().find("File too large")) << texts.front();
    EXPECT_LE(texts.size(), size_t(2 + seconds)) << testing::PrintToString(texts);
    EXPECT_EQ(lost, failures_told(texts)) << testing::PrintToString(texts);

    // Readable up to the last record that fitted; the floats are all there.
    const std::vector<Sarvik::DataRecord> records = read_session(index_file());
    std::vector<Bytes> bytes;
    std::vector<Bytes> floats;
    for (const Sarvik::DataRecord& record : records)
        (record.data_type == ByteDataType ? bytes : floats).push_back(record.data);
    EXPECT_EQ(std::vector<Bytes> { Bytes(4000, 0xB0) }, bytes);
    EXPECT_EQ(size_t(lost / 100), floats.size());
}

// A folder that no file can be made in any more (what a read-only mount
// does; here the session directory replaced by a file, which holds for root
// too): every packet needs a new data file and fails. The error callback and
// the log hear of it in a few lines, not in a few for each packet.
TEST_F(RecorderFailure, AFolderThatTakesNoNewFileIsToldInAFewLines)
{
    PreferredSplitSize split;
    split.set_byte_count(1);
    options.set_file_split_size(split);
    ASSERT_EQ(0, recorder->start_recording(ByteDataType, dir.path(), options));
    recorder->process(ByteDataType, byte_message({ 0 }));
    const std::string session_directory = recorder->get_recording_directory(ByteDataType);
    // Closed at once, under its final name.
    ASSERT_TRUE(eventually([&] {
        for (const auto& name : files_under(dir.path()))
            if (name.find("sarvik_databyte_") != std::string::npos && name.find(".dat") != std::string::npos)
                return true;
        return false;
    }));
    std::filesystem::remove_all(session_directory);
    std::ofstream(session_directory) << "not a directory";

    constexpr int lost = 2000;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < lost; ++i)
        recorder->process(ByteDataType, byte_message({ uint8_t(i) }));
    recorder.reset();
    const auto seconds
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
              .count();

    const std::vector<std::string> texts = errors.texts();
    // The vanished directory once, the failed opens, and what the close of
    // the session could not do there.
    EXPECT_LE(texts.size(), size_t(4 + seconds)) << testing::PrintToString(texts);
    EXPECT_GE(failures_told(texts), lost) << testing::PrintToString(texts);
    const auto lines_with = [&](const std::string& part) {
        int lines = 0;
        for (const std::string& text : log.texts())
            lines += text.find(part) != std::string::npos;
        return lines;
    };
    // The first failure is told in full: the failed open, or the vanished
    // directory when the recorder saw it go before it tried to open a file
    // there (then the failed opens are only counted, within the second).
    EXPECT_GE(lines_with("session directory vanished: ") + lines_with("failed to open file: "), 1)
        << testing::PrintToString(texts);
    for (const char* part :
        { "failed to open file: ", "WARNING: failed to ensure file open for data type: " })
        EXPECT_LE(lines_with(part), 2 + seconds) << part;
    EXPECT_LE(lines_with(" more recording failures (last: "), 2 + seconds);
}

// The disk fills in the middle of the last line of a respiration CSV file,
// and the recording stops: the file ends with the last whole line, the one
// before the failure, as the index says; nothing of the line cut short is
// left in it for a reader of the CSV file to take for a record.
TEST_F(RecorderFailure, ARecordTheDiskCutShortLeavesNothingOfItInItsFile)
{
    ASSERT_EQ(0, recorder->start_recording(RespirationDataType, dir.path(), options));
    const auto respiration = [](uint32_t rpm) {
        return testsupport::PayloadBuilder()
            .u8(0x50)
            .u32(0x2375FE26)
            .u32(rpm)
            .u32(1)
            .u32(rpm)
            .f32(1.5f)
            .f32(0.25f)
            .u32(80);
    };
    // Fifty lines: the file is larger than the index file, which the limit
    // below leaves room to close.
    for (uint32_t rpm = 10; rpm < 60; ++rpm)
        recorder->process(RespirationDataType, respiration(rpm));
    const auto csv = [&] {
        for (const auto& name : files_under(dir.path()))
            if (name.find("sarvik_respiration_") != std::string::npos)
                return testsupport::read_text(dir.path() + "/" + name);
        return std::string();
    };
    ASSERT_TRUE(eventually([&] {
        const std::string text = csv();
        return std::count(text.begin(), text.end(), '\n') == 51;
    }));
    const std::string written = csv();
    {
        // Room for ten bytes of the next line.
        const testsupport::FileSizeLimit limit(written.size() + 10);
        recorder->process(RespirationDataType, respiration(60));
        recorder.reset();
    }
    EXPECT_EQ(written, csv());
    EXPECT_EQ(";1;59;1.5;0.25;80\n", written.substr(written.size() - 18));
    ASSERT_EQ(1u, errors.count()) << testing::PrintToString(errors.texts());
    EXPECT_NE(std::string::npos, errors.texts().front().find("File too large"));
    size_t indexed = 0;
    for (const Bytes& record : payloads(read_session(index_file())))
        indexed += record.size();
    EXPECT_EQ(written.size(),
        indexed + std::string("TimeStamp;State;RPM;ObjectDistance;ObjectMovement;SignalQuality\n").size());
}

TEST_F(RecorderFailure, ADirectoryThatCannotBeMadeIsTriedAgainWithTheNextPacket)
{
    const std::string missing = dir.path() + "/not/yet";
    ASSERT_EQ(0, recorder->start_recording(ByteDataType, missing, options));
    const std::string session = recorder->get_recording_directory(ByteDataType);
    recorder->process(ByteDataType, byte_message({ 1 }));
    ASSERT_TRUE(eventually([&] { return errors.count() == 1; }));
    EXPECT_EQ("failed to create session directory " + session, errors.texts().front());
    EXPECT_TRUE(log.wait_for("WARNING: failed to start recording of meta for data type: Byte data"));
    EXPECT_TRUE(log.wait_for("failed to create session directory\n  |-- directory: " + session));

    std::filesystem::create_directories(missing);
    recorder->process(ByteDataType, byte_message({ 2 }));
    recorder.reset();
    EXPECT_EQ(std::vector<Bytes> { { 2 } }, payloads(read_session(index_file())));
    EXPECT_EQ(1u, errors.count());
}

TEST_F(RecorderFailure, ASessionDirectoryThatVanishesIsReportedOnceAtTheNextWrite)
{
    ASSERT_EQ(0, recorder->start_recording(ByteDataType, dir.path(), options));
    recorder->process(ByteDataType, byte_message(Bytes(10, 1)));
    // Written: its data file holds it (the index file is opened before it).
    ASSERT_TRUE(eventually([&] { return data_file_size("sarvik_databyte_") == 10; }));
    const std::string session_directory = recorder->get_recording_directory(ByteDataType);
    std::filesystem::remove_all(session_directory);
    for (uint8_t i = 2; i < 6; ++i)
        recorder->process(ByteDataType, byte_message(Bytes(10, i)));
    const std::string told = "session directory vanished: " + session_directory;
    ASSERT_TRUE(eventually([&] { return errors.count() >= 1; }));
    recorder.reset();
    const auto texts = errors.texts();
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), told)) << testing::PrintToString(texts);
    EXPECT_EQ(told, texts.front());
}

TEST_F(RecorderFailure, ACallbackThatThrowsIsReportedAndRecordingGoesOn)
{
    PreferredSplitSize split;
    split.set_byte_count(1);
    options.set_file_split_size(split);
    recorder->subscribe_to_file_available(
        ByteDataType, [](DataType, const std::string&) { throw std::runtime_error("boom"); });
    ASSERT_EQ(0, recorder->start_recording(ByteDataType, dir.path(), options));
    for (uint8_t i = 0; i < 3; ++i)
        recorder->process(ByteDataType, byte_message({ i }));
    recorder.reset();

    EXPECT_EQ((std::vector<std::string> { "file available callback failed: boom",
                  "2 more recording failures (last: file available callback failed: boom)" }),
        errors.texts());
    EXPECT_EQ((std::vector<Bytes> { { 0 }, { 1 }, { 2 } }), payloads(read_session(index_file())));
}

TEST_F(RecorderFailure, WarnsOnceWhenPacketsPileUpFasterThanTheyAreWritten)
{
    PreferredSplitSize split;
    split.set_byte_count(1);
    options.set_file_split_size(split);
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    recorder->subscribe_to_file_available(
        ByteDataType, [gate](DataType, const std::string&) { gate.wait(); });
    ASSERT_EQ(0, recorder->start_recording(ByteDataType, dir.path(), options));
    recorder->process(ByteDataType, byte_message({ 0 })); // holds the recorder thread in the callback

    const Bytes big = byte_message(Bytes(1 << 20, 0x5A));
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(recorder->process(ByteDataType, big));
    go.set_value();
    recorder.reset();

    int warnings = 0;
    for (const auto& text : log.errors())
        warnings += text.find("MiB of packets wait to be recorded") != std::string::npos;
    EXPECT_EQ(1, warnings);
    EXPECT_EQ(71u, payloads(read_session(index_file())).size());
}

// The disk takes nothing while a module streams: the packets that wait are
// bounded. The recorder takes packets until they reach its bound, drops the
// ones after them and tells each drop through the error callback; every
// packet it took is recorded once the disk takes writes again.
TEST_F(RecorderFailure, PacketsBeyondTheBoundOfWhatWaitsAreDroppedAndTold)
{
    ASSERT_EQ(0, recorder->start_recording(ByteDataType, dir.path(), options));
    Gate gate;
    gate.hold(*recorder);
    constexpr int64_t limit = 128ll << 20; // as DataRecorder.hpp says
    constexpr size_t record_size = 1 << 20;
    const size_t handed = size_t(limit / record_size) + 8;
    std::vector<uint8_t> taken; // each record's every byte
    for (size_t i = 0; i < handed; ++i)
        if (recorder->process(ByteDataType, byte_message(Bytes(record_size, uint8_t(i)))))
            taken.push_back(uint8_t(i));
    gate.open();
    recorder.reset();

    // Up to the bound, and no further.
    const size_t dropped = handed - taken.size();
    EXPECT_LE(int64_t(taken.size() * record_size), limit);
    EXPECT_GE(taken.size() + 1, size_t(limit / record_size));
    const std::vector<std::string> texts = errors.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(
        0u, texts.front().rfind("packet of Byte data dropped: 128 MiB of packets wait to be recorded", 0))
        << texts.front();
    for (const std::string& text : texts)
        EXPECT_NE(std::string::npos, text.find("packet of Byte data dropped")) << text;
    EXPECT_EQ(int64_t(dropped), failures_told(texts)) << testing::PrintToString(texts);
    // Every packet taken is recorded, in order (read one by one: they are
    // many megabytes).
    Sarvik::DataReader reader;
    ASSERT_EQ(0, reader.open(index_file(), -1));
    EXPECT_EQ(Bytes { 0xEE }, reader.read_record().data);
    for (const uint8_t fill : taken) {
        const Sarvik::DataRecord record = reader.read_record();
        ASSERT_TRUE(record.is_valid && record.data == Bytes(record_size, fill)) << int(fill);
    }
    EXPECT_TRUE(reader.at_end());
}

// The disk took nothing for a while: many small records of two streams wait,
// and the recording is stopped. Once the disk takes writes again, the
// recorder writes the records whole, each data file's in few writes, and
// closes the recording right after them: from its release to the close of
// the index file its thread makes far fewer write calls than there are
// records, each of which a slow device would make it wait for.
TEST_F(RecorderFailure, ABacklogIsWrittenInFewWritesAndClosedRightAfterIt)
{
    if (!write_calls_of_this_thread())
        GTEST_SKIP() << "the kernel does not count the write calls of a thread";
    Gate gate;
    ASSERT_NO_FATAL_FAILURE(start_held(gate));
    constexpr int records = 10000;
    std::vector<Bytes> bytes { { 0xEE } };
    std::vector<Bytes> floats;
    for (int i = 0; i < records; ++i) {
        bytes.push_back(Bytes(60, uint8_t(i)));
        floats.push_back({ uint8_t(i) });
        ASSERT_TRUE(recorder->process(ByteDataType, byte_message(bytes.back())));
        ASSERT_TRUE(recorder->process(FloatDataType, { 0xA0, 0x12, uint8_t(i) }));
    }
    recorder->stop_recording(ByteDataType | FloatDataType);
    gate.open();
    recorder.reset();

    ASSERT_TRUE(writes.counted());
    EXPECT_LT(writes.from_release_to_close(), 2 * records / 20);
    EXPECT_TRUE(errors.texts().empty()) << testing::PrintToString(errors.texts());
    std::vector<Bytes> read_bytes;
    std::vector<Bytes> read_floats;
    for (const Sarvik::DataRecord& record : read_session(index_file()))
        (record.data_type == ByteDataType ? read_bytes : read_floats).push_back(record.data);
    EXPECT_EQ(bytes, read_bytes);
    EXPECT_EQ(floats, read_floats);
}

// The disk takes nothing for seconds while packets come a second apart, and
// the recording stops a second after the last: each record is dated by when
// the recorder took its packet, in its index entry and in its CSV line
// alike, and the recording lasts until the stop, not until the disk wrote
// it all.
TEST_F(RecorderFailure, RecordsAreDatedByWhenTheirPacketsCameNotByWhenTheyWereWritten)
{
    using Clock = std::chrono::system_clock;
    using std::chrono::milliseconds;
    const auto ms = [](Clock::time_point moment) {
        return std::chrono::duration_cast<milliseconds>(moment.time_since_epoch()).count();
    };
    // When a packet was handed over: between these two moments.
    struct Window {
        Clock::time_point from;
        Clock::time_point to;
    };
    const auto hand_over = [&](std::function<void()> handing) {
        const Clock::time_point from = Clock::now();
        handing();
        return Window { from, Clock::now() };
    };
    const Bytes stage = testsupport::PayloadBuilder().u8(0x50).u32(0x41083A02).u32(1).u32(2).u32(3);

    ASSERT_EQ(0, recorder->start_recording(ByteDataType | SleepStageDataType, dir.path(), options));
    Gate gate;
    const Window first = hand_over([&] { gate.hold(*recorder); }); // its packet opens the index file
    std::vector<Window> windows;
    for (uint8_t i = 1; i <= 3; ++i) {
        std::this_thread::sleep_for(milliseconds(1000));
        windows.push_back(hand_over([&] {
            recorder->process(ByteDataType, byte_message({ i }));
            recorder->process(SleepStageDataType, stage);
        }));
    }
    std::this_thread::sleep_for(milliseconds(1000));
    const Window stop = hand_over([&] { recorder->stop_recording(ByteDataType | SleepStageDataType); });
    std::this_thread::sleep_for(milliseconds(1000));
    gate.open();
    recorder.reset();

    Sarvik::DataReader reader;
    ASSERT_EQ(0, reader.open(index_file(), -1));
    // Index times are whole ms from the opening of the index file, itself
    // taken in whole ms, and the wall clock is read from the steady clock:
    // within 2 ms.
    const long long duration = reader.get_duration();
    EXPECT_GE(duration, ms(stop.from) - ms(first.to) - 2);
    EXPECT_LE(duration, ms(stop.to) - ms(first.from) + 2);
    std::vector<Sarvik::DataRecord> bytes;
    std::vector<Sarvik::DataRecord> lines;
    for (const Sarvik::DataRecord& record : read_session(index_file()))
        if (!record.is_csv_header())
            (record.data_type == ByteDataType ? bytes : lines).push_back(record);
    ASSERT_EQ(4u, bytes.size());
    ASSERT_EQ(3u, lines.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        const Window& window = windows[i];
        for (const Sarvik::DataRecord* record : { &bytes[i + 1], &lines[i] }) {
            EXPECT_GE(record->epoch, ms(window.from) - 2) << i;
            EXPECT_LE(record->epoch, ms(window.to) + 2) << i;
        }
        // Local time, three digits of ms and the zone: of one length, in
        // the order of time.
        const std::string line(lines[i].data.begin(), lines[i].data.end());
        const std::string stamp = line.substr(0, line.find(';'));
        EXPECT_LE(Sarvik::record_formats::csv_time_stamp(window.from - milliseconds(2)), stamp) << line;
        EXPECT_GE(Sarvik::record_formats::csv_time_stamp(window.to + milliseconds(2)), stamp) << line;
    }
}

// The disk took nothing for a while and is full when it takes writes again:
// a write of the byte data file fails for want of room, and the many
// records that still wait for that file are dropped at once rather than
// tried against the full disk write after write: from the release of the
// recorder thread to the close of the index file it makes a few write
// calls. Each record lost is told as one failure of that write, in the
// first failure in full and a summary at the stop. The float data file,
// whose records are small, keeps all of them; the byte data file keeps the
// records that fitted.
TEST_F(RecorderFailure, WhatWaitsForAFullDiskIsDroppedAtOnceAndToldOnce)
{
    if (!write_calls_of_this_thread())
        GTEST_SKIP() << "the kernel does not count the write calls of a thread";
    Gate gate;
    ASSERT_NO_FATAL_FAILURE(start_held(gate));
    // 32 MB of byte data waits, for a disk that has room for 1 MiB.
    constexpr int records = 8000;
    for (int i = 0; i < records; ++i) {
        ASSERT_TRUE(recorder->process(ByteDataType, byte_message(Bytes(4000, uint8_t(i)))));
        ASSERT_TRUE(recorder->process(FloatDataType, { 0xA0, 0x12, uint8_t(i) }));
    }
    recorder->stop_recording(ByteDataType | FloatDataType);
    const auto started = std::chrono::steady_clock::now();
    {
        const testsupport::FileSizeLimit limit(1 << 20);
        gate.open();
        recorder.reset();
    }
    const auto seconds
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
              .count();
    EXPECT_LT(seconds, 60);

    ASSERT_TRUE(writes.counted());
    EXPECT_LT(writes.from_release_to_close(), 20);
    std::vector<Bytes> bytes;
    size_t floats = 0;
    for (const Sarvik::DataRecord& record : read_session(index_file())) {
        if (record.data_type == ByteDataType)
            bytes.push_back(record.data);
        else
            ++floats;
    }
    EXPECT_EQ(size_t(records), floats);
    // The held record, and whole records up to the limit.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_LT(bytes.size(), size_t(records / 10));
    for (size_t i = 1; i < bytes.size(); ++i)
        ASSERT_EQ(Bytes(4000, uint8_t(i - 1)), bytes[i]) << i;
    const std::vector<std::string> texts = errors.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(0u, texts.front().rfind("failed writing file " + dir.path(), 0)) << texts.front();
    EXPECT_NE(std::string::npos, texts.front().find("File too large")) << texts.front();
    EXPECT_LE(texts.size(), size_t(2 + seconds)) << testing::PrintToString(texts);
    EXPECT_EQ(records - long(bytes.size() - 1), failures_told(texts)) << testing::PrintToString(texts);
}

// The disk took nothing for a while: many small records wait, whose index
// entries are many times their own bytes. Once the disk takes writes again,
// the index is written in a few large writes, as the records are, not in
// blocks of a few kilobytes.
TEST_F(RecorderFailure, TheIndexOfALargeBacklogIsWrittenInAFewLargeWrites)
{
    if (!write_calls_of_this_thread())
        GTEST_SKIP() << "the kernel does not count the write calls of a thread";
    Gate gate;
    ASSERT_NO_FATAL_FAILURE(start_held(gate));
    // 1.3 MB of entries for 40 KB of records.
    constexpr int records = 40000;
    for (int i = 0; i < records; ++i)
        ASSERT_TRUE(recorder->process(FloatDataType, { 0xA0, 0x12, uint8_t(i) }));
    recorder->stop_recording(ByteDataType | FloatDataType);
    gate.open();
    recorder.reset();

    ASSERT_TRUE(writes.counted());
    EXPECT_LT(writes.from_release_to_close(), 20);
    EXPECT_TRUE(errors.texts().empty()) << testing::PrintToString(errors.texts());
    std::vector<Bytes> floats;
    for (const Sarvik::DataRecord& record : read_session(index_file()))
        if (record.data_type == FloatDataType)
            floats.push_back(record.data);
    ASSERT_EQ(size_t(records), floats.size());
    for (int i = 0; i < records; ++i)
        ASSERT_EQ(Bytes { uint8_t(i) }, floats[size_t(i)]) << i;
}

TEST_F(RecorderFailure, AMalformedStreamIsWarnedAboutInAFewLinesAndRecordingGoesOn)
{
    ASSERT_EQ(0, recorder->start_recording(SleepStageDataType, dir.path(), options));
    const auto started = std::chrono::steady_clock::now();
    const Bytes short_stage
        = testsupport::PayloadBuilder().u8(0x50).u32(0x41083A02).u32(1).u32(2).u8(0).u8(0).u8(0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(recorder->process(SleepStageDataType, short_stage));
    recorder->process(
        SleepStageDataType, testsupport::PayloadBuilder().u8(0x50).u32(0x41083A02).u32(1).u32(2).u32(3));
    recorder.reset();
    const auto seconds
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
              .count();

    // The first refusal in full, then summaries whose counts add up to the
    // rest; the last of them when the recording stops.
    const std::string source = DataRecorder::data_type_to_string(SleepStageDataType) + ": ";
    std::vector<std::string> lines;
    for (const auto& text : log.errors())
        if (text.rfind(source, 0) == 0)
            lines.push_back(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(source + "message of 16 bytes refused (needs 17 bytes)", lines.front());
    EXPECT_LE(lines.size(), size_t(2 + seconds)) << testing::PrintToString(lines);
    long long told = 1;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_NE(std::string::npos, line.find(" more messages refused (last: 16 bytes, needs 17 bytes)"))
            << line;
        told += std::atoll(line.c_str() + source.size());
    }
    EXPECT_EQ(1000, told) << testing::PrintToString(lines);

    // The good message after them is recorded.
    const auto records = payloads(read_session(index_file()));
    ASSERT_EQ(1u, records.size());
    const std::string line(records.front().begin(), records.front().end());
    EXPECT_EQ(";1;2;3\n", line.substr(line.size() - 7)) << line;
}

TEST_F(RecorderFailure, StartsStopsAndPacketsFromManyThreadsLeaveReadableSessions)
{
    const DataType types[] = { ByteDataType, FloatDataType, StringDataType };
    std::atomic<bool> done { false };
    std::thread feeder([&] {
        for (uint8_t i = 0; !done; ++i) {
            recorder->process(ByteDataType, byte_message({ i }));
            recorder->process(FloatDataType, { 0xA0, 0x12, i });
        }
    });
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            RecordingOptions mine;
            mine.set_session_id(t % 2 ? "session-a" : "session-b");
            for (int round = 0; round < 100; ++round) {
                const DataType type = types[random() % 3];
                recorder->start_recording(type, dir.path(), mine);
                recorder->process(type, byte_message({ uint8_t(round) }));
                recorder->is_recording(type);
                recorder->get_recording_directory(type);
                if (random() % 2)
                    recorder->stop_recording(type);
            }
        });
    }
    for (auto& client : clients)
        client.join();
    done = true;
    feeder.join();
    recorder.reset();

    const auto indexes = index_files_under(dir.path());
    ASSERT_FALSE(indexes.empty());
    for (const auto& index : indexes) {
        EXPECT_EQ(std::string::npos, index.find(".writing")) << index;
        EXPECT_FALSE(read_session(index).empty()) << index;
    }
}

} // namespace
