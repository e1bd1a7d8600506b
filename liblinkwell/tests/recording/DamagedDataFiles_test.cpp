// A session whose data files are not all intact: one of them emptied,
// missing, cut short or replaced by a directory. The reader delivers every
// record the files still hold, in order, passes over the others, reports the
// damaged file once (a warning line, and its type in
// get_damaged_data_types), and stays where it is in every other respect:
// also when the damaged file holds the session's last records, a loop that
// reads while !at_end() ends after the last record that can be read, without
// a failed read. An index file that is itself damaged is still refused.
#include <linkwell/DataReader.hpp>

#include "support/IndexFileWriter.hpp"
#include "support/StdoutCapture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>

using Sarvik::DataReader;
using Sarvik::DataRecord;
using testsupport::bytes_of;
using testsupport::IndexFileWriter;
using testsupport::stdout_of;
using testsupport::TempDir;
using testsupport::text_of;

namespace damaged_data_files {

const std::string session = "7d1e5b2a-4c3f-4e8d-9a6b-1f2e3d4c5b6a";

// The three streams of a presence session, each in a data file of its own.
struct Stream {
    const char* file;
    uint32_t type;
    char label;
};
const Stream streams[] = {
    { "sarvik_baseband_ap.dat", 0x1, 'b' },
    { "sarvik_presence_single.dat", 0x1000, 'p' },
    { "sarvik_pulse_doppler_float.dat", 0x40, 'd' },
};
constexpr int rounds = 6;
// A stream that records on alone after the rounds records this many more.
constexpr int lone_rounds = 3;
// Every record is this long, so a cut after k records is at k * this.
constexpr int64_t record_size = 4;

// The session's records in the order of recording, 10 ms apart: round r
// stores "b<r>__", "p<r>__", "d<r>__". With a lone stream, the other streams
// stop after the rounds and it records lone_rounds more rounds on its own,
// so that its data file holds the session's last records.
template <typename Visit> void for_each_record(int lone, Visit visit)
{
    uint32_t at = 0;
    for (int r = 0; r < rounds + (lone < 0 ? 0 : lone_rounds); ++r)
        for (int s = 0; s < 3; ++s)
            if (r < rounds || s == lone) {
                visit(s, r, std::string(1, streams[s].label) + std::to_string(r) + "__", at);
                at += 10;
            }
}

// Each stream's file is closed when the stream stops.
std::string write_session(const std::string& directory, int lone = -1)
{
    IndexFileWriter writer(directory, session);
    uint32_t files[3];
    for (int s = 0; s < 3; ++s)
        files[s] = writer.add_data_file(streams[s].file);
    uint32_t end = 0;
    for_each_record(lone, [&](int s, int r, const std::string& text, uint32_t at) {
        if (r == rounds && s == lone)
            for (int other = 0; other < 3; ++other)
                if (other != lone)
                    writer.close_data_file(files[other], streams[other].type, at);
        writer.write(files[s], streams[s].type, bytes_of(text), at);
        end = at + 10;
    });
    for (int s = 0; s < 3; ++s)
        if (lone < 0 || s == lone)
            writer.close_data_file(files[s], streams[s].type, end);
    return writer.finish();
}

// The records a session holds when stream `damaged` keeps only its first
// `kept` records.
std::vector<std::string> expected_records(int damaged, int kept, int lone = -1)
{
    std::vector<std::string> records;
    for_each_record(lone, [&](int s, int r, const std::string& text, uint32_t) {
        if (s != damaged || r < kept)
            records.push_back(text);
    });
    return records;
}

// The time of the last of those records, in ms from the start.
uint32_t last_expected_ms(int damaged, int kept, int lone)
{
    uint32_t last = 0;
    for_each_record(lone, [&](int s, int r, const std::string&, uint32_t at) {
        if (s != damaged || r < kept)
            last = at;
    });
    return last;
}

// Every record from here on, as a caller reads them who takes every failed
// read for an error: while the reader is not at its end, each record is
// peeked, and the peek must give what the read then gives.
std::vector<std::string> read_all(DataReader& reader)
{
    std::vector<std::string> records;
    while (!reader.at_end()) {
        const DataRecord peeked = reader.peek_record();
        const DataRecord record = reader.read_record();
        EXPECT_EQ(peeked.is_valid, record.is_valid);
        EXPECT_EQ(peeked.data, record.data);
        if (!record.is_valid) {
            ADD_FAILURE() << "a read failed before the end, after " << records.size() << " records";
            break;
        }
        records.push_back(text_of(record.data));
    }
    return records;
}

struct Damage {
    const char* name;
    // What is done to the file, and how many of its records it still holds.
    std::function<void(const std::string& path)> apply;
    int kept;
    const char* reason;
};

const Damage damages[] = {
    { "emptied", [](const std::string& path) { IndexFileWriter::truncate(path, 0); }, 0,
        "shorter than its records" },
    { "missing", [](const std::string& path) { std::filesystem::remove(path); }, 0,
        "No such file or directory" },
    { "cut to one byte", [](const std::string& path) { IndexFileWriter::truncate(path, 1); }, 0,
        "shorter than its records" },
    { "cut after two records and a half",
        [](const std::string& path) { IndexFileWriter::truncate(path, 2 * record_size + 2); }, 2,
        "shorter than its records" },
    { "a directory in its place",
        [](const std::string& path) {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
        },
        0, "Is a directory" },
};

struct Row {
    int stream;
    const Damage* damage;
    // The stream that records on alone at the end, the damaged one; -1: all
    // streams record to the end.
    int lone;
};

std::string row_text(const Row& row)
{
    return std::string(streams[row.stream].file) + " " + row.damage->name
        + (row.lone < 0 ? "" : " holding the last records");
}

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row_text(row);
}

// Each stream damaged in each way; the last of them holds the session's last
// record, and the first also holds its last records after the others have
// stopped.
std::vector<Row> every_row()
{
    std::vector<Row> rows;
    for (int s = 0; s < 3; ++s)
        for (const Damage& damage : damages)
            rows.push_back({ s, &damage, -1 });
    for (const Damage& damage : damages)
        rows.push_back({ 0, &damage, 0 });
    return rows;
}

std::string row_name(const testing::TestParamInfo<Row>& info)
{
    std::string name = row_text(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class DamagedDataFile : public testing::TestWithParam<Row> { };

TEST_P(DamagedDataFile, TheOtherRecordsAreReadAndTheFileIsReportedOnce)
{
    const Row row = GetParam();
    const TempDir dir;
    const std::string index = write_session(dir.path(), row.lone);
    const std::string damaged = dir.path() + "/" + streams[row.stream].file;
    row.damage->apply(damaged);
    const std::vector<std::string> expected = expected_records(row.stream, row.damage->kept, row.lone);

    DataReader reader;
    ASSERT_EQ(0, reader.open(index, -1));
    EXPECT_EQ(0u, reader.get_damaged_data_types());
    std::vector<std::string> records;
    EXPECT_EQ("WARNING: records left out, their data file cannot be read: " + damaged + ": "
            + row.damage->reason + "\n",
        stdout_of([&] { records = read_all(reader); }));
    EXPECT_EQ(expected, records);
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(streams[row.stream].type, reader.get_damaged_data_types());

    // Past the last record that can be read, only records of the damaged
    // file are left, if any: a seek there ends the reading.
    ASSERT_EQ(0, reader.seek_ms(last_expected_ms(row.stream, row.damage->kept, row.lone) + 1));
    EXPECT_TRUE(reader.at_end());

    // Read again, after a seek and after a new open (as a loop plays it):
    // the same records, and the file is not reported again.
    ASSERT_EQ(0, reader.seek_ms(0));
    EXPECT_EQ("", stdout_of([&] { records = read_all(reader); }));
    EXPECT_EQ(expected, records);
    reader.close();
    EXPECT_EQ(0u, reader.get_damaged_data_types());
    ASSERT_EQ(0, reader.open(index, -1));
    EXPECT_EQ("", stdout_of([&] { records = read_all(reader); }));
    EXPECT_EQ(expected, records);
    EXPECT_EQ(streams[row.stream].type, reader.get_damaged_data_types());

    // A filter that leaves the damaged stream out meets none of it.
    reader.close();
    ASSERT_EQ(0, reader.set_filter(0x7FFFFF & ~streams[row.stream].type));
    ASSERT_EQ(0, reader.open(index, -1));
    EXPECT_EQ(expected_records(row.stream, 0, row.lone), read_all(reader));
    EXPECT_EQ(0u, reader.get_damaged_data_types());
}

INSTANTIATE_TEST_SUITE_P(EachFileAndDamage, DamagedDataFile, testing::ValuesIn(every_row()), row_name);

TEST(DamagedDataFiles, AnIntactSessionReportsNothing)
{
    const TempDir dir;
    DataReader reader;
    ASSERT_EQ(0, reader.open(write_session(dir.path()), -1));
    std::vector<std::string> records;
    EXPECT_EQ("", stdout_of([&] { records = read_all(reader); }));
    EXPECT_EQ(expected_records(-1, 0), records);
    EXPECT_EQ(0u, reader.get_damaged_data_types());
}

// The index file is the recording's table of contents: without it whole,
// nothing can be trusted, and the open fails as before.
TEST(DamagedDataFiles, ADamagedIndexFileIsStillRefused)
{
    const struct {
        const char* name;
        std::function<void(const std::string& path)> apply;
    } cases[] = {
        { "emptied", [](const std::string& path) { IndexFileWriter::truncate(path, 0); } },
        { "missing", [](const std::string& path) { std::filesystem::remove(path); } },
        { "cut to one byte", [](const std::string& path) { IndexFileWriter::truncate(path, 1); } },
        { "cut before its file map",
            [](const std::string& path) {
                IndexFileWriter::truncate(path, static_cast<int64_t>(std::filesystem::file_size(path)) / 2);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string index = write_session(dir.path());
        c.apply(index);
        DataReader reader;
        int status = 0;
        EXPECT_NE("", stdout_of([&] { status = reader.open(index, -1); }));
        EXPECT_EQ(1, status);
        EXPECT_FALSE(reader.is_open());
    }
}

} // namespace damaged_data_files
