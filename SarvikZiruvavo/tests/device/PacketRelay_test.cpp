// The bounded road of data packets to the thread that shows them: while that
// thread is held up, at most the bound waits, the oldest packets are dropped
// and counted, the first drop is logged once, and what comes through is the
// newest, in order.
#include "device/PacketRelay.hpp"

#include "support/MessageLog.hpp"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

QByteArray packetRelayPayload(int index)
{
    return QByteArray::number(index);
}

// Posts packets 0 to count - 1 from a thread of its own, as the library's
// dispatcher thread does, and returns when all are posted; the test's thread
// handles no events meanwhile.
void postFromAnotherThread(PacketRelay& relay, int count)
{
    std::thread dispatcher([&relay, count] {
        for (int i = 0; i < count; ++i)
            relay.postAppData(0x723BFA1E, packetRelayPayload(i));
    });
    dispatcher.join();
}

TEST(PacketRelayTest, HoldsAtMostItsBoundWhileItsThreadIsHeldUpAndDeliversTheNewestInOrder)
{
    const MessageLog log;
    PacketRelay relay(PacketRelay::Limits { 100, 1024 * 1024 });
    QSignalSpy delivered(&relay, &PacketRelay::appData);

    postFromAnotherThread(relay, 5000);
    EXPECT_EQ(100, relay.waitingPackets());
    EXPECT_EQ(4900u, relay.droppedPackets());
    EXPECT_EQ(0, delivered.count());

    QCoreApplication::processEvents();
    ASSERT_EQ(100, delivered.count());
    for (int i = 0; i < delivered.count(); ++i) {
        EXPECT_EQ(0x723BFA1Eu, delivered.at(i).at(0).toUInt());
        EXPECT_EQ(packetRelayPayload(4900 + i), delivered.at(i).at(1).toByteArray());
    }
    EXPECT_EQ(0, relay.waitingPackets());
    EXPECT_EQ(0, relay.waitingBytes());

    // A second flood is counted on, and not logged again.
    postFromAnotherThread(relay, 150);
    EXPECT_EQ(4950u, relay.droppedPackets());
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: the module sends more data than the program can show")))
        << log.messages().join(QLatin1Char('\n')).toStdString();
}

TEST(PacketRelayTest, BoundsTheBytesOfLargeFrames)
{
    PacketRelay relay(PacketRelay::Limits { 1000, 64 * 1024 });
    QSignalSpy delivered(&relay, &PacketRelay::floatData);
    QList<qreal> frame;
    for (int i = 0; i < 4728; ++i)
        frame.append(0.5);
    std::thread dispatcher([&] {
        for (uint i = 0; i < 200; ++i)
            relay.postFloatData(10, i, frame);
    });
    dispatcher.join();
    EXPECT_LE(relay.waitingBytes(), 64 * 1024);
    EXPECT_EQ(1, relay.waitingPackets());
    EXPECT_EQ(199u, relay.droppedPackets());

    // Larger than the bound alone: the newest frame still comes through.
    QCoreApplication::processEvents();
    ASSERT_EQ(1, delivered.count());
    EXPECT_EQ(199u, delivered.at(0).at(1).toUInt());
    EXPECT_EQ(frame, delivered.at(0).at(2).value<QList<qreal>>());
}

// A recording played back can wait: its packets wait for room instead of
// pushing older ones out, and all of them come through, in order, with no
// more than the bound waiting at any time.
TEST(PacketRelayTest, PosterThatCanWaitWaitsForRoomAndLosesNothing)
{
    PacketRelay relay(PacketRelay::Limits { 50, 1024 * 1024, std::chrono::seconds(20) });
    relay.setWaitsForRoom(true);
    int mostWaiting = 0;
    QList<QByteArray> seen;
    QObject::connect(&relay, &PacketRelay::appData, [&](uint, const QByteArray& data) {
        seen << data;
        mostWaiting = std::max(mostWaiting, relay.waitingPackets());
    });
    std::atomic_bool done { false };
    std::thread dispatcher([&] {
        for (int i = 0; i < 2000; ++i)
            relay.postAppData(0, packetRelayPayload(i));
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!done || relay.waitingPackets() > 0) && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    dispatcher.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(2000, seen.size());
    for (int i = 0; i < seen.size(); ++i)
        ASSERT_EQ(packetRelayPayload(i), seen.at(i)) << "packet " << i;
    EXPECT_LE(mostWaiting, 50);
    EXPECT_EQ(0u, relay.droppedPackets());
}

// A poster waits no longer than its limit, and not at all once waiting is
// switched off (before its thread is joined, as a closing connection's is):
// then the oldest packets go as for a live module.
TEST(PacketRelayTest, PosterWaitsNoLongerThanItsLimitOrUntilWaitingIsSwitchedOff)
{
    PacketRelay bounded(PacketRelay::Limits { 10, 1024 * 1024, std::chrono::milliseconds(20) });
    bounded.setWaitsForRoom(true);
    postFromAnotherThread(bounded, 15);
    EXPECT_EQ(10, bounded.waitingPackets());
    EXPECT_EQ(5u, bounded.droppedPackets());

    PacketRelay released(PacketRelay::Limits { 10, 1024 * 1024, std::chrono::hours(1) });
    released.setWaitsForRoom(true);
    std::thread dispatcher([&] { postFromAnotherThread(released, 15); });
    while (released.waitingPackets() < 10)
        std::this_thread::yield();
    released.setWaitsForRoom(false);
    dispatcher.join();
    EXPECT_EQ(10, released.waitingPackets());
    EXPECT_EQ(5u, released.droppedPackets());
}

TEST(PacketRelayTest, KeepsTheOrderOfBothKindsAndDropsNothingWhileItsThreadKeepsUp)
{
    PacketRelay relay;
    QList<QString> order;
    QObject::connect(&relay, &PacketRelay::appData, [&](uint contentId, const QByteArray& data) {
        order << QStringLiteral("app %1 %2").arg(contentId).arg(QString::fromLatin1(data));
    });
    QObject::connect(
        &relay, &PacketRelay::floatData, [&](uint contentId, uint info, const QList<qreal>& values) {
            order << QStringLiteral("float %1 %2 %3").arg(contentId).arg(info).arg(values.size());
        });
    relay.postAppData(1, "a");
    relay.postFloatData(10, 7, { 1.0, 2.0 });
    relay.postAppData(2, "b");
    QCoreApplication::processEvents();
    relay.postAppData(3, "c");
    QCoreApplication::processEvents();
    EXPECT_EQ((QList<QString> { "app 1 a", "float 10 7 2", "app 2 b", "app 3 c" }), order);
    EXPECT_EQ(0u, relay.droppedPackets());
}

// A receiver that waits in a nested event loop (as a configure does) sees
// the packets that arrive meanwhile after the earlier ones, never before.
TEST(PacketRelayTest, ReceiverInANestedLoopStillSeesArrivalOrder)
{
    PacketRelay relay;
    QList<QByteArray> seen;
    QObject::connect(&relay, &PacketRelay::appData, [&](uint, const QByteArray& data) {
        seen << data;
        if (data == "1") {
            relay.postAppData(0, "3");
            QCoreApplication::processEvents();
        }
    });
    relay.postAppData(0, "1");
    relay.postAppData(0, "2");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ((QList<QByteArray> { "1", "2", "3" }), seen);
}

} // namespace
