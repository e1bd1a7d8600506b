// Recordings forged or damaged to hurt a reader, each read the way every
// interface reads: the C++ reader (a buffer of the largest record, no room
// at all, and whole records), the value-returning reader and the flat
// functions (a buffer and no room). Whatever the damage, a loop that reads
// while the reader is not at its end ends, every record that can be read
// comes back, each record that cannot costs only itself and is counted and
// typed in the damaged status, the damaged file is reported once, and no
// allocation is larger than the largest record that is read (and the 16
// bytes a caller adds to it). What the header claims and the entries deny
// is refused.
#include <linkwell/DataReader.hpp>
#include <linkwell/PyDataReader.hpp>
#include <linkwell/matlab_wrapper.h>

#include "common/LittleEndian.hpp"
#include "recording/RecordingMetaFile.hpp"
#include "support/IndexFileWriter.hpp"
#include "support/StdoutCapture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <new>
#include <ostream>

using testsupport::bytes_of;
using testsupport::float_type;
using testsupport::IndexFileWriter;
using testsupport::stage_type;
using testsupport::stdout_of;
using testsupport::TempDir;

namespace forged_recordings {

// The allocation watch of this thread: while its limit is not 0, the largest
// allocation asked for is kept, and one above the limit fails, so that a
// reader that believes a forged size fails the test instead of taking
// gigabytes.
thread_local std::size_t watch_limit = 0;
thread_local std::size_t watch_largest = 0;

class AllocationWatch {
public:
    explicit AllocationWatch(std::size_t limit)
    {
        watch_largest = 0;
        watch_limit = limit;
    }
    ~AllocationWatch() { watch_limit = 0; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    std::size_t largest() const { return watch_largest; }
};

} // namespace forged_recordings

void* operator new(std::size_t size)
{
    if (forged_recordings::watch_limit != 0) {
        forged_recordings::watch_largest = std::max(forged_recordings::watch_largest, size);
        if (size > forged_recordings::watch_limit)
            throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Not inlined: where the compiler sees a new expression's memory reach
// free() it takes the pair for a mismatch.
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace forged_recordings {

constexpr uint32_t ceiling = RecordingMetaFile::MaxRecordSize;
// What a caller that sizes its buffer as the largest record + 16 takes.
constexpr std::size_t largest_allocation = ceiling + 16;

const std::string session_id = "3e9a7c51-2b6d-4f08-9c1e-7a5b3d2f1e04";

// Six records, 10 ms apart, alternately float data ("f0".."f2" in f.dat)
// and sleep stages ("s0".."s2" in s.csv); each 2 bytes, so record i lies
// at 2 * (i / 2) in its file and the running total after it is 2 * (i + 1).
constexpr size_t record_count = 6;

uint32_t type_of(size_t record)
{
    return record % 2 == 0 ? float_type : stage_type;
}

std::string text_of_record(size_t record)
{
    return (record % 2 == 0 ? "f" : "s") + std::to_string(record / 2);
}

std::string file_of(size_t record)
{
    return record % 2 == 0 ? "f.dat" : "s.csv";
}

struct Session {
    explicit Session(const std::string& directory)
        : writer(directory, session_id)
        , dir(directory)
    {
        const uint32_t files[] = { writer.add_data_file("f.dat"), writer.add_data_file("s.csv") };
        for (size_t i = 0; i < record_count; ++i)
            writer.write(
                files[i % 2], type_of(i), bytes_of(text_of_record(i)), static_cast<uint32_t>(10 * i));
        index = writer.finish();
    }

    int64_t entry(size_t record, size_t field) const
    {
        return writer.entry_offset(record) + static_cast<int64_t>(field);
    }

    IndexFileWriter writer;
    std::string dir;
    std::string index;
};

void patch_u32(const std::string& path, int64_t at, uint32_t value)
{
    Bytes raw;
    little_endian::append_u32(raw, value);
    IndexFileWriter::patch(path, at, raw);
}

void patch_i64(const std::string& path, int64_t at, int64_t value)
{
    Bytes raw;
    little_endian::append_i64(raw, value);
    IndexFileWriter::patch(path, at, raw);
}

// Entry offsets of the fields that the rows damage.
constexpr size_t kind_field = 4;
constexpr size_t type_field = 5;
constexpr size_t size_field = 9;
constexpr size_t file_field = 13;
constexpr size_t offset_field = 17;
constexpr size_t total_field = 25;
// Header offsets.
constexpr int64_t header_size_field = 21;
constexpr int64_t header_largest_field = 49;

// Makes the record claim `size` bytes as a recorder would have counted them:
// the running totals from it on, the header's size and its largest record
// agree, and its data file holds them (a sparse file takes no disk).
void claim(const Session& s, size_t record, uint32_t size)
{
    const int64_t grown = static_cast<int64_t>(size) - 2;
    patch_u32(s.index, s.entry(record, size_field), size);
    for (size_t i = record; i < record_count; ++i)
        patch_i64(s.index, s.entry(i, total_field), 2 * static_cast<int64_t>(i + 1) + grown);
    patch_i64(s.index, header_size_field, 2 * static_cast<int64_t>(record_count) + grown);
    patch_u32(s.index, header_largest_field, size);
    std::filesystem::resize_file(s.dir + "/" + file_of(record), 2 * (record / 2) + size);
}

// A session of two index files, each forged alike to claim the size.
void forge_chain(const Session& s, int64_t size)
{
    std::filesystem::create_directory(s.dir + "/next");
    Session next(s.dir + "/next");
    IndexFileWriter::link(s.index, "next/sarvik_recording_meta.dat");
    for (const Session* each : std::initializer_list<const Session*> { &s, &next }) {
        patch_i64(each->index, header_size_field, size);
        patch_i64(each->index, each->entry(record_count - 1, total_field), size);
    }
}

// Puts a symbolic link to the target in place of the data file.
void link_out(const Session& s, const std::string& file, const std::string& target)
{
    std::filesystem::remove(s.dir + "/" + file);
    std::filesystem::create_symlink(target, s.dir + "/" + file);
}

// A record as read: its type and bytes (a large one by its size only).
struct Record {
    unsigned type;
    std::string text;
    bool operator==(const Record& other) const { return type == other.type && text == other.text; }
};

std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << r.type << ":" << r.text;
}

std::string shown(const unsigned char* bytes, size_t size)
{
    if (size > 64)
        return "<" + std::to_string(size) + " bytes>";
    return std::string(bytes, bytes + size);
}

// What one way of reading made of a recording.
struct Reading {
    int open_status = 1;
    std::vector<Record> records;
    // The loop ended because the reader was at its end, no read failed.
    bool ended = false;
    unsigned damaged_types = 0;
    long long damaged_count = 0;
    unsigned max_record_size = 0;
    std::string output;
    // An allocation larger than the watch allows was asked for.
    bool allocation_refused = false;
};

// The readers' operations a way of reading needs, over any of them.
struct ReaderCalls {
    std::function<int(const std::string&)> open;
    std::function<bool()> at_end;
    // Reads one record into the reading; false when the read failed.
    std::function<bool(Reading&)> read;
    std::function<void(Reading&)> status;
};

Reading read_all(const ReaderCalls& calls, const std::string& index, size_t bound)
{
    Reading reading;
    reading.output = stdout_of([&] {
        try {
            reading.open_status = calls.open(index);
            if (reading.open_status != 0)
                return;
            bool failed = false;
            for (size_t n = 0; n < bound && !calls.at_end() && !failed; ++n)
                failed = !calls.read(reading);
            reading.ended = !failed && calls.at_end();
            calls.status(reading);
        } catch (const std::bad_alloc&) {
            reading.allocation_refused = true;
        }
    });
    return reading;
}

ReaderCalls cpp_reader(Sarvik::DataReader& r, std::vector<unsigned char>& buffer, bool room)
{
    return { [&r, &buffer, room](const std::string& index) {
                const int status = r.open(index, -1);
                if (room && status == 0)
                    buffer.resize(r.get_max_record_size() + 16u);
                return status;
            },
        [&r] { return r.at_end(); },
        [&r, &buffer, room](Reading& reading) {
            unsigned size = 0, type = 0;
            unsigned char* into = room ? buffer.data() : nullptr;
            const unsigned capacity = room ? static_cast<unsigned>(buffer.size()) : 0;
            if (r.read_record(into, capacity, &size, &type, nullptr, nullptr) != 0)
                return false;
            reading.records.push_back({ type, shown(into, size) });
            return true;
        },
        [&r](Reading& reading) {
            reading.damaged_types = r.get_damaged_data_types();
            reading.damaged_count = r.get_damaged_record_count();
            reading.max_record_size = r.get_max_record_size();
        } };
}

template <typename Reader> ReaderCalls record_reader(Reader& r)
{
    return { [&r](const std::string& index) { return r.open(index, -1); }, [&r] { return r.at_end(); },
        [&r](Reading& reading) {
            const Sarvik::DataRecord record = r.read_record();
            if (!record.is_valid)
                return false;
            reading.records.push_back({ record.data_type, shown(record.data.data(), record.data.size()) });
            return true;
        },
        [&r](Reading& reading) {
            reading.damaged_types = r.get_damaged_data_types();
            reading.damaged_count = r.get_damaged_record_count();
            reading.max_record_size = r.get_max_record_size();
        } };
}

ReaderCalls flat_reader(DataReader* r, std::vector<unsigned char>& buffer, bool room)
{
    return { [r, &buffer, room](const std::string& index) {
                const int status = data_reader_open(r, index.c_str(), static_cast<int>(index.size()), -1);
                unsigned largest = 0;
                if (room && status == 0 && data_reader_get_max_record_size(r, &largest) == 0)
                    buffer.resize(largest + 16u);
                return status;
            },
        [r] { return data_reader_at_end(r) == 1; },
        [r, &buffer, room](Reading& reading) {
            unsigned size = 0, type = 0;
            unsigned char* into = room ? buffer.data() : nullptr;
            const unsigned capacity = room ? static_cast<unsigned>(buffer.size()) : 0;
            if (data_reader_read_record(r, into, &size, capacity, &type, nullptr, nullptr) != 0)
                return false;
            reading.records.push_back({ type, shown(into, size) });
            return true;
        },
        [r](Reading& reading) {
            data_reader_get_damaged_data_types(r, &reading.damaged_types);
            data_reader_get_damaged_record_count(r, &reading.damaged_count);
            data_reader_get_max_record_size(r, &reading.max_record_size);
        } };
}

// One way of reading; `bytes` is false for reads without room, whose
// records come without their bytes.
struct Way {
    const char* name;
    bool bytes;
    std::function<Reading(const std::string& index, size_t bound)> read;
};

const Way ways[] = {
    { "C++ reader, a buffer of the largest record + 16", true,
        [](const std::string& index, size_t bound) {
            Sarvik::DataReader r;
            std::vector<unsigned char> buffer;
            return read_all(cpp_reader(r, buffer, true), index, bound);
        } },
    { "C++ reader, no room", false,
        [](const std::string& index, size_t bound) {
            Sarvik::DataReader r;
            std::vector<unsigned char> buffer;
            return read_all(cpp_reader(r, buffer, false), index, bound);
        } },
    { "C++ reader, records", true,
        [](const std::string& index, size_t bound) {
            Sarvik::DataReader r;
            return read_all(record_reader(r), index, bound);
        } },
    { "value-returning reader", true,
        [](const std::string& index, size_t bound) {
            Sarvik::PyDataReader r;
            return read_all(record_reader(r), index, bound);
        } },
    { "flat functions, a buffer of the largest record + 16", true,
        [](const std::string& index, size_t bound) {
            DataReader* r = data_reader_create();
            std::vector<unsigned char> buffer;
            Reading reading = read_all(flat_reader(r, buffer, true), index, bound);
            data_reader_destroy(r);
            return reading;
        } },
    { "flat functions, no room", false,
        [](const std::string& index, size_t bound) {
            DataReader* r = data_reader_create();
            std::vector<unsigned char> buffer;
            Reading reading = read_all(flat_reader(r, buffer, false), index, bound);
            data_reader_destroy(r);
            return reading;
        } },
};

struct Row {
    std::string name;
    std::function<void(const Session&)> apply;
    // The session's records that cannot be read.
    std::vector<size_t> lost;
    unsigned lost_types = 0;
    // The output of a whole reading, "%" for the session's directory.
    std::string output;
    bool refused = false;
    // A record whose size the forgery changed, and the size it reads as.
    size_t resized = record_count;
    uint32_t resized_to = 0;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.name;
}

std::string entry_warning(const std::string& reason)
{
    return "WARNING: records left out, their index entries cannot be read: %/sarvik_recording_meta.dat: "
        + reason + "\n";
}

const std::string invalid_entry = entry_warning("invalid format");
const std::string too_large = entry_warning("a record larger than 33554432 bytes");

// Each kind of damaged entry at the first, a middle and the last record.
void add_damaged_entries(std::vector<Row>& rows)
{
    struct Kind {
        const char* name;
        size_t field;
        Bytes bytes;
        bool typed; // the damaged entry still names its type
    };
    const Kind kinds[] = {
        { "offset -1", offset_field, Bytes(8, 0xFF), true },
        { "file index out of range", file_field, { 2, 0, 0, 0 }, true },
        { "entry kind 0", kind_field, { 0 }, true },
        { "entry kind 255", kind_field, { 0xFF }, true },
        { "data type 0", type_field, Bytes(4, 0), false },
        { "data type 0xFFFFFFFF", type_field, Bytes(4, 0xFF), false },
    };
    for (const Kind& kind : kinds)
        for (size_t record : { size_t(0), size_t(3), record_count - 1 }) {
            const std::string where = record == 0 ? "the first" : record == 3 ? "a middle" : "the last";
            rows.push_back({ std::string(kind.name) + " in " + where + " entry",
                [kind, record](const Session& s) {
                    IndexFileWriter::patch(s.index, s.entry(record, kind.field), kind.bytes);
                },
                { record }, kind.typed ? type_of(record) : 0, invalid_entry });
        }
}

std::vector<Row> every_row()
{
    std::vector<Row> rows;
    rows.push_back({ "intact", nullptr, {}, 0, "" });
    add_damaged_entries(rows);
    // Records that claim more than the largest record that is read, in
    // sparse data files that hold them: passed over, and never allocated.
    for (uint32_t size : { ceiling + 1, 0x7FFFFFF0u, 0xFFFFFFF0u })
        rows.push_back({ "a record of " + std::to_string(size) + " bytes",
            [size](const Session& s) { claim(s, 2, size); }, { 2 }, float_type, too_large });
    Row largest { "a record of the largest size", [](const Session& s) { claim(s, 2, ceiling); }, {}, 0, "" };
    largest.resized = 2;
    largest.resized_to = ceiling;
    rows.push_back(largest);
    // Sizes that the entries deny.
    const std::string refusal = "failed to open meta file: %/sarvik_recording_meta.dat: invalid format\n";
    Row size_forged { "a header claiming 2^62 bytes",
        [](const Session& s) { patch_i64(s.index, header_size_field, int64_t(1) << 62); }, {}, 0, refusal };
    size_forged.refused = true;
    rows.push_back(size_forged);
    Row size_short { "a header claiming fewer bytes than its entries",
        [](const Session& s) { patch_i64(s.index, header_size_field, 4); }, {}, 0, refusal };
    size_short.refused = true;
    rows.push_back(size_short);
    Row chain { "two index files whose sizes add up past the largest number",
        [](const Session& s) { forge_chain(s, INT64_MAX / 2 + 1); }, {}, 0,
        "failed to open meta file: %/next/sarvik_recording_meta.dat: invalid format\n" };
    chain.refused = true;
    rows.push_back(chain);
    // A data file replaced by a symbolic link out of the session costs its
    // own records, and the other type's are read.
    const std::string outside = "WARNING: records left out, their data file cannot be read: %/f.dat: leads "
                                "outside the recording\n";
    for (const char* target : { "/etc/passwd", "/dev/zero" })
        rows.push_back({ std::string("f.dat a link to ") + target,
            [target](const Session& s) { link_out(s, "f.dat", target); }, { 0, 2, 4 }, float_type, outside });
    rows.push_back({ "f.dat a link to a copy outside",
        [](const Session& s) {
            const std::string copy = s.dir + "/../f.dat";
            std::filesystem::copy_file(s.dir + "/f.dat", copy);
            link_out(s, "f.dat", copy);
        },
        { 0, 2, 4 }, float_type, outside });
    return rows;
}

std::string row_name(const testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string in_directory(std::string text, const std::string& dir)
{
    for (size_t at; (at = text.find('%')) != std::string::npos;)
        text.replace(at, 1, dir);
    return text;
}

class ForgedRecording : public testing::TestWithParam<Row> { };

TEST_P(ForgedRecording, EveryWayOfReadingEndsWithWhatCanBeRead)
{
    const Row& row = GetParam();
    const TempDir root;
    const std::string dir = root.path() + "/session";
    std::filesystem::create_directory(dir);
    const Session session(dir);
    if (row.apply)
        row.apply(session);
    std::vector<Record> expected;
    for (size_t i = 0; i < record_count; ++i)
        if (std::find(row.lost.begin(), row.lost.end(), i) == row.lost.end())
            expected.push_back({ type_of(i),
                i == row.resized ? "<" + std::to_string(row.resized_to) + " bytes>" : text_of_record(i) });

    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Reading reading;
        size_t largest = 0;
        {
            const AllocationWatch watch(largest_allocation);
            reading = way.read(session.index, record_count + 3);
            largest = watch.largest();
        }
        EXPECT_FALSE(reading.allocation_refused);
        EXPECT_LE(largest, largest_allocation);
        EXPECT_EQ(in_directory(row.output, dir), reading.output);
        if (row.refused) {
            EXPECT_EQ(1, reading.open_status);
            continue;
        }
        ASSERT_EQ(0, reading.open_status);
        EXPECT_TRUE(reading.ended) << "after " << reading.records.size() << " records";
        std::vector<Record> wanted = expected;
        if (!way.bytes)
            for (Record& r : wanted)
                r.text.clear();
        EXPECT_EQ(wanted, reading.records);
        EXPECT_EQ(row.lost_types, reading.damaged_types);
        EXPECT_EQ(static_cast<long long>(row.lost.size()), reading.damaged_count);
        EXPECT_LE(reading.max_record_size, ceiling);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ForgedRecording, testing::ValuesIn(every_row()), row_name);

// A data file is measured when it is opened; cut after that, it no longer
// holds the large record its entry names. The record's memory is taken as
// its bytes come (a little ahead of them), so the read fails having taken
// little, not all that the entry claims.
TEST(ForgedRecordings, ALargeRecordTakesMemoryAsItsBytesCome)
{
    const TempDir dir;
    const Session session(dir.path());
    constexpr uint32_t large = 8 * 1024 * 1024;
    claim(session, 2, large);
    Sarvik::DataReader reader;
    ASSERT_EQ(0, reader.open(session.index, -1));
    EXPECT_EQ(text_of_record(0), shown(reader.read_record().data.data(), 2));
    IndexFileWriter::truncate(dir.path() + "/f.dat", 4 + 1024 * 1024);
    EXPECT_EQ(text_of_record(1), shown(reader.read_record().data.data(), 2));
    Sarvik::DataRecord cut;
    size_t largest = 0;
    bool refused = false;
    testing::internal::CaptureStderr();
    stdout_of([&] {
        const AllocationWatch watch(large / 2);
        try {
            cut = reader.read_record();
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        largest = watch.largest();
    });
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(refused) << "the whole record was asked for at once";
    EXPECT_FALSE(cut.is_valid);
    EXPECT_LE(largest, large / 2);
}

} // namespace forged_recordings
