// The player's behaviour as its playback I/O sees it, read on the test's own
// thread without waiting, mostly at rate -1 (every packet due at once), so
// that what comes out is exact. Pacing and threads: PlaybackFactory_test.
#include <linkwell/DataPlayer.hpp>

#include "recording/PlaybackModuleIo.hpp"
#include "support/PlaybackSession.hpp"
#include "support/RecordingLogger.hpp"
#include "support/StdoutCapture.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <thread>

using Sarvik::DataPlayer;
using testsupport::byte_data_type;
using testsupport::byte_labels;
using testsupport::byte_records;
using testsupport::performance_status_type;
using testsupport::sleep_stage_header;
using testsupport::sleep_stage_type;
using testsupport::stdout_of;
using testsupport::StoredRecord;
using testsupport::TempDir;
using testsupport::write_session;

namespace {

using Labels = std::vector<std::string>;
using namespace std::chrono_literals;

// A player at rate -1 and its playback I/O.
class UnpacedPlayback {
public:
    explicit UnpacedPlayback(const std::string& index_file)
        : player(index_file, -1)
        , io(logger, player)
    {
        player.set_playback_rate(-1.0f);
    }

    // Up to n packets, read as the connection reads but without waiting;
    // gives up after 20 reads in a row that bring nothing.
    Labels next(size_t n = 1000, unsigned buffer_size = 6158)
    {
        Labels packets;
        Bytes buffer(buffer_size);
        for (int idle = 0; packets.size() < n && idle < 20;) {
            const int size = io.read(buffer.data(), buffer_size, 0);
            if (size == 0) {
                ++idle;
                continue;
            }
            idle = 0;
            packets.push_back(testsupport::label(Bytes(buffer.begin(), buffer.begin() + size)));
        }
        return packets;
    }

    // The packets that `reads` reads bring, however many of them bring
    // nothing.
    Labels read_times(size_t reads)
    {
        Labels packets;
        Bytes buffer(6158);
        for (size_t i = 0; i < reads; ++i) {
            const int size = io.read(buffer.data(), static_cast<unsigned>(buffer.size()), 0);
            if (size > 0)
                packets.push_back(testsupport::label(Bytes(buffer.begin(), buffer.begin() + size)));
        }
        return packets;
    }

    testsupport::RecordingLogger logger;
    DataPlayer player;
    PlaybackModuleIo io;
};

class Player : public testing::Test {
protected:
    std::string session(const std::vector<StoredRecord>& records, uint32_t duration)
    {
        return write_session(dir.path(), records, duration);
    }

    TempDir dir;
};

Labels operator+(Labels a, const Labels& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(Player, RefusesARecordingItCannotOpen)
{
    const std::string index = session(byte_records(2, 10), 20);
    const std::string missing = dir.path() + "/nothing_here.dat";
    for (const auto& [name, count] :
        std::vector<std::pair<std::string, int>> { { missing, -1 }, { index, 0 } }) {
        try {
            DataPlayer player(name, count);
            ADD_FAILURE() << name << " opened";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ("failed to open recording" + name, std::string(e.what()));
        }
    }
}

TEST_F(Player, RefusesPositionsAndFiltersOutsideTheRange)
{
    UnpacedPlayback playback(session(byte_records(5, 100), 400));
    DataPlayer& player = playback.player;
    EXPECT_EQ(400, player.get_duration());
    for (long long ms : { -1LL, 401LL })
        EXPECT_EQ(1, player.set_position(ms)) << ms;
    for (long long ms : { 0LL, 400LL })
        EXPECT_EQ(0, player.set_position(ms)) << ms;

    for (unsigned filter : { 0u, 0x800000u, 0x80000000u })
        EXPECT_EQ(1, player.set_filter(filter)) << filter;
    EXPECT_EQ(0xFFFFFFFFu, player.get_filter());
    EXPECT_EQ(0, player.set_filter(byte_data_type));
    EXPECT_EQ(byte_data_type, player.get_filter());
}

TEST_F(Player, ReleasesEveryModuleMessageInRecordedOrderAndNothingElse)
{
    UnpacedPlayback playback(session(
        {
            { ~byte_data_type, "user header", 0 },
            { sleep_stage_type, sleep_stage_header, 0 },
            { byte_data_type, "r0", 10 },
            { sleep_stage_type, "1600000000020;1;2;3\n", 20 },
            { performance_status_type, "perf", 30 },
            { byte_data_type, "", 35 },
            { byte_data_type, "r1", 40 },
            { sleep_stage_type, "1600000000050;4;5;6\n", 50 },
        },
        60));
    Labels packets;
    const std::string output = stdout_of([&] {
        playback.player.play();
        packets = playback.next();
    });
    // An empty record is a message with nothing after its head; the close
    // entries that end the session are no messages.
    EXPECT_EQ((Labels { "r0", "stage1", "", "r1", "stage4" }), packets);
    EXPECT_EQ("", output);
    EXPECT_EQ(DataPlayer::PlayingState, playback.player.get_state());
}

// The first record that cannot be converted is told in full, the others
// are counted and told in a line when the pass ends.
TEST_F(Player, RecordsThatCannotBeConvertedAreDroppedAndTold)
{
    UnpacedPlayback playback(session(
        {
            { byte_data_type, "r0", 0 },
            { sleep_stage_type, "1600000000001;x;2;3\n", 1 },
            { sleep_stage_type, "1600000000002;1;2\n", 2 },
            { sleep_stage_type, "timestamp;FrameCounter;SleepStage;Confidence\n", 3 },
            { sleep_stage_type, "1600000000004;7;8;9\n", 4 },
            { byte_data_type, "r1", 5 },
        },
        6));
    Labels packets;
    const std::string output = stdout_of([&] {
        playback.player.play();
        packets = playback.next();
    });
    EXPECT_EQ((Labels { "r0", "stage7", "r1" }), packets);
    EXPECT_EQ("WARNING: failed to convert bytes from disk to valid packet\n"
              "data_type: 131072, size: 20\n"
              "WARNING: 1 more record could not be played (last: data_type: 131072, size: 18)\n",
        output);
}

TEST_F(Player, APacketLargerThanTheReadBufferIsDroppedWithAWarning)
{
    UnpacedPlayback playback(session(
        { { byte_data_type, "r0", 0 }, { byte_data_type, "r1-long", 1 }, { byte_data_type, "r2", 2 } }, 3));
    Labels packets;
    const std::string output = stdout_of([&] {
        playback.player.play();
        packets = playback.next(1000, 4);
    });
    EXPECT_EQ((Labels { "r0", "r2" }), packets);
    EXPECT_EQ("WARNING: buffer not large enough to fill packet of size: 9 (max size: 4)\n", output);
}

TEST_F(Player, AHeldPacketThatNoLongerFitsTheBufferIsDroppedWithAWarning)
{
    UnpacedPlayback playback(session(byte_records(3, 10), 20));
    playback.player.set_playback_rate(0.0f);
    playback.player.play();
    EXPECT_EQ(Labels {}, playback.next()); // r0 is held back
    playback.player.set_playback_rate(-1.0f);
    Labels packets;
    const std::string output = stdout_of([&] {
        Bytes small(3);
        EXPECT_EQ(0, playback.io.read(small.data(), 3, 0));
        packets = playback.next();
    });
    EXPECT_EQ((Labels { "r1", "r2" }), packets);
    EXPECT_EQ("WARNING: buffer not large enough to fill packet of size: 4 (max size: 3)\n", output);
}

TEST_F(Player, PauseResumesAndStopStartsAgainFromTheFirstRecord)
{
    UnpacedPlayback playback(session(byte_records(5, 10), 40));
    DataPlayer& player = playback.player;
    EXPECT_EQ(DataPlayer::StoppedState, player.get_state());
    EXPECT_EQ(Labels {}, playback.next());

    player.play();
    EXPECT_EQ((Labels { "r0", "r1" }), playback.next(2));
    player.pause();
    EXPECT_EQ(DataPlayer::PausedState, player.get_state());
    EXPECT_EQ(Labels {}, playback.next());
    player.play();
    EXPECT_EQ((Labels { "r2" }), playback.next(1));

    player.stop();
    EXPECT_EQ(Labels {}, playback.next());
    player.play();
    EXPECT_EQ((Labels { "r0" }), playback.next(1));

    // Both requests before the next read: still a rewind.
    player.stop();
    player.play();
    EXPECT_EQ(byte_labels(5), playback.next());
}

TEST_F(Player, SeeksWhileStoppedAndWhilePlaying)
{
    // The data file is closed 50 ms after the last record.
    UnpacedPlayback playback(session(byte_records(5, 100), 450));
    DataPlayer& player = playback.player;
    EXPECT_EQ(0, player.set_position(250));
    EXPECT_EQ(250, player.get_position());
    player.play();
    EXPECT_EQ((Labels { "r3" }), playback.next(1));
    EXPECT_EQ(300, player.get_position());

    EXPECT_EQ(0, player.set_position(100));
    EXPECT_EQ((Labels { "r1", "r2", "r3", "r4" }), playback.next());

    player.stop();
    playback.next();
    EXPECT_EQ(0, player.set_position(400));
    player.play();
    EXPECT_EQ((Labels { "r4" }), playback.next());

    // Behind the last record only the close entry is left, which is no
    // message.
    EXPECT_EQ(0, player.set_position(420));
    EXPECT_EQ(Labels {}, playback.next());
}

TEST_F(Player, AFilterChangeTakesEffectWhilePlaying)
{
    std::vector<StoredRecord> records;
    for (int i = 0; i < 4; ++i) {
        records.push_back({ byte_data_type, "r" + std::to_string(i), static_cast<uint32_t>(10 * i) });
        records.push_back(
            { sleep_stage_type, "16;" + std::to_string(i) + ";0;0\n", static_cast<uint32_t>(10 * i + 5) });
    }
    UnpacedPlayback playback(session(records, 40));
    DataPlayer& player = playback.player;
    player.play();
    EXPECT_EQ((Labels { "r0", "stage0" }), playback.next(2));
    EXPECT_EQ(0, player.set_filter(sleep_stage_type));
    EXPECT_EQ((Labels { "stage1", "stage2", "stage3" }), playback.next());

    EXPECT_EQ(0, player.set_filter(byte_data_type));
    player.stop();
    player.play();
    EXPECT_EQ((Labels { "r0", "r1", "r2", "r3" }), playback.next());
}

TEST_F(Player, LoopModeStartsAgainAfterTheLastRecord)
{
    UnpacedPlayback playback(session(byte_records(3, 10), 20));
    DataPlayer& player = playback.player;
    player.set_loop_mode_enabled(true);
    player.play();
    EXPECT_EQ(byte_labels(3) + byte_labels(3) + Labels { "r0" }, playback.next(7));

    player.set_loop_mode_enabled(false);
    EXPECT_EQ((Labels { "r1", "r2" }), playback.next());
    EXPECT_EQ(DataPlayer::PlayingState, player.get_state());
}

namespace {

// Standard output that holds its first flush until the test lets it go: a
// read that tells a record it cannot play (each report line is flushed at
// once) stays under way inside the player, at that record, for as long as
// the test wants. What is written goes nowhere.
class HeldStdout : public std::streambuf {
public:
    HeldStdout()
        : released_(released_promise_.get_future())
        , previous_(std::cout.rdbuf(this))
    { }
    ~HeldStdout() override
    {
        release();
        std::cout.rdbuf(previous_);
    }
    HeldStdout(const HeldStdout&) = delete;
    HeldStdout& operator=(const HeldStdout&) = delete;

    // Whether something flushed standard output (and is held there).
    bool wait_until_held() { return held_.get_future().wait_for(30s) == std::future_status::ready; }
    void release()
    {
        if (!released_once_) {
            released_once_ = true;
            released_promise_.set_value();
        }
    }

protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    int sync() override
    {
        if (!holding_done_) {
            holding_done_ = true;
            held_.set_value();
            released_.wait();
        }
        return 0;
    }

private:
    std::promise<void> held_;
    std::promise<void> released_promise_;
    std::shared_future<void> released_;
    bool released_once_ = false; // the test's thread
    bool holding_done_ = false; // the writing thread
    std::streambuf* previous_;
};

} // namespace

// The application's requests meet a read that is under way on the reader
// thread, here held at a header line it tells: each request returns only
// once that read has ended, so that nothing the read takes comes after the
// request has returned. Before, a stop returned at once while the read went
// on taking the stopped pass, looped passes included, to the end of its
// buffer, and turning the loop off did not wait for a read that was
// beginning a new pass.
TEST_F(Player, ARequestMadeDuringAReadReturnsOnceTheReadHasEnded)
{
    const Labels pass { "r0", "r1", "r2" };
    const struct {
        const char* name;
        std::function<void(DataPlayer&)> request;
        DataPlayer::State state;
    } cases[] = {
        { "stop", [](DataPlayer& p) { p.stop(); }, DataPlayer::StoppedState },
        { "pause", [](DataPlayer& p) { p.pause(); }, DataPlayer::PausedState },
        { "loop off", [](DataPlayer& p) { p.set_loop_mode_enabled(false); }, DataPlayer::PlayingState },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir recording;
        UnpacedPlayback playback(write_session(recording.path(),
            {
                { byte_data_type, "r0", 0 },
                { sleep_stage_type, "TimeStamp;Unlike;Its;Type\n", 1 },
                { byte_data_type, "r1", 2 },
                { byte_data_type, "r2", 3 },
            },
            4));
        DataPlayer& player = playback.player;
        player.set_loop_mode_enabled(true);
        player.play();

        HeldStdout output;
        std::vector<Bytes> taken;
        std::thread reader([&] { playback.io.read_packets(taken, 6158, 0); });
        if (!output.wait_until_held()) {
            output.release();
            reader.join();
            FAIL() << "the read told nothing of the header line";
        }
        auto request = std::async(std::launch::async, [&] { c.request(player); });
        // A request that returns while the read is held has not waited for
        // it. One that waits is seen for a while, then the read is let go:
        // how long decides nothing but how long the test takes.
        const bool returned_during_read = request.wait_for(500ms) == std::future_status::ready;
        output.release();
        request.get();
        reader.join();
        EXPECT_FALSE(returned_during_read)
            << "the read went on after the request had returned, to " << taken.size() << " packets";

        // The reads after it act on the request: nothing more once stopped
        // or paused, and with the loop off the rest of the pass under way
        // (a whole one when the read began it and held its first packet
        // back for want of room), then nothing.
        const Labels after = playback.next();
        const size_t rest = c.state == DataPlayer::PlayingState ? std::min(after.size(), pass.size()) : 0;
        EXPECT_EQ(Labels(pass.end() - static_cast<long>(rest), pass.end()), after);
        EXPECT_EQ(c.state, player.get_state());
    }
}

TEST_F(Player, RatesTooSmallToAdvanceTheClockAreRefused)
{
    UnpacedPlayback playback(session(byte_records(3, 1000), 3000));
    DataPlayer& player = playback.player;
    player.set_playback_rate(0.0f);
    ASSERT_EQ(0, player.set_position(1500));
    player.play();
    for (float rate : { 1.4e-45f, 1e-30f }) {
        player.set_playback_rate(rate);
        EXPECT_EQ(0.0f, player.get_playback_rate()) << rate;
        EXPECT_EQ(1500, player.get_position()) << rate;
    }
}

TEST_F(Player, RateZeroReleasesNothingUntilTheRateChanges)
{
    UnpacedPlayback playback(session(byte_records(3, 10), 20));
    DataPlayer& player = playback.player;
    player.set_playback_rate(0.0f);
    EXPECT_EQ(0.0f, player.get_playback_rate());
    player.play();
    EXPECT_EQ(Labels {}, playback.next());
    EXPECT_EQ(0, player.get_position());

    player.set_playback_rate(-1.0f);
    EXPECT_EQ(byte_labels(3), playback.next());
}

namespace {

// Records of `size` bytes, "r<i>" padded with dots, 1 ms apart: 300 of 300
// bytes make a data file larger than the reader's read-ahead window and an
// index file of several read-ahead chunks, so that both are read from disk
// again in the middle of a pass.
std::vector<StoredRecord> padded_records(int count, size_t size)
{
    std::vector<StoredRecord> records;
    for (int i = 0; i < count; ++i) {
        std::string bytes = "r" + std::to_string(i);
        bytes.resize(size, '.');
        records.push_back({ byte_data_type, bytes, static_cast<uint32_t>(i) });
    }
    return records;
}

Labels labels_of(const std::vector<StoredRecord>& records)
{
    Labels labels;
    for (const StoredRecord& record : records)
        labels.push_back(record.bytes);
    return labels;
}

// What a damage does to a recording that plays: the reason playback stops
// for within the pass under way, or, when the pass can end (a file removed
// while the reader holds it open is still read), the reason a loop stops
// for when it opens the recording again.
struct VanishingFiles {
    const char* name;
    std::function<void(const std::string& directory)> apply;
    const char* stops_the_pass; // "" when the pass ends
    const char* stops_a_loop;
};

const std::string cannot_open = "the recording cannot be opened: ";
const std::string cannot_read = "the recording cannot be read: ";

void cut_to_half(const std::string& path)
{
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

} // namespace

TEST_F(Player, ARecordingWhoseFilesVanishWhilePlayingEndsOrStopsAndSaysWhy)
{
    namespace fs = std::filesystem;
    const VanishingFiles cases[] = {
        { "index file removed", [](const std::string& d) { fs::remove(d + "/sarvik_recording_meta.dat"); },
            "", "opened" },
        { "index file cut", [](const std::string& d) { cut_to_half(d + "/sarvik_recording_meta.dat"); },
            "read", "read" },
        { "data file removed", [](const std::string& d) { fs::remove(d + "/sarvik_2048.dat"); }, "", "read" },
        { "data file cut", [](const std::string& d) { cut_to_half(d + "/sarvik_2048.dat"); }, "read",
            "read" },
        { "session folder removed", [](const std::string& d) { fs::remove_all(d); }, "", "opened" },
    };
    const std::vector<StoredRecord> records = padded_records(300, 300);
    const Labels recorded = labels_of(records);
    for (const VanishingFiles& c : cases) {
        for (const bool loop : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (loop ? ", looping" : ""));
            TempDir session_dir;
            const std::string index = write_session(session_dir.path(), records, 300);
            UnpacedPlayback playback(index);
            DataPlayer& player = playback.player;
            std::vector<std::string> reasons;
            player.set_error_callback([&](const std::string& reason) { reasons.push_back(reason); });
            player.set_loop_mode_enabled(loop);
            player.play();
            Labels packets = playback.next(10, 512);
            c.apply(session_dir.path());
            testing::internal::CaptureStderr();
            const std::string output = stdout_of([&] { packets = packets + playback.next(1000, 512); });
            testing::internal::GetCapturedStderr();

            const std::string stop = *c.stops_the_pass ? c.stops_the_pass : loop ? c.stops_a_loop : "";
            if (stop.empty()) {
                // As at the end of a recording.
                EXPECT_EQ(recorded, packets);
                EXPECT_EQ(DataPlayer::PlayingState, player.get_state());
                EXPECT_EQ(std::vector<std::string> {}, reasons);
                continue;
            }
            const std::string reason = (stop == "opened" ? cannot_open : cannot_read) + index;
            EXPECT_EQ(std::vector<std::string> { reason }, reasons);
            EXPECT_NE(std::string::npos, output.find("WARNING: playback stopped: " + reason + "\n"))
                << output;
            EXPECT_EQ(DataPlayer::StoppedState, player.get_state());
            EXPECT_EQ(0, player.get_position());
            // What came out before is the recording's beginning, whole and
            // in order (a loop's pass in full).
            ASSERT_LE(10u, packets.size());
            ASSERT_LE(packets.size(), recorded.size());
            EXPECT_EQ(
                Labels(recorded.begin(), recorded.begin() + static_cast<long>(packets.size())), packets);
            if (loop && !*c.stops_the_pass) {
                EXPECT_EQ(recorded.size(), packets.size());
            }
        }
    }
}

namespace {

// Sleep stages 1 ms apart behind their file's header line, each line 20
// bytes long.
std::vector<StoredRecord> stage_records(uint32_t count, uint32_t first_at = 1)
{
    std::vector<StoredRecord> records { { sleep_stage_type, sleep_stage_header, 0 } };
    for (uint32_t i = 0; i < count; ++i)
        records.push_back({ sleep_stage_type, std::to_string(1600000000000 + i) + ";1;2;3\n", first_at + i });
    return records;
}

// Zeros in place of every byte of the file, as a power loss leaves it.
void zero(const std::string& path)
{
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, 0);
    std::filesystem::resize_file(path, size);
}

size_t lines_of(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Writes the session and zeroes its sleep stages' file; its index file.
std::string with_zeroed_stages(
    const std::string& directory, const std::vector<StoredRecord>& records, uint32_t duration)
{
    const std::string index = write_session(directory, records, duration);
    zero(directory + "/sarvik_131072.csv");
    return index;
}

// The records, of which those of the sleep stages' file are zeros in
// place of their bytes, played at rate -1 from the start; the failures it
// reports are kept.
struct ZeroedStagesPlayback {
    ZeroedStagesPlayback(const std::vector<StoredRecord>& records, uint32_t duration, bool loop)
        : index(with_zeroed_stages(dir.path(), records, duration))
        , playback(index)
    {
        playback.player.set_error_callback([this](const std::string& reason) { reasons.push_back(reason); });
        playback.player.set_loop_mode_enabled(loop);
        playback.player.play();
    }

    TempDir dir;
    std::string index;
    UnpacedPlayback playback;
    std::vector<std::string> reasons;
};

// What is told in full of the first record refused: the zeroed header line.
std::string zeroed_header_told()
{
    return "WARNING: failed to convert bytes from disk to valid packet\ndata_type: 131072, size: "
        + std::to_string(sleep_stage_header.size()) + "\n";
}

} // namespace

// A session whose data file holds zeros in place of its records: none of
// them becomes a packet. The pass through it ends playback with the reason,
// looped or not, as a recording that can no longer be read does, and its
// 303 records are told in a few lines, not a few each.
TEST_F(Player, ARecordingOfWhichNoRecordCanBePlayedStopsAndSaysWhy)
{
    for (const bool loop : { false, true }) {
        SCOPED_TRACE(loop ? "looping" : "once");
        ZeroedStagesPlayback zeroed(stage_records(302), 303, loop);
        Labels packets;
        const std::string output = stdout_of([&] { packets = zeroed.playback.read_times(2000); });

        const std::string reason = "the recording holds no record that can be played: " + zeroed.index;
        EXPECT_EQ(Labels {}, packets);
        EXPECT_EQ(std::vector<std::string> { reason }, zeroed.reasons);
        EXPECT_EQ(DataPlayer::StoppedState, zeroed.playback.player.get_state());
        EXPECT_EQ(0, zeroed.playback.player.get_position());
        // The first in full, the others in a summary or two.
        EXPECT_EQ(0u, output.find(zeroed_header_told() + "WARNING: ")) << output;
        EXPECT_NE(std::string::npos, output.find("(last: data_type: 131072, size: 20)\n")) << output;
        EXPECT_LE(lines_of(output), 6u) << output;
        const std::string last_line = "WARNING: playback stopped: " + reason + "\n";
        EXPECT_EQ(last_line, output.substr(output.size() - std::min(output.size(), last_line.size())));
    }
}

// Only the sleep stages' file is zeroed: the byte records play in every
// pass, and the others are told once, in the first.
TEST_F(Player, APartlyDamagedRecordingPlaysWhatItCanAndTellsTheRestOnce)
{
    std::vector<StoredRecord> records = stage_records(5, 5);
    for (int i = 0; i < 5; ++i)
        records.push_back({ byte_data_type, "r" + std::to_string(i), static_cast<uint32_t>(10 * i) });
    std::stable_sort(records.begin(), records.end(),
        [](const StoredRecord& a, const StoredRecord& b) { return a.at < b.at; });
    ZeroedStagesPlayback zeroed(records, 50, true);
    Labels packets;
    const std::string output = stdout_of([&] { packets = zeroed.playback.next(15); });

    EXPECT_EQ(byte_labels(5) + byte_labels(5) + byte_labels(5), packets);
    EXPECT_EQ(zeroed_header_told()
            + "WARNING: 5 more records could not be played (last: data_type: 131072, size: 20)\n",
        output);
    EXPECT_EQ(std::vector<std::string> {}, zeroed.reasons);
    EXPECT_EQ(DataPlayer::PlayingState, zeroed.playback.player.get_state());
}

TEST_F(Player, APlayThatCannotOpenTheRecordingAgainStopsAndSaysWhy)
{
    const std::string index = session(byte_records(3, 10), 20);
    UnpacedPlayback playback(index);
    DataPlayer& player = playback.player;
    std::vector<std::string> reasons;
    player.set_error_callback([&](const std::string& reason) { reasons.push_back(reason); });
    player.play();
    EXPECT_EQ(byte_labels(3), playback.next());
    player.stop();
    EXPECT_EQ(Labels {}, playback.next());
    std::filesystem::remove(index);

    player.play();
    const std::string output = stdout_of([&] { EXPECT_EQ(Labels {}, playback.next()); });
    EXPECT_EQ(std::vector<std::string> { cannot_open + index }, reasons);
    EXPECT_EQ(
        "failed to open meta file: " + index + "\nWARNING: playback stopped: " + cannot_open + index + "\n",
        output);
    EXPECT_EQ(DataPlayer::StoppedState, player.get_state());
    // Tried again at each play, and said again.
    player.play();
    stdout_of([&] { playback.next(); });
    EXPECT_EQ(2u, reasons.size());
}
