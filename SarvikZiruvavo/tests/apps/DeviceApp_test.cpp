// The base every sensor application shares, on a Device over a simulated
// module: its defaults, the split size of recordings, the baseband output
// pair, the recording flag and its errors, the "About" text, the text log
// header, the guarded configure that every execute goes through, and the
// settings file that a recording played back leaves as it was.
#include "apps/DeviceApp.hpp"

#include "apps/AdultRespirationApp.hpp"
#include "apps/BasebandApp.hpp"
#include "apps/DaxApp.hpp"
#include "apps/PresenceApp.hpp"
#include "apps/RespirationApp.hpp"
#include "apps/SleepAnalysisInterface.hpp"
#include "apps/SleepAnalysisPlugin.hpp"
#include "apps/SleepApp.hpp"
#include "core/ApplicationProperties.hpp"
#include "device/DeviceManager.hpp"
#include "device/RecordingParameterFile.hpp"
#include "support/AppHarness.hpp"
#include "support/FakeSleepAnalysis.hpp"
#include "support/MessageLog.hpp"
#include "support/QtPrinters.hpp"
#include "support/SessionWriter.hpp"
#include "support/WorkerHarness.hpp"

#include "simmodule/Personality.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QQmlListProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <linkwell/DataType.hpp>

#include <climits>
#include <functional>
#include <memory>

namespace {

// An application as the concrete ones are: a name, and an execute that
// configures the module through the base's guarded configure.
class PlainApp : public DeviceApp {
public:
    explicit PlainApp(Device* device)
        : DeviceApp(device)
    { }

    QString appName() const override { return QStringLiteral("Plain"); }

    InitializationResult execute(bool) override
    {
        SarvikDeviceConfiguration config;
        config.profileKind = SarvikDeviceConfiguration::PresenceKind;
        config.zoneStart = 1.0f;
        config.zoneEnd = 3.0f;
        config.sensitivity = 5;
        config.ledMode = 2;
        const ConfigureOutcome outcome = configureDevice(config).outcome;
        lastOutcome = outcome;
        if (outcome == ConfigureOutcome::Gone)
            return InitializationFailed;
        return resultOf(outcome == ConfigureOutcome::Succeeded, device()->errorString());
    }

    using DeviceApp::ConfigureOutcome;
    using DeviceApp::recordingOptions;
    using DeviceApp::textLogHeader;
    using DeviceApp::textLogHeaderLines;

    ConfigureOutcome lastOutcome = ConfigureOutcome::Refused;
};

class DeviceAppTest : public ::testing::Test {
protected:
    DeviceAppTest()
        : osprey(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10)
    { }

    PlainApp& app() { return *osprey.app; }

    AppOverModule<PlainApp> osprey;
};

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DeviceAppTest, NewApplicationHasTheDefaults)
{
    DeviceApp& a = app();
    EXPECT_EQ(0.0, a.detectionZoneStart());
    EXPECT_EQ(0.0, a.detectionZoneEnd());
    EXPECT_EQ(5u, a.sensitivity());
    EXPECT_EQ(2u, a.ledControl());
    EXPECT_EQ(15u, a.logSplitSize());
    EXPECT_EQ(int(DeviceApp::Minutes), a.logSplitUnit());
    EXPECT_FALSE(a.basebandOutputEnabled());
    EXPECT_FALSE(a.basebandAmplitudePhaseOutputEnabled());
    EXPECT_FALSE(a.extendedBreathingTelegramEnabled());
    EXPECT_FALSE(a.recordingEnabled());
    EXPECT_EQ(0u, a.frameCounter());
    EXPECT_EQ(QString(), a.logDescription());
    EXPECT_EQ(QString(), a.recordingPath());
    EXPECT_EQ(&osprey.device(), a.device());
    EXPECT_EQ(&osprey.device(), a.parent());
    // The QML face reads the same through the properties.
    EXPECT_EQ(QStringLiteral("Plain"), a.property("appName").toString());
    EXPECT_EQ(QStringLiteral("Plain"), a.property("descriptiveName").toString());
    EXPECT_EQ(5u, a.property("sensitivity").toUInt());
}

TEST_F(DeviceAppTest, FrequencyBandComesFromTheModule)
{
    const struct {
        quint32 txFrequencyBand;
        DeviceApp::FrequencyBand band;
    } table[] = {
        { 4, DeviceApp::HighFrequencyBand },
        { 3, DeviceApp::LowFrequencyBand },
        { 0, DeviceApp::LowFrequencyBand },
        { 5, DeviceApp::LowFrequencyBand },
    };
    for (const auto& row : table) {
        AppOverModule<PlainApp> module(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10,
            10, [&](SarvikDeviceInfo& info) { info.txFrequencyBand = row.txFrequencyBand; });
        EXPECT_EQ(row.band, module.app->frequencyBand()) << row.txFrequencyBand;
        // What the settings pages' Defaults gives, whatever the user chose since.
        module.app->setFrequencyBand(row.band == DeviceApp::HighFrequencyBand ? DeviceApp::LowFrequencyBand
                                                                              : DeviceApp::HighFrequencyBand);
        EXPECT_EQ(int(row.band), module.app->property("moduleFrequencyBand").toInt()) << row.txFrequencyBand;
    }
}

TEST_F(DeviceAppTest, SplitSizeFollowsTheUnitInSixtyFourBits)
{
    const struct {
        uint size;
        int unit;
        int type;
        long long value; // seconds or bytes
    } table[] = {
        { 15, DeviceApp::Minutes, Sarvik::PreferredSplitSize::DurationSplit, 900 },
        { 15, DeviceApp::KiloByte, Sarvik::PreferredSplitSize::ByteCountSplit, 15000 },
        { 15, DeviceApp::MegaByte, Sarvik::PreferredSplitSize::ByteCountSplit, 15000000 },
        // Beyond 32 bits: never a wrapped count.
        { 5000, DeviceApp::MegaByte, Sarvik::PreferredSplitSize::ByteCountSplit, 5000000000LL },
        { 4294967295u, DeviceApp::KiloByte, Sarvik::PreferredSplitSize::ByteCountSplit, 4294967295000LL },
        // A duration the library cannot take is its longest.
        { 4294967295u, DeviceApp::Minutes, Sarvik::PreferredSplitSize::DurationSplit, INT_MAX },
    };
    for (const auto& row : table) {
        app().setLogSplitSize(row.size);
        app().setLogSplitUnit(row.unit);
        const Sarvik::PreferredSplitSize size = app().preferredLogSize();
        ASSERT_EQ(row.type, size.get_type()) << row.size << " unit " << row.unit;
        if (row.type == Sarvik::PreferredSplitSize::DurationSplit)
            EXPECT_EQ(row.value, size.get_duration()) << row.size << " unit " << row.unit;
        else
            EXPECT_EQ(row.value, size.get_byte_count()) << row.size << " unit " << row.unit;
    }
}

TEST_F(DeviceAppTest, RecordingOptionsRaiseASmallByteSplit)
{
    const struct {
        uint size;
        int unit;
        int type;
        long long value; // seconds or bytes
    } table[] = {
        { 5, DeviceApp::KiloByte, Sarvik::PreferredSplitSize::ByteCountSplit, 10000 },
        { 9, DeviceApp::KiloByte, Sarvik::PreferredSplitSize::ByteCountSplit, 10000 },
        { 10, DeviceApp::KiloByte, Sarvik::PreferredSplitSize::ByteCountSplit, 10000 },
        { 15, DeviceApp::KiloByte, Sarvik::PreferredSplitSize::ByteCountSplit, 15000 },
        { 1, DeviceApp::MegaByte, Sarvik::PreferredSplitSize::ByteCountSplit, 1000000 },
        { 1, DeviceApp::Minutes, Sarvik::PreferredSplitSize::DurationSplit, 60 },
        // A split of nothing is no split, not the smallest one.
        { 0, DeviceApp::MegaByte, Sarvik::PreferredSplitSize::NoSplit, 0 },
    };
    for (const auto& row : table) {
        app().setLogSplitSize(row.size);
        app().setLogSplitUnit(row.unit);
        const Sarvik::RecordingOptions first = app().recordingOptions();
        const Sarvik::PreferredSplitSize split = first.get_file_split_size();
        ASSERT_EQ(row.type, split.get_type()) << row.size << " unit " << row.unit;
        const long long value = row.type == Sarvik::PreferredSplitSize::DurationSplit ? split.get_duration()
            : row.type == Sarvik::PreferredSplitSize::ByteCountSplit                  ? split.get_byte_count()
                                                                                      : 0;
        EXPECT_EQ(row.value, value) << row.size << " unit " << row.unit;
        // Each recording is a session of its own.
        EXPECT_NE(first.get_session_id(), app().recordingOptions().get_session_id());
    }
}

TEST_F(DeviceAppTest, InvalidSplitUnitIsWarnedAboutAndChangesNothing)
{
    QSignalSpy changed(&app(), &DeviceApp::logSplitUnitChanged);
    app().setLogSplitUnit(DeviceApp::KiloByte);
    EXPECT_EQ(1, changed.count());
    // The current unit again: nothing.
    app().setLogSplitUnit(DeviceApp::KiloByte);
    EXPECT_EQ(1, changed.count());

    for (const int unit : { 3, -1, 100 }) {
        MessageLog log;
        app().setLogSplitUnit(unit);
        EXPECT_EQ(int(DeviceApp::KiloByte), app().logSplitUnit());
        EXPECT_EQ(QStringList { QStringLiteral("void DeviceApp::setLogSplitUnit(int) WARNING: Invalid log "
                                               "split unit: %1")
                                    .arg(unit) },
            log.warnings());
    }
    EXPECT_EQ(1, changed.count());
    // Through QML's property write the same.
    app().setProperty("logSplitUnit", 7);
    EXPECT_EQ(int(DeviceApp::KiloByte), app().logSplitUnit());
}

TEST_F(DeviceAppTest, SwitchingOneBasebandOutputOnSwitchesTheOtherOffFirst)
{
    SignalOrder order(&app(),
        { QStringLiteral("basebandOutputEnabledChanged"),
            QStringLiteral("basebandAmplitudePhaseOutputEnabledChanged") });
    app().setBasebandOutputEnabled(true);
    EXPECT_EQ(QStringList { QStringLiteral("basebandOutputEnabledChanged") }, order.fired());

    order.clear();
    app().setBasebandAmplitudePhaseOutputEnabled(true);
    EXPECT_TRUE(app().basebandAmplitudePhaseOutputEnabled());
    EXPECT_FALSE(app().basebandOutputEnabled());
    EXPECT_EQ((QStringList { QStringLiteral("basebandOutputEnabledChanged"),
                  QStringLiteral("basebandAmplitudePhaseOutputEnabledChanged") }),
        order.fired());

    order.clear();
    app().setProperty("basebandOutputEnabled", true);
    EXPECT_TRUE(app().basebandOutputEnabled());
    EXPECT_FALSE(app().basebandAmplitudePhaseOutputEnabled());
    EXPECT_EQ((QStringList { QStringLiteral("basebandAmplitudePhaseOutputEnabledChanged"),
                  QStringLiteral("basebandOutputEnabledChanged") }),
        order.fired());

    // Unchanged, or switched off: only its own signal, if any.
    order.clear();
    app().setBasebandOutputEnabled(true);
    app().setBasebandOutputEnabled(false);
    EXPECT_EQ(QStringList { QStringLiteral("basebandOutputEnabledChanged") }, order.fired());
    EXPECT_FALSE(app().basebandAmplitudePhaseOutputEnabled());
}

TEST_F(DeviceAppTest, ChangeSignalsCarryTheNewValueAndFireOnlyOnChange)
{
    QSignalSpy start(&app(), &DeviceApp::detectionZoneStartChanged);
    QSignalSpy sensitivity(&app(), &DeviceApp::sensitivityChanged);
    QSignalSpy path(&app(), &DeviceApp::logPathChanged);
    QSignalSpy frame(&app(), &DeviceApp::frameCounterChanged);
    app().setDetectionZoneStart(1.5);
    app().setDetectionZoneStart(1.5);
    app().setSensitivity(7);
    app().setSensitivity(7);
    app().setLogUrl(QUrl::fromLocalFile(QStringLiteral("/data/records")));
    app().setLogUrl(QUrl::fromLocalFile(QStringLiteral("/data/records")));
    // Baseband frames bring the frame counter along.
    emit osprey.device().sigNewBasebandFrame(0x1, 42, 0.05, 0.3, {}, {});
    emit osprey.device().sigNewBasebandFrame(0x1, 42, 0.05, 0.3, {}, {});
    ASSERT_EQ(1, start.count());
    EXPECT_EQ(1.5, start.at(0).at(0).toDouble());
    ASSERT_EQ(1, sensitivity.count());
    EXPECT_EQ(7u, sensitivity.at(0).at(0).toUInt());
    ASSERT_EQ(1, path.count());
    EXPECT_EQ(QStringLiteral("/data/records"), path.at(0).at(0).toString());
    EXPECT_EQ(1, frame.count());
    EXPECT_EQ(42u, app().frameCounter());
}

TEST_F(DeviceAppTest, LogPathReadsTheDefaultFolderUntilOneIsSet)
{
    const QString nonAsciiDefault = osprey.settings.directory() + QStringLiteral("/Protokolle-\u00e4");
    ApplicationProperties::setDefaultLogPath(nonAsciiDefault);
    EXPECT_EQ(nonAsciiDefault, app().logPath());
    EXPECT_EQ(nonAsciiDefault, app().defaultLogPath());
    // Only what the user chose counts.
    EXPECT_FALSE(app().logPathContainsNonAscii());

    app().setLogPath(QStringLiteral("/data/plain"));
    EXPECT_EQ(QStringLiteral("/data/plain"), app().logPath());
    EXPECT_FALSE(app().logPathContainsNonAscii());
    app().setLogPath(QStringLiteral("/data/K\u00fcche"));
    EXPECT_TRUE(app().logPathContainsNonAscii());
    app().setLogPath(QStringLiteral("/data/\u8a18\u9332"));
    EXPECT_TRUE(app().logPathContainsNonAscii());
}

TEST_F(DeviceAppTest, RecordingFlagTakesTheFolderTheUserSees)
{
    QSignalSpy changed(&app(), &DeviceApp::recordingEnabledChanged);
    // Nothing chosen: the default folder, never an empty directory.
    app().setProperty("recordingEnabled", true);
    EXPECT_TRUE(app().recordingEnabled());
    EXPECT_EQ(osprey.settings.defaultLogPath(), app().recordingPath());
    app().recordLog(true);
    EXPECT_EQ(1, changed.count());

    // A folder chosen while recording counts from the next recording on.
    app().setLogPath(QStringLiteral("/data/chosen"));
    EXPECT_EQ(osprey.settings.defaultLogPath(), app().recordingPath());
    app().recordLog(false);
    EXPECT_FALSE(app().recordingEnabled());
    EXPECT_EQ(QString(), app().recordingPath());
    app().recordLog(true);
    EXPECT_EQ(QStringLiteral("/data/chosen"), app().recordingPath());
    EXPECT_EQ(3, changed.count());
}

TEST_F(DeviceAppTest, RecorderFailureIsForwardedAndEndsTheRecording)
{
    QSignalSpy errors(&app(), &DeviceApp::recordingError);
    QSignalSpy changed(&app(), &DeviceApp::recordingEnabledChanged);
    app().recordLog(true);
    emit osprey.device().recordingError(QStringLiteral("disk full"));
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(QStringLiteral("disk full"), errors.at(0).at(0).toString());
    EXPECT_FALSE(app().recordingEnabled());
    EXPECT_EQ(QString(), app().recordingPath());
    EXPECT_EQ(2, changed.count());

    // Not recording: forwarded, nothing else.
    emit osprey.device().recordingError(QStringLiteral("late"));
    EXPECT_EQ(2, errors.count());
    EXPECT_EQ(2, changed.count());
}

TEST_F(DeviceAppTest, AboutTextNamesTheModuleAndThePluginOnlyWhenTheManagerHoldsOne)
{
    const Device& device = osprey.device();
    const QString fourLines = QStringLiteral("About:\nDevice: %1, %2\nFW Version: %3\nSW Version: 2.7.3\n")
                                  .arg(device.deviceName(), device.deviceInfo(), device.deviceFWVersion());
    EXPECT_EQ(fourLines, app().swInfo());
    EXPECT_EQ(fourLines, app().property("swInfo").toString());

    // The Device's parent plays no part, even one that poses as a device
    // manager with a plug-in.
    QObject other;
    other.setProperty("hasSleepAnalysisPlugin", true);
    osprey.device().setParent(&other);
    EXPECT_EQ(fourLines, app().swInfo());
    osprey.device().setParent(nullptr);

    // The run's plug-in, as the program's factory hands it to the
    // application, which the device manager loads.
    QTemporaryDir program;
    ASSERT_FALSE(FakeSleepAnalysis::install(
        FakeSleepAnalysis::pluginPath(), program.filePath(QStringLiteral("plugins")))
                     .isEmpty());
    SleepAnalysisPlugin sleepAnalysis;
    DeviceManager::Options options;
    options.programDirectory = program.path();
    options.sleepAnalysisPlugin = &sleepAnalysis;
    DeviceManager manager(options);
    app().setSleepAnalysisPlugin(&sleepAnalysis);
    EXPECT_EQ(fourLines, app().swInfo());
    ASSERT_TRUE(QMetaObject::invokeMethod(&manager, "loadSleepAnalysisPlugin"));
    ASSERT_TRUE(manager.hasSleepAnalysisPlugin());
    EXPECT_EQ(fourLines + QStringLiteral("SAL Version: fake-sleep-analysis 1.0\n"), app().swInfo());
    app().setSleepAnalysisPlugin(nullptr);
}

TEST_F(DeviceAppTest, TextLogHeaderIsLatin1WithTheModuleSettings)
{
    app().setLogDescription(QStringLiteral("K\u00fcche, Bett 2"));
    app().setDetectionZoneStart(0.3);
    app().setDetectionZoneEnd(7.45);
    app().setSensitivity(7);
    const Device& device = osprey.device();
    const QStringList expected {
        QStringLiteral("# Log header"),
        QStringLiteral("#-------------------------------------"),
        QStringLiteral("# Application: Plain"),
        QStringLiteral("# Log description: K\u00fcche, Bett 2"),
        QStringLiteral("# Device: ") + device.deviceName() + QStringLiteral(", ") + device.deviceInfo(),
        QStringLiteral("# FW Version: ") + device.deviceFWVersion(),
        QStringLiteral("# SW Version: 2.7.3"),
        QStringLiteral("# Time: <masked>"),
        QStringLiteral("#"),
        QStringLiteral("# Module settings"),
        QStringLiteral("#-------------------------------------"),
        QStringLiteral("# Detection zone: 0.3 to 7.45"),
        QStringLiteral("# Sensitivity: 7"),
        QStringLiteral("# Own line"),
        QStringLiteral("#-------------------------------------"),
    };
    const QByteArray header = app().textLogHeader({ QStringLiteral("# Own line") });
    ASSERT_TRUE(header.endsWith('\n'));
    QStringList lines = QString::fromLatin1(header).split(QLatin1Char('\n'));
    EXPECT_EQ(QString(), lines.takeLast());
    ASSERT_EQ(expected.size(), lines.size()) << header.toStdString();
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("# Time: ")));
    EXPECT_GT(lines[7].size(), 10);
    lines[7] = QStringLiteral("# Time: <masked>");
    EXPECT_EQ(expected, lines);
    // One byte per character: Latin-1, not UTF-8.
    EXPECT_TRUE(header.contains("K\xfc"
                                "che"));

    // Six significant digits, in the shorter of the two notations.
    const struct {
        double start;
        double end;
        const char* line;
    } numbers[] = {
        { 0.0, 9.0, "# Detection zone: 0 to 9" },
        { 1.0 / 3.0, 2.0000001, "# Detection zone: 0.333333 to 2" },
        { 1e-7, 1234567.0, "# Detection zone: 1e-07 to 1.23457e+06" },
    };
    for (const auto& row : numbers) {
        app().setDetectionZoneStart(row.start);
        app().setDetectionZoneEnd(row.end);
        EXPECT_EQ(QLatin1String(row.line), app().textLogHeaderLines().at(11));
    }
}

TEST_F(DeviceAppTest, SecondExecuteWhileConfigureWaitsFailsAtOnce)
{
    MessageLog log;
    DeviceApp::InitializationResult nested = DeviceApp::InitializationSucceeded;
    PlainApp::ConfigureOutcome nestedOutcome = PlainApp::ConfigureOutcome::Succeeded;
    QMetaObject::invokeMethod(
        &app(),
        [&] {
            nested = app().execute(false);
            nestedOutcome = app().lastOutcome;
        },
        Qt::QueuedConnection);
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute(false));
    EXPECT_EQ(DeviceApp::InitializationFailed, nested);
    EXPECT_EQ(PlainApp::ConfigureOutcome::Refused, nestedOutcome);
    EXPECT_EQ(1, osprey.calls().configurations().size());
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: Plain is configuring the module already")));
    // Once it has returned, the next one runs.
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute(false));
    EXPECT_EQ(2, osprey.calls().configurations().size());
}

TEST_F(DeviceAppTest, ApplicationDeletedLaterWhileConfigureWaitsGoesAfterIt)
{
    QPointer<PlainApp> guard(osprey.app);
    QMetaObject::invokeMethod(
        &app(), [&] { guard->deleteLater(); }, Qt::QueuedConnection);
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app().execute(false));
    ASSERT_FALSE(guard.isNull()) << "deleted under the wait";
    EXPECT_EQ(PlainApp::ConfigureOutcome::Succeeded, guard->lastOutcome);
    runDeferredDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(DeviceAppTest, ConfigureFailureGivesTheResultOfTheWorkersText)
{
    const struct {
        const char* failingStep; // the command the module refuses
        wire::Bytes command;
        DeviceApp::InitializationResult result;
        const char* error;
    } table[] = {
        { "sensitivity", wire::sensitivity(5), DeviceApp::InitializationFailed, "failed to set sensitivity" },
        { "sensor mode run", wire::sensorMode(0x01), DeviceApp::InitializationIntentionalReset,
            "failed to set sensor mode run" },
    };
    for (const auto& row : table) {
        AppOverModule<PlainApp> module(
            simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10);
        module.module.module().add_rule_first(simmodule::Rule(row.command).error(7));
        MessageLog log;
        EXPECT_EQ(row.result, module.app->execute(false)) << row.failingStep;
        EXPECT_EQ(QLatin1String(row.error), module.device().errorString()) << row.failingStep;
        EXPECT_EQ(PlainApp::ConfigureOutcome::Failed, module.app->lastOutcome);
    }
}

// ---- A recording played back ---------------------------------------------------

// A session of a profile, a few baseband frames long, with its parameter
// file: the module parameter file, or for the embedded platform (profile 0)
// its own, whose zone is the one it was recorded with.
QString writeRecording(const QString& folder, quint32 profile)
{
    SessionWriter writer(folder);
    writer.setProfileId(profile);
    for (quint32 i = 0; i < 3; ++i)
        writer.addRecord(Sarvik::BasebandApDataType, QByteArray(40, char(i)), i * 100);
    if (profile != 0) {
        writer.writeParameterFile("RangeVec = {0.2, 7.9};\nZoneSpan = {0.3, 7.5};\n");
        return writer.finish();
    }
    const std::unique_ptr<RecordingParameterFile> parameters = RecordingParameterFile::create(folder);
    parameters->setDownConversion(1);
    parameters->setDetectionZoneStart(0.75);
    parameters->setDetectionZoneEnd(2.5);
    parameters->setDetectionZoneStep(0.05);
    return writer.finish();
}

// The one application a recording's Device made; null (and a failure) when
// it made none or more.
DeviceApp* onlyApplication(Device& device)
{
    QQmlListProperty<DeviceAppInterface> apps = device.deviceApps();
    EXPECT_EQ(1, apps.count(&apps));
    return apps.count(&apps) == 1 ? qobject_cast<DeviceApp*>(apps.at(&apps, 0)) : nullptr;
}

// The settings file holds the keys of the modules the user configured,
// under the application's group, which the application of a recording of
// the same profile shares: watching a recording, its settings page opened
// and applied, changes none of them, not a byte; and the page shows the
// recording's zone, not the module's.
TEST(DeviceAppPlaybackTest, ARecordingsSettingsPageAndApplyLeaveTheSettingsFileAsItWas)
{
    const struct {
        const char* application;
        quint32 profile;
        // What the user chose for the module, stored.
        QVariantMap stored;
        // The zone the recording plays with.
        double zoneStart;
        double zoneEnd;
    } table[] = {
        { "Presence", 0x014D4AB8,
            { { "Presence/UseStoredNoiseMap", true }, { "Presence/UseDefaultNoiseMap", true },
                { "Presence/DetectionZoneStart", 1.2 }, { "Presence/DetectionZoneEnd", 5.1 },
                { "Presence/sensitivity", 8 }, { "Presence/IoPinControlEnabled", true } },
            double(0.2f), double(7.9f) },
        { "Adult Respiration", 0x064E57AD,
            { { "Adult Respiration/UseStoredNoiseMap", true },
                { "Adult Respiration/DetectionZoneStart", 0.8 },
                { "Adult Respiration/DetectionZoneEnd", 2.0 },
                { "Adult Respiration/HypnogramBufferLength", 600 } },
            double(0.2f), double(7.9f) },
        { "DAX", 0,
            { { "DAX/DetectionZoneStart", 1.0 }, { "DAX/DetectionZoneEnd", 2.0 },
                { "DAX/BasebandDownConversion", 0 }, { "Logging/FloatDataOutput", true } },
            0.75, 2.5 },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.application);
        AppSettings settings;
        settings.store(row.stored);
        QFile file(settings.settingsFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // As text, so that a difference reads as one.
        const QString before = QString::fromUtf8(file.readAll());
        file.close();

        QTemporaryDir folder;
        DeviceOverRecording playback(writeRecording(folder.path(), row.profile));
        DeviceApp* app = onlyApplication(*playback.device());
        ASSERT_NE(nullptr, app);
        EXPECT_EQ(QLatin1String(row.application), app->appName());
        EXPECT_EQ(row.zoneStart, app->detectionZoneStart());
        EXPECT_EQ(row.zoneEnd, app->detectionZoneEnd());
        // The settings page: opened (load), applied (save, execute), opened
        // again.
        app->loadSettings();
        EXPECT_EQ(row.zoneStart, app->detectionZoneStart());
        EXPECT_EQ(row.zoneEnd, app->detectionZoneEnd());
        app->setLogSplitSize(42);
        app->saveSettings();
        playback.device()->setDeviceAppActivatedAt(0, true);
        EXPECT_EQ(DeviceApp::InitializationSucceeded, app->execute());
        app->loadSettings();
        EXPECT_EQ(42u, app->logSplitSize()) << "what the user applied holds while the recording is open";
        EXPECT_EQ(row.zoneStart, app->detectionZoneStart());
        EXPECT_EQ(row.zoneEnd, app->detectionZoneEnd());

        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(before, QString::fromUtf8(file.readAll()));
    }
}

// A recording pauses and ends at the user's word: its silence is no lost
// module. Were the device-alive timer to run, the page would show NO
// CONNECTION once the recording ended or paused for 4 s, and its reconnect
// would play the recording again from its start.
TEST(DeviceAppPlaybackTest, ARecordingsSilenceIsNoLostModule)
{
    const struct {
        const char* application;
        quint32 profile;
        uint noConnectionState;
    } table[] = {
        { "Presence", 0x014D4AB8, PresenceApp::NoConnectionState },
        { "Adult Respiration", 0x064E57AD, AdultRespirationApp::NoConnectionState },
        { "DAX", 0, DaxApp::NoConnectionState },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.application);
        AppSettings settings;
        QTemporaryDir folder;
        DeviceOverRecording playback(writeRecording(folder.path(), row.profile));
        DeviceApp* app = onlyApplication(*playback.device());
        ASSERT_NE(nullptr, app);
        ASSERT_EQ(QLatin1String(row.application), app->appName());
        playback.device()->setDeviceAppActivatedAt(0, true);
        app->setDeviceTimerInterval(50);
        ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute());
        EXPECT_FALSE(app->deviceTimer()->isActive());
        // The three records play within 200 ms; then nothing comes.
        QTest::qWait(400);
        EXPECT_FALSE(app->deviceTimer()->isActive());
        EXPECT_NE(row.noConnectionState, app->property("state").toUInt());
    }
}

// The only application a module of the model offers, made by its Device,
// activated as the page's, the page that the user chose.
struct ModelApplication {
    const char* application;
    const char* personality;
    quint32 deviceType;
    quint32 supportedApps;
};

class ChosenApplication {
public:
    explicit ChosenApplication(const ModelApplication& model)
        : module(simmodule::personality(model.personality), model.deviceType, model.supportedApps)
    {
        device().setActive(true);
        device().setDeviceAppActivatedAt(0, true);
        app = onlyApplication(device());
        if (app && app->appName() != QLatin1String(model.application))
            ADD_FAILURE() << "the application is " << app->appName().toStdString();
    }

    Device& device() { return *module.device(); }

    AppSettings settings;
    DeviceOverModule module;
    QPointer<DeviceApp> app;
};

// The page under the settings reconnects a lost module, and the user applies
// the settings while the Device waits for it (seconds, when the module
// hangs): whatever the application, the execute is refused at once, and
// nothing changes: no value, no state, no recording, nothing sent, nothing
// told (the page would show a failure, and its OK lead away from a page whose
// reconnect still waits).
TEST(DeviceAppWaitTest, ExecuteWhileTheDeviceWaitsIsRefusedAndChangesNothing)
{
    const ModelApplication rows[] = {
        { "Respiration", "corvid", SarvikDeviceInfo::CorvidDevice, 0x2 },
        { "Presence", "osprey", SarvikDeviceInfo::OspreyDevice, 0x10 },
        { "Adult Respiration", "falcon", SarvikDeviceInfo::FalconDevice, 0x20 },
        { "Baseband", "osprey", SarvikDeviceInfo::OspreyDevice, 0x80 },
        { "DAX", "dax", SarvikDeviceInfo::DaxDevice, 0x100 },
    };
    for (const ModelApplication& row : rows) {
        SCOPED_TRACE(row.application);
        ChosenApplication chosen(row);
        ASSERT_TRUE(chosen.app);
        DeviceApp* app = chosen.app;
        DeviceOverModule& module = chosen.module;
        QSignalSpy initializing(app, &DeviceApp::initializing);
        QSignalSpy initialized(app, &DeviceApp::initialized);
        module.calls().clear();
        MessageLog log;
        DeviceApp::InitializationResult nested = DeviceApp::InitializationSucceeded;
        QVariant stateBefore;
        QVariant stateAfter;
        QMetaObject::invokeMethod(
            app,
            [&] {
                stateBefore = app->property("state");
                nested = app->execute();
                stateAfter = app->property("state");
            },
            Qt::QueuedConnection);
        chosen.device().tryReconnect();
        EXPECT_EQ(DeviceApp::InitializationFailed, nested);
        EXPECT_EQ(0, initializing.count());
        EXPECT_EQ(0, initialized.count());
        ASSERT_TRUE(stateBefore.isValid());
        EXPECT_EQ(stateBefore, stateAfter);
        EXPECT_EQ(1, module.calls().configurations().size()) << "the reconnection's only";
        EXPECT_EQ(1, module.calls().methods().count("close")) << "the reconnection's only";
        EXPECT_EQ(1,
            log.count(QStringLiteral("WARNING: %1 cannot execute while the module is being configured")
                          .arg(row.application)));
    }
}

// The user goes back to the device menu while the page's reconnection waits
// for the module: the application that reconnected is let go with its
// Device, and leaves the module as it is once the wait ends, whatever came
// of it: no recording resumed on a connection being closed (whose failure a
// page of the module, chosen again, would show), no device-alive timer.
TEST(DeviceAppWaitTest, ApplicationLetGoWhileItsReconnectionWaitsLeavesTheModuleAlone)
{
    const struct {
        ModelApplication model;
        // What the user chose, to have something recorded.
        std::function<void(DeviceApp&)> choose;
    } rows[] = {
        { { "Presence", "osprey", SarvikDeviceInfo::OspreyDevice, 0x10 }, [](DeviceApp&) {} },
        { { "DAX", "dax", SarvikDeviceInfo::DaxDevice, 0x100 },
            [](DeviceApp& app) { static_cast<DaxApp&>(app).setFloatDataOutputEnabled(true); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model.application);
        ChosenApplication chosen(row.model);
        ASSERT_TRUE(chosen.app);
        QPointer<DeviceApp> app = chosen.app;
        Device& device = chosen.device();
        DeviceOverModule& module = chosen.module;
        row.choose(*app);
        ASSERT_EQ(DeviceApp::InitializationSucceeded, app->execute());
        app->setProperty("recordingEnabled", true);
        ASSERT_TRUE(app->recordingEnabled());
        QSignalSpy errors(app.data(), &DeviceApp::recordingError);
        QSignalSpy deviceErrors(&device, &Device::recordingError);
        int callsWhenLetGo = -1;
        QMetaObject::invokeMethod(
            &device,
            [&] {
                device.setActive(false);
                callsWhenLetGo = module.calls().calls().size();
            },
            Qt::QueuedConnection);
        EXPECT_FALSE(device.tryReconnect());
        ASSERT_GE(callsWhenLetGo, 0);
        ASSERT_TRUE(app) << "deleted under the wait";
        EXPECT_FALSE(app->deviceTimer() && app->deviceTimer()->isActive());
        const QList<WorkerCall> after = module.calls().calls().mid(callsWhenLetGo);
        for (const WorkerCall& call : after)
            ADD_FAILURE() << "after it was let go: " << call.method.constData();
        QTest::qWait(200);
        EXPECT_EQ(0, errors.count());
        EXPECT_EQ(0, deviceErrors.count());
        runDeferredDeletes();
        EXPECT_FALSE(app);
    }
}

} // namespace

// Outputs chosen so that a recording would hold nothing the module sends: it
// is refused where the user looks (recordingError, which the page shows in
// the message dialog as it shows every recording failure), nothing starts,
// and the record switch reads the flag again. One output the module sends is
// enough to record. The presence page does not offer the respiration
// outputs, which hold for a presence application all the same; the
// respiration family records the module's sleep data whatever is chosen.
TEST(RecordingOfNothing, IsToldAndStartsNothing)
{
    const QString refusal = QStringLiteral("nothing to record: no data type is selected");
    const struct {
        const char* what;
        const char* personality;
        quint32 deviceType;
        quint32 supportedApps;
        std::function<DeviceApp*(Device*)> make;
        QVariantMap stored;
        std::function<void(DeviceApp&)> choose;
        QString error; // empty: the recording starts
    } rows[] = {
        { "presence with its outputs off", "osprey", SarvikDeviceInfo::OspreyDevice, 0x10,
            [](Device* d) { return new PresenceApp(d); }, {},
            [](DeviceApp& app) {
                auto& presence = static_cast<PresenceApp&>(app);
                presence.setBasebandAmplitudePhaseOutputEnabled(false);
                presence.setLogPulseDopplerByteEnabled(false);
                presence.setLogPresenceSingleEnabled(false);
            },
            refusal },
        { "presence with its moving list", "osprey", SarvikDeviceInfo::OspreyDevice, 0x10,
            [](Device* d) { return new PresenceApp(d); }, {},
            [](DeviceApp& app) {
                auto& presence = static_cast<PresenceApp&>(app);
                presence.setBasebandAmplitudePhaseOutputEnabled(false);
                presence.setLogPulseDopplerByteEnabled(false);
                presence.setLogPresenceSingleEnabled(false);
                presence.setLogPresenceMovingListEnabled(true);
            },
            QString() },
        { "adult respiration with every output off", "falcon", SarvikDeviceInfo::FalconDevice, 0x20,
            [](Device* d) { return new AdultRespirationApp(d); }, {},
            [](DeviceApp& app) {
                auto& adult = static_cast<AdultRespirationApp&>(app);
                adult.setBasebandAmplitudePhaseOutputEnabled(false);
                adult.setLogPulseDopplerByteEnabled(false);
                adult.setLogRespirationMovingListEnabled(false);
                adult.setLogRespirationDetectionListEnabled(false);
                adult.setLogBreathingPattern(false);
                adult.setLogVitalSignsEnabled(false);
            },
            QString() },
        { "respiration without its own output or baseband", "corvid", SarvikDeviceInfo::CorvidDevice, 0x2,
            [](Device* d) { return new RespirationApp(d); }, { { "Logging/ApplicationOutput", 0 } },
            [](DeviceApp& app) { app.setBasebandAmplitudePhaseOutputEnabled(false); }, refusal },
        { "respiration with its own output", "corvid", SarvikDeviceInfo::CorvidDevice, 0x2,
            [](Device* d) { return new RespirationApp(d); }, {},
            [](DeviceApp& app) { app.setBasebandAmplitudePhaseOutputEnabled(false); }, QString() },
        { "sleep with only the sleep messages", "corvid", SarvikDeviceInfo::CorvidDevice, 0x8,
            [](Device* d) { return new SleepApp(d); }, { { "Logging/ApplicationOutput", 0 } },
            [](DeviceApp& app) {
                app.setBasebandAmplitudePhaseOutputEnabled(false);
                app.setExtendedBreathingTelegramEnabled(true);
            },
            QString() },
        { "sleep without the sleep messages", "corvid", SarvikDeviceInfo::CorvidDevice, 0x8,
            [](Device* d) { return new SleepApp(d); }, { { "Logging/ApplicationOutput", 0 } },
            [](DeviceApp& app) {
                app.setBasebandAmplitudePhaseOutputEnabled(false);
                app.setExtendedBreathingTelegramEnabled(false);
            },
            refusal },
        { "baseband with neither output", "osprey", SarvikDeviceInfo::OspreyDevice, 0x80,
            [](Device* d) { return new BasebandApp(d); }, {},
            [](DeviceApp& app) { app.setBasebandAmplitudePhaseOutputEnabled(false); },
            QStringLiteral("nothing to record: no baseband output is selected") },
        { "the embedded platform without its float output", "dax", SarvikDeviceInfo::DaxDevice, 0x100,
            [](Device* d) { return new DaxApp(d); }, {},
            [](DeviceApp& app) { static_cast<DaxApp&>(app).setFloatDataOutputEnabled(false); },
            QStringLiteral("nothing to record: no float output is selected") },
        { "the embedded platform with its float output", "dax", SarvikDeviceInfo::DaxDevice, 0x100,
            [](Device* d) { return new DaxApp(d); }, {},
            [](DeviceApp& app) { static_cast<DaxApp&>(app).setFloatDataOutputEnabled(true); }, QString() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AppSettings settings;
        settings.store(row.stored);
        DeviceOverModule module(simmodule::personality(row.personality), row.deviceType, row.supportedApps);
        const std::unique_ptr<DeviceApp> app(row.make(module.device()));
        app->initialize();
        row.choose(*app);
        module.calls().clear();
        QSignalSpy errors(app.get(), &DeviceApp::recordingError);
        QSignalSpy changed(app.get(), &DeviceApp::recordingEnabledChanged);
        MessageLog log;
        app->setProperty("recordingEnabled", true);
        EXPECT_EQ(1, changed.count());
        if (row.error.isEmpty()) {
            EXPECT_TRUE(app->recordingEnabled());
            EXPECT_EQ(0, errors.count());
            EXPECT_FALSE(module.calls().recordingCalls().isEmpty());
            app->recordLog(false);
            continue;
        }
        EXPECT_FALSE(app->recordingEnabled());
        EXPECT_EQ(1, errors.count());
        if (!errors.isEmpty()) {
            EXPECT_EQ(row.error, errors.at(0).at(0).toString());
        }
        EXPECT_TRUE(module.calls().recordingCalls().isEmpty());
        EXPECT_EQ(1,
            log.count(QStringLiteral("WARNING: %1 starts no recording: %2").arg(app->appName(), row.error)));
    }
}
