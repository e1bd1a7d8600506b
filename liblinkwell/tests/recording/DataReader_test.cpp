/*
 * Checks how the reader opens a chain of index files, reads and peeks records in recorded order
 * across file boundaries, filters them by data type, and seeks by millisecond or byte offset
 * counted over the chain as a whole. A fixture writes three linked index files that share one
 * session id. Each test then opens the first file with a count of files to follow, or -1 for all
 * of them. Records are turned into "bytes@epoch" strings so that whole sequences compare at once.
 */
#include <linkwell/DataReader.hpp>

#include "support/IndexFileWriter.hpp"
#include "support/TestSupport.hpp"

#include "support/StdoutCapture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using Sarvik::DataReader;
using Sarvik::DataRecord;
using testsupport::bytes_of;
using testsupport::float_type;
using testsupport::IndexFileWriter;
using testsupport::stage_type;
using testsupport::TempDir;
using testsupport::text_of;

using testsupport::stdout_of;

namespace {

// Every file in the fixture's chain carries this id; a file in the chain with any other id makes
// the whole open fail.
const std::string reader_session = "5f0c2a1e-7b3d-4e8f-a9c1-d2e3f4a5b6c7";

// A session split into three sub-directories, one index file each, chained
// by "../" links as the recorder leaves them:
//   sub_0 (created 1000, 100 ms): user header, float a0 at 10, stage s0 at 20, float a1 at 90
//   sub_1 (created 2000, 50 ms): stage s1 at 5, s2 at 40
//   sub_2 (created 3000, 80 ms): float c0 at 0, float c1 at 80
class Chain : public testing::Test {
protected:
    // Creates the directories first so that each writer has somewhere to put its files; the links
    // are added last, once all three index files exist.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            std::filesystem::create_directories(directory(i));
        {
            IndexFileWriter w(directory(0), reader_session, 1000);
            w.header().profile_id = 77;
            const uint32_t f = w.add_data_file("sarvik_datafloat_x.dat");
            const uint32_t s = w.add_data_file("sarvik_sleepstage_x.csv");
            w.write_user_header(f, float_type, bytes_of("HDR"), 0);
            w.write(f, float_type, bytes_of("a0"), 10);
            w.write(s, stage_type, bytes_of("t;1;2;3\n"), 20);
            w.write(f, float_type, bytes_of("a1"), 90);
            w.close_data_file(f, float_type, 100);
            w.close_data_file(s, stage_type, 100);
            // The finish duration becomes this file's share of the chain's duration: 100 here, 50
            // and 80 below, 230 in all.
            index[0] = w.finish("sarvik_recording_meta.dat", 100);
        }
        {
            IndexFileWriter w(directory(1), reader_session, 2000);
            const uint32_t s = w.add_data_file("sarvik_sleepstage_y.csv");
            w.write(s, stage_type, bytes_of("t;4;5;6\n"), 5);
            w.write(s, stage_type, bytes_of("t;7;8;9\n"), 40);
            w.close_data_file(s, stage_type, 50);
            index[1] = w.finish("sarvik_recording_meta.dat", 50);
        }
        {
            IndexFileWriter w(directory(2), reader_session, 3000);
            const uint32_t f = w.add_data_file("sarvik_datafloat_z.dat");
            w.write(f, float_type, bytes_of("c0"), 0);
            w.write(f, float_type, bytes_of("c1"), 80);
            index[2] = w.finish("sarvik_recording_meta.dat", 80);
        }
        // Relative links resolve from the linking file's directory, so sub_0 leads to sub_1 and
        // sub_1 to sub_2; sub_2 links nowhere and ends the chain.
        IndexFileWriter::link(index[0], "../sub_1/sarvik_recording_meta.dat");
        IndexFileWriter::link(index[1], "../sub_2/sarvik_recording_meta.dat");
    }

    std::string directory(int i) const { return dir.path() + "/session/sub_" + std::to_string(i); }

    // Every record from here on as "bytes@epoch", user headers marked.
    static std::vector<std::string> rest(DataReader& reader)
    {
        std::vector<std::string> records;
        while (!reader.at_end()) {
            const DataRecord r = reader.read_record();
            // An invalid record ends the loop even when at_end is still false, so a broken reader
            // cannot spin here forever.
            if (!r.is_valid)
                break;
            records.push_back(
                (r.is_user_header ? "H:" : "") + text_of(r.data) + "@" + std::to_string(r.epoch));
        }
        return records;
    }

    TempDir dir;
    std::string index[3];
};

TEST_F(Chain, CountSaysHowManyIndexFilesAreOpened)
{
    struct Case {
        int count;
        long long duration;
        long long size;
        unsigned data_types;
        std::vector<std::string> records;
    };
    // Sizes add up the record bytes of the opened files: sub_0 holds 3+2+8+2 = 15, sub_1 adds 8+8
    // for 31, and sub_2 adds 2+2 for 35. A count of 7, more than the chain holds, opens the same
    // three files as -1. Epochs are each file's creation time plus the record's offset, so a0 is
    // 1000+10.
    const std::vector<Case> cases = {
        { 1, 100, 15, float_type | stage_type, { "H:HDR@1000", "a0@1010", "t;1;2;3\n@1020", "a1@1090" } },
        { 2, 150, 31, float_type | stage_type,
            { "H:HDR@1000", "a0@1010", "t;1;2;3\n@1020", "a1@1090", "t;4;5;6\n@2005", "t;7;8;9\n@2040" } },
        { -1, 230, 35, float_type | stage_type,
            { "H:HDR@1000", "a0@1010", "t;1;2;3\n@1020", "a1@1090", "t;4;5;6\n@2005", "t;7;8;9\n@2040",
                "c0@3000", "c1@3080" } },
        { 7, 230, 35, float_type | stage_type,
            { "H:HDR@1000", "a0@1010", "t;1;2;3\n@1020", "a1@1090", "t;4;5;6\n@2005", "t;7;8;9\n@2040",
                "c0@3000", "c1@3080" } },
    };
    for (const Case& c : cases) {
        DataReader reader;
        ASSERT_EQ(0, reader.open(index[0], c.count)) << c.count;
        EXPECT_TRUE(reader.is_open());
        EXPECT_EQ(1000, reader.get_start_epoch());
        EXPECT_EQ(c.duration, reader.get_duration()) << c.count;
        EXPECT_EQ(c.size, reader.get_size()) << c.count;
        EXPECT_EQ(c.data_types, reader.get_data_types());
        // The largest record in the chain is an 8-byte stage line.
        EXPECT_EQ(8u, reader.get_max_record_size());
        EXPECT_EQ(77u, reader.get_profile_id());
        EXPECT_EQ(13u, reader.get_meta_version());
        EXPECT_EQ(reader_session, reader.get_session_id());
        EXPECT_EQ(c.records, rest(reader)) << c.count;
        EXPECT_TRUE(reader.at_end());
        EXPECT_FALSE(reader.read_record().is_valid);
    }
}

TEST_F(Chain, OpenRefusesBadArgumentsAndASecondOpen)
{
    DataReader reader;
    // A count of 0 and an empty path are both refused, and the reader stays closed, with -1 for
    // duration and start epoch.
    EXPECT_EQ(1, reader.open(index[0], 0));
    EXPECT_EQ(1, reader.open("", -1));
    EXPECT_FALSE(reader.is_open());
    EXPECT_EQ(-1, reader.get_duration());
    EXPECT_EQ(-1, reader.get_start_epoch());
    EXPECT_EQ(0, reader.open(index[1], -1));
    // A second open while one is already open is refused; the duration of 50+80 = 130 shows that
    // the reader still holds the chain opened from sub_1.
    EXPECT_EQ(1, reader.open(index[0], -1));
    EXPECT_EQ(130, reader.get_duration()); // still the first one
    reader.close();
    EXPECT_FALSE(reader.is_open());
    EXPECT_EQ(-1, reader.get_size());
    EXPECT_EQ("", reader.get_session_id());
    EXPECT_EQ(0, reader.open(index[0], 1));
}

TEST_F(Chain, AForeignOrUnreadableFileFailsTheWholeChain)
{
    {
        // Rewriting sub_1 replaces its index file, so the link to sub_2 has to be set again.
        IndexFileWriter w(directory(1), "another-session", 2000);
        w.finish("sarvik_recording_meta.dat");
        IndexFileWriter::link(index[1], "../sub_2/sarvik_recording_meta.dat");
    }
    DataReader reader;
    EXPECT_EQ("failed to open meta file: " + index[1] + ": invalid session id\nexpected id: " + reader_session
            + ", actual id: another-session\n",
        stdout_of([&] { EXPECT_EQ(1, reader.open(index[0], -1)); }));
    EXPECT_FALSE(reader.is_open());
    // With a count of 1 the foreign second file is never opened, so the open succeeds.
    EXPECT_EQ(0, reader.open(index[0], 1)); // the first file alone is fine

    reader.close();
    // After this patch the second file fails as "invalid format" rather than on its id, and the
    // chain again fails as a whole.
    IndexFileWriter::patch(index[1], 0, { 0 });
    EXPECT_EQ("failed to open meta file: " + index[1] + ": invalid format\n",
        stdout_of([&] { EXPECT_EQ(1, reader.open(index[0], -1)); }));
    EXPECT_FALSE(reader.is_open());
}

// A session id is what the file says: a foreign one of any length is quoted
// a few hundred bytes at most.
TEST_F(Chain, AForeignSessionIdIsQuotedAFewHundredBytesAtMost)
{
    const std::string foreign(5000, 'f');
    {
        IndexFileWriter w(directory(1), foreign, 2000);
        w.finish("sarvik_recording_meta.dat");
        IndexFileWriter::link(index[1], "../sub_2/sarvik_recording_meta.dat");
    }
    DataReader reader;
    // The 5000-byte id is cut to its first 200 bytes, followed by its full length.
    EXPECT_EQ("failed to open meta file: " + index[1] + ": invalid session id\nexpected id: " + reader_session
            + ", actual id: " + foreign.substr(0, 200) + "... (5000 bytes)\n",
        stdout_of([&] { EXPECT_EQ(1, reader.open(index[0], -1)); }));
}

TEST_F(Chain, ALinkBackIntoTheChainEndsIt)
{
    // With sub_2 linking back to sub_0, reading stops at the file already opened: the duration
    // stays 230 and the records stay eight, as without the link.
    IndexFileWriter::link(index[2], "../sub_0/sarvik_recording_meta.dat");
    DataReader reader;
    ASSERT_EQ(0, reader.open(index[0], -1));
    EXPECT_EQ(230, reader.get_duration());
    EXPECT_EQ(8u, rest(reader).size());

    // A file that names itself as its successor.
    const TempDir other;
    // This file has no records at all, so a reader that opens it is at its end at once.
    IndexFileWriter w(other.path(), reader_session);
    const std::string self = w.finish();
    IndexFileWriter::link(self, "sarvik_recording_meta.dat");
    DataReader single;
    ASSERT_EQ(0, single.open(self, -1));
    EXPECT_TRUE(single.at_end());
}

TEST_F(Chain, EmptyIndexFileInTheChainIsReadThrough)
{
    {
        // Rewritten with no records but a 50 ms duration, sub_1 still counts toward the chain;
        // reading goes straight from a1 on to c0.
        IndexFileWriter w(directory(1), reader_session, 2000);
        index[1] = w.finish("sarvik_recording_meta.dat", 50);
        IndexFileWriter::link(index[1], "../sub_2/sarvik_recording_meta.dat");
    }
    DataReader reader;
    ASSERT_EQ(0, reader.open(index[0], -1));
    EXPECT_EQ((std::vector<std::string> {
                  "H:HDR@1000", "a0@1010", "t;1;2;3\n@1020", "a1@1090", "c0@3000", "c1@3080" }),
        rest(reader));
}

TEST_F(Chain, FilterIsCheckedKeptAndObeyedAcrossFiles)
{
    DataReader reader;
    // Zero is refused with its own reason, 0x800000 with no reason, and the default filter of all
    // bits stays in place.
    EXPECT_EQ("invalid filter: 0 in func: set_filter: must be non-zero\n",
        stdout_of([&] { EXPECT_EQ(1, reader.set_filter(0)); }));
    EXPECT_EQ("invalid filter: 8388608 in func: set_filter\n",
        stdout_of([&] { EXPECT_EQ(1, reader.set_filter(0x800000)); }));
    EXPECT_EQ(0xFFFFFFFFu, reader.get_filter());
    EXPECT_EQ(0, reader.set_filter(0x7FFFFF));
    EXPECT_EQ(0, reader.set_filter(0xFFFFFFFF));

    // A filter set before open is used by that open; the user header still comes through because
    // it carries the float type.
    EXPECT_EQ(0, reader.set_filter(float_type));
    ASSERT_EQ(0, reader.open(index[0], -1));
    // The middle file holds no float data: no failing read in between.
    EXPECT_EQ((std::vector<std::string> { "H:HDR@1000", "a0@1010", "a1@1090", "c0@3000", "c1@3080" }),
        rest(reader));

    reader.close();
    EXPECT_EQ(float_type, reader.get_filter()); // kept over close
    // No record in the chain has this type, so the reader is at its end right after opening.
    EXPECT_EQ(0, reader.set_filter(0x4)); // no sleep data recorded
    ASSERT_EQ(0, reader.open(index[0], -1));
    EXPECT_TRUE(reader.at_end());
    EXPECT_FALSE(reader.read_record().is_valid);
}

TEST_F(Chain, PeekThenReadGiveTheSameRecordAlsoAtAFileBoundary)
{
    DataReader reader;
    ASSERT_EQ(0, reader.open(index[0], -1));
    std::vector<std::string> peeked;
    std::vector<std::string> read;
    for (int i = 0; i < 8; ++i) {
        const DataRecord p = reader.peek_record();
        // Peeking twice in a row must not move the reader; the loop's eight records reach into all
        // three files.
        const DataRecord again = reader.peek_record();
        const DataRecord r = reader.read_record();
        ASSERT_TRUE(p.is_valid && again.is_valid && r.is_valid) << i;
        EXPECT_EQ(text_of(p.data) + "@" + std::to_string(p.epoch),
            text_of(again.data) + "@" + std::to_string(again.epoch));
        peeked.push_back(text_of(p.data) + "@" + std::to_string(p.epoch));
        read.push_back(text_of(r.data) + "@" + std::to_string(r.epoch));
    }
    EXPECT_EQ(read, peeked);
    EXPECT_TRUE(reader.at_end());
    EXPECT_FALSE(reader.peek_record().is_valid);

    // Buffer forms, across the boundary between the first and second file.
    reader.close();
    ASSERT_EQ(0, reader.open(index[0], -1));
    // Offset 95 lies after a1 at 90 in sub_0's 100 ms, so the next record is s1, at sub_1's 2000
    // plus 5.
    ASSERT_EQ(0, reader.seek_ms(95)); // after a1: the next record is in sub_1
    unsigned char buffer[16];
    unsigned size = 99, type = 99;
    long long epoch = 99;
    unsigned char header = 99;
    ASSERT_EQ(0, reader.peek_record(buffer, sizeof buffer, &size, &type, &epoch, &header));
    EXPECT_EQ("t;4;5;6\n", std::string(buffer, buffer + size));
    EXPECT_EQ(2005, epoch);
    EXPECT_EQ(stage_type, type);
    EXPECT_EQ(0, header);
    ASSERT_EQ(0, reader.read_record(buffer, sizeof buffer, &size, &type, &epoch, &header));
    EXPECT_EQ("t;4;5;6\n", std::string(buffer, buffer + size));
    // A buffer of 3 bytes gets the first 3 bytes of the 8-byte line, with size set to 3; null
    // pointers for type, epoch and header are accepted.
    ASSERT_EQ(0, reader.read_record(buffer, 3, &size, nullptr, nullptr, nullptr));
    EXPECT_EQ("t;7", std::string(buffer, buffer + size));
}

TEST_F(Chain, UserHeaderComesWithItsPlainTypeAndIsNoPacket)
{
    DataReader reader;
    ASSERT_EQ(0, reader.open(index[0], -1));
    const DataRecord header = reader.read_record();
    EXPECT_TRUE(header.is_user_header);
    // The header is tagged with the plain data type of the file it was written for, not with a
    // type of its own.
    EXPECT_EQ(float_type, header.data_type);
    bool ok = true;
    EXPECT_EQ(
        "ERROR: cannot convert user header to binary\n", stdout_of([&] { header.to_binary_packet(&ok); }));
    EXPECT_FALSE(ok);
    const DataRecord record = reader.read_record();
    EXPECT_FALSE(record.is_user_header);
    EXPECT_EQ(Bytes({ 0xA0, 0x12, 'a', '0' }), record.to_binary_packet(&ok));
    EXPECT_TRUE(ok);
}

TEST_F(Chain, SeeksAcrossTheChain)
{
    DataReader reader;
    ASSERT_EQ(0, reader.open(index[0], -1));
    struct Seek {
        const char* name;
        std::function<int(DataReader&)> seek;
        const char* next; // "" for the end
    };
    // Millisecond offsets run over the chain: 0 to 100 is sub_0, 100 to 150 is sub_1 and 150 to
    // 230 is sub_2. So 120 is offset 20 in sub_1, and the next record is s2 at 40. 151 is offset 1
    // in sub_2, and the next record is c1 at 80. Byte 20 falls inside s1, which spans bytes 15 to
    // 23, and byte 34 inside c1, which spans 33 to 34; both seeks land at the start of that
    // record.
    const std::vector<Seek> seeks = {
        { "ms 0", [](DataReader& r) { return r.seek_ms(0); }, "HDR@1000" },
        { "ms inside the first", [](DataReader& r) { return r.seek_ms(15); }, "t;1;2;3\n@1020" },
        { "ms on the boundary", [](DataReader& r) { return r.seek_ms(100); }, "t;4;5;6\n@2005" },
        { "ms inside the second", [](DataReader& r) { return r.seek_ms(120); }, "t;7;8;9\n@2040" },
        { "ms inside the last", [](DataReader& r) { return r.seek_ms(151); }, "c1@3080" },
        { "ms at the duration", [](DataReader& r) { return r.seek_ms(230); }, "" },
        { "byte 0", [](DataReader& r) { return r.seek_byte(0); }, "HDR@1000" },
        { "byte of the second file", [](DataReader& r) { return r.seek_byte(20); }, "t;4;5;6\n@2005" },
        { "last byte", [](DataReader& r) { return r.seek_byte(34); }, "c1@3080" },
        { "byte at the size", [](DataReader& r) { return r.seek_byte(35); }, "" },
    };
    for (const Seek& s : seeks) {
        ASSERT_EQ(0, s.seek(reader)) << s.name;
        if (*s.next) {
            const DataRecord r = reader.read_record();
            EXPECT_EQ(s.next, text_of(r.data) + "@" + std::to_string(r.epoch)) << s.name;
        } else {
            EXPECT_TRUE(reader.at_end()) << s.name;
        }
    }

    // The seeks that follow are refused just past both ends of each range, and the position from
    // this seek must survive them.
    ASSERT_EQ(0, reader.seek_ms(120));
    for (long long outside : { -1LL, 231LL })
        EXPECT_EQ(1, reader.seek_ms(outside));
    for (long long outside : { -1LL, 36LL })
        EXPECT_EQ(1, reader.seek_byte(outside));
    EXPECT_EQ("t;7;8;9\n", text_of(reader.read_record().data)); // position kept

    // A reader that was never opened refuses both kinds of seek.
    DataReader closed;
    EXPECT_EQ(1, closed.seek_ms(0));
    EXPECT_EQ(1, closed.seek_byte(0));
}

TEST_F(Chain, OutputsAreZeroedAndNothingIsReadWhenClosedOrAtTheEnd)
{
    DataReader reader;
    unsigned char buffer[4];
    unsigned size = 5, type = 5;
    long long epoch = 5;
    unsigned char header = 5;
    EXPECT_EQ(1, reader.read_record(buffer, sizeof buffer, &size, &type, &epoch, &header));
    // All four outputs are set to zero when nothing is read, so their sum is 0; a closed reader is
    // also not at its end.
    EXPECT_EQ(0u, size + type + static_cast<unsigned>(epoch) + header);
    EXPECT_FALSE(reader.at_end());
    EXPECT_EQ(1, reader.peek_record(buffer, sizeof buffer, &size, &type, &epoch, &header));

    ASSERT_EQ(0, reader.open(index[2], -1));
    // A null buffer is refused even on an open reader.
    EXPECT_EQ(1, reader.read_record(nullptr, 4, &size, &type, &epoch, &header)); // no buffer
    // 80 is sub_2's whole duration when it is opened alone, so the seek lands at the end; a peek
    // there fails and sets type to 0.
    ASSERT_EQ(0, reader.seek_ms(80));
    EXPECT_TRUE(reader.at_end());
    type = 5;
    EXPECT_EQ(1, reader.peek_record(buffer, sizeof buffer, &size, &type, &epoch, &header));
    EXPECT_EQ(0u, type);
}

TEST(DataReaderVersions, OldRecordingsReadButDoNotConvert)
{
    const TempDir dir;
    IndexFileWriter w(dir.path(), reader_session);
    w.header().version = 11;
    const uint32_t f = w.add_data_file("d.dat");
    w.write(f, float_type, Bytes(3000, 0x11), 0);
    DataReader reader;
    ASSERT_EQ(0, reader.open(w.finish(), -1));
    EXPECT_EQ(11u, reader.get_meta_version());
    // For this version the reader reports 2048 as the largest record size whatever the records
    // hold; the record of 3000 bytes below is still returned whole.
    EXPECT_EQ(2048u, reader.get_max_record_size());
    const DataRecord record = reader.read_record();
    ASSERT_TRUE(record.is_valid);
    EXPECT_EQ(3000u, record.data.size()); // whole, longer than the assumed largest record
    EXPECT_EQ(11u, record.meta_version);
    EXPECT_EQ("ERROR: unsupported meta file version\n", stdout_of([&] { record.to_binary_packet(); }));
}

} // namespace
