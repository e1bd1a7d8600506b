/*
 * Tests the reader of a recording index file against index files built in a temporary directory by
 * IndexFileWriter. Many tests then damage the written file by patching, truncating or removing
 * bytes before opening it with RecordingMetaFile. The tests check record reading, type filters,
 * seeks by time and byte, saved positions, header printing, link resolution, refusal on open, and
 * how damaged entries and data files are passed over. stdout_of captures what the reader prints,
 * so that silence can be asserted as well as exact lines.
 */
#include "recording/RecordingMetaFile.hpp"

#include "support/IndexFileWriter.hpp"
#include "support/TestSupport.hpp"

#include "support/StdoutCapture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using testsupport::bytes_of;
using testsupport::float_type;
using testsupport::IndexFileWriter;
using testsupport::stage_type;
using testsupport::TempDir;

using testsupport::stdout_of;

namespace {

// Base epoch in milliseconds given to the writer; each record's epoch is expected to be this plus
// the millisecond offset it was written at.
constexpr int64_t created = 1600000000000;
// Session id written into every index file and compared verbatim with session_id() after opening.
const std::string index_session = "8c1d5b0e-4f7a-4c2e-9d7b-1a2b3c4d5e6f";

// Outcome of one read_record call: the returned count or status code, the reported type and epoch,
// and the bytes actually copied.
struct Record {
    int result;
    uint32_t data_type;
    int64_t epoch;
    std::string bytes;
};

// Reads the next record into a fresh buffer of `length` bytes. The default of 64 holds the largest
// record of the fixture, which is 45 bytes.
Record read_next(RecordingMetaFile& file, uint32_t length = 64)
{
    std::vector<char> buffer(length);
    // Fields start zeroed so that a failed read leaves a known type and epoch for the assertions.
    Record r { 0, 0, 0, "" };
    // Uses the raw-buffer overload of read_record, which fills the type and epoch through the
    // out-pointers.
    r.result = file.read_record(buffer.data(), length, &r.data_type, &r.epoch);
    // Only a positive result is a byte count. Zero and the status codes leave `bytes` empty.
    if (r.result > 0)
        r.bytes.assign(buffer.data(), static_cast<size_t>(r.result));
    return r;
}

// A binary float data file and a CSV sleep-stage file with its header line,
// records 10 ms apart, each file closed at the end:
//   0 F0 | 10 header | 20 S1 | 30 F1 | 40 S2 | 50 F2 | close float 60 | close stage 60
class TwoFiles : public testing::Test {
protected:
    // Entries are stored in the order of the write calls, so the reader's order is the writer's
    // order, not grouped by file. Two close entries at 60 follow the last data record.
    void SetUp() override
    {
        IndexFileWriter writer(dir.path(), index_session, created);
        // add_data_file returns the handle that later write and close calls use to name the file.
        const uint32_t floats = writer.add_data_file("sarvik_datafloat_1.dat");
        const uint32_t stages = writer.add_data_file("sarvik_sleepstage_1.csv");
        writer.write(floats, float_type, bytes_of("F0"), 0);
        writer.write(stages, stage_type, bytes_of("TimeStamp;FrameCounter;SleepStage;Confidence\n"), 10);
        writer.write(stages, stage_type, bytes_of("t;1;2;3\n"), 20);
        writer.write(floats, float_type, bytes_of("F1"), 30);
        writer.write(stages, stage_type, bytes_of("t;4;5;6\n"), 40);
        writer.write(floats, float_type, bytes_of("F2"), 50);
        writer.close_data_file(floats, float_type, 60);
        writer.close_data_file(stages, stage_type, 60);
        // finish writes the index file and returns its path, which the tests open.
        index = writer.finish();
        // Taken from the writer's header so that byte seeks can aim at the exact last byte and one
        // past it.
        bytes_recorded = writer.header().bytes_recorded;
    }

    TempDir dir;
    std::string index;
    int64_t bytes_recorded = 0;
};

TEST_F(TwoFiles, ReadsEveryRecordInOrderAndEndsAtTheLastOne)
{
    RecordingMetaFile file(index);
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(index_session, file.session_id());
    EXPECT_EQ(
        std::vector<std::string>({ "sarvik_datafloat_1.dat", "sarvik_sleepstage_1.csv" }), file.file_map());
    // The duration is the time of the close entries, 60, not that of the last record, 50.
    EXPECT_EQ(60u, file.header().duration);
    EXPECT_EQ(float_type | stage_type, file.header().data_types);
    // 45 is the length of the CSV header line: 9 + 1 + 12 + 1 + 10 + 1 + 10 + 1 newline.
    EXPECT_EQ(45u, file.header().max_record_size);

    const std::vector<std::tuple<uint32_t, int64_t, std::string>> expected = {
        { float_type, 0, "F0" },
        { stage_type, 10, "TimeStamp;FrameCounter;SleepStage;Confidence\n" },
        { stage_type, 20, "t;1;2;3\n" },
        { float_type, 30, "F1" },
        { stage_type, 40, "t;4;5;6\n" },
        { float_type, 50, "F2" },
    };
    // Checks at_end before each read, so that it is false while any record remains.
    for (const auto& [type, offset, bytes] : expected) {
        EXPECT_FALSE(file.at_end());
        const Record r = read_next(file);
        EXPECT_EQ(static_cast<int>(bytes.size()), r.result);
        EXPECT_EQ(type, r.data_type);
        // Epochs are absolute: created plus the offset given to write.
        EXPECT_EQ(created + offset, r.epoch);
        EXPECT_EQ(bytes, r.bytes);
    }
    // The last record's total is the file's: the close entries behind it
    // are not read as records.
    EXPECT_TRUE(file.at_end());
    // Reading past the end gives ReadFailed rather than a zero-length record.
    EXPECT_EQ(RecordingMetaFile::ReadFailed, read_next(file).result);
}

TEST_F(TwoFiles, ShortBufferCutsTheRecordAndTheNextReadGoesOn)
{
    RecordingMetaFile file(index);
    read_next(file);
    // A 9-byte buffer takes the first 9 bytes of the 45-byte header line and returns 9, not the
    // full length.
    const Record cut = read_next(file, 9);
    EXPECT_EQ(9, cut.result);
    EXPECT_EQ("TimeStamp", cut.bytes);
    // The rest of the cut record is dropped, and the next read starts on the following entry.
    EXPECT_EQ("t;1;2;3\n", read_next(file).bytes);
    // A read without room takes its record all the same, as a cut one does:
    // a loop of such reads comes to the end.
    uint32_t type = 0;
    int64_t epoch = 0;
    // With no buffer and a length of 0, the call still reports F1's type and epoch, consumes the
    // entry and returns 0.
    EXPECT_EQ(0, file.read_record(nullptr, 0, &type, &epoch));
    EXPECT_EQ(float_type, type);
    EXPECT_EQ(created + 30, epoch);
    EXPECT_EQ("t;4;5;6\n", read_next(file).bytes);
    // This consumes F2, the last record, so the file is at its end with no further read.
    EXPECT_EQ(0, file.read_record(nullptr, 0, &type, &epoch));
    EXPECT_TRUE(file.at_end());
}

TEST_F(TwoFiles, RecordFormIsCutToItsLimitButConsumesTheEntry)
{
    RecordingMetaFile file(index);
    Bytes record;
    uint32_t type = 0;
    int64_t epoch = 0;
    // The Bytes overload sizes the vector to the record, up to the given limit. 45 is enough for
    // every record here.
    EXPECT_EQ(2, file.read_record(record, 45, &type, &epoch));
    EXPECT_EQ(bytes_of("F0"), record);
    // A limit of 0 clears the vector yet still moves past the header-line entry and reports its
    // type.
    EXPECT_EQ(0, file.read_record(record, 0, &type, &epoch));
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(stage_type, type);
    // The entry cut to nothing above is not read again.
    EXPECT_EQ(8, file.read_record(record, 45, &type, &epoch)); // the next one
    EXPECT_EQ(bytes_of("t;1;2;3\n"), record);
}

TEST_F(TwoFiles, FilterSkipsOtherTypesAndAFilterOfAbsentTypesEndsAtOnce)
{
    RecordingMetaFile file(index);
    // With only the float type allowed, the stage records between F0, F1 and F2 are skipped.
    file.set_filter(float_type);
    for (const char* bytes : { "F0", "F1", "F2" })
        EXPECT_EQ(bytes, read_next(file).bytes);
    EXPECT_TRUE(file.at_end());

    // Reopening restarts at the first record. The filter is set again after it.
    file.close();
    ASSERT_TRUE(file.open());
    // 0x4 is a type bit no entry carries; combined with stage_type it changes nothing.
    file.set_filter(stage_type | 0x4);
    EXPECT_EQ(stage_type, read_next(file).data_type);
    // A filter that no remaining record passes makes at_end true at once, before any read.
    file.set_filter(0x4);
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(RecordingMetaFile::ReadFailed, read_next(file).result);
}

TEST_F(TwoFiles, SeeksByTimeAndByByte)
{
    RecordingMetaFile file(index);
    struct Seek {
        const char* name;
        std::function<bool(RecordingMetaFile&)> seek;
        bool accepted;
        const char* next; // "" for the end
    };
    // Each seek is checked by the record read after it. Seeks by time land on the first record at
    // or after the time, so 25 gives F1 at 30. Seeks by byte count the bytes of all records in
    // entry order. F0 holds bytes 0–1 and the header line bytes 2–46, so byte 3 restarts at the
    // header line.
    const std::vector<Seek> seeks = {
        { "ms 0", [](RecordingMetaFile& f) { return f.seek_ms(0); }, true, "F0" },
        { "ms between", [](RecordingMetaFile& f) { return f.seek_ms(25); }, true, "F1" },
        { "ms on a record", [](RecordingMetaFile& f) { return f.seek_ms(40); }, true, "t;4;5;6\n" },
        { "ms of the last record", [](RecordingMetaFile& f) { return f.seek_ms(50); }, true, "F2" },
        { "ms at the duration", [](RecordingMetaFile& f) { return f.seek_ms(60); }, true, "" },
        { "byte 0", [](RecordingMetaFile& f) { return f.seek_byte(0); }, true, "F0" },
        { "byte inside a record", [](RecordingMetaFile& f) { return f.seek_byte(3); }, true,
            "TimeStamp;FrameCounter;SleepStage;Confidence\n" },
        { "last byte", [this](RecordingMetaFile& f) { return f.seek_byte(bytes_recorded - 1); }, true, "F2" },
        { "byte at the size", [this](RecordingMetaFile& f) { return f.seek_byte(bytes_recorded); }, true,
            "" },
    };
    for (const Seek& s : seeks) {
        // ASSERT stops at the first refused seek, because later rows assume the position it set.
        ASSERT_TRUE(s.seek(file)) << s.name;
        // An empty expected string means the seek lands past the last record.
        if (*s.next)
            EXPECT_EQ(s.next, read_next(file).bytes) << s.name;
        else
            EXPECT_TRUE(file.at_end()) << s.name;
    }

    // Refused seeks keep the position.
    ASSERT_TRUE(file.seek_ms(30));
    // Position saved after seeking to 30, to show that the three refused seeks below leave it
    // unchanged.
    const int64_t position = file.position();
    // 61 is past the duration of 60; 60 itself is accepted above.
    EXPECT_FALSE(file.seek_ms(61));
    EXPECT_FALSE(file.seek_byte(-1));
    EXPECT_FALSE(file.seek_byte(bytes_recorded + 1));
    EXPECT_EQ(position, file.position());
    EXPECT_EQ("F1", read_next(file).bytes);

    // With a filter the seek goes on to the next record that passes it.
    file.set_filter(float_type);
    // The first record at or after 31 is the stage record at 40, which the float filter skips, so
    // the read gives F2 at 50.
    ASSERT_TRUE(file.seek_ms(31));
    EXPECT_EQ("F2", read_next(file).bytes);
}

TEST_F(TwoFiles, PositionCanBeRestoredInsideAndOutsideTheChunk)
{
    RecordingMetaFile file(index);
    read_next(file);
    // position() taken after one read is the position of the second record, the next to be read.
    const int64_t second = file.position();
    read_next(file);
    read_next(file);
    // Restoring after two more reads goes back to the header line without reopening.
    file.set_position(second);
    EXPECT_EQ("TimeStamp;FrameCounter;SleepStage;Confidence\n", read_next(file).bytes);
    file.close();
    // A closed reader reports -1 as its position.
    EXPECT_EQ(-1, file.position());
    ASSERT_TRUE(file.open());
    // A position saved before close stays valid after reopening the same file.
    file.set_position(second);
    EXPECT_EQ("TimeStamp;FrameCounter;SleepStage;Confidence\n", read_next(file).bytes);
}

TEST_F(TwoFiles, HeaderPrintsItsFields)
{
    RecordingMetaFile file(index);
    // The expected text lists every header field in print order. The file map offset is read back
    // from the header rather than fixed, and the next meta file offset is -1 because no link was
    // written.
    const std::string expected
        = "magic: 0xa0b1c2d3\nversion: 13\ncreated: 1600000000000\nstate: 1\nduration: 60\n"
          "bytes recorded: "
        + std::to_string(bytes_recorded)
        + "\nfile map offset: " + std::to_string(file.header().file_map_offset)
        + "\nnext meta file offset: -1\nsession id: " + index_session + "\n";
    EXPECT_EQ(expected, stdout_of([&] { file.print_header(); }));
}

TEST(RecordingMetaFileData, UserHeaderPassesItsTypesFilterWithTheComplementedType)
{
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    const uint32_t f = writer.add_data_file("d.csv");
    // The user header is written at time 0 for the stage type, ahead of the first data record at
    // 5.
    writer.write_user_header(f, stage_type, bytes_of("user"), 0);
    writer.write(f, stage_type, bytes_of("t;1;2;3\n"), 5);
    RecordingMetaFile file(writer.finish());
    file.set_filter(stage_type);
    const Record header = read_next(file);
    EXPECT_EQ("user", header.bytes);
    // The user header is reported with the bitwise complement of its type, yet it still passes a
    // filter on the uncomplemented type.
    EXPECT_EQ(~stage_type, header.data_type);
    EXPECT_EQ("t;1;2;3\n", read_next(file).bytes);
}

TEST(RecordingMetaFileData, OldVersionsOpenWithTheirDefaults)
{
    // Version 11 reports 2048 as the max record size. Later versions report 3, the larger of the
    // two records "abc" and "de". Only versions 13 and above keep the profile id written at
    // 0x1234.
    const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> versions = {
        // version, expected max record size, expected profile id
        { 11, 2048, 0 }, { 12, 3, 0 }, { 13, 3, 0x1234 }, { 14, 3, 0x1234 }, // later versions read as 13
    };
    for (const auto& [version, max_record_size, profile_id] : versions) {
        const TempDir dir;
        IndexFileWriter writer(dir.path(), index_session);
        // The version is set before finish so the header is written with it. header() is a
        // writable reference.
        writer.header().version = version;
        writer.header().profile_id = 0x1234;
        const uint32_t f = writer.add_data_file("d.dat");
        writer.write(f, float_type, bytes_of("abc"), 0);
        writer.write(f, float_type, bytes_of("de"), 7);
        RecordingMetaFile file(writer.finish());
        ASSERT_TRUE(file.is_open()) << version;
        EXPECT_EQ(version, file.header().version);
        // The `<< version` suffix names the failing row in the test output.
        EXPECT_EQ(max_record_size, file.header().max_record_size) << version;
        EXPECT_EQ(profile_id, file.header().profile_id) << version;
        EXPECT_EQ(index_session, file.session_id());
        EXPECT_EQ("abc", read_next(file).bytes) << version;
        EXPECT_EQ("de", read_next(file).bytes) << version;
        EXPECT_TRUE(file.at_end());
    }
}

TEST(RecordingMetaFileData, EmptyFileMapIsAnEmptyRecording)
{
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    RecordingMetaFile file(writer.finish());
    ASSERT_TRUE(file.is_open());
    // No data files and no records: the reader is at its end as soon as it opens.
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(RecordingMetaFile::ReadFailed, read_next(file).result);
    // Seeking to time 0 or byte 0 of an empty recording is accepted, and it stays at the end.
    EXPECT_TRUE(file.seek_ms(0));
    EXPECT_TRUE(file.seek_byte(0));
    EXPECT_TRUE(file.at_end());
}

TEST(RecordingMetaFileData, SeeksInFilesOfManyChunksFindTheFirstOfEqualTimes)
{
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    const uint32_t f = writer.add_data_file("d.dat");
    // 1000 entries: times 0 (x300), 7 (x400), 9 (x300); every record its
    // number as 4 bytes.
    for (uint32_t i = 0; i < 1000; ++i) {
        // Each record holds its own index as 4 bytes, so a read tells which entry the seek landed
        // on.
        Bytes record(4);
        std::memcpy(record.data(), &i, 4);
        // Times are 0 for entries 0–299, 7 for 300–699 and 9 for 700–999, giving long runs of
        // equal times.
        writer.write(f, float_type, record, i < 300 ? 0 : i < 700 ? 7 : 9);
    }
    // Written under the name meta.dat with an extra argument of 10 to finish.
    RecordingMetaFile file(writer.finish("meta.dat", 10));
    const auto next_number = [&] {
        const Record r = read_next(file);
        uint32_t n = 0;
        // Copies at most the bytes read, so a read at the end leaves n at 0 instead of reading
        // past an empty string.
        std::memcpy(&n, r.bytes.data(), std::min<size_t>(4, r.bytes.size()));
        return n;
    };
    // Pairs of seek time and expected first entry. Time 1 falls between runs and lands on 300;
    // times 7 and 8 land on 300 and 700, the first entry of each run.
    const std::vector<std::pair<uint32_t, uint32_t>> times
        = { { 0, 0 }, { 1, 300 }, { 7, 300 }, { 8, 700 }, { 9, 700 } };
    for (const auto& [ms, first] : times) {
        ASSERT_TRUE(file.seek_ms(ms));
        EXPECT_EQ(first, next_number()) << ms;
    }
    ASSERT_TRUE(file.seek_ms(10));
    EXPECT_TRUE(file.at_end());
    // Every record is 4 bytes, so byte b lies in entry b / 4. For example, 2001 / 4 gives 500, and
    // 3999 is the last byte of entry 999.
    for (uint32_t byte : { 0u, 3u, 4u, 2001u, 3999u }) {
        ASSERT_TRUE(file.seek_byte(byte));
        EXPECT_EQ(byte / 4, next_number()) << byte;
    }
}

// Small records come from a read-ahead window of their data file: records
// of two interleaved files, windows that end inside a record, large records
// read past the window, and seeks back into it all give the stored bytes.
TEST(RecordingMetaFileData, RecordsReadThroughTheReadAheadComeBackExactly)
{
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    // Records alternate between the two files by parity, so each file's bytes are interleaved in
    // the index.
    const uint32_t files[] = { writer.add_data_file("a.dat"), writer.add_data_file("b.dat") };
    std::vector<std::string> records;
    for (uint32_t i = 0; i < 4000; ++i) {
        // Records 0, 997, 1994, 2991 and 3988 are 20000 bytes. The rest are 29 to 41 bytes, so
        // their ends fall at varying places.
        const size_t size = i % 997 == 0 ? 20000 : 29 + i % 13;
        std::string record(size, ' ');
        for (size_t k = 0; k < size; ++k)
            record[k] = static_cast<char>('a' + (i * 7 + k) % 26);
        // Record i is written at time i, which lets seek_ms(i) aim at it directly.
        writer.write(files[i % 2], float_type, bytes_of(record), i);
        records.push_back(record);
    }
    // Written under the name meta.dat with an extra argument of 4000 to finish.
    RecordingMetaFile file(writer.finish("meta.dat", 4000));
    const auto next = [&] {
        Bytes record;
        uint32_t type = 0;
        int64_t epoch = 0;
        // A limit of 0xFFFFFFFF leaves every record uncut, the 20000-byte ones included.
        file.read_record(record, 0xFFFFFFFF, &type, &epoch);
        return std::string(record.begin(), record.end());
    };
    for (uint32_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(records[i], next()) << i;
    // Seeks go back and forth. 1994 starts on a large record, and 3998 reads the last two records.
    for (uint32_t ms : { 2500u, 10u, 1994u, 3998u, 0u }) {
        ASSERT_TRUE(file.seek_ms(ms));
        EXPECT_EQ(records[ms], next()) << ms;
        EXPECT_EQ(records[ms + 1], next()) << ms;
    }
}

TEST(RecordingMetaFileData, LinksResolveAgainstTheIndexFilesDirectory)
{
    const TempDir dir;
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        // index file (relative to dir), link, resolved next name
        { "s/sub_0/meta.dat", "../sub_1/meta.dat", "s/sub_1/meta.dat" },
        { "s/meta.dat", "sub_1/meta.dat", "s/sub_1/meta.dat" },
        { "meta.dat", "../next/meta.dat", "../next/meta.dat" },
        { "meta.dat", "next.dat", "next.dat" },
    };
    // The index files are named relative to the working directory, which is moved to the temporary
    // directory and restored at the end.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const auto& [name, link, next] : cases) {
        // A bare file name has an empty parent path, so "." is used to create and write in the
        // current directory.
        std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                ? "."
                : std::filesystem::path(name).parent_path());
        IndexFileWriter writer(std::filesystem::path(name).parent_path().empty()
                ? "."
                : std::filesystem::path(name).parent_path().string(),
            index_session);
        // finish receives only the file name; the writer's directory supplies the rest.
        const std::string written = writer.finish(std::filesystem::path(name).filename().string());
        // Writes the link into the finished file, naming the next index file.
        IndexFileWriter::link(written, link);
        RecordingMetaFile file(name);
        EXPECT_TRUE(file.is_open()) << name;
        // The link is joined to the index file's own directory. From s/sub_0, "../sub_1/meta.dat"
        // resolves to s/sub_1/meta.dat. From ".", the link comes back unchanged.
        EXPECT_EQ(next, file.next_meta_filename()) << name << " " << link;
    }
    // Restores the working directory so later tests see the original one.
    std::filesystem::current_path(cwd);
}

// Damaged and foreign index files are refused on open with one line (two for
// an old version), and the reader stays closed.
struct IndexFileRefusal {
    const char* name;
    // Changes the writer's header before finish, such as the version.
    std::function<void(IndexFileWriter&)> before_finish;
    // Damages the written file through its path. The writer is passed in for its offsets.
    std::function<void(const std::string& path, IndexFileWriter&)> after_finish;
    std::string output; // "%" stands for the index file's name
};

// gtest prints a parameter through this overload, so failures show the case name instead of raw
// bytes.
void PrintTo(const IndexFileRefusal& r, std::ostream* os)
{
    *os << r.name;
}

class RefusedMetaFile : public testing::TestWithParam<IndexFileRefusal> { };

// Every case writes the same two-record file with a close entry at 6, then breaks it in one way.
TEST_P(RefusedMetaFile, OnOpenWithItsLine)
{
    const IndexFileRefusal& r = GetParam();
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    const uint32_t f = writer.add_data_file("d.dat");
    writer.write(f, float_type, bytes_of("abcd"), 0);
    writer.write(f, float_type, bytes_of("efgh"), 5);
    writer.close_data_file(f, float_type, 6);
    if (r.before_finish)
        r.before_finish(writer);
    const std::string path = writer.finish();
    if (r.after_finish)
        r.after_finish(path, writer);

    std::string expected = r.output;
    // Replaces each "%" with the actual path, since the temporary path is known only at run time.
    for (size_t at; (at = expected.find('%')) != std::string::npos;)
        expected.replace(at, 1, path);
    std::unique_ptr<RecordingMetaFile> file;
    // The reader is built inside the capture so its constructor's output is compared exactly, line
    // count included.
    EXPECT_EQ(expected, stdout_of([&] { file = std::make_unique<RecordingMetaFile>(path); }));
    // A refused file is closed, not at its end, and reports -1 as its position.
    EXPECT_FALSE(file->is_open());
    EXPECT_FALSE(file->at_end());
    EXPECT_EQ(-1, file->position());
}

// Shared by most cases. Read failures print a different line that carries no reason.
const std::string invalid_format = "failed to open meta file: %: invalid format\n";

// Case names are test names, so each one must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(IndexFiles, RefusedMetaFile,
    testing::Values(IndexFileRefusal { "Missing", nullptr,
                        [](const std::string& p, auto&) { std::filesystem::remove(p); },
                        "failed to open meta file: %\n" },
        IndexFileRefusal { "Empty", nullptr,
            [](const std::string& p, auto&) { IndexFileWriter::truncate(p, 0); }, invalid_format },
        IndexFileRefusal { "BadMagic", nullptr,
            [](const std::string& p, auto&) { IndexFileWriter::patch(p, 0, { 0xD4 }); }, invalid_format },
        IndexFileRefusal { "Version10", [](IndexFileWriter& w) { w.header().version = 10; }, nullptr,
            invalid_format + "minimum supported version: 1.1, current version: 1\n" },
        IndexFileRefusal { "Version9", [](IndexFileWriter& w) { w.header().version = 9; }, nullptr,
            invalid_format + "minimum supported version: 1.1, current version: 0.9\n" },
        IndexFileRefusal { "NeverClosed", nullptr,
            [](const std::string& p, auto&) { IndexFileWriter::patch(p, 29, Bytes(8, 0xFF)); },
            invalid_format },
        IndexFileRefusal { "CutInTheHeader", nullptr,
            [](const std::string& p, auto&) { IndexFileWriter::truncate(p, 40); }, invalid_format },
        IndexFileRefusal { "SessionIdBeyondTheFile", nullptr,
            [](const std::string& p, auto&) {
                // Unlike the format cases, this one fails on reading bytes, and it prints the
                // read-failure line.
                IndexFileWriter::patch(p, 85, { 0xFF, 0xFF, 0, 0 });
            },
            "failed to read bytes from meta file: %\n" },
        IndexFileRefusal { "EmptySessionId", nullptr,
            [](const std::string& p, auto&) { IndexFileWriter::patch(p, 89, { 0 }); }, invalid_format },
        IndexFileRefusal { "PartOfAnEntry", nullptr,
            [](const std::string& p, IndexFileWriter& w) {
                // Writes file_map_offset − 1 into the 8 bytes at 29, the same field
                // SizeWithoutEntries moves to the first entry. The map then starts inside the last
                // entry.
                IndexFileWriter::patch(p, 29,
                    testsupport::PayloadBuilder()
                        .u32(static_cast<uint32_t>(w.header().file_map_offset - 1))
                        .u32(0));
            },
            invalid_format },
        IndexFileRefusal { "NoLargestRecord", nullptr,
            [](const std::string& p, auto&) {
                // Zeroes four bytes at 49. The same four bytes set to all ones are refused too, in
                // the next case.
                IndexFileWriter::patch(p, 49, { 0, 0, 0, 0 });
            },
            invalid_format },
        IndexFileRefusal { "LargestRecordBeyondAllBytes", nullptr,
            [](const std::string& p, auto&) {
                IndexFileWriter::patch(p, 49, { 0xFF, 0xFF, 0xFF, 0xFF });
            },
            invalid_format },
        IndexFileRefusal { "FileMapOfAnotherType", nullptr,
            [](const std::string& p, IndexFileWriter& w) {
                // entry_offset(entry_count()) is the offset just past the last entry, where the
                // file map starts. The cases below patch bytes at fixed distances from it.
                IndexFileWriter::patch(p, w.entry_offset(w.entry_count()) + 4, { 2 });
            },
            invalid_format },
        IndexFileRefusal { "EmptyFileMapWithBytes", nullptr,
            [](const std::string& p, IndexFileWriter& w) {
                // Sets the byte at +5 to 0 while the entries still hold records.
                IndexFileWriter::patch(p, w.entry_offset(w.entry_count()) + 5, { 0 });
            },
            invalid_format },
        IndexFileRefusal { "FileMapCountBeyondTheFile", nullptr,
            [](const std::string& p, IndexFileWriter& w) {
                // The same byte at +5 set to all ones makes the reader run out of file, a read
                // failure rather than a format refusal.
                IndexFileWriter::patch(p, w.entry_offset(w.entry_count()) + 5, { 0xFF, 0xFF, 0xFF, 0xFF });
            },
            "failed to read bytes from meta file: %\n" },
        IndexFileRefusal { "DataFileOutsideTheDirectory", nullptr,
            [](const std::string& p, IndexFileWriter& w) {
                // Rewrites the start of the first file name at +13.
                IndexFileWriter::patch(p, w.entry_offset(w.entry_count()) + 13, testsupport::hex("2e2e2f"));
            },
            invalid_format },
        IndexFileRefusal { "DataFileIsTheDirectory", nullptr,
            [](const std::string& p, IndexFileWriter& w) {
                // Makes the first file name ".", the index file's own directory.
                IndexFileWriter::patch(p, w.entry_offset(w.entry_count()) + 13, { '.', 0 });
            },
            invalid_format },
        IndexFileRefusal { "SizeBeyondItsEntries", nullptr,
            [](const std::string& p, auto&) {
                // Rewrites the 8 bytes at 21 with values the entries do not add up to. The next
                // two cases do the same with other values.
                IndexFileWriter::patch(p, 21, testsupport::PayloadBuilder().u32(0).u32(0x40000000).build());
            },
            invalid_format },
        IndexFileRefusal { "SizeShortOfItsEntries", nullptr,
            [](const std::string& p, auto&) {
                IndexFileWriter::patch(p, 21, testsupport::PayloadBuilder().u32(4).u32(0).build());
            },
            invalid_format },
        IndexFileRefusal { "SizeWithoutEntries", nullptr,
            [](const std::string& p, IndexFileWriter& w) {
                // The file map moved to where the first entry is.
                const auto file_map_offset = static_cast<uint32_t>(w.entry_offset(0));
                // Points the file map at the first entry's offset, so the index keeps no entries.
                IndexFileWriter::patch(
                    p, 29, testsupport::PayloadBuilder().u32(file_map_offset).u32(0).build());
                // Writes a fresh file map there byte for byte, followed by one name at +13.
                IndexFileWriter::patch(p, file_map_offset, { 0, 0, 0, 0, 3, 1, 0, 0, 0, 6, 0, 0, 0 });
                IndexFileWriter::patch(p, file_map_offset + 13, testsupport::hex("642e64617400"));
            },
            invalid_format },
        IndexFileRefusal { "EmptyLink", nullptr,
            [](const std::string& p, auto&) { IndexFileWriter::link(p, ""); }, invalid_format },
        IndexFileRefusal { "LinkClimbingOutOfTheSession", nullptr,
            [](const std::string& p, auto&) {
                // A relative link that climbs above the directory of the session's index file is
                // refused.
                IndexFileWriter::link(p, "../../outside/sarvik_recording_meta.dat");
            },
            invalid_format },
        IndexFileRefusal { "LinkToTheRoot", nullptr,
            [](const std::string& p, auto&) { IndexFileWriter::link(p, "/etc/passwd"); }, invalid_format },
        IndexFileRefusal { "LinkThroughASymbolicLinkOut", nullptr,
            [](const std::string& p, auto&) {
                // The link stays inside the directory by name, but its path resolves outside
                // through the symbolic link, and it is refused.
                std::filesystem::create_symlink("/etc", std::filesystem::path(p).parent_path() / "next");
                IndexFileWriter::link(p, "next/passwd");
            },
            invalid_format },
        IndexFileRefusal { "LinkBeyondTheFile", nullptr,
            [](const std::string& p, auto&) {
                // Writes a nonzero value into the 8 bytes at 41, and opening ends in a read
                // failure.
                IndexFileWriter::patch(p, 41, { 0, 0, 0, 1, 0, 0, 0, 0 });
            },
            "failed to read bytes from meta file: %\n" }),
    [](const testing::TestParamInfo<IndexFileRefusal>& param_info) {
        // Supplies the readable case name as the parameter's suffix in test names.
        return std::string(param_info.param.name);
    });

// Damage behind a good header shows while reading: the damaged entry's
// record is passed over, silently (the reader reports the index file once),
// with its type when the entry still names one, and the records after it
// are read; never a read out of bounds.
struct Damage {
    const char* name;
    // Index of the entry to damage, among the three records written.
    size_t entry; // which entry is damaged
    // Byte offset within that entry where `bytes` are written.
    size_t field;
    Bytes bytes;
    // The type read_record reports for the damaged entry. It is 0 when the damage leaves no single
    // valid type.
    uint32_t type; // the type it is passed over with
};

void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

class DamagedEntry : public testing::TestWithParam<Damage> { };

// Three records r0 to r2 at times 0 to 2. Only the damaged one is lost.
TEST_P(DamagedEntry, PassesOverItsRecordOnly)
{
    const Damage& d = GetParam();
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    const uint32_t f = writer.add_data_file("d.dat");
    for (uint32_t i = 0; i < 3; ++i)
        writer.write(f, float_type, bytes_of("r" + std::to_string(i)), i);
    const std::string path = writer.finish();
    // The patch lands inside one entry, and the header is left intact so the file still opens.
    IndexFileWriter::patch(path, writer.entry_offset(d.entry) + static_cast<int64_t>(d.field), d.bytes);

    RecordingMetaFile file(path);
    ASSERT_TRUE(file.is_open());
    for (size_t i = 0; i < 3; ++i) {
        Record r;
        // Each read, damaged or not, must print nothing. Damage is reported through damage()
        // instead.
        EXPECT_EQ("", stdout_of([&] { r = read_next(file); }));
        if (i != d.entry) {
            EXPECT_EQ("r" + std::to_string(i), r.bytes);
            continue;
        }
        // The damaged entry still consumes a read and returns EntryDamaged. The following read
        // gives the next record.
        EXPECT_EQ(RecordingMetaFile::EntryDamaged, r.result);
        EXPECT_EQ(d.type, r.data_type);
        // The time survives the damage, so the epoch still matches the entry's position in the
        // sequence.
        EXPECT_EQ(created + static_cast<int64_t>(i), r.epoch);
        EXPECT_EQ(path, file.damage().path);
        EXPECT_EQ("invalid format", file.damage().reason);
    }
    EXPECT_TRUE(file.at_end());
}

// Field offsets 4, 5, 13 and 24 are byte offsets within an entry. Damage at 4, 13 and 24 keeps the
// float type, while damage at 5 reports 0.
INSTANTIATE_TEST_SUITE_P(Entries, DamagedEntry,
    testing::Values(Damage { "FileIndexOutsideTheMap", 1, 13, { 1 }, float_type },
        Damage { "TwoTypeBits", 1, 5, { 0x03, 0x04 }, 0 },
        Damage { "TypeOutsideTheTypes", 0, 5, { 0, 0, 0x80 }, 0 },
        Damage { "UnknownEntryKind", 2, 4, { 7 }, float_type },
        Damage { "NegativeOffset", 1, 24, { 0x80 }, float_type }),
    [](const testing::TestParamInfo<Damage>& param_info) { return std::string(param_info.param.name); });

// A data file that cannot give a record costs that record only: it is
// passed over with its type and time, silently (the reader reports the file
// once), and reading goes on with the next record.
TEST(RecordingMetaFileData, DataFileShorterThanItsEntriesPassesOverThatRecordOnly)
{
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    const uint32_t f = writer.add_data_file("d.dat");
    const uint32_t g = writer.add_data_file("e.dat");
    writer.write(f, float_type, bytes_of("abcd"), 0);
    writer.write(f, float_type, bytes_of("efgh"), 1);
    writer.write(g, float_type, bytes_of("ijkl"), 2);
    RecordingMetaFile file(writer.finish());
    // Truncated after the index is written. "abcd" fills bytes 0–3, but "efgh" needs bytes 4–7 and
    // only 4–5 remain.
    IndexFileWriter::truncate(dir.path() + "/d.dat", 6);

    // The first record lies wholly within the 6 remaining bytes and reads normally.
    EXPECT_EQ("abcd", read_next(file).bytes);
    Record passed;
    EXPECT_EQ("", stdout_of([&] { passed = read_next(file); }));
    EXPECT_EQ(RecordingMetaFile::DataFileDamaged, passed.result);
    EXPECT_EQ(float_type, passed.data_type);
    // Equal to created + 1, the time of the cut record.
    EXPECT_EQ(1600000000001, passed.epoch);
    EXPECT_EQ(dir.path() + "/d.dat", file.damage().path);
    // The reason names the data file's fault, unlike the index file's "invalid format".
    EXPECT_EQ("shorter than its records", file.damage().reason);
    EXPECT_EQ("ijkl", read_next(file).bytes);

    // The record form checks the data file before it sizes its vector.
    ASSERT_TRUE(file.seek_ms(1));
    Bytes record;
    uint32_t type = 0;
    int64_t epoch = 0;
    // A limit of 0xFFFFFFFF with the damaged record must fail without leaving a record in the
    // vector.
    EXPECT_EQ(RecordingMetaFile::DataFileDamaged, file.read_record(record, 0xFFFFFFFF, &type, &epoch));
    EXPECT_TRUE(record.empty());
}

TEST(RecordingMetaFileData, MissingDataFilePassesOverEachOfItsRecords)
{
    const TempDir dir;
    IndexFileWriter writer(dir.path(), index_session);
    const uint32_t f = writer.add_data_file("gone.dat");
    writer.write(f, float_type, bytes_of("a"), 0);
    writer.write(f, float_type, bytes_of("b"), 1);
    RecordingMetaFile file(writer.finish());
    // Removed after finish, so the index names a file that is no longer there.
    std::filesystem::remove(dir.path() + "/gone.dat");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(
            "", stdout_of([&] { EXPECT_EQ(RecordingMetaFile::DataFileDamaged, read_next(file).result); }));
        EXPECT_EQ(dir.path() + "/gone.dat", file.damage().path);
        // The reason carries the system's error text for the failed open, and is the same for each
        // record.
        EXPECT_EQ("No such file or directory", file.damage().reason);
    }
    // Both records are passed over and none remain.
    EXPECT_TRUE(file.at_end());
}

} // namespace
