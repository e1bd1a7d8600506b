// The presence application on a Device over a simulated presence module:
// its packets and the signals they give, the state machine with the
// device-alive timer, the configuration it sends, its settings, and its
// recordings down to the files the library wrote.
#include "apps/PresenceApp.hpp"

#include "apps/AdultRespirationApp.hpp"

#include "core/ApplicationProperties.hpp"
#include "support/AppHarness.hpp"
#include "support/MessageLog.hpp"
#include "support/ModuleMessages.hpp"
#include "support/QtPrinters.hpp"
#include "support/RecordedSession.hpp"
#include "support/RelayedPackets.hpp"
#include "support/WorkerHarness.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/Personality.hpp"

#include <linkwell/DataReader.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QQmlListProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Drives a PresenceApp built by AppOverModule over a simulated presence module and checks what
// each path yields. Packets go straight into onAppData. The state and the device-alive timer are
// driven through execute, connectToDevice and module rules. Each execute hands the worker a
// SarvikDeviceConfiguration, which is checked, and so are the settings file and recordings read
// back with the library's DataReader. Most tests use the PresenceAppTest fixture, whose
// constructor has already run initialize; table tests that need a clean start build one
// AppOverModule per row. Playback tests open a recording through DeviceOverRecording and take the
// single application its device offers. presenceBit is the supported-applications value the
// fixture gives the module by default.
constexpr quint32 presenceBit = 0x10;
constexpr quint32 singleId = PresenceApp::presenceSingleContentId;
constexpr quint32 movingListId = PresenceApp::presenceMovingListContentId;

// Encodes one presence-single packet with the simulated module's own builder, always with 0 in the
// fourth field; frame, state and distance lead the bytes, which is what the truncation table
// relies on when it cuts at 4, 10 and 13 bytes.
QByteArray single(quint32 frame, quint32 state, float distance, quint32 quality)
{
    return payloadOf(simmodule::presence_single_message({ frame, state, distance, 0, quality }));
}

// Little-endian fields, written apart from any decoder.
class Payload {
public:
    // Appends the value as four little-endian bytes whatever the host order, and returns *this so
    // calls chain as in movingList.
    Payload& u32(quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_bytes.append(bytes, 4);
        return *this;
    }
    // Sends the float's IEEE bit pattern as a u32, copied with memcpy rather than through a
    // pointer cast; 0.5f, for example, goes out as 0x3F000000.
    Payload& f32(float value)
    {
        quint32 bits = 0;
        std::memcpy(&bits, &value, 4);
        return u32(bits);
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Lays out a moving list as a 16-byte head (frame, a 1, the item count, a 0), then every slow
// value, then every fast value. count is written as given, not taken from the vectors, so a test
// can claim more items than follow; with count 3 and no fast values, the fast items fall past the
// end of the payload.
QByteArray movingList(
    quint32 frame, quint32 count, const std::vector<float>& slow, const std::vector<float>& fast)
{
    Payload p;
    p.u32(frame).u32(1).u32(count).u32(0);
    for (float v : slow)
        p.f32(v);
    for (float v : fast)
        p.f32(v);
    return p.bytes();
}

// Wraps a list as QVector<qreal>, the type the list signal carries, so EXPECT_EQ compares values
// of the same type.
QVector<qreal> reals(std::initializer_list<qreal> values)
{
    return QVector<qreal>(values);
}

class PresenceAppTest : public ::testing::Test {
protected:
    // Defaults to the presence bit alone, while PresenceNoiseMapTest passes more bits. initialize
    // already runs here, so a test that calls it again, as ModuleWithoutNoiseMapsIgnoresTheChoices
    // does, runs it a second time.
    explicit PresenceAppTest(quint32 supportedApps = presenceBit)
        : osprey(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, supportedApps)
    {
        app().initialize();
    }

    PresenceApp& app() { return *osprey.app; }
    // Returns the worker's last configuration. If none was sent, the EXPECT fails and a
    // default-constructed configuration comes back, so last() is never called on an empty QList.
    SarvikDeviceConfiguration lastConfiguration()
    {
        const QList<SarvikDeviceConfiguration> sent = osprey.calls().configurations();
        EXPECT_FALSE(sent.isEmpty());
        return sent.isEmpty() ? SarvikDeviceConfiguration() : sent.last();
    }

    // Owns the simulated module, device, settings and application; app() dereferences its app
    // pointer, which ExecuteKeepsARecordingGoingInANewSession deletes itself.
    AppOverModule<PresenceApp> osprey;
};

// The names SignalOrder watches. The order it reports covers only these, so other signals of the
// application do not disturb the expected sequences.
const QStringList packetSignals { QStringLiteral("frameCounterChanged"),
    QStringLiteral("objectDistanceChanged"), QStringLiteral("movementSlowFastChanged"),
    QStringLiteral("stateChanged"), QStringLiteral("signalQualityChanged"),
    QStringLiteral("movementSlowChanged"), QStringLiteral("movementFastChanged"),
    QStringLiteral("movementSlowFastListChanged") };

// ---- Packets -----------------------------------------------------------------

TEST_F(PresenceAppTest, PresenceSingleOnAStateChangeClosesTheOldStateFirst)
{
    // On a change from Unknown to Presence, stateChanged falls between two rounds of
    // objectDistanceChanged and movementSlowFastChanged: the first round closes the old state, the
    // second opens the new one, and signalQualityChanged comes last.
    SignalOrder order(&app(), packetSignals);
    QSignalSpy distances(&app(), &PresenceApp::objectDistanceChanged);
    app().onAppData(singleId, single(7, PresenceApp::PresenceState, 2.5f, 80));
    EXPECT_EQ(
        (QStringList { "frameCounterChanged", "objectDistanceChanged", "movementSlowFastChanged",
            "stateChanged", "objectDistanceChanged", "movementSlowFastChanged", "signalQualityChanged" }),
        order.fired());
    ASSERT_EQ(2, distances.count());
    // The previous distance at the change, then the new one, at one time.
    EXPECT_EQ(0.0, distances.at(0).at(0).toDouble());
    EXPECT_EQ(2.5, distances.at(1).at(0).toDouble());
    // The second argument is compared as qint64, so both emissions must carry the very same time
    // value, not merely close ones.
    EXPECT_EQ(distances.at(0).at(1).toLongLong(), distances.at(1).at(1).toLongLong());
    EXPECT_EQ(7u, app().frameCounter());
    EXPECT_EQ(uint(PresenceApp::PresenceState), app().state());
    EXPECT_EQ(80u, app().signalQuality());

    // The same state: the distance alone (and what else changed).
    order.clear();
    // Frame 8 keeps both the state and the quality of 80, so only the counter and the distance
    // signal; values that did not change emit nothing.
    app().onAppData(singleId, single(8, PresenceApp::PresenceState, 2.75f, 80));
    EXPECT_EQ((QStringList { "frameCounterChanged", "objectDistanceChanged" }), order.fired());
    EXPECT_EQ(2.75, app().objectDistance());

    // Gone: the last distance stays, given twice at the same time.
    order.clear();
    distances.clear();
    // A NoPresence packet carrying 0.0 does not overwrite the distance: 2.75 is kept for both
    // rounds. The quality falls from 80 to 0, which is why signalQualityChanged closes the
    // sequence.
    app().onAppData(singleId, single(9, PresenceApp::NoPresenceState, 0.0f, 0));
    ASSERT_EQ(2, distances.count());
    for (const QList<QVariant>& emitted : qAsConst(distances))
        EXPECT_EQ(2.75, emitted.at(0).toDouble());
    EXPECT_EQ(distances.at(0).at(1), distances.at(1).at(1));
    EXPECT_EQ(2.75, app().objectDistance());
    EXPECT_EQ(
        (QStringList { "frameCounterChanged", "objectDistanceChanged", "movementSlowFastChanged",
            "stateChanged", "objectDistanceChanged", "movementSlowFastChanged", "signalQualityChanged" }),
        order.fired());
}

TEST_F(PresenceAppTest, ShortPresenceSinglesReadMissingFieldsAsZero)
{
    // A full packet first (frame 5, 1.5 m, quality 60), so a field missing from a short payload
    // shows as 0 rather than as the value left over from before.
    app().onAppData(singleId, single(5, PresenceApp::PresenceState, 1.5f, 60));
    const struct {
        const char* what;
        QByteArray data;
        quint32 frame;
        quint32 state;
        double distance;
        quint32 quality;
    } table[] = {
        { "no signal quality", single(6, 1, 2.0f, 70).left(13), 6, 1, 2.0, 0 },
        { "half a distance", single(7, 1, 2.0f, 70).left(10), 7, 1, 0.0, 0 },
        { "frame counter only", single(8, 1, 2.0f, 70).left(4), 8, 0, 0.0, 0 },
        { "empty", QByteArray(), 0, 0, 0.0, 0 },
    };
    // Rows run in order on the same application, and fields are read one by one from the front. 13
    // bytes still hold frame, state and the whole distance. 10 bytes hold only part of the
    // distance, which reads 0.0 rather than a partial float. An empty payload zeroes even the
    // frame counter.
    for (const auto& row : table) {
        app().onAppData(singleId, row.data);
        EXPECT_EQ(row.frame, app().frameCounter()) << row.what;
        EXPECT_EQ(row.state, app().state()) << row.what;
        EXPECT_EQ(row.distance, app().objectDistance()) << row.what;
        EXPECT_EQ(row.quality, app().signalQuality()) << row.what;
    }
}

TEST_F(PresenceAppTest, MovingListGivesTheFirstItemsAndTheRestAsLists)
{
    QSignalSpy lists(&app(), &PresenceApp::movementSlowFastListChanged);
    QSignalSpy pair(&app(), &PresenceApp::movementSlowFastChanged);
    SignalOrder order(&app(), packetSignals);
    // Count 3 with three slow and three fast values: the first of each (0.5 and 1.5) become
    // movementSlow and movementFast, and the other two of each go out as lists. The single-value
    // signals fire before the pair, and the pair fires before the lists.
    app().onAppData(movingListId, movingList(11, 3, { 0.5f, 0.25f, 0.125f }, { 1.5f, 1.25f, 1.0f }));
    EXPECT_EQ((QStringList { "frameCounterChanged", "movementSlowChanged", "movementFastChanged",
                  "movementSlowFastChanged", "movementSlowFastListChanged" }),
        order.fired());
    EXPECT_EQ(11u, app().frameCounter());
    EXPECT_EQ(0.5, app().movementSlow());
    EXPECT_EQ(1.5, app().movementFast());
    ASSERT_EQ(1, lists.count());
    EXPECT_EQ(reals({ 0.25, 0.125 }), lists.at(0).at(0).value<QVector<qreal>>());
    EXPECT_EQ(reals({ 1.25, 1.0 }), lists.at(0).at(1).value<QVector<qreal>>());
    // The pair signal's first argument is the slow value.
    EXPECT_EQ(0.5, pair.at(0).at(0).toDouble());

    // One interval: the current values, empty lists; the pair fires even
    // when neither value changed.
    order.clear();
    // Count 1 repeats 0.5 and 1.5, so the separate slow and fast signals stay quiet, but the pair
    // and the now empty lists still fire.
    app().onAppData(movingListId, movingList(12, 1, { 0.5f }, { 1.5f }));
    EXPECT_EQ(
        (QStringList { "frameCounterChanged", "movementSlowFastChanged", "movementSlowFastListChanged" }),
        order.fired());
    EXPECT_TRUE(lists.last().at(0).value<QVector<qreal>>().isEmpty());
    EXPECT_TRUE(lists.last().at(1).value<QVector<qreal>>().isEmpty());

    // None: nothing at all, not even the frame counter.
    order.clear();
    // A count of 0 drops the packet entirely: frame 13 is not taken, so the counter still reads 12
    // from the packet before.
    app().onAppData(movingListId, movingList(13, 0, {}, {}));
    EXPECT_TRUE(order.fired().isEmpty());
    EXPECT_EQ(12u, app().frameCounter());
}

TEST_F(PresenceAppTest, MovingListCountIsBoundedByThePayload)
{
    // Every row must emit exactly one list signal, so malformed lists are reported rather than
    // dropped, unlike a well-formed count of 0.
    QSignalSpy lists(&app(), &PresenceApp::movementSlowFastListChanged);
    const struct {
        const char* what;
        QByteArray data;
        double slow;
        double fast;
        QVector<qreal> slowList;
        QVector<qreal> fastList;
    } table[] = {
        // Three slow items but no fast ones: those read as 0.
        { "fast items missing", movingList(1, 3, { 0.5f, 0.25f, 0.125f }, {}), 0.5, 0.0,
            reals({ 0.25, 0.125 }), reals({ 0.0, 0.0 }) },
        // A count far beyond the payload: no more items than it holds.
        { "huge count", movingList(2, 0xFFFFFFFFu, { 0.5f, 0.25f }, {}), 0.5, 0.0, reals({ 0.25 }),
            reals({ 0.0 }) },
        { "huge count, no items", movingList(3, 0xFFFFFFFFu, {}, {}), 0.0, 0.0, {}, {} },
        { "head cut short", movingList(4, 2, {}, {}).left(12), 0.0, 0.0, {}, {} },
    };
    // Worked huge-count row: two floats follow the head, so only two items exist. Slow takes 0.5
    // and the list {0.25}. The fast items, which would begin after the slow ones, lie past the end
    // and read as 0. A head cut to 12 bytes still emits the signal, with zeros and empty lists.
    for (const auto& row : table) {
        lists.clear();
        app().onAppData(movingListId, row.data);
        ASSERT_EQ(1, lists.count()) << row.what;
        EXPECT_EQ(row.slow, app().movementSlow()) << row.what;
        EXPECT_EQ(row.fast, app().movementFast()) << row.what;
        EXPECT_EQ(row.slowList, lists.at(0).at(0).value<QVector<qreal>>()) << row.what;
        EXPECT_EQ(row.fastList, lists.at(0).at(1).value<QVector<qreal>>()) << row.what;
    }
}

TEST_F(PresenceAppTest, PacketsOfTheModuleReachTheConnectedApplicationOnly)
{
    // execute alone configures the module but routes no packets to the application: no distance
    // arrives within 300 ms until connectToDevice.
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    QSignalSpy distances(&app(), &PresenceApp::objectDistanceChanged);
    EXPECT_FALSE(distances.wait(300));
    app().connectToDevice();
    // Three distances show that packets are flowing, and they have also moved the state off
    // Unknown.
    ASSERT_TRUE(waitForSignals(distances, 3));
    EXPECT_NE(uint(PresenceApp::UnknownState), app().state());
    app().disconnectFromDevice();
    // 150 ms lets packets already on their way arrive before the spy is cleared, so only packets
    // that come after the disconnect can fail the check.
    QTest::qWait(150);
    distances.clear();
    EXPECT_FALSE(distances.wait(300));
}

// ---- State machine and the device-alive timer --------------------------------------

TEST_F(PresenceAppTest, NewApplicationStartsUnknownWithItsTimerStopped)
{
    // Straight after initialize the timer exists, at its default of 4000 ms, but runs only once an
    // execute succeeds. movementSlow starts at -1.0 rather than 0, and the history defaults to
    // 120000.
    EXPECT_EQ(uint(PresenceApp::UnknownState), app().state());
    ASSERT_NE(nullptr, app().deviceTimer());
    EXPECT_EQ(4000, app().deviceTimer()->interval());
    EXPECT_FALSE(app().deviceTimer()->isActive());
    EXPECT_EQ(-1.0, app().movementSlow());
    EXPECT_EQ(120000u, app().movementSlowFastHistory());
    EXPECT_EQ(QStringLiteral("Presence"), app().appName());
    EXPECT_EQ(0x014D4AB8u, app().profileId());
    // Compared with double(0.3f) because the minimum is held as a float; a plain 0.3 double
    // differs in its last bits.
    EXPECT_EQ(double(0.3f), app().detectionZoneMin());
    EXPECT_EQ(0.2, app().detectionZoneMinLength());
}

TEST_F(PresenceAppTest, SilentModuleShowsNoConnectionUntilAReconnect)
{
    // A 100 ms interval keeps the wait short. connectToDevice is never called, so no packet
    // restarts the timer once execute has started it.
    app().setDeviceTimerInterval(100);
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    ASSERT_TRUE(app().deviceTimer()->isActive());
    // Not connected to the data: no packet restarts the timer.
    QSignalSpy states(&app(), &PresenceApp::stateChanged);
    // When the timer expires the state becomes NoConnection and the timer stops instead of firing
    // again.
    ASSERT_TRUE(waitUntil([&] { return app().state() == PresenceApp::NoConnectionState; }));
    EXPECT_FALSE(app().deviceTimer()->isActive());

    // A reconnect that fails leaves the state as it was, no connection, and
    // keeps the timer watching.
    osprey.module.module().add_rule_first(simmodule::Rule(wire::sensitivity(5)).error(7).times(1));
    QSignalSpy initializing(&app(), &DeviceApp::initializing);
    QSignalSpy initialized(&app(), &DeviceApp::initialized);
    states.clear();
    // execute(true) is the reconnect form. When it fails it emits neither initializing nor
    // initialized and leaves the state alone, yet the timer is running again afterwards.
    EXPECT_EQ(DeviceApp::InitializationFailed, app().execute(true));
    EXPECT_EQ(uint(PresenceApp::NoConnectionState), app().state());
    EXPECT_EQ(0, states.count());
    EXPECT_TRUE(app().deviceTimer()->isActive());
    EXPECT_EQ(0, initializing.count());
    EXPECT_EQ(0, initialized.count());

    // One that succeeds: the state is not known until the packets tell it.
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute(true));
    // A successful reconnect resets the state to Unknown, still without an initialized signal.
    // Since the data is still not connected, the running timer expires again and the state falls
    // back to NoConnection.
    EXPECT_EQ(uint(PresenceApp::UnknownState), app().state());
    EXPECT_TRUE(app().deviceTimer()->isActive());
    EXPECT_EQ(0, initialized.count());
    ASSERT_TRUE(waitUntil([&] { return app().state() == PresenceApp::NoConnectionState; }));
}

// The module refuses the sensitivity; a presence packet of the run the
// configure stopped comes right before (a streaming module sends its last
// frames before it takes the stop). The state stays unknown and the values
// cleared, whatever packets come, until an execute succeeds.
TEST_F(PresenceAppTest, FailedExecuteLeavesTheStateUnknownWhateverPacketsCome)
{
    // A distinct frame number for RelayedPackets to watch, so the packet this rule sends can be
    // told apart from streamed ones.
    constexpr quint32 lateFrame = 0xC0FFEE;
    // times(2): both the first execute and the reconnect receive the late presence packet followed
    // by the refusal; the third execute meets no rule and succeeds.
    osprey.module.module().add_rule_first(
        simmodule::Rule(wire::sensitivity(5))
            .reply(simmodule::presence_single_message({ lateFrame, PresenceApp::PresenceState, 2.5f, 0, 90 }))
            .error(7)
            .times(2));
    // Connected before the execute, so the late packet does reach the application; only the failed
    // execute keeps it from taking effect.
    app().connectToDevice();
    const RelayedPackets late(osprey.device(), singleId, lateFrame);

    EXPECT_EQ(DeviceApp::InitializationFailed, app().execute());
    // Waiting on the relay count makes sure the packet was delivered before the state is read. It
    // said Presence, 2.5 m, quality 90, yet the state stays Unknown and distance and quality stay
    // 0.
    ASSERT_TRUE(waitUntil([&] { return late.count() == 1; }));
    EXPECT_EQ(uint(PresenceApp::UnknownState), app().state());
    EXPECT_EQ(0.0, app().objectDistance());
    EXPECT_EQ(0u, app().signalQuality());
    EXPECT_FALSE(app().deviceTimer()->isActive());

    // The timer runs out long after the test looks: only a packet could
    // change the state meanwhile.
    app().setDeviceTimerInterval(10 * 60 * 1000);
    EXPECT_EQ(DeviceApp::InitializationFailed, app().execute(true));
    ASSERT_TRUE(waitUntil([&] { return late.count() == 2; }));
    EXPECT_EQ(uint(PresenceApp::UnknownState), app().state());
    // Unlike the first failed execute, the failed reconnect leaves the timer running.
    EXPECT_TRUE(app().deviceTimer()->isActive());

    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    // Once an execute succeeds, packets set the state again.
    EXPECT_TRUE(waitUntil([&] { return app().state() != PresenceApp::UnknownState; }));
}

TEST_F(PresenceAppTest, PacketsKeepTheTimerRunning)
{
    // With a 1000 ms interval and 2500 ms of streaming, the timer would have expired during the
    // wait if packets did not restart it.
    app().setDeviceTimerInterval(1000);
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    app().connectToDevice();
    // The module streams at 10 packets a second per stream: well within
    // the interval, several intervals long.
    QTest::qWait(2500);
    EXPECT_TRUE(app().deviceTimer()->isActive());
    EXPECT_NE(uint(PresenceApp::NoConnectionState), app().state());
    // Stopping every stream makes the module silent without a disconnect; the timer alone must
    // then move the state to NoConnection.
    osprey.module.module().stop_all_streams();
    ASSERT_TRUE(waitUntil([&] { return app().state() == PresenceApp::NoConnectionState; }));
}

TEST_F(PresenceAppTest, InitProgressAboveOneHundredIsIgnored)
{
    // 101 is dropped without a signal, so only 40 and 100 are counted.
    QSignalSpy progress(&app(), &PresenceApp::initProgressValueChanged);
    app().setInitProgressValue(40);
    app().setInitProgressValue(101);
    EXPECT_EQ(40u, app().initProgressValue());
    app().setInitProgressValue(100);
    EXPECT_EQ(100u, app().initProgressValue());
    EXPECT_EQ(2, progress.count());
    // A state change clears it, quietly.
    app().setState(PresenceApp::NoPresenceState);
    EXPECT_EQ(0u, app().initProgressValue());
    EXPECT_EQ(2, progress.count());
}

TEST(PresencePlaybackTest, PlaybackNeverStartsTheTimer)
{
    AppSettings settings;
    // A recorded session of presence-single data from the osprey personality; its meta file is
    // what DeviceOverRecording opens.
    RecordedSession session(simmodule::personality("osprey"), Sarvik::PresenceSingleDataType, 20);
    ASSERT_FALSE(session.metaFile().isEmpty());
    DeviceOverRecording playback(session.metaFile());
    // The program's factory makes the presence application for a
    // recording of a presence module.
    QQmlListProperty<DeviceAppInterface> apps = playback.device()->deviceApps();
    // The recording's device offers exactly one application, and it must be a PresenceApp.
    ASSERT_EQ(1, apps.count(&apps));
    auto* app = qobject_cast<PresenceApp*>(apps.at(&apps, 0));
    ASSERT_NE(nullptr, app);
    // The zone the recording covered, from its parameter file.
    EXPECT_EQ(double(0.2f), app->detectionZoneStart());
    EXPECT_EQ(double(7.9f), app->detectionZoneEnd());
    // A 50 ms interval against a 200 ms wait: four intervals pass, so a running timer would have
    // set NoConnection.
    app->setDeviceTimerInterval(50);
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    EXPECT_FALSE(app->deviceTimer()->isActive());
    QTest::qWait(200);
    EXPECT_NE(uint(PresenceApp::NoConnectionState), app->state());
}

// A recording's presence page takes the span the recording covers for its
// charts; the module's zone, stored under the same keys, stays the user's.
TEST(PresencePlaybackTest, ApplyOnARecordingKeepsTheModulesStoredZone)
{
    // The stored zone differs from the recording's span of 0.2 to 7.9, so the two can be told
    // apart after the save.
    AppSettings settings;
    settings.store({ { QStringLiteral("Presence/DetectionZoneStart"), 1.2 },
        { QStringLiteral("Presence/DetectionZoneEnd"), 6.1 } });
    RecordedSession session(simmodule::personality("osprey"), Sarvik::PresenceSingleDataType, 20);
    ASSERT_FALSE(session.metaFile().isEmpty());
    DeviceOverRecording playback(session.metaFile());
    QQmlListProperty<DeviceAppInterface> apps = playback.device()->deviceApps();
    ASSERT_EQ(1, apps.count(&apps));
    auto* app = qobject_cast<PresenceApp*>(apps.at(&apps, 0));
    ASSERT_NE(nullptr, app);
    // The settings page: load, Apply (save, execute).
    app->loadSettings();
    app->saveSettings();
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    EXPECT_EQ(double(0.2f), app->detectionZoneStart());
    EXPECT_EQ(double(7.9f), app->detectionZoneEnd());
    // Compared at float precision, so a value stored as a float still reads back equal.
    EXPECT_FLOAT_EQ(1.2f, settings.stored(QStringLiteral("Presence/DetectionZoneStart")).toFloat());
    EXPECT_FLOAT_EQ(6.1f, settings.stored(QStringLiteral("Presence/DetectionZoneEnd")).toFloat());
}

// ---- Configuration -----------------------------------------------------------

TEST_F(PresenceAppTest, ExecuteResultsAndTheirSignals)
{
    // Each row builds its own module and application, so one row's refusal rule or running timer
    // cannot reach the next.
    const struct {
        const char* what;
        const char* refused; // the command the module refuses; null: none
        wire::Bytes command;
        DeviceApp::InitializationResult result;
        const char* error;
    } table[] = {
        { "success", nullptr, {}, DeviceApp::InitializationSucceeded, "" },
        { "intentional reset", "sensor mode run", wire::sensorMode(0x01),
            DeviceApp::InitializationIntentionalReset, "failed to set sensor mode run" },
        { "other failure", "sensitivity", wire::sensitivity(5), DeviceApp::InitializationFailed,
            "failed to set sensitivity" },
    };
    for (const auto& row : table) {
        AppOverModule<PresenceApp> module(
            simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, presenceBit);
        PresenceApp& a = *module.app;
        a.initialize();
        a.setDetectionZoneStart(1.0);
        a.setDetectionZoneEnd(3.0);
        // add_rule_first places the refusal ahead of any other rule, so the named command is the
        // one refused in this row.
        if (row.refused) {
            module.module.module().add_rule_first(simmodule::Rule(row.command).error(7));
        }
        // stateChanged is watched as well and must stay silent: neither success nor failure
        // changes the state here.
        SignalOrder order(&a,
            { QStringLiteral("initializing"), QStringLiteral("initialized"),
                QStringLiteral("stateChanged") });
        QSignalSpy initialized(&a, &DeviceApp::initialized);
        MessageLog log;
        // The returned result matches the one carried by initialized, and the error text is empty
        // on success.
        EXPECT_EQ(row.result, a.execute()) << row.what;
        ASSERT_EQ(1, initialized.count()) << row.what;
        EXPECT_EQ(row.result, initialized.at(0).at(0).value<DeviceApp::InitializationResult>()) << row.what;
        EXPECT_EQ(QLatin1String(row.error), initialized.at(0).at(1).toString()) << row.what;
        EXPECT_EQ((QStringList { "initializing", "initialized" }), order.fired()) << row.what;
        const bool ok = row.result == DeviceApp::InitializationSucceeded;
        EXPECT_EQ(ok ? 1 : 0, log.messages().count(QStringLiteral("Presence app executed successfully.")));
        EXPECT_EQ(ok ? 0 : 1, log.messages().count(QStringLiteral("ERROR: Presence app execute failed!")));
        // The timer runs only after a success.
        EXPECT_EQ(ok, a.deviceTimer()->isActive()) << row.what;
        // The zone the module took is kept and stored (the module's grid
        // point, the end the user chose); a failure keeps the user's, and
        // stores nothing.
        EXPECT_EQ(1.0, a.detectionZoneStart()) << row.what;
        EXPECT_EQ(3.0, a.detectionZoneEnd()) << row.what;
        const QVariant stored = module.settings.stored(QStringLiteral("Presence/DetectionZoneEnd"));
        EXPECT_EQ(ok, stored.isValid()) << row.what;
        EXPECT_EQ(ok ? 3.0 : 0.0, stored.toDouble()) << row.what;
    }
}

TEST_F(PresenceAppTest, ExecuteWhileItsConfigureWaitsFailsAtOnceAndChangesNothing)
{
    // The queued lambda can only run inside execute's own wait for the configure; initializingSeen
    // of 1 proves it ran after initializing was emitted.
    QSignalSpy initializing(&app(), &DeviceApp::initializing);
    QSignalSpy states(&app(), &PresenceApp::stateChanged);
    DeviceApp::InitializationResult nested = DeviceApp::InitializationSucceeded;
    int initializingSeen = -1;
    QMetaObject::invokeMethod(
        &app(),
        [&] {
            initializingSeen = initializing.count();
            nested = app().execute();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    // The nested execute fails at once, sends no second configuration and emits no second
    // initializing, while the outer one still succeeds and starts the timer.
    EXPECT_EQ(DeviceApp::InitializationFailed, nested);
    EXPECT_EQ(1, initializingSeen);
    EXPECT_EQ(1, initializing.count());
    EXPECT_EQ(1, osprey.calls().configurations().size());
    EXPECT_TRUE(app().deviceTimer()->isActive());
}

TEST_F(PresenceAppTest, ApplicationDeletedWhileItsConfigureWaitsGoesAfterwards)
{
    // The QPointer turns null once the application is destroyed, so the test can see exactly when
    // that happens.
    QPointer<PresenceApp> guard(osprey.app);
    // The deleteLater is posted so that it runs during execute's wait.
    QMetaObject::invokeMethod(
        &app(), [&] { guard->deleteLater(); }, Qt::QueuedConnection);
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    ASSERT_FALSE(guard.isNull());
    // Still whole: it took the zone and started its timer.
    EXPECT_TRUE(guard->deviceTimer()->isActive());
    // The application is destroyed only by this explicit delivery of DeferredDelete events, after
    // execute has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PresenceAppTest, ZoneIsBoundedToTheModulesLimitsAndLoweredByHalfAStep)
{
    // Worked rows. zoneMin 0.4 raises start 0.1 to 0.4, and end 3.0 goes out half a step lower, as
    // 2.95. With step 0.05, end 9.0 is clamped to 5.0 after the lowering, so 5.0 is sent. Start
    // 2.0 and end 2.1: the lowered end of 2.05 leaves 0.05 m, below the 0.2 minimum length, so the
    // end becomes 2.0 + 0.2 = 2.2.
    const struct {
        double zoneMin;
        double zoneMax;
        double zoneStep;
        double start;
        double end;
        float sentStart;
        float sentEnd;
    } table[] = {
        { 0.4, 5.0, 0.1, 0.1, 3.0, 0.4f, 2.95f },
        { 0.3, 5.0, 0.05, 1.0, 9.0, 1.0f, 5.0f },
        { 0.3, 7.5, 0.1, 1.0, 5.0, 1.0f, 4.95f },
        // Shorter than the shortest zone after the half step: lengthened.
        { 0.3, 7.5, 0.1, 2.0, 2.1, 2.0f, 2.2f },
    };
    for (const auto& row : table) {
        // The callback replaces the zone minimum, maximum and step that the device info reports,
        // one set per row.
        AppOverModule<PresenceApp> module(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice,
            presenceBit, 10, [&](SarvikDeviceInfo& info) {
                info.zoneMin = row.zoneMin;
                info.zoneMax = row.zoneMax;
                info.zoneStep = row.zoneStep;
            });
        module.app->setDetectionZoneStart(row.start);
        module.app->setDetectionZoneEnd(row.end);
        // The sent values are floats and are compared exactly with the float literals in the
        // table.
        module.app->execute();
        const QList<SarvikDeviceConfiguration> sent = module.calls().configurations();
        ASSERT_EQ(1, sent.size());
        EXPECT_EQ(row.sentStart, sent.at(0).zoneStart) << row.start << " to " << row.end;
        EXPECT_EQ(row.sentEnd, sent.at(0).zoneEnd) << row.start << " to " << row.end;
    }
}

// Applying the settings page twice leaves the zone where the user put it, in
// the application, in the settings file and in what the module is sent: with
// a module that keeps its zone on its own grid, and with one that takes the
// end as sent, half an increment below the user's choice (0.3 to 7.5 m in
// steps of 0.1 both; the issue was 7.5 m becoming 7.45, then 7.35 m).
TEST(PresenceZoneTest, ApplyingTwiceKeepsTheZoneTheUserChose)
{
    const struct {
        const char* module;
        bool onGrid;
        double start; // the user's choice, on the page's grid
        double end;
    } table[] = {
        { "on its grid", true, 0.3, 7.5 },
        { "as sent", false, 0.3, 7.5 },
        { "on its grid", true, 1.2, 4.4 },
        { "as sent", false, 1.2, 4.4 },
    };
    for (const auto& row : table) {
        // zone_on_grid chooses between a module that answers with its own grid point and one that
        // keeps the end exactly as sent.
        simmodule::Personality osprey = simmodule::personality("osprey");
        osprey.zone_on_grid = row.onGrid;
        AppOverModule<PresenceApp> module(osprey, SarvikDeviceInfo::OspreyDevice, presenceBit);
        PresenceApp& app = *module.app;
        app.initialize();
        const std::string what = std::string(row.module) + ", " + std::to_string(row.end);
        // What the page's slider hands over: the grid of the module's limits.
        app.setDetectionZoneStart(app.detectionZoneMin() + std::round((row.start - 0.3) / 0.1) * 0.1);
        app.setDetectionZoneEnd(app.detectionZoneMin() + std::round((row.end - 0.3) / 0.1) * 0.1);
        // Two applies in a row: the second loads what the first stored, so any drift would show on
        // apply 2 and as a second configuration that differs from the first.
        for (int apply = 1; apply <= 2; ++apply) {
            app.loadSettings();
            app.saveSettings();
            ASSERT_EQ(DeviceApp::InitializationSucceeded, app.execute()) << what;
            EXPECT_EQ(row.start, app.detectionZoneStart()) << what << ", apply " << apply;
            EXPECT_EQ(row.end, app.detectionZoneEnd()) << what << ", apply " << apply;
            EXPECT_EQ(
                row.start, module.settings.stored(QStringLiteral("Presence/DetectionZoneStart")).toDouble())
                << what << ", apply " << apply;
            EXPECT_EQ(row.end, module.settings.stored(QStringLiteral("Presence/DetectionZoneEnd")).toDouble())
                << what << ", apply " << apply;
        }
        // One configuration per execute, and the two must be identical.
        const QList<SarvikDeviceConfiguration> sent = module.calls().configurations();
        ASSERT_EQ(2, sent.size()) << what;
        EXPECT_EQ(sent.at(0).zoneStart, sent.at(1).zoneStart) << what;
        EXPECT_EQ(sent.at(0).zoneEnd, sent.at(1).zoneEnd) << what;
    }
}

class PresenceNoiseMapTest : public PresenceAppTest {
protected:
    // Adds two supported-application bits beside the presence bit. With them the noise-map choices
    // take effect, which ModuleWithoutNoiseMapsIgnoresTheChoices shows by contrast.
    PresenceNoiseMapTest()
        : PresenceAppTest(presenceBit | 0x1000 | 0x2000)
    { }
};

TEST_F(PresenceNoiseMapTest, ControlValueFollowsBothChoices)
{
    const struct {
        bool stored;
        bool byDefault;
        quint32 control;
    } table[] = { { false, false, 7 }, { false, true, 6 }, { true, false, 3 }, { true, true, 2 } };
    // Rows run on one application. With both choices off the control is 7. The stored-map choice
    // clears 4 (7 to 3), the default-map choice clears 1 (7 to 6), and both together give 2.
    for (const auto& row : table) {
        app().setUseStoredNoiseMap(row.stored);
        app().setUseDefaultNoiseMap(row.byDefault);
        app().execute();
        EXPECT_EQ(row.control, lastConfiguration().noiseMapControl) << row.stored << row.byDefault;
    }
}

TEST_F(PresenceAppTest, ModuleWithoutNoiseMapsIgnoresTheChoices)
{
    // Stored choices of a module that had the features.
    osprey.settings.store(
        { { "Presence/UseStoredNoiseMap", true }, { "Presence/UseDefaultNoiseMap", true } });
    // A second initialize meets the stored true values, but a module without the noise-map bits
    // reports both choices as false.
    app().initialize();
    EXPECT_FALSE(app().useStoredNoiseMap());
    EXPECT_FALSE(app().useDefaultNoiseMap());
    QSignalSpy stored(&app(), &PresenceApp::useStoredNoiseMapChanged);
    // The property system hits the same refusal as the setter, and no change signal is emitted.
    app().setProperty("useStoredNoiseMap", true);
    app().setUseDefaultNoiseMap(true);
    EXPECT_FALSE(app().useStoredNoiseMap());
    EXPECT_EQ(0, stored.count());
    app().execute();
    // With both choices off the control is 7, as in the first noise-map row.
    EXPECT_EQ(7u, lastConfiguration().noiseMapControl);
}

TEST_F(PresenceAppTest, EmptySettingsGiveTheDefaultOutputs)
{
    // With nothing stored, amplitude/phase baseband output is on and plain baseband output is off.
    EXPECT_TRUE(app().basebandAmplitudePhaseOutputEnabled());
    EXPECT_FALSE(app().basebandOutputEnabled());
    app().execute();
    SarvikDeviceConfiguration config = lastConfiguration();
    // Compared as a whole mask, so any extra or missing output type fails the check.
    EXPECT_EQ(0x1u | 0x80u | 0x1000u | 0x10000u, config.outputDataTypes);
    EXPECT_EQ(quint32(SarvikDeviceConfiguration::PresenceKind), config.profileKind);
    EXPECT_EQ(5u, config.sensitivity);
    EXPECT_EQ(2u, config.ledMode);
    EXPECT_EQ(5u, config.moduleDebugLevel);
    EXPECT_EQ(3u, config.frequencyBand);
    EXPECT_EQ(0u, config.ioPinFeature);
    EXPECT_FALSE(config.debugRecording);

    // These four switches change the mask: 0x1 and 0x80 give way to 0x2 and 0x40, 0x40000 is
    // added, and ioPinFeature becomes 1.
    app().setLogRespirationNormalizedMovingListEnabled(true);
    app().setLogPulseDopplerFloatEnabled(true);
    app().setBasebandOutputEnabled(true);
    app().setIoPinControlEnabled(true);
    app().execute();
    config = lastConfiguration();
    EXPECT_EQ(0x2u | 0x40u | 0x1000u | 0x10000u | 0x40000u, config.outputDataTypes);
    EXPECT_EQ(1u, config.ioPinFeature);
}

TEST_F(PresenceAppTest, StoredIqChoiceSurvivesOnlyWithAmplitudePhaseStoredOff)
{
    const struct {
        QVariantMap stored;
        bool iq;
        bool ap;
    } table[] = {
        { { { "Logging/BasebandOutput", true } }, false, true },
        { { { "Logging/BasebandOutput", true }, { "Logging/BasebandAPOutput", false } }, true, false },
        { { { "Logging/BasebandAPOutput", false } }, false, false },
    };
    // Worked rows. BasebandOutput true on its own loses to the amplitude/phase default of true.
    // With BasebandAPOutput stored false, it survives. AP false without the IQ key turns both off.
    for (const auto& row : table) {
        AppOverModule<PresenceApp> module(
            simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, presenceBit);
        module.settings.store(row.stored);
        module.app->initialize();
        EXPECT_EQ(row.iq, module.app->basebandOutputEnabled());
        EXPECT_EQ(row.ap, module.app->basebandAmplitudePhaseOutputEnabled());
    }
}

TEST_F(PresenceAppTest, DebugRecordingWhenTheProgramLogs)
{
    // A nonzero program log level raises module debugging from 5 to 9 and asks for a debug
    // recording into the default log path; ApplicationProperties values are read process-wide.
    ApplicationProperties::setLogLevel(1);
    app().setLogSplitUnit(DeviceApp::KiloByte);
    app().execute();
    SarvikDeviceConfiguration config = lastConfiguration();
    EXPECT_EQ(9u, config.moduleDebugLevel);
    EXPECT_TRUE(config.debugRecording);
    EXPECT_EQ(0x30u, quint32(config.debugDataTypes));
    EXPECT_EQ(osprey.settings.defaultLogPath(), config.debugDirectory);
    // The split size reaches the configuration as a byte count, with the unit set to KiloByte just
    // above.
    EXPECT_EQ(15000, config.debugSplitSize.get_byte_count());

    // No folder at all: warned about, and configured without it.
    ApplicationProperties::setDefaultLogPath(QString());
    MessageLog log;
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    config = lastConfiguration();
    EXPECT_FALSE(config.debugRecording);
    EXPECT_EQ(QString(), config.debugDirectory);
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: invalid recording options: empty directory")));
}

// ---- Settings ----------------------------------------------------------------

TEST_F(PresenceAppTest, SavedSettingsUseTheirKeysAndLoadBack)
{
    // Values chosen away from the defaults, so each one must really be written and read back to
    // pass.
    app().setDetectionZoneStart(1.25);
    app().setDetectionZoneEnd(4.5);
    app().setSensitivity(8);
    app().setLedControl(1);
    app().setLogPath(QStringLiteral("/data/presence"));
    app().setLogSplitSize(50);
    app().setLogSplitUnit(DeviceApp::MegaByte);
    app().setLogDescription(QStringLiteral("hall"));
    app().setMovementSlowFastHistory(300000);
    app().setLogPresenceMovingListEnabled(true);
    app().setIoPinControlEnabled(true);
    app().saveSettings();
    // Sorted for a stable comparison. All 18 keys must appear, including switches this test never
    // touched, such as the noise-map choices.
    QStringList keys = osprey.settings.keys();
    keys.sort();
    EXPECT_EQ((QStringList { "Logging/BasebandAPOutput", "Logging/BasebandOutput",
                  "Logging/PresenceMovingList", "Logging/PresenceSingle", "Logging/PulseDopplerByte",
                  "Logging/PulseDopplerFloat", "Presence/DetectionZoneEnd", "Presence/DetectionZoneStart",
                  "Presence/IoPinControlEnabled", "Presence/LEDControl", "Presence/LoggingDescription",
                  "Presence/LoggingPath", "Presence/PlotMovementSlowFastHistory",
                  "Presence/PreferredFileSplitUnit", "Presence/PreferredFileSplitValue",
                  "Presence/UseDefaultNoiseMap", "Presence/UseStoredNoiseMap", "Presence/sensitivity" }),
        keys);

    AppOverModule<PresenceApp> again(
        simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, presenceBit);
    // The other application's settings file.
    ApplicationProperties::setSettingsFileName(osprey.settings.settingsFile());
    again.app->initialize();
    again.app->loadSettings();
    PresenceApp& b = *again.app;
    EXPECT_EQ(1.25, b.detectionZoneStart());
    EXPECT_EQ(4.5, b.detectionZoneEnd());
    EXPECT_EQ(8u, b.sensitivity());
    EXPECT_EQ(1u, b.ledControl());
    EXPECT_EQ(QStringLiteral("/data/presence"), b.logPath());
    EXPECT_EQ(50u, b.logSplitSize());
    EXPECT_EQ(int(DeviceApp::MegaByte), b.logSplitUnit());
    EXPECT_EQ(QStringLiteral("hall"), b.logDescription());
    EXPECT_EQ(300000u, b.movementSlowFastHistory());
    EXPECT_TRUE(b.logPresenceMovingListEnabled());
    EXPECT_TRUE(b.ioPinControlEnabled());
}

TEST_F(PresenceAppTest, UntrustedSettingsAreBoundedToWhatThePagesOffer)
{
    const struct {
        const char* key;
        QVariant value;
        const char* property;
        QVariant loaded;
    } table[] = {
        { "Presence/sensitivity", 99, "sensitivity", 9u },
        { "Presence/sensitivity", -5, "sensitivity", 0u },
        { "Presence/sensitivity", "lots", "sensitivity", 5u },
        { "Presence/LEDControl", 7, "ledControl", 2u },
        { "Presence/PreferredFileSplitValue", 0, "logSplitSize", 2u },
        { "Presence/PreferredFileSplitValue", -1, "logSplitSize", 2u },
        { "Presence/PreferredFileSplitValue", 5000, "logSplitSize", 200u },
        { "Presence/PreferredFileSplitValue", "4294967297", "logSplitSize", 200u },
        { "Presence/PreferredFileSplitUnit", 9, "logSplitUnit", 0 },
        { "Presence/PlotMovementSlowFastHistory", 10, "movementSlowFastHistory", 30000u },
        { "Presence/PlotMovementSlowFastHistory", 99999999, "movementSlowFastHistory", 600000u },
        { "Presence/DetectionZoneStart", -50.0, "detectionZoneStart", double(0.3f) },
        { "Presence/DetectionZoneStart", "nan", "detectionZoneStart", double(0.3f) },
        { "Presence/DetectionZoneEnd", 1e9, "detectionZoneEnd", double(7.5f) },
    };
    for (const auto& row : table) {
        AppOverModule<PresenceApp> module(
            simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, presenceBit);
        module.settings.store({ { QString::fromLatin1(row.key), row.value } });
        module.app->initialize();
        module.app->loadSettings();
        const QVariant actual = module.app->property(row.property);
        EXPECT_EQ(row.loaded.toDouble(), actual.toDouble())
            << row.key << " = " << row.value.toString().toStdString();
    }
}

// A switch in the settings file is "true", "false", "1" or "0"; anything else
// ("maybe") leaves the default, where it read as true and drove the
// module's I/O pin.
TEST_F(PresenceAppTest, StoredSwitchesAreOnlyTrueFalseOneOrZero)
{
    const struct {
        const char* key;
        const char* value;
        const char* property;
        bool loaded;
    } table[] = {
        { "Presence/IoPinControlEnabled", "maybe", "ioPinControlEnabled", false },
        { "Presence/IoPinControlEnabled", "yes", "ioPinControlEnabled", false },
        { "Presence/IoPinControlEnabled", "2", "ioPinControlEnabled", false },
        { "Presence/IoPinControlEnabled", "true", "ioPinControlEnabled", true },
        { "Presence/IoPinControlEnabled", "TRUE", "ioPinControlEnabled", true },
        { "Presence/IoPinControlEnabled", "1", "ioPinControlEnabled", true },
        { "Presence/IoPinControlEnabled", "0", "ioPinControlEnabled", false },
        { "Logging/PresenceSingle", "maybe", "logPresenceSingleEnabled", true },
        { "Logging/PresenceSingle", "false", "logPresenceSingleEnabled", false },
        { "Logging/PresenceSingle", "0", "logPresenceSingleEnabled", false },
        { "Logging/PulseDopplerFloat", "on", "logPulseDopplerFloatEnabled", false },
        { "Logging/PulseDopplerFloat", "1", "logPulseDopplerFloatEnabled", true },
    };
    // Values are stored as strings, so the test controls the exact text in the file. Matching
    // ignores case ("TRUE" passes) but accepts no other words such as "yes" or "on". A rejected
    // value leaves the default, which is false for the I/O pin and true for presence-single
    // logging.
    for (const auto& row : table) {
        AppOverModule<PresenceApp> module(
            simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, presenceBit);
        module.settings.store({ { QString::fromLatin1(row.key), QString::fromLatin1(row.value) } });
        module.app->initialize();
        module.app->loadSettings();
        EXPECT_EQ(row.loaded, module.app->property(row.property).toBool()) << row.key << " = " << row.value;
    }
}

// A settings file that cannot be written is said once, logged and to the
// user, however often the settings are saved; once a save succeeds again, a
// later failure is said again.
TEST_F(PresenceAppTest, SettingsFileThatCannotBeWrittenIsSaidOnce)
{
    // A module and settings of its own, so the saved-or-not state starts fresh for this test.
    AppOverModule<PresenceApp> module(
        simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, presenceBit);
    module.app->initialize();
    // A save that succeeds first: whatever an earlier test left.
    module.app->saveSettings();
    // Its folder cannot be made: a regular file stands where it would be (as
    // a read-only or full file system would, also for root).
    const QString blocker = module.settings.directory() + QStringLiteral("/blocker");
    // blocker is a plain file in the settings directory, so blocker/settings.ini cannot be created
    // whatever the permissions.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString unwritable = blocker + QStringLiteral("/settings.ini");
    // ApplicationProperties holds the file name used by every application, so the unwritable path
    // applies to all the saves that follow.
    ApplicationProperties::setSettingsFileName(unwritable);
    const QString message = QStringLiteral("The settings could not be saved: the settings file %1 cannot be "
                                           "written. They apply until the program ends.")
                                .arg(unwritable);

    const MessageLog log;
    // module.app is a QPointer, and data() gives the raw object that QSignalSpy needs.
    QSignalSpy said(module.app.data(), &DeviceApp::settingsNotSaved);
    module.app->setSensitivity(8);
    // Two failed saves give one signal and one warning; the message is repeated only after a save
    // has succeeded again.
    module.app->saveSettings();
    module.app->saveSettings();
    ASSERT_EQ(1, said.count());
    EXPECT_EQ(message, said.at(0).at(0).toString());
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: ") + message)) << log.messages().join('\n').toStdString();
    // The value set before the failed saves stays in force in the application.
    EXPECT_EQ(8u, module.app->sensitivity());

    // Back to the writable file: the save succeeds, and that re-arms the message for the next
    // failure.
    ApplicationProperties::setSettingsFileName(module.settings.settingsFile());
    module.app->saveSettings();
    EXPECT_EQ(8u, module.settings.stored(QStringLiteral("Presence/sensitivity")).toUInt());
    ApplicationProperties::setSettingsFileName(unwritable);
    module.app->saveSettings();
    EXPECT_EQ(2, said.count());
    // Restored so that the unwritable name is not left set when the test ends.
    ApplicationProperties::setSettingsFileName(module.settings.settingsFile());
}

// ---- Recording ---------------------------------------------------------------

QString indexFileBelow(const QString& directory)
{
    // Looks one level down only: each subdirectory of the log path is a session folder, and the
    // first that holds the meta file is returned. An empty string means none yet, and callers poll
    // on it with waitUntil.
    for (const QString& session : QDir(directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = directory + '/' + session + QStringLiteral("/sarvik_recording_meta.dat");
        if (QFile::exists(file))
            return file;
    }
    return QString();
}

TEST_F(PresenceAppTest, RecordingStartsEachTypeWithItsOptionsAndTheLibraryWritesTheHeader)
{
    // A non-ASCII description, checked below as a Latin-1 byte in the header.
    app().setLogDescription(QStringLiteral("K\u00fcche"));
    app().setDetectionZoneStart(1.0);
    app().setDetectionZoneEnd(3.0);
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    app().connectToDevice();
    // Calls made during execute and connect are cleared, so only the recording starts remain.
    osprey.calls().clear();
    app().setProperty("recordingEnabled", true);
    ASSERT_TRUE(app().recordingEnabled());
    EXPECT_EQ(osprey.settings.defaultLogPath(), app().recordingPath());

    // Every recording call must be startRecording to the default log path, and all of them must
    // share the session id of the first.
    const QList<WorkerCall> calls = osprey.calls().recordingCalls();
    QList<quint32> started;
    QList<bool> withHeader;
    std::string session;
    for (const WorkerCall& call : calls) {
        ASSERT_EQ(QByteArray("startRecording"), call.method);
        started.append(call.arguments.at(0).value<Sarvik::DataTypes>());
        EXPECT_EQ(osprey.settings.defaultLogPath(), call.arguments.at(1).toString());
        const auto options = call.arguments.at(2).value<Sarvik::RecordingOptions>();
        withHeader.append(!options.get_user_header().empty());
        if (session.empty())
            session = options.get_session_id();
        EXPECT_EQ(session, options.get_session_id());
    }
    // Baseband and pulse-Doppler without the header, then the application's
    // data with it (the respiration types stay empty for presence).
    EXPECT_EQ((QList<quint32> { 0x1, 0x80, 0x1000, 0x8000, 0x4000, 0x8, 0x10000 }), started);
    EXPECT_EQ((QList<bool> { false, false, true, true, true, true, true }), withHeader);

    // Let the presence packets reach the recording, then stop.
    QSignalSpy frames(&app(), &DeviceApp::frameCounterChanged);
    // Five frames make sure presence packets were recorded before the stop.
    ASSERT_TRUE(waitForSignals(frames, 5));
    osprey.calls().clear();
    app().recordLog(false);
    EXPECT_FALSE(app().recordingEnabled());
    ASSERT_EQ(1, osprey.calls().recordingCalls().size());
    EXPECT_EQ(QByteArray("stopRecording"), osprey.calls().recordingCalls().at(0).method);
    // A single stopRecording covers every type at once, with the mask as given.
    EXPECT_EQ(
        0x5F0CFu, quint32(osprey.calls().recordingCalls().at(0).arguments.at(0).value<Sarvik::DataTypes>()));

    QString index;
    // The library writes the index file under a session folder; the loop polls until the file
    // exists, and the open below polls until it succeeds.
    ASSERT_TRUE(
        waitUntil([&] { return !(index = indexFileBelow(osprey.settings.defaultLogPath())).isEmpty(); }));
    Sarvik::DataReader reader;
    ASSERT_TRUE(waitUntil([&] { return reader.open(index.toStdString(), -1) == 0; }));
    EXPECT_EQ(session, reader.get_session_id());
    reader.set_filter(Sarvik::PresenceSingleDataType);
    // Filtered to presence-single data, the user header comes first and the data records follow.
    const Sarvik::DataRecord header = reader.read_record();
    ASSERT_TRUE(header.is_valid);
    ASSERT_TRUE(header.is_user_header);
    const QByteArray text(reinterpret_cast<const char*>(header.data.data()), int(header.data.size()));
    QStringList lines = QString::fromLatin1(text).split('\n');
    // 15 pieces because the header ends with a newline; the empty last piece is removed next.
    ASSERT_EQ(15, lines.size()) << text.toStdString();
    EXPECT_EQ(QString(), lines.takeLast());
    ASSERT_TRUE(lines[7].startsWith(QStringLiteral("# Time: ")));
    // The time differs from run to run, so it is masked before the comparison.
    lines[7] = QStringLiteral("# Time: <masked>");
    const Device& device = osprey.device();
    EXPECT_EQ((QStringList { "# Log header", "#-------------------------------------",
                  "# Application: Presence", QStringLiteral("# Log description: K\u00fcche"),
                  "# Device: " + device.deviceName() + ", " + device.deviceInfo(),
                  "# FW Version: " + device.deviceFWVersion(), "# SW Version: 2.7.3", "# Time: <masked>", "#",
                  "# Module settings", "#-------------------------------------",
                  // The zone the module took.
                  "# Detection zone: 1 to 3", "# Sensitivity: 5", "#-------------------------------------" }),
        lines);
    // The literal is split after \xfc because a hex escape keeps reading hex digits, and "\xfcche"
    // would swallow the c.
    EXPECT_TRUE(text.contains("K\xfc"
                              "che"));
    const Sarvik::DataRecord first = reader.read_record();
    ASSERT_TRUE(first.is_valid);
    EXPECT_FALSE(first.is_user_header);
    EXPECT_EQ(uint32_t(Sarvik::PresenceSingleDataType), first.data_type);
}

// A recording the application made of a module, with the zone and
// sensitivity it chose for the module, and its index file once closed.
template <typename App>
QString recordedWith(AppOverModule<App>& live, double zoneStart, double zoneEnd, uint sensitivity)
{
    // Sets zone and sensitivity, executes, connects, records at least five frames and stops, then
    // polls for the index file. It returns an empty string if the file never appears, which the
    // caller's ASSERT catches.
    App& app = *live.app;
    app.initialize();
    app.setDetectionZoneStart(zoneStart);
    app.setDetectionZoneEnd(zoneEnd);
    app.setSensitivity(sensitivity);
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app.execute());
    app.connectToDevice();
    QSignalSpy frames(&app, &DeviceApp::frameCounterChanged);
    app.recordLog(true);
    EXPECT_TRUE(waitForSignals(frames, 5));
    app.recordLog(false);
    QString index;
    EXPECT_TRUE(
        waitUntil([&] { return !(index = indexFileBelow(live.settings.defaultLogPath())).isEmpty(); }));
    return index;
}

// The application a recording plays in, which shows and draws it with the
// zone and sensitivity it was recorded with (the module parameter file of
// the recording holds the module's range, 0.2 to 7.9 m for an Osprey, not
// the zone), before its execute and after.
void expectPlayedWithTheRecordedSettings(
    const QString& index, double zoneStart, double zoneEnd, uint sensitivity)
{
    ASSERT_FALSE(index.isEmpty());
    DeviceOverRecording playback(index);
    QQmlListProperty<DeviceAppInterface> apps = playback.device()->deviceApps();
    ASSERT_EQ(1, apps.count(&apps));
    auto* app = qobject_cast<PresenceApp*>(apps.at(&apps, 0));
    ASSERT_NE(nullptr, app);
    // Before any execute, the zone and sensitivity come from the recording itself.
    EXPECT_EQ(zoneStart, app->detectionZoneStart());
    EXPECT_EQ(zoneEnd, app->detectionZoneEnd());
    EXPECT_EQ(sensitivity, app->sensitivity());
    // The application is activated on its device first; the zone must also survive the execute
    // that follows.
    playback.device()->setDeviceAppActivatedAt(0, true);
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    EXPECT_EQ(zoneStart, app->detectionZoneStart());
    EXPECT_EQ(zoneEnd, app->detectionZoneEnd());
}

TEST(PresencePlaybackTest, ARecordingPlaysWithTheZoneAndSensitivityItWasRecordedWith)
{
    {
        // Both applications go through the same helpers, and the trace names which one failed.
        SCOPED_TRACE("presence");
        AppOverModule<PresenceApp> osprey(
            simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, presenceBit);
        expectPlayedWithTheRecordedSettings(recordedWith(osprey, 1.2, 5.1, 7), 1.2, 5.1, 7);
    }
    {
        SCOPED_TRACE("adult respiration");
        // The falcon personality with AdultRespirationApp and its own bit shows the helpers hold
        // for a second application type.
        AppOverModule<AdultRespirationApp> falcon(
            simmodule::personality("falcon"), SarvikDeviceInfo::FalconDevice, 0x20);
        expectPlayedWithTheRecordedSettings(recordedWith(falcon, 0.8, 2.0, 3), 0.8, 2.0, 3);
    }
}

// A module unplugged while it records: the reconnect finds no module, and
// the user hears that it was lost (not that a recording could not start);
// the recording made until then is closed and reads back.
TEST(PresenceLostModuleTest, ModuleLostWhileRecordingSaysSoAndLeavesTheRecordingReadable)
{
    // The module's port is a link that goes when the module is unplugged: a
    // pseudo-terminal's own name may be taken at once by another one.
    QTemporaryDir ports;
    // A symbolic link in a temporary folder stands in for the port, so removing it makes the port
    // vanish the way unplugging does.
    const QString port = ports.filePath(QStringLiteral("ttyUSB0"));
    AppOverModule<PresenceApp> osprey(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice,
        presenceBit, 10, [&](SarvikDeviceInfo& info) {
            // QFile::link points the new name at the simulated port's own name before the device
            // info is handed on.
            ASSERT_TRUE(QFile::link(info.portName, port));
            info.portName = port;
        });
    PresenceApp& app = *osprey.app;
    app.initialize();
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app.execute());
    app.connectToDevice();
    app.setProperty("recordingEnabled", true);
    ASSERT_TRUE(app.recordingEnabled());
    QSignalSpy frames(&app, &DeviceApp::frameCounterChanged);
    ASSERT_TRUE(waitForSignals(frames, 5));

    QSignalSpy errors(&app, &DeviceApp::recordingError);
    // The module is stopped and the link removed, so the module is gone and its port name no
    // longer resolves.
    osprey.module.module().stop();
    ASSERT_TRUE(QFile::remove(port));
    // What the page's reconnect does (Device::tryReconnect, for the active
    // application).
    osprey.device().close();
    // The reconnect fails, and the recording error arrives asynchronously, hence the wait that
    // follows.
    EXPECT_EQ(DeviceApp::InitializationFailed, app.execute(true));
    ASSERT_TRUE(waitUntil([&] { return errors.count() >= 1; }));
    // Nothing else follows.
    QTest::qWait(200);
    // Exactly one error, with the lost-module text, and recording is switched off.
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(
        QStringLiteral("the connection to the module was lost; the recording made until then is closed"),
        errors.at(0).at(0).toString());
    EXPECT_FALSE(app.recordingEnabled());

    QString index;
    ASSERT_TRUE(
        waitUntil([&] { return !(index = indexFileBelow(osprey.settings.defaultLogPath())).isEmpty(); }));
    Sarvik::DataReader reader;
    ASSERT_EQ(0, reader.open(index.toStdString(), -1));
    reader.set_filter(Sarvik::PresenceSingleDataType);
    int records = 0;
    // Counts data records only, skipping user headers; at least one shows that frames recorded
    // before the loss were kept.
    for (Sarvik::DataRecord record = reader.read_record(); record.is_valid; record = reader.read_record())
        records += record.is_user_header ? 0 : 1;
    EXPECT_GE(records, 1);
}

TEST_F(PresenceAppTest, RefusedRecordingStartClearsTheState)
{
    // Never configured: the worker has no connection to record from.
    QSignalSpy errors(&app(), &DeviceApp::recordingError);
    QSignalSpy changed(&app(), &DeviceApp::recordingEnabledChanged);
    app().recordLog(true);
    ASSERT_TRUE(waitForSignals(errors, 1));
    // The refusal text comes from the worker, which has no configured connection because execute
    // never ran.
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith(QStringLiteral("cannot start recording")));
    ASSERT_TRUE(waitUntil([&] { return !app().recordingEnabled(); }));
    EXPECT_EQ(QString(), app().recordingPath());
    // Two changes: one when the switch turns on, one when the refusal turns it back off; the path
    // is cleared as well.
    EXPECT_EQ(2, changed.count());
}

TEST_F(PresenceAppTest, RecordingOfNothingIsRefused)
{
    // Seven outputs are switched off so that no data type is left to record.
    app().setBasebandAmplitudePhaseOutputEnabled(false);
    app().setLogPulseDopplerByteEnabled(false);
    app().setLogPresenceSingleEnabled(false);
    app().setLogRespirationMovingListEnabled(false);
    app().setLogRespirationDetectionListEnabled(false);
    app().setLogBreathingPattern(false);
    app().setLogVitalSignsEnabled(false);
    QSignalSpy errors(&app(), &DeviceApp::recordingError);
    QSignalSpy changed(&app(), &DeviceApp::recordingEnabledChanged);
    app().setProperty("recordingEnabled", true);
    // Refused at once: the flag never turns on, one error is emitted and no worker call is made.
    EXPECT_FALSE(app().recordingEnabled());
    EXPECT_EQ(1, errors.count());
    // The switch that asked reads the flag again.
    EXPECT_EQ(1, changed.count());
    EXPECT_TRUE(osprey.calls().recordingCalls().isEmpty());
}

TEST_F(PresenceAppTest, ExecuteKeepsARecordingGoingInANewSession)
{
    // A recording is already running when the second execute starts.
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    app().recordLog(true);
    osprey.calls().clear();
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app().execute());
    EXPECT_TRUE(app().recordingEnabled());
    const QList<QByteArray> methods = osprey.calls().methods();
    // indexOf returns -1 for a missing call; stop must exist and come before configure, which must
    // come before the restart.
    const int stop = methods.indexOf("stopRecording");
    const int configure = methods.indexOf("configure");
    const int start = methods.indexOf("startRecording");
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, configure);
    EXPECT_LT(configure, start);

    // Deleting the application ends its recording.
    osprey.calls().clear();
    // Deleted through the raw pointer, so osprey.app becomes null; the deletion must produce
    // exactly one stopRecording call.
    delete osprey.app.data();
    ASSERT_EQ(1, osprey.calls().recordingCalls().size());
    EXPECT_EQ(QByteArray("stopRecording"), osprey.calls().recordingCalls().at(0).method);
}

} // namespace
