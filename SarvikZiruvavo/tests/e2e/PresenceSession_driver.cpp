// A user with a presence module, in the program itself: the simulated presence
// module on a pseudo-terminal is found and listed, activated and configured
// from its settings page; its live values show on the presence page; a
// recording is started and stopped, and its session folder holds the
// recording's index and data. Then the user opens that recording in the
// playback entry, and the presence page shows the recorded values again.
// Between the two, the user applies the settings once more: the detection
// zone stays where it was, in the settings file, on the settings page and
// on the presence page. The recording plays over the zone it was recorded
// with, and applying its settings page leaves the settings file as it was;
// played to its end without loop at the playback bar's highest speed and
// applied again, it plays from its start to its end, and then again.
// A screenshot of each page is compared with its reference. The recording's
// "Info" on the data it lacks is closed with the keyboard, and Tab and
// Shift+Tab on the device menu afterwards return.
#include "EndToEnd.hpp"

#include "core/ApplicationProperties.hpp"

#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdio>

#include <memory>

namespace {

// The pages show moving data: a screenshot may differ where the charts do.
const double liveTolerance = 0.25;
// The player's state that the playback bar shows with the play icon at the
// end of a recording.
constexpr int stoppedState = 0;

QString text(QQuickItem* item)
{
    return item->property("text").toString();
}

// The folders below root that hold a recording's index file.
QStringList sessionIndexFiles(const QString& root)
{
    QStringList found;
    QDirIterator it(
        root, { QStringLiteral("sarvik_recording_meta*.dat") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// For scripts/measure-presence-page.sh: with SARVIK_E2E_HOLD_SECONDS set, the
// driver stays on a live page that long, after telling so on its output (the
// test run holds a second).
void holdForMeasurement(const char* what)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("SARVIK_E2E_HOLD_SECONDS", &ok);
    if (!ok || seconds <= 0)
        return;
    std::printf("HOLD %s %d\n", what, seconds);
    std::fflush(stdout);
    QTest::qWait(seconds * 1000);
    std::printf("HOLD END %s\n", what);
    std::fflush(stdout);
}

// From the device menu to the live presence page of the module in row.
void openPresencePage(EndToEnd& e2e, const QString& row)
{
    e2e.click(e2e.find(QStringLiteral("applyButton"), e2e.openFirstAppSettings(row)));
    e2e.waitFor(
        [&] { return e2e.currentPage()->property("helpTitle").toString() == "Presence detailed view"; },
        QStringLiteral("the presence page"), 30000);
    e2e.waitForStack();
}

// The state panel shows a presence state and frames counting; when says
// after what, for the failure.
void waitForLiveValues(EndToEnd& e2e, const QString& when = QString())
{
    QQuickItem* page = e2e.currentPage();
    QQuickItem* state = e2e.find(QStringLiteral("stateText"), page);
    QQuickItem* frame = e2e.find(QStringLiteral("frameText"), page);
    e2e.waitFor(
        [&] {
            return (text(state) == "PRESENCE" || text(state) == "NO PRESENCE") && text(frame) != "Frame: 0";
        },
        QStringLiteral("live presence values")
            + (when.isEmpty() ? QString() : QStringLiteral(" after ") + when),
        30000);
    // Long enough for the charts to show some history.
    QTest::qWait(4000);
}

struct Zone {
    double start = 0.0;
    double end = 0.0;
};

QString zoneText(const Zone& zone)
{
    return QStringLiteral("%1 to %2 m").arg(zone.start, 0, 'g', 17).arg(zone.end, 0, 'g', 17);
}

// Within what the page can show and what single precision keeps of a stored
// value: the page rounds to the centimetre, the settings hold the metre to
// the micrometre.
bool sameZone(const Zone& a, const Zone& b)
{
    return std::abs(a.start - b.start) < 1e-6 && std::abs(a.end - b.end) < 1e-6;
}

Zone storedZone()
{
    QSettings settings(ApplicationProperties::settingsFileName(), QSettings::IniFormat);
    return { settings.value(QStringLiteral("Presence/DetectionZoneStart")).toDouble(),
        settings.value(QStringLiteral("Presence/DetectionZoneEnd")).toDouble() };
}

QByteArray settingsFileBytes()
{
    QFile file(ApplicationProperties::settingsFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The zone of the presence page (its distance chart's axis).
Zone pageZone(QQuickItem* page)
{
    return { page->property("zoneStart").toDouble(), page->property("zoneEnd").toDouble() };
}

// The zone the settings page's range slider shows, opened from the presence
// page; the settings page stays open.
Zone settingsPageZone(EndToEnd& e2e)
{
    e2e.click(e2e.find(QStringLiteral("settingsButton"), e2e.currentPage()));
    e2e.waitForStack();
    QQuickItem* slider = e2e.find(QStringLiteral("zoneSlider"), e2e.currentPage());
    const auto handle = [&](const char* name) {
        QObject* node = slider->property(name).value<QObject*>();
        return node ? node->property("value").toDouble() : std::nan("");
    };
    return { handle("first"), handle("second") };
}

// The zone shows as it is stored, on both pages; ends on the settings page.
Zone checkZoneShownAsStored(EndToEnd& e2e, const QString& when)
{
    const Zone stored = storedZone();
    const Zone onPage = pageZone(e2e.currentPage());
    if (!sameZone(stored, onPage))
        e2e.fail(QStringLiteral("after %1 the presence page shows the zone %2, the settings file holds %3")
                     .arg(when, zoneText(onPage), zoneText(stored)));
    const Zone onSlider = settingsPageZone(e2e);
    if (!sameZone(stored, onSlider))
        e2e.fail(QStringLiteral("after %1 the settings page shows the zone %2, the settings file holds %3")
                     .arg(when, zoneText(onSlider), zoneText(stored)));
    return stored;
}

// Apply on the open settings page, back to the live presence page.
void applyAgain(EndToEnd& e2e)
{
    e2e.click(e2e.find(QStringLiteral("applyButton"), e2e.currentPage()));
    e2e.waitFor(
        [&] { return e2e.currentPage()->property("helpTitle").toString() == "Presence detailed view"; },
        QStringLiteral("the presence page again"), 30000);
    e2e.waitForStack();
}

// A recording made with the default settings holds no presence moving list:
// the page says so after each Apply, and the user closes the "Info" with the
// keyboard, Tab, then Space.
void closePlaybackInfo(EndToEnd& e2e)
{
    QQuickItem* dialogFrame = e2e.find(QStringLiteral("dialogFrame"));
    const QString title = text(e2e.find(QStringLiteral("dialogTitle")));
    if (title != QStringLiteral("Info"))
        e2e.fail(QStringLiteral("the playback shows the dialog \"%1\": %2")
                     .arg(title, text(e2e.find(QStringLiteral("dialogMessage")))));
    e2e.press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("Tab in the playback's Info"));
    e2e.press(Qt::Key_Space, Qt::NoModifier, QStringLiteral("Space in the playback's Info"));
    e2e.waitFor([&] { return !dialogFrame->isVisible(); }, QStringLiteral("the Info to close"));
    e2e.checkKeyboardInSight(QStringLiteral("the playback's Info"));
}

// The mouse over the playback bar, which opens it; returns the control of
// that name once the bar is open.
QQuickItem* playbackControl(EndToEnd& e2e, const QString& name)
{
    QQuickItem* bar = e2e.find(QStringLiteral("playbackBar"));
    QTest::mouseMove(e2e.window(), bar->mapToScene(QPointF(bar->width() / 2, 2)).toPoint());
    QQuickItem* controls = e2e.find(QStringLiteral("playbackControls"), bar);
    // Its controls take clicks once the bar has opened all the way.
    QObject* playback = bar->property("item").value<QObject*>();
    e2e.waitFor(
        [&] {
            return controls->opacity() == 1.0 && bar->height() == playback->property("fullHeight").toReal();
        },
        QStringLiteral("the playback bar to open"));
    return e2e.find(name, bar);
}

} // namespace

namespace {
std::unique_ptr<simmodule::SimModule> module;
std::unique_ptr<EndToEnd> e2e;
} // namespace

// The module is there when the program starts: it reads the extra ports once.
void prepareTestDriver()
{
    module = std::make_unique<simmodule::SimModule>(simmodule::Transport::Pty);
    // scripts/measure-flood.sh floods the page: SARVIK_E2E_MODULE_RATE packets
    // per second of each stream instead of 20.
    bool rateSet = false;
    const int rate = qEnvironmentVariableIntValue("SARVIK_E2E_MODULE_RATE", &rateSet);
    simmodule::apply_personality(
        *module, simmodule::personality("osprey"), rateSet && rate > 0 ? rate : 20.0);
    qputenv("SARVIK_EXTRA_SERIAL_PORTS", QByteArray::fromStdString(module->pty_path()));
}

void startTestDriver(QQmlApplicationEngine& engine)
{
    e2e = std::make_unique<EndToEnd>(engine);
    QTimer::singleShot(0, [] {
        e2e->run([] {
            if (!e2e->deviceManager())
                e2e->skip(QStringLiteral("the program has no device manager yet"));

            // -- the device menu lists the module after the playback entry
            e2e->waitForSplashToGo();
            QQuickItem* row = e2e->find(QStringLiteral("deviceRow1"), nullptr, 30000);
            e2e->waitForStack();
            // The row's second line names the pseudo-terminal, whose number
            // changes from run to run: a few pixels may differ there.
            e2e->compareScreenshot(QStringLiteral("e2e_device_menu"), 0.005);
            if (!text(e2e->find(QStringLiteral("deviceInfo"), row))
                     .contains(QString::fromStdString(module->pty_path())))
                e2e->fail(QStringLiteral("the module's row does not name its port"));

            // -- a live module
            openPresencePage(*e2e, QStringLiteral("deviceRow1"));
            waitForLiveValues(*e2e);
            e2e->compareScreenshot(QStringLiteral("e2e_presence_live"), liveTolerance);
            holdForMeasurement("live");

            // -- Apply once more, and again: the zone stays where it is
            const Zone applied = checkZoneShownAsStored(*e2e, QStringLiteral("the first Apply"));
            for (int again = 2; again <= 3; ++again) {
                applyAgain(*e2e);
                const Zone now = checkZoneShownAsStored(*e2e, QStringLiteral("Apply %1").arg(again));
                if (!sameZone(applied, now))
                    e2e->fail(QStringLiteral("Apply %1 moved the zone from %2 to %3")
                                  .arg(again)
                                  .arg(zoneText(applied), zoneText(now)));
            }
            applyAgain(*e2e);
            waitForLiveValues(*e2e);

            QObject* app = e2e->activeApp();
            const QString logPath = app->property("logPath").toString();
            const QStringList before = sessionIndexFiles(logPath);
            QQuickItem* record = e2e->find(QStringLiteral("recordButton"), e2e->currentPage());
            e2e->click(record);
            e2e->waitFor([&] { return app->property("recordingEnabled").toBool(); },
                QStringLiteral("the recording to start"));
            QTest::qWait(3000);
            e2e->click(record);
            e2e->waitFor([&] { return !app->property("recordingEnabled").toBool(); },
                QStringLiteral("the recording to stop"));
            QStringList made;
            e2e->waitFor(
                [&] {
                    made = sessionIndexFiles(logPath);
                    for (const QString& file : before)
                        made.removeAll(file);
                    return made.size() == 1;
                },
                QStringLiteral("one new session in %1").arg(logPath));
            const QDir session = QFileInfo(made.first()).dir();
            const QFileInfoList data = session.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
            qint64 dataBytes = 0;
            for (const QFileInfo& file : data) {
                if (!file.fileName().startsWith(QStringLiteral("sarvik_recording_meta")))
                    dataBytes += file.size();
            }
            if (dataBytes == 0)
                e2e->fail(QStringLiteral("the session %1 holds no data").arg(session.path()));

            // -- the recording, played back: with the zone it was recorded
            // with, and leaving the module's settings as they are
            const QByteArray settingsBefore = settingsFileBytes();
            e2e->click(e2e->find(QStringLiteral("backArrow")));
            e2e->waitForStack();
            e2e->click(e2e->find(QStringLiteral("backArrow")));
            e2e->waitForStack();
            QQuickItem* deviceMenu = e2e->currentPage();
            e2e->click(e2e->find(QStringLiteral("deviceRow0"), deviceMenu));
            // The file dialog is the system's, not the program's: the driver
            // closes it and takes the file where its acceptance leads. A
            // dialog left open would hold the window's input.
            QObject* dialog = nullptr;
            e2e->waitFor(
                [&] {
                    dialog = deviceMenu->property("recordingDialog").value<QObject*>();
                    return dialog && dialog->property("visible").toBool();
                },
                QStringLiteral("the recording dialog"));
            QMetaObject::invokeMethod(dialog, "close");
            QMetaObject::invokeMethod(
                deviceMenu, "openRecording", Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(made.first()))));
            e2e->waitForStack();
            e2e->click(e2e->find(QStringLiteral("appButton0"), e2e->currentPage()));
            e2e->waitForStack();
            e2e->click(e2e->find(QStringLiteral("applyButton"), e2e->currentPage()));
            e2e->waitFor(
                [&] {
                    return e2e->currentPage()->property("helpTitle").toString() == "Presence detailed view";
                },
                QStringLiteral("the presence page of the recording"), 30000);
            e2e->waitForStack();
            closePlaybackInfo(*e2e);
            if (settingsFileBytes() != settingsBefore)
                e2e->fail(
                    QStringLiteral("the playback's Apply changed the settings file:\n%1\nwas:\n%2")
                        .arg(QString::fromUtf8(settingsFileBytes()), QString::fromUtf8(settingsBefore)));
            const Zone played = pageZone(e2e->currentPage());
            if (!sameZone(applied, played))
                e2e->fail(QStringLiteral("the recording plays over %1, it was recorded over %2")
                              .arg(zoneText(played), zoneText(applied)));
            waitForLiveValues(*e2e);
            e2e->compareScreenshot(QStringLiteral("e2e_presence_playback"), liveTolerance);
            if (qEnvironmentVariableIsSet("SARVIK_E2E_HOLD_SECONDS")) {
                // As fast as the playback bar lets the recording play.
                QObject* device = e2e->deviceManager()->property("activeDevice").value<QObject*>();
                device->setProperty("playbackLoopModeEnabled", true);
                device->setProperty("playbackRate", 20.0);
                holdForMeasurement("playback-x20");
                // And recorded meanwhile; the recording's start asks the
                // playback what only a module can tell.
                QObject* playingApp = e2e->activeApp();
                QQuickItem* recordPlayback = e2e->find(QStringLiteral("recordButton"), e2e->currentPage());
                e2e->click(recordPlayback);
                e2e->waitFor([&] { return playingApp->property("recordingEnabled").toBool(); },
                    QStringLiteral("the playback's recording to start"));
                holdForMeasurement("playback-recording");
                QElapsedTimer stopping;
                stopping.start();
                e2e->click(recordPlayback);
                e2e->waitFor([&] { return !playingApp->property("recordingEnabled").toBool(); },
                    QStringLiteral("the playback's recording to stop"));
                std::printf(
                    "STOPPED playback-recording in %lld ms\n", static_cast<long long>(stopping.elapsed()));
                std::fflush(stdout);
            }

            // -- at the playback bar's highest speed, the recording played to
            // its end without loop, then its settings applied again: it
            // plays from its start once more, to its end, and the playback
            // bar's play button answers. A whole pass of the recording lies
            // between two of the position reports the bar follows then.
            QObject* device = e2e->deviceManager()->property("activeDevice").value<QObject*>();
            const auto playbackState = [device] { return device->property("playbackState").toInt(); };
            QQuickItem* speed = playbackControl(*e2e, QStringLiteral("speedSlider"));
            QTest::mouseClick(e2e->window(), Qt::LeftButton, Qt::NoModifier,
                speed->mapToScene(QPointF(speed->width() - 1, speed->height() / 2)).toPoint());
            const double highestSpeed = speed->property("to").toDouble();
            e2e->waitFor(
                [&] { return std::abs(device->property("playbackRate").toDouble() - highestSpeed) < 1e-3; },
                QStringLiteral("the playback rate to be the bar's highest speed, %1").arg(highestSpeed));
            const auto waitForTheEnd = [&](const QString& when) {
                e2e->waitFor(
                    [&] {
                        return playbackState() == stoppedState
                            && device->property("playbackPosition").toLongLong()
                            == device->property("playbackDuration").toLongLong();
                    },
                    QStringLiteral("the recording to stop at its end ") + when, 60000);
            };
            e2e->click(playbackControl(*e2e, QStringLiteral("loopButton")));
            e2e->waitFor([&] { return !device->property("playbackLoopModeEnabled").toBool(); },
                QStringLiteral("loop mode to go off"));
            waitForTheEnd(QStringLiteral("without loop"));
            e2e->click(e2e->find(QStringLiteral("settingsButton"), e2e->currentPage()));
            e2e->waitForStack();
            // Right after a report, so that the pass Apply starts will, on
            // most machines, have ended before the next.
            QSignalSpy positionReport(device, SIGNAL(playbackPositionChanged()));
            positionReport.wait(2000);
            applyAgain(*e2e);
            closePlaybackInfo(*e2e);
            waitForLiveValues(*e2e, QStringLiteral("the Apply of a recording that had played to its end"));
            waitForTheEnd(QStringLiteral("after the Apply"));
            e2e->click(playbackControl(*e2e, QStringLiteral("playButton")));
            e2e->waitFor([&] { return playbackState() != stoppedState; },
                QStringLiteral("the play button to play the recording again"));
            waitForTheEnd(QStringLiteral("played again"));

            // -- back to the device menu, where Tab froze the window after
            // the Info: nothing there takes the keyboard, which the Info's
            // hidden button kept
            for (int page = 0; page < 2; ++page) {
                e2e->click(e2e->find(QStringLiteral("backArrow")));
                e2e->waitForStack();
            }
            if (e2e->currentPage()->property("isDeviceMenu").toBool() != true)
                e2e->fail(QStringLiteral("two pages back is not the device menu"));
            e2e->checkKeyboardInSight(QStringLiteral("the way back to the device menu"));
            e2e->press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("Tab on the device menu"));
            e2e->checkKeyboardInSight(QStringLiteral("Tab on the device menu"));
            e2e->press(Qt::Key_Tab, Qt::ShiftModifier, QStringLiteral("Shift+Tab on the device menu"));
            e2e->checkKeyboardInSight(QStringLiteral("Shift+Tab on the device menu"));
        });
    });
}
