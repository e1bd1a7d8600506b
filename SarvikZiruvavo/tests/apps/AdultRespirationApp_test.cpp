// The respiration family over a Device of a simulated Falcon: its constants,
// its states, the decoding of each content id, and the sleep analysis it
// feeds (the fake plug-in, handed to the application as the program's
// factory hands it the run's).
#include "apps/AdultRespirationApp.hpp"
#include "apps/AdultRespirationLoMemApp.hpp"
#include "apps/BabyRespirationApp.hpp"
#include "apps/BabyRespirationLoMemApp.hpp"
#include "apps/HeartrateApp.hpp"
#include "apps/ProgramAppFactory.hpp"
#include "apps/SleepAnalysisInterface.hpp"
#include "apps/SleepAnalysisPlugin.hpp"
#include "core/ApplicationProperties.hpp"
#include "device/DeviceManager.hpp"
#include "support/AppHarness.hpp"
#include "support/DeviceHarness.hpp"
#include "support/FakeSleepAnalysis.hpp"
#include "support/MessageLog.hpp"
#include "support/ModuleMessages.hpp"
#include "support/Pacing.hpp"
#include "support/QtPrinters.hpp"
#include "support/RelayedPackets.hpp"
#include "support/WirePayloads.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/PayloadWriter.hpp"
#include "simmodule/Rule.hpp"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using simmodule::PayloadWriter;

// Each case drives one respiration-family application through a simulated Falcon Device and checks
// its properties, its signals and the calls the simulated module or the fake sleep analysis
// records. Packets are built with PayloadWriter and emitted straight from the Device's
// sigNewDataApp, so decoding is checked apart from the module, while the later cases run the
// module itself and wait for its frames. The fixture builds applications in the order
// setSleepAnalysisPlugin, initialize, connectToDevice. fakePlugin() is one static for the whole
// program, so its recorded calls, hypnogram, stage and initialize result carry from case to case;
// each case that uses it sets or clears what it checks.
constexpr uint sleepId = 0x2375A16C;
// vitalPacket payloads go under this id; their state and rate drive the application, and once an
// analysis is initialised each one is also handed to it.
constexpr uint vitalId = 0x20020102;
// Breathing-pattern payloads; RespirationGivesTheBreathingPattern sets out their layout.
constexpr uint respirationId = 0x2375FE26;
// Moving lists: a count, then that many slow values and that many fast values.
constexpr uint movingId = 0x610A3B00;
// Normalized moving lists: two floats ahead of the count, then the two lists.
constexpr uint normalizedId = 0xC3A331CF;
// Detection lists as detectionPacket builds them: distances, cross-sections and a third list of
// zeros.
constexpr uint detectionId = 0x610A3B02;

// Seven 32-bit fields, 28 bytes: counter, state, rate, a fixed 1.5, quality and two zeros. The
// counter becomes frameCounter and the quality signalQuality; 80 is the default so that successive
// packets leave the quality unchanged unless a case passes another.
QByteArray sleepPacket(quint32 counter, quint32 state, float rpm, quint32 quality = 80)
{
    return byteArrayOf(
        PayloadWriter().u32(counter).u32(state).f32(rpm).f32(1.5f).u32(quality).f32(0).f32(0).take());
}

// Counter and state, then ten floats: the rate first and the heart rate, heart distance and
// confidence fourth to sixth. SleepAnalysisIsFedVitalSigns expects all twelve fields in this order
// as the analysis call's arguments.
QByteArray vitalPacket(quint32 counter, quint32 state, float rpm, float heart = 60,
    float heartDistance = 1.5f, float heartConfidence = 0.8f)
{
    return byteArrayOf(
        PayloadWriter()
            .u32(counter)
            .u32(state)
            .f32s({ rpm, 1.45f, 0.9f, heart, heartDistance, heartConfidence, 3.0f, 1.5f, 0.4f, 4.4f })
            .take());
}

QByteArray detectionPacket(
    quint32 counter, const std::vector<float>& distances, const std::vector<float>& rcs)
{
    // The cross-sections are padded with zeros, or cut, to the number of distances so that all
    // three lists match the count field; distances {1.5, 1.55} with rcs {0.8} give rcs {0.8, 0}.
    std::vector<float> padded = rcs;
    padded.resize(distances.size(), 0.0f);
    return byteArrayOf(PayloadWriter()
                           .u32(counter)
                           .u32(quint32(distances.size()))
                           .f32s(distances)
                           .f32s(padded)
                           .f32s(std::vector<float>(distances.size(), 0.0f))
                           .take());
}

// The fake plug-in, loaded once for the whole test program.
SleepAnalysisPlugin& fakePlugin()
{
    // The directory is a function-local static so the installed plug-in file stays on disk for as
    // long as the loaded plug-in lives.
    static QTemporaryDir programDirectory;
    static SleepAnalysisPlugin plugin;
    // The lambda runs only on the first call: it copies the fake into the directory's plugins
    // folder and loads from the directory. The result is dropped; callers check analysis()
    // instead.
    static const bool loaded = [] {
        FakeSleepAnalysis::install(FakeSleepAnalysis::pluginPath(), programDirectory.filePath("plugins"));
        return plugin.load(programDirectory.path());
    }();
    Q_UNUSED(loaded)
    return plugin;
}

// Each case gets fresh settings and a fresh simulated Falcon; applications from make() are built
// on that Device.
class AdultRespirationAppTest : public ::testing::Test {
protected:
    // An application of the class on the Device, given the sleep-analysis
    // plug-in as the program's factory gives it, initialised and connected to
    // the Device's data.
    template <typename App = AdultRespirationApp>
    App* make(const SleepAnalysisPlugin* sleepAnalysis = nullptr)
    {
        // The plug-in is set before initialize, and connectToDevice comes last so packets reach an
        // application that is already set up.
        auto* app = new App(module.device());
        app->setSleepAnalysisPlugin(sleepAnalysis);
        app->initialize();
        app->connectToDevice();
        return app;
    }

    // Emits the Device's own signal, so the payload reaches the application without passing the
    // module; every case reads the results right after send, which relies on the connected slots
    // running within the emit.
    void send(uint contentId, const QByteArray& payload)
    {
        emit module.device()->sigNewDataApp(contentId, payload);
    }

    // Settings are preset with store and read back with stored under "group/key" names.
    AppSettings appSettings;
    // The bit mask decides which applications the Device makes; DeviceMakesTheFamilyForItsBits
    // checks the result.
    DeviceOverModule module { simmodule::personality("falcon"), SarvikDeviceInfo::FalconDevice,
        0x20 | 0x40 | 0x200 | 0x400 };
};

} // namespace

TEST_F(AdultRespirationAppTest, EachClassHasItsConstants)
{
    // A module whose limits hold every profile's zone: the profiles' own.
    DeviceOverModule wide(simmodule::personality("falcon"), SarvikDeviceInfo::FalconDevice, 0x20, nullptr, 10,
        [](SarvikDeviceInfo& info) {
            // Limits wider than any profile's zone, whose largest end is 0.4 + 4.6 = 5.0, so each
            // class reports its own zone unclipped.
            info.zoneMin = 0.3;
            info.zoneMax = 7.5;
        });
    struct Row {
        std::function<AdultRespirationApp*(Device*)> make;
        const char* className;
        const char* appName;
        const char* group;
        const char* descriptiveName;
        quint32 profileId;
        quint32 profileKind;
        double zoneMaxLength;
        uint rpmMin;
        uint rpmMax;
    };
    // The memory-optimised classes report their parent's class name and app name but a settings
    // group and profile kind of their own; the zone end is 0.4 plus the length, e.g. 0.4 + 2.6 =
    // 3.0 for the adult memory-optimised profile.
    const Row rows[] = {
        { [](Device* d) { return new AdultRespirationApp(d); }, "AdultRespirationApp", "Adult Respiration",
            "Adult Respiration", "Respiration_2\nAdult, 0.4-5.0 m range\nFeature Optimized", 0x064E57AD, 3,
            4.6, 8, 30 },
        { [](Device* d) { return new BabyRespirationApp(d); }, "BabyRespirationApp", "Baby Respiration",
            "Baby Respiration", "Respiration_3\nBaby, 0.4-5.0 m range\nFeature Optimized", 0x47FABEBA, 2, 4.6,
            15, 65 },
        { [](Device* d) { return new AdultRespirationLoMemApp(d); }, "AdultRespirationApp",
            "Adult Respiration", "Adult Respiration Memory Optimized",
            "Respiration_4\nAdult, 0.4-3.0 m range\nMemory Optimized", 0x064E57AD, 5, 2.6, 8, 30 },
        { [](Device* d) { return new BabyRespirationLoMemApp(d); }, "BabyRespirationApp", "Baby Respiration",
            "Baby Respiration Memory Optimized", "Respiration_5\nBaby, 0.4-3.5 m range\nMemory Optimized",
            0x47FABEBA, 4, 3.1, 15, 65 },
        { [](Device* d) { return new HeartrateApp(d); }, "HeartrateApp", "Heartrate", "Heartrate",
            "Heartrate\n0.4-5.0 m range\n", 0x064E57AD, 8, 4.6, 8, 30 },
    };
    for (const Row& row : rows) {
        // HeartrateApp is held as an AdultRespirationApp here, which the row's factory type
        // requires it to be.
        std::unique_ptr<AdultRespirationApp> app(row.make(wide.device()));
        SCOPED_TRACE(row.descriptiveName);
        EXPECT_STREQ(row.className, app->metaObject()->className());
        EXPECT_EQ(QString::fromUtf8(row.appName), app->appName());
        EXPECT_EQ(QString::fromUtf8(row.group), app->settingsGroup());
        EXPECT_EQ(QString::fromUtf8(row.descriptiveName), app->descriptiveName());
        EXPECT_EQ(row.profileId, app->profileId());
        EXPECT_EQ(row.profileKind, app->profileKind());
        EXPECT_DOUBLE_EQ(0.4, app->detectionZoneMin());
        EXPECT_DOUBLE_EQ(row.zoneMaxLength, app->detectionZoneMaxLength());
        EXPECT_DOUBLE_EQ(0.4 + row.zoneMaxLength, app->detectionZoneMax());
        EXPECT_DOUBLE_EQ(0.2, app->detectionZoneMinLength());
        EXPECT_EQ(row.rpmMin, app->property("rpmMin").toUInt());
        EXPECT_EQ(row.rpmMax, app->property("rpmMax").toUInt());
        // A fresh application reports state 3 before any packet has come.
        EXPECT_EQ(3u, app->state());
        // 960 epochs of 30 s each give an eight-hour hypnogram buffer by default.
        EXPECT_EQ(960, app->hypnogramBufferLength());
        EXPECT_EQ(30, app->property("epochLength").toInt());
    }
    BabyRespirationLoMemApp babyLoMem(module.device());
    // A memory-optimised baby is a BabyRespirationApp for qobject_cast, while a plain adult is
    // neither a HeartrateApp nor a baby.
    EXPECT_TRUE(qobject_cast<BabyRespirationApp*>(&babyLoMem));
    AdultRespirationApp adult(module.device());
    EXPECT_FALSE(qobject_cast<HeartrateApp*>(&adult));
    EXPECT_FALSE(qobject_cast<BabyRespirationApp*>(&adult));
}

// The zone each class offers lies within the limits its module reports (a
// Falcon measures from 0.4 to 2.5 m, where the adult profile reaches 5.0 m):
// the settings page offers only what the module takes, a first start shows
// the whole of that, and a zone stored beyond it comes back within it. Limits
// that cannot help (none a module can have, none that leave a zone of the
// profile's) leave the profile's zone.
TEST(AdultRespirationAppZone, ProfilesZoneWithinTheModulesLimits)
{
    struct Limits {
        const char* what;
        double min;
        double max;
        double step;
    };
    // The three named modules report float limits, hence double(0.4f) and double(0.05f). The last
    // two rows are limits the profiles must ignore: values no module has, and a start of 5.1
    // beyond every profile's end of 5.0 at most.
    const Limits modules[] = {
        { "Falcon", double(0.4f), 2.5, double(0.05f) },
        { "Merlin", double(0.4f), 3.0, double(0.05f) },
        { "Gannet", double(0.4f), 4.0, double(0.05f) },
        { "wider than every profile", 0.3, 7.5, 0.1 },
        { "starting further out", 1.0, 7.5, 0.1 },
        { "no module's", 1e30, 1e38, 1e-30 },
        { "leaving no zone of the profiles'", 5.1, 9.4, 0.05 },
    };
    struct Expected {
        double min;
        double max;
    };
    // Each expected zone is the profile's zone cut to the module's limits, unless those limits are
    // ignored; adult on a Falcon gives [0.4, 5.0] ∩ [0.4, 2.5] = [0.4, 2.5], and memory-optimised
    // baby on a 4.0 m module keeps its own end of 3.5.
    const struct {
        std::function<AdultRespirationApp*(Device*)> make;
        const char* name;
        Expected zones[std::size(modules)];
    } classes[] = {
        { [](Device* d) { return new AdultRespirationApp(d); }, "adult",
            { { 0.4, 2.5 }, { 0.4, 3.0 }, { 0.4, 4.0 }, { 0.4, 5.0 }, { 1.0, 5.0 }, { 0.4, 5.0 },
                { 0.4, 5.0 } } },
        { [](Device* d) { return new BabyRespirationApp(d); }, "baby",
            { { 0.4, 2.5 }, { 0.4, 3.0 }, { 0.4, 4.0 }, { 0.4, 5.0 }, { 1.0, 5.0 }, { 0.4, 5.0 },
                { 0.4, 5.0 } } },
        { [](Device* d) { return new AdultRespirationLoMemApp(d); }, "adult memory optimized",
            { { 0.4, 2.5 }, { 0.4, 3.0 }, { 0.4, 3.0 }, { 0.4, 3.0 }, { 1.0, 3.0 }, { 0.4, 3.0 },
                { 0.4, 3.0 } } },
        { [](Device* d) { return new BabyRespirationLoMemApp(d); }, "baby memory optimized",
            { { 0.4, 2.5 }, { 0.4, 3.0 }, { 0.4, 3.5 }, { 0.4, 3.5 }, { 1.0, 3.5 }, { 0.4, 3.5 },
                { 0.4, 3.5 } } },
        { [](Device* d) { return new HeartrateApp(d); }, "heart rate",
            { { 0.4, 2.5 }, { 0.4, 3.0 }, { 0.4, 4.0 }, { 0.4, 5.0 }, { 1.0, 5.0 }, { 0.4, 5.0 },
                { 0.4, 5.0 } } },
    };
    for (size_t m = 0; m < std::size(modules); ++m) {
        const Limits& limits = modules[m];
        // A plain TEST, so it makes its own settings and module per limits row; all classes on
        // that row share them.
        AppSettings settings;
        DeviceOverModule module(simmodule::personality("falcon"), SarvikDeviceInfo::FalconDevice, 0x20,
            nullptr, 10, [&](SarvikDeviceInfo& info) {
                info.zoneMin = limits.min;
                info.zoneMax = limits.max;
                info.zoneStep = limits.step;
            });
        for (const auto& row : classes) {
            SCOPED_TRACE(std::string(row.name) + " on a module " + limits.what);
            const Expected& zone = row.zones[m];
            std::unique_ptr<AdultRespirationApp> app(row.make(module.device()));
            EXPECT_NEAR(zone.min, app->detectionZoneMin(), 1e-9);
            EXPECT_NEAR(zone.max, app->detectionZoneMax(), 1e-9);
            EXPECT_NEAR(zone.max - zone.min, app->detectionZoneMaxLength(), 1e-9);
            // On a first start initialize spreads the chosen zone over the whole offered zone.
            app->initialize();
            EXPECT_NEAR(zone.min, app->detectionZoneStart(), 1e-6);
            EXPECT_NEAR(zone.max, app->detectionZoneEnd(), 1e-6);
            // A stored start of 0.1 lies below every zone and must come back raised to the
            // minimum; an end of 4.9 is kept where the zone reaches it and cut elsewhere, e.g. to
            // 2.5 on a Falcon.
            settings.store({ { app->settingsGroup() + QStringLiteral("/DetectionZoneStart"), 0.1 },
                { app->settingsGroup() + QStringLiteral("/DetectionZoneEnd"), 4.9 } });
            app->loadSettings();
            EXPECT_NEAR(zone.min, app->detectionZoneStart(), 1e-6);
            EXPECT_NEAR(std::min(zone.max, 4.9), app->detectionZoneEnd(), 1e-6);
        }
    }
}

// On a Falcon the whole zone the settings page offers reaches the module
// and comes back as it was chosen: nothing is limited on the way.
TEST_F(AdultRespirationAppTest, FalconTakesTheWholeZoneOffered)
{
    AdultRespirationApp* app = make();
    app->setDetectionZoneStart(app->detectionZoneMin());
    app->setDetectionZoneEnd(app->detectionZoneMax());
    // Once execute succeeds, the simulated module has recorded exactly one configuration.
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute(false));
    ASSERT_EQ(1, module.calls().configurations().size());
    // The module is configured with 2.475 as zone end while the application still reports and
    // stores 2.5, so the configured value and the shown value differ.
    EXPECT_FLOAT_EQ(2.475f, module.calls().configurations()[0].zoneEnd);
    EXPECT_DOUBLE_EQ(0.4, app->detectionZoneStart());
    EXPECT_DOUBLE_EQ(2.5, app->detectionZoneEnd());
    EXPECT_DOUBLE_EQ(
        2.5, appSettings.stored(QStringLiteral("Adult Respiration/DetectionZoneEnd")).toDouble());
}

// Presence's states reach the family as its own: 4 as NoConnectionState,
// anything else as UnknownState; the values are told again each time.
TEST_F(AdultRespirationAppTest, PresenceStatesMapToTheFamilysStates)
{
    AdultRespirationApp* app = make();
    SignalOrder order(app);
    // Even before any value has changed, NoConnectionState is followed by every value signal in
    // this order.
    app->setState(4);
    EXPECT_EQ(uint(AdultRespirationApp::NoConnectionState), app->state());
    EXPECT_EQ((QStringList { "stateChanged", "objectDistanceChanged", "signalQualityChanged",
                  "movementSlowFastChanged", "rpmChanged", "rcsChanged", "objectMovementChanged",
                  "heartrateChanged" }),
        order.fired());
    app->setState(3);
    EXPECT_EQ(uint(AdultRespirationApp::UnknownState), app->state());
    app->setState(1);
    EXPECT_EQ(uint(AdultRespirationApp::UnknownState), app->state());
}

TEST_F(AdultRespirationAppTest, SleepAndVitalSignsDriveStateAndRate)
{
    AdultRespirationApp* app = make();
    QSignalSpy rpm(app, &AdultRespirationApp::rpmChanged);
    SignalOrder order(app);

    // The first packet reports frameCounter and signalQuality, then the state change with a round
    // of all value signals, then rpmChanged once more for the rate itself.
    send(sleepId, sleepPacket(10, 0, 13.5f, 77));
    EXPECT_EQ(0u, app->state());
    EXPECT_FLOAT_EQ(13.5f, app->rpm());
    EXPECT_EQ(10u, app->frameCounter());
    EXPECT_EQ(77u, app->signalQuality());
    EXPECT_EQ((QStringList { "frameCounterChanged", "signalQualityChanged", "stateChanged",
                  "objectDistanceChanged", "objectMovementChanged", "rpmChanged", "rcsChanged",
                  "movementSlowFastChanged", "heartrateChanged", "rpmChanged" }),
        order.fired());

    // Movement: the rate holds its last value and is still told.
    order.clear();
    rpm.clear();
    // State 1 keeps 13.5 rather than taking 22; the two rpmChanged both carry 13.5, one from the
    // state change's round and one from the packet's own rate.
    send(sleepId, sleepPacket(11, 1, 22.0f));
    EXPECT_EQ(1u, app->state());
    EXPECT_FLOAT_EQ(13.5f, app->rpm());
    EXPECT_EQ(2, rpm.count());
    EXPECT_FLOAT_EQ(13.5f, rpm.last().at(0).toFloat());

    // The same state again: nothing but the rate.
    order.clear();
    // Quality is again the default 80 and the state is unchanged, so only the counter and the rate
    // are told.
    send(sleepId, sleepPacket(12, 1, 22.0f));
    EXPECT_EQ((QStringList { "frameCounterChanged", "rpmChanged" }), order.fired());

    send(vitalId, vitalPacket(13, 7, 15.0f));
    EXPECT_EQ(7u, app->state());
    EXPECT_FLOAT_EQ(15.0f, app->rpm());

    // A sleep packet reporting breathing takes an adult out of the heart-rate state.
    send(sleepId, sleepPacket(14, 0, 12.0f));
    EXPECT_EQ(0u, app->state());
}

TEST_F(AdultRespirationAppTest, HeartrateAppKeepsItsStateOnBreathingSleepPackets)
{
    HeartrateApp* app = make<HeartrateApp>();
    send(vitalId, vitalPacket(1, 7, 14.0f));
    ASSERT_EQ(7u, app->state());
    QSignalSpy state(app, &PresenceApp::stateChanged);
    // A breathing sleep packet leaves HeartrateApp in state 7 without a stateChanged but still
    // gives it the rate.
    send(sleepId, sleepPacket(2, 0, 16.0f));
    EXPECT_EQ(7u, app->state());
    EXPECT_EQ(0, state.count());
    EXPECT_FLOAT_EQ(16.0f, app->rpm());
    // Vital signs are not bent: breathing there is breathing.
    send(vitalId, vitalPacket(3, 0, 14.0f));
    EXPECT_EQ(0u, app->state());
    // Movement leaves the heart-rate state on a sleep packet too.
    send(vitalId, vitalPacket(4, 7, 14.0f));
    // Movement, state 1, on a sleep packet does replace state 7.
    send(sleepId, sleepPacket(5, 1, 14.0f));
    EXPECT_EQ(1u, app->state());
}

TEST_F(AdultRespirationAppTest, HeartValuesAreToldWhenOneChanges)
{
    AdultRespirationApp* app = make();
    // The spy is made after this packet so the round of all values fired by the state change is
    // not counted.
    send(vitalId, vitalPacket(1, 0, 14.0f, 50.0f, 1.0f, 0.5f)); // the state changes: all values are told
    QSignalSpy heart(app, &AdultRespirationApp::heartrateChanged);
    // The counter repeats; a repeated frame counter is accepted all the same.
    send(vitalId, vitalPacket(1, 0, 14.0f, 61.0f, 1.4f, 0.7f));
    ASSERT_EQ(1, heart.count());
    EXPECT_FLOAT_EQ(61.0f, heart.last().at(0).toFloat());
    EXPECT_FLOAT_EQ(1.4f, heart.last().at(1).toFloat());
    EXPECT_FLOAT_EQ(0.7f, heart.last().at(2).toFloat());
    EXPECT_FLOAT_EQ(61.0f, app->heartrate());
    EXPECT_FLOAT_EQ(1.4f, app->heartDistance());
    EXPECT_FLOAT_EQ(0.7f, app->heartrateConfidence());
    heart.clear();
    send(vitalId, vitalPacket(2, 0, 14.0f, 61.0f, 1.4f, 0.7f));
    EXPECT_EQ(0, heart.count());
    // Only the confidence differs, 0.7 to 0.75, and that alone fires one heartrateChanged with all
    // three values.
    send(vitalId, vitalPacket(3, 0, 14.0f, 61.0f, 1.4f, 0.75f));
    EXPECT_EQ(1, heart.count());
    // No plug-in: no stage and no hypnogram.
    EXPECT_EQ(0, app->sleepStage());
    EXPECT_TRUE(app->hypnogram().isEmpty());
}

TEST_F(AdultRespirationAppTest, RespirationGivesTheBreathingPattern)
{
    AdultRespirationApp* app = make();
    QSignalSpy movement(app, &AdultRespirationApp::objectMovementChanged);
    const QByteArray packet
        = byteArrayOf(PayloadWriter().u32(1).u32(0).u32(14).f32(1.2f).f32(-1.75f).u32(80).take());
    send(respirationId, packet);
    send(respirationId, packet);
    EXPECT_FLOAT_EQ(-1.75f, app->objectMovement());
    ASSERT_EQ(2, movement.count()); // every packet, changed or not
    EXPECT_FLOAT_EQ(-1.75f, movement.last().at(0).toFloat());
    // Eighteen bytes end inside that fifth field, so the movement drops to 0 rather than keeping
    // -1.75.
    send(respirationId, packet.left(18));
    EXPECT_EQ(0.0f, app->objectMovement());
}

TEST_F(AdultRespirationAppTest, MovingListsGiveCurrentValuesAndLists)
{
    AdultRespirationApp* app = make();
    QSignalSpy lists(app, &PresenceApp::movementSlowFastListChanged);
    QSignalSpy normalized(app, &PresenceApp::normalizedMovementSlowFastListChanged);
    QSignalSpy values(app, &PresenceApp::movementSlowFastChanged);

    // With three entries the first of each list becomes the current value, 10 and 5, and the lists
    // carry the remaining {11, 12} and {6, 7}.
    send(movingId, byteArrayOf(PayloadWriter().u32(4).u32(3).f32s({ 10, 11, 12 }).f32s({ 5, 6, 7 }).take()));
    EXPECT_EQ(4u, app->frameCounter());
    EXPECT_EQ(10.0, app->movementSlow());
    EXPECT_EQ(5.0, app->movementFast());
    ASSERT_EQ(1, values.count());
    ASSERT_EQ(1, lists.count());
    EXPECT_EQ((QVector<qreal> { 11, 12 }), lists.last().at(0).value<QVector<qreal>>());
    EXPECT_EQ((QVector<qreal> { 6, 7 }), lists.last().at(1).value<QVector<qreal>>());

    // A count of 1 leaves only the current values, so both lists come out empty.
    send(movingId, byteArrayOf(PayloadWriter().u32(5).u32(1).f32(2).f32(1).take()));
    EXPECT_EQ(2.0, app->movementSlow());
    EXPECT_TRUE(lists.last().at(0).value<QVector<qreal>>().isEmpty());
    EXPECT_TRUE(lists.last().at(1).value<QVector<qreal>>().isEmpty());

    // The first entries again become current values: the case expects 0 to read as -20 and 9.99 as
    // 10 within 1e-5, and the list's -3 held at that same -20.
    send(normalizedId,
        byteArrayOf(
            PayloadWriter().u32(6).f32(0.4f).f32(0.05f).u32(2).f32s({ 0, -3 }).f32s({ 9.99f, 0 }).take()));
    EXPECT_EQ(6u, app->frameCounter());
    EXPECT_DOUBLE_EQ(-20.0, app->normalizedMovementSlow());
    EXPECT_NEAR(10.0, app->normalizedMovementFast(), 1e-5);
    ASSERT_EQ(1, normalized.count());
    EXPECT_EQ((QVector<qreal> { -20.0 }), normalized.last().at(0).value<QVector<qreal>>()); // -3 is floored
    EXPECT_EQ(2, lists.count()); // the plain lists were not touched
}

// A count of 0, or one the payload cannot hold, does nothing at all: no
// frame counter, no value, no signal.
TEST_F(AdultRespirationAppTest, UntrustedCountsDoNothing)
{
    AdultRespirationApp* app = make();
    // A known frame counter and detection count of 2 come first, so a case that took effect even
    // in part would show.
    send(sleepId, sleepPacket(1, 0, 13.0f));
    send(detectionId, detectionPacket(2, { 1.5f, 1.6f }, { 0.8f, 0.2f }));
    const uint frame = app->frameCounter();
    SignalOrder order(app);
    const struct {
        const char* name;
        uint contentId;
        QByteArray payload;
    } cases[] = {
        { "moving list of 0", movingId, byteArrayOf(PayloadWriter().u32(9).u32(0).take()) },
        { "moving list of 0xFFFFFFFF", movingId, byteArrayOf(PayloadWriter().u32(9).u32(0xFFFFFFFF).take()) },
        { "moving list one item short", movingId,
            byteArrayOf(PayloadWriter().u32(9).u32(2).f32s({ 1, 2, 3 }).take()) },
        { "normalized list of 0", normalizedId,
            byteArrayOf(PayloadWriter().u32(9).f32(0).f32(0).u32(0).take()) },
        { "normalized list of 0xFFFFFFFF", normalizedId,
            byteArrayOf(PayloadWriter().u32(9).f32(0).f32(0).u32(0xFFFFFFFF).take()) },
        { "detection list of 0xFFFFFFFF", detectionId,
            byteArrayOf(PayloadWriter().u32(9).u32(0xFFFFFFFF).take()) },
    };
    for (const auto& c : cases) {
        send(c.contentId, c.payload);
        EXPECT_EQ(frame, app->frameCounter()) << c.name;
        EXPECT_TRUE(order.fired().isEmpty()) << c.name << ": " << order.fired().join(' ').toStdString();
        order.clear();
    }
    // The count is still the 2 from the setup packet, so the oversized detection list cleared
    // nothing.
    EXPECT_EQ(2u, app->detectionCount());
}

TEST_F(AdultRespirationAppTest, DetectionListUpdatesDistancesByState)
{
    AdultRespirationApp* app = make();
    QSignalSpy count(app, &AdultRespirationApp::detectionCountChanged);
    QSignalSpy breathing(app, &AdultRespirationApp::breathingDistanceChanged);
    QSignalSpy distance(app, &PresenceApp::objectDistanceChanged);
    QSignalSpy rcs(app, &AdultRespirationApp::rcsChanged);

    // Unknown state (no packet yet): the object distance and the cross-section wait.
    send(detectionId, detectionPacket(1, { 1.5f, 1.55f, 3.0f }, { 0.8f, 0.3f, 0.1f }));
    EXPECT_EQ(1u, app->frameCounter());
    EXPECT_EQ(0.0, app->objectDistance());
    EXPECT_EQ(0.0f, app->rcs());
    EXPECT_FLOAT_EQ(1.55f, app->breathingDistance());
    EXPECT_EQ(3u, app->detectionCount());
    EXPECT_EQ(1, count.count());
    EXPECT_EQ(1, breathing.count());
    EXPECT_EQ(1, distance.count());
    EXPECT_EQ(1, rcs.count());

    // In each of these states the object distance and cross-section come from the first detection,
    // e.g. 1.5 + 0.1 * 2 = 1.7 in state 2.
    for (quint32 state : { 0u, 1u, 2u, 7u }) {
        send(vitalId, vitalPacket(2, state, 14.0f));
        send(detectionId, detectionPacket(3, { 1.5f + 0.1f * state, 1.55f }, { 0.8f }));
        EXPECT_FLOAT_EQ(1.5f + 0.1f * state, float(app->objectDistance())) << state;
        EXPECT_FLOAT_EQ(0.8f, app->rcs()) << state;
    }
    // The count goes from 3 to 2 once on the first pass and stays 2, so it fires once more in all.
    EXPECT_EQ(2, count.count());
    EXPECT_EQ(1, breathing.count()); // 1.55 all along

    // One detection: the object, not the breathing.
    breathing.clear();
    send(detectionId, detectionPacket(4, { 2.0f }, { 0.5f }));
    EXPECT_FLOAT_EQ(2.0f, float(app->objectDistance()));
    EXPECT_FLOAT_EQ(1.55f, app->breathingDistance());
    EXPECT_EQ(0, breathing.count());

    // None: the distance stays, the cross-section becomes 0.
    send(detectionId, detectionPacket(5, {}, {}));
    EXPECT_FLOAT_EQ(2.0f, float(app->objectDistance()));
    EXPECT_EQ(0.0f, app->rcs());
    EXPECT_EQ(0u, app->detectionCount());

    // Breathing distances within a relative 1e-5 are the same.
    breathing.clear();
    // 1.55001 differs from 1.55 by about 6.5e-6 relative, below 1e-5, so nothing is told; 1.5502
    // differs by about 1.3e-4 and is.
    send(detectionId, detectionPacket(6, { 2.0f, 1.55001f }, { 0.5f }));
    EXPECT_EQ(0, breathing.count());
    EXPECT_FLOAT_EQ(1.55f, app->breathingDistance());
    send(detectionId, detectionPacket(7, { 2.0f, 1.5502f }, { 0.5f }));
    EXPECT_EQ(1, breathing.count());
    EXPECT_FLOAT_EQ(1.5502f, app->breathingDistance());
}

// The plug-in the application was given is taken into use on saveSettings,
// when it accepts the limits; from then on it gets every vital-signs frame.
TEST_F(AdultRespirationAppTest, SleepAnalysisIsFedVitalSigns)
{
    // The plug-in is shared by every case, so its recorded calls and answers are reset before use.
    SleepAnalysisInterface* plugin = fakePlugin().analysis();
    ASSERT_TRUE(plugin);
    QObject* recorder = FakeSleepAnalysis::recorder(plugin);
    FakeSleepAnalysis::clearCalls(recorder);
    FakeSleepAnalysis::setHypnogram(recorder, QByteArray());
    FakeSleepAnalysis::setSleepStage(recorder, 0);

    AdultRespirationApp* app = make(&fakePlugin());
    send(vitalId, vitalPacket(1, 0, 14.0f));
    EXPECT_TRUE(FakeSleepAnalysis::calls(recorder).isEmpty()) << "fed before it was initialised";

    // saveSettings initialises the analysis with a limits text built from the epoch length and
    // buffer length, and stores the length.
    app->saveSettings();
    const QList<FakeSleepAnalysis::Call> init = FakeSleepAnalysis::calls(recorder);
    ASSERT_EQ(1, init.size());
    EXPECT_EQ("initialize", init[0].name);
    EXPECT_EQ(QVariantList { QStringLiteral("[Limits]\nEpochLength = 30;\nHypnogramBufferLength = 960;\n") },
        init[0].arguments);
    EXPECT_EQ(960, appSettings.stored("Adult Respiration/HypnogramBufferLength").toInt());

    FakeSleepAnalysis::clearCalls(recorder);
    // Four bytes become the hypnogram {4, 2, 1, 255}: each byte is read as unsigned, so 0xff gives
    // 255.
    FakeSleepAnalysis::setHypnogram(recorder, QByteArray("\x04\x02\x01\xff", 4));
    FakeSleepAnalysis::setSleepStage(recorder, 1);
    QSignalSpy hypnogram(app, &AdultRespirationApp::hypnogramChanged);
    QSignalSpy stage(app, &AdultRespirationApp::sleepStageChanged);
    // Each vital-signs frame gives three calls in order: the frame is added, then the hypnogram
    // and the stage are read.
    send(vitalId, vitalPacket(21, 7, 12.5f, 61.0f, 1.4f, 0.8f));
    const QList<FakeSleepAnalysis::Call> fed = FakeSleepAnalysis::calls(recorder);
    ASSERT_EQ(
        (QStringList { "addVitalSigns", "hypnogram", "sleepStage" }), FakeSleepAnalysis::callNames(recorder));
    // The heart-rate state goes to the analysis as breathing.
    const QVariantList expected { 21u, 0u, 12.5f, 1.45f, 0.9f, 61.0f, 1.4f, 0.8f, 3.0f, 1.5f, 0.4f, 4.4f };
    EXPECT_EQ(expected, fed[0].arguments);
    ASSERT_EQ(1, hypnogram.count());
    EXPECT_EQ((QVector<int> { 4, 2, 1, 255 }), app->hypnogram());
    EXPECT_EQ((QVector<int> { 4, 2, 1, 255 }), hypnogram.last().at(0).value<QVector<int>>());
    ASSERT_EQ(1, stage.count());
    EXPECT_EQ(1, app->sleepStage());
    EXPECT_EQ(7u, app->state()); // the application keeps the module's state

    // The same answers again change nothing.
    send(vitalId, vitalPacket(22, 0, 12.5f));
    EXPECT_EQ(1, hypnogram.count());
    EXPECT_EQ(1, stage.count());
    FakeSleepAnalysis::setHypnogram(recorder, QByteArray("\x04\x02\x01\xff\x03", 5));
    send(vitalId, vitalPacket(23, 0, 12.5f));
    EXPECT_EQ(2, hypnogram.count());

    // Reset: asked for, and when the user moves the playback position.
    FakeSleepAnalysis::clearCalls(recorder);
    // Both an explicit resetSal and a manual playback move reach the analysis as reset.
    app->resetSal();
    emit module.device()->playbackPositionUpdatedManually();
    EXPECT_EQ((QStringList { "reset", "reset" }), FakeSleepAnalysis::callNames(recorder));

    // The version is in the About text.
    EXPECT_EQ(5, app->swInfo().count('\n'));
    EXPECT_TRUE(app->swInfo().endsWith("SAL Version: fake-sleep-analysis 1.0\n"))
        << app->swInfo().toStdString();
}

TEST_F(AdultRespirationAppTest, RefusedOrMissingPluginIsNotFed)
{
    SleepAnalysisInterface* plugin = fakePlugin().analysis();
    ASSERT_TRUE(plugin);
    QObject* recorder = FakeSleepAnalysis::recorder(plugin);
    FakeSleepAnalysis::clearCalls(recorder);
    // A nonzero initialize result refuses the limits; the application then warns and calls nothing
    // more on that analysis.
    FakeSleepAnalysis::setInitializeResult(recorder, 3);
    AdultRespirationApp* app = make(&fakePlugin());
    MessageLog log;
    app->saveSettings();
    EXPECT_TRUE(log.warnings().contains("Failed to initialize SAL!"))
        << log.warnings().join('|').toStdString();
    send(vitalId, vitalPacket(1, 0, 14.0f));
    app->resetSal();
    EXPECT_EQ(QStringList { "initialize" }, FakeSleepAnalysis::callNames(recorder));
    // Put back to 0 so later cases get an analysis that accepts the limits.
    FakeSleepAnalysis::setInitializeResult(recorder, 0);

    // No plug-in given: the application runs without, and says nothing of it.
    FakeSleepAnalysis::clearCalls(recorder);
    // The recorder stays empty for this application, which was given no plug-in.
    AdultRespirationApp* alone = make();
    alone->saveSettings();
    send(vitalId, vitalPacket(2, 0, 14.0f));
    EXPECT_TRUE(FakeSleepAnalysis::calls(recorder).isEmpty());
    EXPECT_EQ(4, alone->swInfo().count('\n'));
}

// The stored hypnogram length reaches the analysis only within the half hour
// to ten hours the settings page offers.
TEST_F(AdultRespirationAppTest, StoredHypnogramLengthIsBounded)
{
    SleepAnalysisInterface* plugin = fakePlugin().analysis();
    ASSERT_TRUE(plugin);
    QObject* recorder = FakeSleepAnalysis::recorder(plugin);
    // The length is held to 60 to 1200 epochs, 30 min to 10 h at 30 s each; a value beyond int
    // goes to 1200, and one that is not a plain integer, as "1e3", "" or "lots", gives the default
    // 960.
    const struct {
        const char* stored;
        int length;
    } cases[] = {
        { "480", 480 },
        { "60", 60 },
        { "1200", 1200 },
        { "59", 60 },
        { "0", 60 },
        { "-5", 60 },
        { "2147483647", 1200 },
        { "99999999999999", 1200 },
        { "1e3", 960 },
        { "", 960 },
        { "lots", 960 },
    };
    for (const auto& c : cases) {
        appSettings.store(
            { { "Adult Respiration Memory Optimized/HypnogramBufferLength", QString::fromUtf8(c.stored) } });
        // A fresh memory-optimised application per case, so initialize reads that case's stored
        // value under its own settings group.
        std::unique_ptr<AdultRespirationLoMemApp> app(new AdultRespirationLoMemApp(module.device()));
        app->setSleepAnalysisPlugin(&fakePlugin());
        app->initialize();
        EXPECT_EQ(c.length, app->hypnogramBufferLength()) << c.stored;
        FakeSleepAnalysis::clearCalls(recorder);
        app->saveSettings();
        const QList<FakeSleepAnalysis::Call> calls = FakeSleepAnalysis::calls(recorder);
        ASSERT_EQ(1, calls.size()) << c.stored;
        EXPECT_EQ(QStringLiteral("[Limits]\nEpochLength = 30;\nHypnogramBufferLength = %1;\n").arg(c.length),
            calls[0].arguments.value(0).toString())
            << c.stored;
    }
    // A length set from QML is bounded on its way to the analysis as well.
    std::unique_ptr<AdultRespirationApp> app(make(&fakePlugin()));
    // 100000 set directly reaches the analysis as the 1200 upper bound.
    app->setHypnogramBufferLength(100000);
    FakeSleepAnalysis::clearCalls(recorder);
    app->saveSettings();
    EXPECT_EQ(QStringLiteral("[Limits]\nEpochLength = 30;\nHypnogramBufferLength = 1200;\n"),
        FakeSleepAnalysis::calls(recorder).value(0).arguments.value(0).toString());
}

TEST_F(AdultRespirationAppTest, HypnogramLengthIsLoadedWithOrWithoutPlugin)
{
    AdultRespirationApp* app = make();
    QSignalSpy changed(app, &AdultRespirationApp::hypnogramBufferLengthChanged);
    // Without a plug-in initialize leaves it; loadSettings reads it anyway.
    appSettings.store({ { "Adult Respiration/HypnogramBufferLength", 480 } });
    // An application made without a plug-in keeps 960 through initialize even though 480 is
    // stored.
    AdultRespirationApp* other = make();
    EXPECT_EQ(960, other->hypnogramBufferLength());
    app->loadSettings();
    EXPECT_EQ(480, app->hypnogramBufferLength());
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(480, changed.last().at(0).toInt());
    // Loading the same 480 again fires no second change.
    app->loadSettings();
    EXPECT_EQ(1, changed.count());
    app->setHypnogramBufferLength(600);
    app->saveSettings();
    EXPECT_EQ(600, appSettings.stored("Adult Respiration/HypnogramBufferLength").toInt());
}

TEST_F(AdultRespirationAppTest, InitializeChoosesTheFamilysRecordings)
{
    // The family's own group switches two recordings off, and a global PresenceSingle of true is
    // still off for this family.
    appSettings.store({ { "Baby Respiration/LogRespirationDetectionList", false } });
    appSettings.store({ { "Baby Respiration/LogBreathingPattern", false } });
    appSettings.store({ { "Logging/PresenceSingle", true } });
    BabyRespirationApp* app = make<BabyRespirationApp>();
    EXPECT_FALSE(app->logPresenceSingleEnabled());
    EXPECT_FALSE(app->logPresenceMovingListEnabled());
    EXPECT_FALSE(app->logRespirationDetectionListEnabled());
    EXPECT_TRUE(app->logRespirationMovingListEnabled());
    EXPECT_FALSE(app->logBreathingPattern());
}

// A configured Falcon streams its sleeper: the application shows breathing
// at the module's rate and keeps the link watched.
TEST_F(AdultRespirationAppTest, RunsOnTheSimulatedModule)
{
    AdultRespirationApp* app = make();
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute(false));
    ASSERT_EQ(1, module.calls().configurations().size());
    // The configuration carries profile kind 3, the adult profile's kind in
    // EachClassHasItsConstants.
    EXPECT_EQ(3u, module.calls().configurations()[0].profileKind);
    EXPECT_TRUE(
        waitUntil([&] { return app->state() == AdultRespirationApp::BreathingState && app->rpm() > 0; }));
    // The simulated sleeper breathes at about 13 per minute; 1.01 leaves room for the module's
    // rounding.
    EXPECT_NEAR(13.0, app->rpm(), 1.01);
    EXPECT_TRUE(waitUntil([&] { return app->detectionCount() == 2 && app->breathingDistance() > 1.5f; }));
    EXPECT_TRUE(waitUntil([&] { return app->heartrate() > 50; }));
    ASSERT_TRUE(app->deviceTimer());
    // After a successful execute the link timer runs, watching for silence.
    EXPECT_TRUE(app->deviceTimer()->isActive());
}

// The module refuses the sensitivity; a sleep packet of the run the
// configure stopped comes right before (a streaming module sends its last
// frames before it takes the stop). The state stays unknown and the rate
// cleared, whatever packets come, until an execute succeeds.
TEST_F(AdultRespirationAppTest, FailedExecuteLeavesTheStateUnknownWhateverPacketsCome)
{
    // RelayedPackets counts only sleep packets with this frame counter, so only the rule's reply
    // is counted.
    constexpr quint32 lateFrame = 0xC0FFEE;
    AdultRespirationApp* app = make();
    const QByteArray body = sleepPacket(lateFrame, AdultRespirationApp::BreathingState, 13.5f);
    // Put ahead of the other rules, this one answers the sensitivity command with the late sleep
    // packet and then error 7, for two executes only.
    module.module().add_rule_first(
        simmodule::Rule(wire::sensitivity(app->sensitivity()))
            .reply(simmodule::app_data_message(sleepId, simmodule::Bytes(body.begin(), body.end())))
            .error(7)
            .times(2));
    const RelayedPackets late(*module.device(), sleepId, lateFrame);

    EXPECT_EQ(DeviceApp::InitializationFailed, app->execute());
    // The late packet is waited for before the state is read, so it has surely been decoded.
    ASSERT_TRUE(waitUntil([&] { return late.count() == 1; }));
    EXPECT_EQ(uint(AdultRespirationApp::UnknownState), app->state());
    EXPECT_EQ(0.0f, app->rpm());
    EXPECT_FALSE(app->deviceTimer()->isActive());

    // The timer runs out long after the test looks: only a packet could
    // change the state meanwhile.
    app->setDeviceTimerInterval(10 * 60 * 1000);
    // With true the timer is started even though the execute fails, as the check below expects.
    EXPECT_EQ(DeviceApp::InitializationFailed, app->execute(true));
    ASSERT_TRUE(waitUntil([&] { return late.count() == 2; }));
    EXPECT_EQ(uint(AdultRespirationApp::UnknownState), app->state());
    EXPECT_TRUE(app->deviceTimer()->isActive());

    // The rule's two times are used up, so this execute succeeds and the module's own frames bring
    // breathing.
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    EXPECT_TRUE(waitUntil([&] { return app->state() == AdultRespirationApp::BreathingState; }));
}

TEST_F(AdultRespirationAppTest, SilenceShowsNoConnection)
{
    AdultRespirationApp* app = make();
    constexpr int interval = 500;
    app->setDeviceTimerInterval(interval);
    app->deviceTimer()->start();
    QSignalSpy state(app, &PresenceApp::stateChanged);
    // Packets keep it alive...
    Pacing pacing(100);
    for (int i = 0; i < 12; ++i) {
        pacing.step();
        send(sleepId, sleepPacket(quint32(i), 0, 13.0f));
    }
    // A gap above the interval would let the timer fire for a real reason, so the case is skipped
    // rather than failed.
    if (!pacing.keptWithin(interval))
        GTEST_SKIP() << "a packet came " << pacing.longestGapMs() << " ms after the one before";
    EXPECT_EQ(0u, app->state());
    // ...silence ends it.
    EXPECT_TRUE(waitUntil([&] { return app->state() == AdultRespirationApp::NoConnectionState; }));
    EXPECT_FALSE(app->deviceTimer()->isActive());
}

// The family records its own data, the sleep data among them, and none of
// the presence data.
TEST_F(AdultRespirationAppTest, RecordingStartsTheFamilysTypes)
{
    AdultRespirationApp* app = make();
    ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    module.calls().clear();
    // Turning recording on sends one startRecording per data type, in the order checked below.
    app->setProperty("recordingEnabled", true);
    QList<quint32> started;
    for (const WorkerCall& call : module.calls().recordingCalls()) {
        ASSERT_EQ(QByteArray("startRecording"), call.method);
        started.append(call.arguments.at(0).value<Sarvik::DataTypes>());
    }
    EXPECT_EQ((QList<quint32> { 0x1, 0x80, 0x8000, 0x4000, 0x8, 0x4, 0x10000 }), started);
    module.calls().clear();
    // Stopping sends a single call carrying one mask.
    app->recordLog(false);
    ASSERT_EQ(1, module.calls().recordingCalls().size());
    EXPECT_EQ(
        0x5F0CFu, quint32(module.calls().recordingCalls().at(0).arguments.at(0).value<Sarvik::DataTypes>()));
}

// The program's applications for the family's bits, in the Device's order.
TEST_F(AdultRespirationAppTest, DeviceMakesTheFamilyForItsBits)
{
    // Activating the Device makes its applications as direct children.
    module.device()->setActive(true);
    QStringList made;
    for (DeviceApp* app : module.device()->findChildren<DeviceApp*>(QString(), Qt::FindDirectChildrenOnly))
        made << QString::fromLatin1(app->metaObject()->className()) + ' '
                + app->property("appName").toString() + ' ' + QString::number(app->profileId(), 16);
    EXPECT_EQ(
        (QStringList { "AdultRespirationApp Adult Respiration 64e57ad",
            "BabyRespirationApp Baby Respiration 47fabeba", "AdultRespirationApp Adult Respiration 64e57ad",
            "BabyRespirationApp Baby Respiration 47fabeba" }),
        made);
    module.device()->setActive(false);
}

// The plug-in the device manager loads reaches the applications of its
// Devices: main hands the same one to the manager and to the program's
// factory, which the manager hands to its Devices.
TEST_F(AdultRespirationAppTest, TheDeviceManagersPluginIsTheOneFed)
{
    QTemporaryDir program;
    ASSERT_FALSE(
        FakeSleepAnalysis::install(FakeSleepAnalysis::pluginPath(), program.filePath("plugins")).isEmpty());
    SleepAnalysisPlugin sleepAnalysis;
    // As in main, one plug-in object goes to both the factory and the manager.
    const ProgramAppFactory applications(&sleepAnalysis);
    DeviceManager::Options options;
    options.programDirectory = program.path();
    options.appFactory = &applications;
    options.sleepAnalysisPlugin = &sleepAnalysis;
    DeviceManager deviceManager(options);
    // Invoked by name with a direct connection, so the plug-in is loaded before the next line
    // checks it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&deviceManager, "loadSleepAnalysisPlugin", Qt::DirectConnection));
    ASSERT_TRUE(deviceManager.hasSleepAnalysisPlugin());
    QObject* recorder = FakeSleepAnalysis::recorder(sleepAnalysis.analysis());
    FakeSleepAnalysis::clearCalls(recorder);
    // Bit 0x20 must give an AdultRespirationApp from the factory, or the case stops here.
    auto* app = qobject_cast<AdultRespirationApp*>(applications.createApplication(0x20, *module.device()));
    ASSERT_TRUE(app);
    app->initialize();
    app->connectToDevice();
    EXPECT_TRUE(app->swInfo().endsWith("SAL Version: fake-sleep-analysis 1.0\n"))
        << app->swInfo().toStdString();
    app->saveSettings();
    send(vitalId, vitalPacket(1, 0, 14.0f));
    // version is read when the About text is built, initialize comes from saveSettings, and the
    // rest from the one vital-signs frame.
    EXPECT_EQ((QStringList { "version", "initialize", "addVitalSigns", "hypnogram", "sleepStage" }),
        FakeSleepAnalysis::callNames(recorder));
    // The application is deleted here, before the plug-in and the manager go out of scope.
    delete app;
}
