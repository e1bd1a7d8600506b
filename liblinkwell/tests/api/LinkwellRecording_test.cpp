// The connector's recorder over the simulated module: recording goes on
// across every open and close of the connection, and destroying the
// connector ends a running recording with a complete session, also while
// another thread waits on a queue. And over a playback, which takes none of
// the recorder's commands.
#include <linkwell/AbstractLoggerIo.hpp>
#include <linkwell/DataPlayer.hpp>
#include <linkwell/DataRecorder.hpp>
#include <linkwell/Linkwell.hpp>
#include <linkwell/RecordingOptions.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "simmodule/SimModule.hpp"
#include "support/BoundedWait.hpp"
#include "support/ByteDataRecording.hpp"
#include "support/HeldConnection.hpp"
#include "support/LineSink.hpp"
#include "support/PlaybackSession.hpp"
#include "support/SimulatedConnection.hpp"
#include "support/TestSupport.hpp"

namespace {

using Sarvik::Linkwell;
using simmodule::SimModule;
using testsupport::ByteDataRecording;
using testsupport::Bytes;
using testsupport::LineSink;
using testsupport::TempDir;

// Counts the commands a connection writes and the writer's attempts that
// the transport took nothing of, keeping no line: a writer in a busy loop
// logs hundreds of thousands of them a second.
class WriteCountingSink : public Sarvik::AbstractLoggerIo {
public:
    struct Counts {
        std::atomic<long> commands { 0 };
        std::atomic<long> empty_attempts { 0 };
    };

    explicit WriteCountingSink(std::shared_ptr<Counts> counts)
        : counts_(std::move(counts))
    { }

    void log(const std::string& line) override
    {
        if (ends_with(line, " : sending: "))
            ++counts_->commands;
        else if (ends_with(line, " : write to module timed out"))
            ++counts_->empty_attempts;
    }

private:
    static bool ends_with(const std::string& line, const std::string& text)
    {
        return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
    }

    std::shared_ptr<Counts> counts_;
};

// Every open gives the connection a new communicator, which has none of the
// recorder's subscriptions: the connector renews them.
TEST(LinkwellRecording, RecordingGoesOnAcrossEveryOpenAndClose)
{
    SimModule module(simmodule::Transport::Pty);
    TempDir dir;
    std::unique_ptr<ByteDataRecording<Linkwell>> recording;
    {
        // Not opened yet: the recording starts before the first open.
        Linkwell connector("", 5, new LineSink(std::make_shared<LineSink::Record>()));
        recording = std::make_unique<ByteDataRecording<Linkwell>>(module, connector, dir.path());
        ASSERT_EQ(0, connector.open(module.pty_path()));
        recording->send(module, connector, 4);
        connector.close();
        ASSERT_EQ(0, connector.open(module.pty_path()));
        recording->send(module, connector, 4);
        // Open on an open connection.
        ASSERT_EQ(0, connector.open(module.pty_path()));
        recording->send(module, connector, 4);
    }
    EXPECT_EQ(recording->sent(), recording->recorded());
}

TEST(LinkwellRecording, DestroyingTheConnectorEndsTheRecordingAlsoWhileAReadWaits)
{
    SimModule module(simmodule::Transport::Tcp);
    TempDir dir;
    auto connector = std::make_unique<Linkwell>(htonl(INADDR_LOOPBACK), htons(module.tcp_port()), 5,
        new LineSink(std::make_shared<LineSink::Record>()));
    ByteDataRecording<Linkwell> recording(module, *connector, dir.path());
    recording.send(module, *connector, 6);

    Sarvik::Transport& transport = connector->get_transport();
    transport.subscribe("never filled", { 0x50, 0x99 });
    auto read = std::async(std::launch::async, [&transport] { return transport.get_packet("never filled"); });
    std::future<int> held_up = testsupport::call_held_up_by_a_read(transport);
    ASSERT_TRUE(held_up.valid());
    Sarvik::Z3& unlocked = connector->get_z3();
    auto destroying = std::async(std::launch::async, [&] { connector.reset(); });
    if (destroying.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        unlocked.unsubscribe("never filled");
        FAIL() << "destruction waits for the read";
    }
    EXPECT_EQ(Bytes {}, read.get());
    held_up.get();
    EXPECT_EQ(recording.sent(), recording.recorded());
}

} // namespace

// A new session asks the module for its parameter file and profile id. A
// playback refuses them at once: the writer asks it once per command, not
// until the reply timeout, so the recorder does not hold the connection and
// stopping waits for nothing (a command that waited for its timeout would
// hold the stop for far longer than the bound).
TEST(LinkwellRecording, APlaybackRefusesTheRecordersCommandsAtOnce)
{
    TempDir recording;
    TempDir dir;
    Sarvik::DataPlayer player(
        testsupport::write_session(recording.path(), testsupport::byte_records(3, 0), 10), -1);
    player.set_playback_rate(-1);
    auto counts = std::make_shared<WriteCountingSink::Counts>();
    {
        Linkwell connector(player, 3, new WriteCountingSink(counts));
        connector.set_default_timeout(30);
        Sarvik::DataRecorder& recorder = connector.get_data_recorder();
        ASSERT_EQ(0, recorder.start_recording(Sarvik::ByteDataType, dir.path(), Sarvik::RecordingOptions()));
        player.play();
        // The first packet begins the session, which asks the module.
        ASSERT_TRUE(testsupport::eventually([&] { return counts->commands > 0; }));
        auto stopping
            = std::async(std::launch::async, [&] { recorder.stop_recording(Sarvik::ByteDataType); });
        EXPECT_TRUE(testsupport::ended_without_stalling(
            stopping, [] {}, std::chrono::seconds(15)));
        player.stop();
    }
    EXPECT_EQ(0, counts->empty_attempts);
    EXPECT_LE(counts->commands, 2);
}
