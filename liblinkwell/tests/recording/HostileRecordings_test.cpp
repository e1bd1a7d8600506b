// Recordings whose files are not what they claim to be: a FIFO, a device or
// a directory in place of an index file or a data file is refused at once
// (a FIFO must never block the reader in its open), a symbolic link that
// stays inside the recording is followed, a read that fails or meets a
// close entry hands out no bytes of an earlier read, and records forged to
// the largest size cost the player a count, not their bytes.
#include <linkwell/DataPlayer.hpp>
#include <linkwell/DataReader.hpp>

#include "recording/PlaybackModuleIo.hpp"
#include "support/IndexFileWriter.hpp"
#include "support/ProcessResources.hpp"
#include "support/RecordingLogger.hpp"
#include "support/SimulatedConnection.hpp"
#include "support/StdoutCapture.hpp"
#include "support/StdoutMeter.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Sarvik::DataReader;
using Sarvik::DataRecord;
using testsupport::bytes_of;
using testsupport::float_type;
using testsupport::IndexFileWriter;
using testsupport::stdout_of;
using testsupport::TempDir;

namespace {

const std::string hostile_session = "2b7e4c1a-9d3f-4a6b-8c5e-0f1a2b3c4d5e";

// Runs the action on a thread of its own and gives whether it returned
// within a generous deadline. An action stuck in opening one of the FIFOs is
// set free by opening them for writing, so that the test fails instead of
// hanging.
bool returns_at_once(const std::function<void()>& action, const std::vector<std::string>& fifos)
{
    auto done = std::async(std::launch::async, [&] { stdout_of(action); });
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        for (const std::string& fifo : fifos) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    return false;
}

// One data file d.dat with two records, in a closed index file.
std::string two_records(const std::string& directory)
{
    IndexFileWriter writer(directory, hostile_session);
    const uint32_t f = writer.add_data_file("d.dat");
    writer.write(f, float_type, bytes_of("abcd"), 0);
    writer.write(f, float_type, bytes_of("efgh"), 5);
    writer.close_data_file(f, float_type, 6);
    return writer.finish();
}

void replace_by_fifo(const std::string& path)
{
    std::filesystem::remove(path);
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
}

TEST(HostileRecordings, FifoInPlaceOfTheIndexFileIsRefusedAtOnce)
{
    const TempDir dir;
    const std::string index = two_records(dir.path());
    replace_by_fifo(index);
    DataReader reader;
    int status = 0;
    ASSERT_TRUE(returns_at_once([&] { status = reader.open(index, -1); }, { index }));
    EXPECT_EQ(1, status);
    EXPECT_FALSE(reader.is_open());
    ASSERT_TRUE(returns_at_once(
        [&] { EXPECT_THROW(Sarvik::DataPlayer player(index, -1), std::runtime_error); }, { index }));
}

TEST(HostileRecordings, DeviceOrDirectoryInPlaceOfTheIndexFileIsRefused)
{
    const TempDir dir;
    for (const std::string& index : { std::string("/dev/zero"), std::string("/dev/null"), dir.path() }) {
        DataReader reader;
        int status = 0;
        ASSERT_TRUE(returns_at_once([&] { status = reader.open(index, -1); }, {})) << index;
        EXPECT_EQ(1, status) << index;
    }
}

TEST(HostileRecordings, FifoInPlaceOfADataFileFailsItsRecordsAtOnce)
{
    const TempDir dir;
    const std::string index = two_records(dir.path());
    const std::string data = dir.path() + "/d.dat";
    replace_by_fifo(data);
    DataReader reader;
    ASSERT_EQ(0, reader.open(index, -1));
    DataRecord record;
    ASSERT_TRUE(returns_at_once([&] { record = reader.read_record(); }, { data }));
    EXPECT_FALSE(record.is_valid);
    EXPECT_TRUE(record.data.empty());

    // Played back, the recording ends instead of hanging the player.
    ASSERT_TRUE(returns_at_once(
        [&] {
            Sarvik::DataPlayer player(index, -1);
            player.play();
        },
        { data }));
}

TEST(HostileRecordings, SymbolicLinksThatStayInsideAreFollowed)
{
    const TempDir dir;
    const std::string index = two_records(dir.path());
    std::filesystem::create_directory(dir.path() + "/store");
    std::filesystem::rename(dir.path() + "/d.dat", dir.path() + "/store/d.dat");
    std::filesystem::create_symlink("store/d.dat", dir.path() + "/d.dat");
    DataReader reader;
    ASSERT_EQ(0, reader.open(index, -1));
    EXPECT_EQ(bytes_of("abcd"), reader.read_record().data);
    EXPECT_EQ(bytes_of("efgh"), reader.read_record().data);
}

TEST(HostileRecordings, ACloseEntryAfterAFailedReadHandsOutNoBytes)
{
    // Records too large for the read-ahead window are read straight from
    // the data file; the second one fails once the file has been cut.
    const TempDir dir;
    IndexFileWriter writer(dir.path(), hostile_session);
    const uint32_t f = writer.add_data_file("d.dat");
    const Bytes large(20000, 0x5A);
    writer.write(f, float_type, large, 0);
    writer.write(f, float_type, large, 1);
    writer.close_data_file(f, float_type, 2);
    writer.write(writer.add_data_file("e.dat"), float_type, bytes_of("x"), 3);
    DataReader reader;
    ASSERT_EQ(0, reader.open(writer.finish(), -1));
    EXPECT_EQ(large, reader.read_record().data);
    IndexFileWriter::truncate(dir.path() + "/d.dat", 20000);
    testing::internal::CaptureStderr();
    stdout_of([&] { EXPECT_FALSE(reader.read_record().is_valid); });
    testing::internal::GetCapturedStderr();
    // The close entry of d.dat is not the last entry: it reads through to
    // the next record, whose bytes are its own.
    const DataRecord next = reader.read_record();
    ASSERT_TRUE(next.is_valid);
    EXPECT_EQ(bytes_of("x"), next.data);
}

TEST(HostileRecordings, ACloseEntryThatEndsTheRecordingIsARecordWithoutBytes)
{
    const TempDir dir;
    IndexFileWriter writer(dir.path(), hostile_session);
    const uint32_t f = writer.add_data_file("d.dat");
    const Bytes large(20000, 0x5A);
    writer.write(f, float_type, large, 0);
    writer.write(f, float_type, large, 1);
    writer.close_data_file(f, float_type, 2);
    // With one byte more in the close entry's running total (and the
    // header's) than the last record's, the last record does not end the
    // file: its close entry is read as the last record, without bytes.
    DataReader reader;
    const std::string index = writer.finish();
    const Bytes total = testsupport::PayloadBuilder().u32(40001).u32(0).build();
    IndexFileWriter::patch(index, 21, total);
    IndexFileWriter::patch(index, writer.entry_offset(2) + 25, total);
    ASSERT_EQ(0, reader.open(index, -1));
    EXPECT_EQ(large, reader.read_record().data);
    IndexFileWriter::truncate(dir.path() + "/d.dat", 20000);
    testing::internal::CaptureStderr();
    stdout_of([&] { EXPECT_FALSE(reader.read_record().is_valid); });
    testing::internal::GetCapturedStderr();
    const DataRecord close = reader.read_record();
    ASSERT_TRUE(close.is_valid);
    EXPECT_TRUE(close.data.empty());
}

constexpr uint32_t hostile_presence_single = 0x1000;
constexpr uint32_t hostile_near_ceiling = 0x01FFFF00;

// An index of 100 entries that each claim a record just under the largest
// size, all at the start of one sparse data file of 64 MiB that begins with
// a presence-single header line: 4 KB that ask the player for 3.2 GB of
// "header lines", and a float record that plays, so that the loop goes on.
// Played as a connection plays it, each record is damage, counted, never
// quoted, and a stop is taken after the record being read, not after the
// recording.
TEST(HostileRecordings, NearCeilingRecordsCostACountAndLetAStopIn)
{
    using namespace std::chrono_literals;
    const TempDir dir;
    IndexFileWriter writer(dir.path(), hostile_session);
    const uint32_t f = writer.add_data_file("p.csv");
    writer.write(f, hostile_presence_single,
        bytes_of("TimeStamp;Counter;PresenceState;Distance;Direction;SignalQuality\n"), 0);
    for (uint32_t i = 1; i <= 100; ++i)
        writer.write_entry(f, hostile_presence_single, 0, hostile_near_ceiling, i);
    writer.write(writer.add_data_file("f.dat"), float_type, bytes_of("ok"), 101);
    const std::string index = writer.finish();
    std::filesystem::resize_file(dir.path() + "/p.csv", 64 * 1024 * 1024);

    testsupport::RecordingLogger logger;
    Sarvik::DataPlayer player(index, -1);
    PlaybackModuleIo io(logger, player);
    std::atomic<bool> done { false };
    std::atomic<unsigned> reads { 0 };
    testsupport::StdoutMeter output;
    std::thread reader([&] {
        Bytes buffer(6158);
        while (!done) {
            io.read(buffer.data(), static_cast<unsigned>(buffer.size()), 10);
            ++reads;
        }
    });
    player.set_loop_mode_enabled(true);
    player.play();
    std::this_thread::sleep_for(1s);
    auto stop = std::async(std::launch::async, [&] { player.stop(); });
    const bool stop_returned = stop.wait_for(10s) == std::future_status::ready;
    // The read under way ends, and the next one finds the player stopped.
    const unsigned reads_at_stop = reads;
    const bool reads_go_on = testsupport::eventually([&] { return reads >= reads_at_stop + 2; }, 10s);
    done = true;
    reader.join();
    output.finish();

    EXPECT_TRUE(stop_returned);
    EXPECT_TRUE(reads_go_on) << "the read under way went on after the stop";
    EXPECT_EQ(Sarvik::DataPlayer::StoppedState, player.get_state());
    const std::string told = output.first_bytes();
    EXPECT_LT(output.bytes(), 4096u) << told.substr(0, 1000);
    EXPECT_EQ(0u,
        told.find("WARNING: record longer than any message of its type, left unread\n"
                  "data_type: 4096, size: 33554176\n"))
        << told.substr(0, 1000);
}

// The forged index as a file of 33 KB makes it: 1,000 entries that each
// claim a record of just under 32 MiB at the start of a sparse data file of
// 64 MiB, behind a user header of that size too. No message of the type is
// stored in a record that long: each is refused from its entry, counted as a
// record that cannot be played, and the pass, which plays nothing, ends
// playback with its reason, having read little more than the index file.
// (Each record was read whole, 32 MiB, before it was refused, and a user
// header before it was passed over: 148 s for a pass.)
TEST(HostileRecordings, RecordsLongerThanAnyMessageOfTheirTypeAreRefusedUnread)
{
    constexpr size_t forged_records = 1000;
    constexpr long long read_bound = 1024 * 1024;
    struct Forged {
        const char* name;
        uint32_t type;
    };
    for (const Forged& forged : { Forged { "presence single", hostile_presence_single },
             Forged { "string data", 0x20 }, Forged { "float data", float_type } }) {
        SCOPED_TRACE(forged.name);
        const TempDir dir;
        IndexFileWriter writer(dir.path(), hostile_session);
        const uint32_t f = writer.add_data_file("forged");
        writer.write_entry(f, ~forged.type, 0, hostile_near_ceiling, 0);
        for (uint32_t i = 1; i <= forged_records; ++i)
            writer.write_entry(f, forged.type, 0, hostile_near_ceiling, i);
        const std::string index = writer.finish();
        std::filesystem::resize_file(dir.path() + "/forged", 64 * 1024 * 1024);

        testsupport::RecordingLogger logger;
        Sarvik::DataPlayer player(index, -1);
        std::vector<std::string> reasons;
        player.set_error_callback([&](const std::string& reason) { reasons.push_back(reason); });
        PlaybackModuleIo io(logger, player);
        player.set_playback_rate(-1.0f);
        player.play();
        Bytes buffer(6158);
        long long read = 0;
        size_t packets = 0;
        const std::string told = stdout_of([&] {
            const auto bytes_read
                = [] { return testsupport::bytes_read("/proc/thread-self/io").value_or(0); };
            const long long before = bytes_read();
            // Ended early once the reads are past the bound: unbounded, they
            // would take 32 GB. (Each look at the count reads 100 bytes.)
            for (size_t n = 0;
                 n < 10 * forged_records && player.get_state() != Sarvik::DataPlayer::StoppedState; ++n) {
                packets += io.read(buffer.data(), static_cast<unsigned>(buffer.size()), 0) > 0;
                if (n % 16 == 0 && bytes_read() - before > read_bound)
                    break;
            }
            read = bytes_read() - before;
        });

        ASSERT_TRUE(testsupport::bytes_read("/proc/thread-self/io")) << "the kernel counts no bytes read";
        EXPECT_LE(read, read_bound);
        EXPECT_EQ(0u, packets);
        const std::string reason = "the recording holds no record that can be played: " + index;
        EXPECT_EQ(std::vector<std::string> { reason }, reasons);
        EXPECT_EQ(Sarvik::DataPlayer::StoppedState, player.get_state());
        // The first in full, the others counted in summaries.
        const std::string size = ", size: " + std::to_string(hostile_near_ceiling);
        const std::string first = "WARNING: record longer than any message of its type, left unread\n"
                                  "data_type: "
            + std::to_string(forged.type) + size + "\n";
        EXPECT_EQ(0u, told.find(first)) << told.substr(0, 1000);
        size_t summarised = 0;
        const std::string summary = "WARNING: ";
        const std::string more = " more records could not be played (last: data_type: "
            + std::to_string(forged.type) + size + ")\n";
        for (size_t at = told.find(more); at != std::string::npos; at = told.find(more, at + 1)) {
            const size_t start = told.rfind(summary, at) + summary.size();
            summarised += std::stoul(told.substr(start, at - start));
        }
        EXPECT_EQ(forged_records - 1, summarised) << told.substr(0, 1000);
        EXPECT_NE(std::string::npos, told.find("WARNING: playback stopped: " + reason + "\n"));
    }
}

} // namespace
