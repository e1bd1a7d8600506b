/*
 * Checks PyDataReader against sessions written into a temporary directory. It checks the values
 * the reader gives before and after open, its seeks and filters, and how it reports data files
 * that are gone or damaged. Each session holds two-byte records r0, r1, r2 of one byte type,
 * sometimes with sleep-stage text records added. The damage tests delete or truncate one data file
 * and expect the reader to skip that type's records, print a warning and name the type in
 * get_damaged_data_types.
 */
#include <linkwell/PyDataReader.hpp>

#include "support/PlaybackSession.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <type_traits>

using Sarvik::DataRecord;
using Sarvik::PyDataReader;
using testsupport::byte_data_type;
using testsupport::byte_records;
using testsupport::TempDir;
using testsupport::write_session;

// The reader can be neither copied nor moved; a change that allows either fails to compile here.
static_assert(
    !std::is_copy_constructible_v<
        PyDataReader> && !std::is_move_constructible_v<PyDataReader> && !std::is_copy_assignable_v<PyDataReader> && !std::is_move_assignable_v<PyDataReader>);

namespace {

std::string text(const DataRecord& record)
{
    // The record's bytes as a string, so the two-byte records compare as "r0", "r1" and "r2".
    return std::string(record.data.begin(), record.data.end());
}

} // namespace

TEST(PyDataReader, ForwardsEveryCallToItsReader)
{
    TempDir dir;
    const std::string index = write_session(dir.path(), byte_records(3, 100), 200);
    PyDataReader reader;
    EXPECT_FALSE(reader.is_open());
    // Before any open: start epoch -1, an invalid record, and open with 0 as its second argument
    // returns 1.
    EXPECT_EQ(-1, reader.get_start_epoch());
    EXPECT_FALSE(reader.read_record().is_valid);
    EXPECT_EQ(1, reader.open(index, 0));

    ASSERT_EQ(0, reader.open(index, -1));
    EXPECT_TRUE(reader.is_open());
    EXPECT_EQ(testsupport::playback_session_start, reader.get_start_epoch());
    EXPECT_EQ(200, reader.get_duration());
    // Three two-byte records give a size of 6 and a largest record of 2.
    EXPECT_EQ(6, reader.get_size());
    EXPECT_EQ(byte_data_type, reader.get_data_types());
    EXPECT_EQ(2u, reader.get_max_record_size());
    EXPECT_EQ(testsupport::playback_session_id, reader.get_session_id());
    EXPECT_EQ(0u, reader.get_damaged_data_types());

    EXPECT_EQ("r0", text(reader.peek_record()));
    const DataRecord first = reader.read_record();
    EXPECT_EQ("r0", text(first));
    EXPECT_EQ(byte_data_type, first.data_type);
    EXPECT_EQ(testsupport::playback_session_start, first.epoch);

    // A seek to 150 ms lands on r2, and 201 ms, past the 200 ms duration, fails with 1.
    EXPECT_EQ(0, reader.seek_ms(150));
    EXPECT_EQ("r2", text(reader.read_record()));
    EXPECT_EQ(1, reader.seek_ms(201));
    // With two-byte records, byte 3 falls in r1; byte 7 lies past the 6 bytes and fails.
    EXPECT_EQ(0, reader.seek_byte(3));
    EXPECT_EQ("r1", text(reader.read_record()));
    EXPECT_EQ(1, reader.seek_byte(7));

    // A filter of 0 is refused with 1, and the sleep-stage type is accepted.
    EXPECT_EQ(1, reader.set_filter(0));
    EXPECT_EQ(0, reader.set_filter(testsupport::sleep_stage_type));
    EXPECT_EQ(testsupport::sleep_stage_type, reader.get_filter());
    EXPECT_TRUE(reader.at_end());
    reader.close();
    EXPECT_FALSE(reader.is_open());
}

// A data file that is gone costs its records only, and says so.
TEST(PyDataReader, TellsTheTypesOfTheRecordsItPassedOver)
{
    TempDir dir;
    std::vector<testsupport::StoredRecord> records = byte_records(2, 100);
    records.push_back({ testsupport::sleep_stage_type, "16;1;0;0\n", 150 });
    const std::string index = write_session(dir.path(), records, 200);
    // Deletes the byte-type data file, so only the sleep-stage record is left to read.
    std::filesystem::remove(dir.path() + "/sarvik_" + std::to_string(byte_data_type) + ".dat");
    PyDataReader reader;
    ASSERT_EQ(0, reader.open(index, -1));
    // The reader's warning is captured and thrown away to keep it out of the test output.
    testing::internal::CaptureStdout();
    const DataRecord record = reader.read_record();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ("16;1;0;0\n", text(record));
    EXPECT_EQ(byte_data_type, reader.get_damaged_data_types());
}

// A damaged data file that holds the session's last records: a loop that
// reads while !at_end() ends after the last record that can be read, and
// no read fails.
TEST(PyDataReader, EndsWithTheLastRecordItCanGive)
{
    // Each damage is applied to the sleep-stage CSV in a fresh session.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> apply;
    } damages[] = {
        { "emptied", [](const std::string& path) { std::filesystem::resize_file(path, 0); } },
        { "missing", [](const std::string& path) { std::filesystem::remove(path); } },
        { "cut to one byte", [](const std::string& path) { std::filesystem::resize_file(path, 1); } },
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        TempDir dir;
        std::vector<testsupport::StoredRecord> records = byte_records(3, 100);
        records.push_back({ testsupport::sleep_stage_type, "16;1;0;0\n", 250 });
        records.push_back({ testsupport::sleep_stage_type, "17;1;0;0\n", 260 });
        const std::string index = write_session(dir.path(), records, 300);
        damage.apply(dir.path() + "/sarvik_" + std::to_string(testsupport::sleep_stage_type) + ".csv");
        PyDataReader reader;
        ASSERT_EQ(0, reader.open(index, -1));
        std::vector<std::string> read;
        bool failed = false;
        testing::internal::CaptureStdout();
        while (!reader.at_end() && !failed) {
            const DataRecord record = reader.read_record();
            failed = !record.is_valid;
            if (!failed)
                read.push_back(text(record));
        }
        // The reader must print its warning about the records it left out.
        EXPECT_NE(
            std::string::npos, testing::internal::GetCapturedStdout().find("WARNING: records left out"));
        EXPECT_FALSE(failed) << "a read failed before the end, after " << read.size() << " records";
        // Exactly the three byte records are read; both sleep-stage records are lost, and only
        // their type is reported as damaged.
        EXPECT_EQ(testsupport::byte_labels(3), read);
        EXPECT_EQ(testsupport::sleep_stage_type, reader.get_damaged_data_types());
    }
}
