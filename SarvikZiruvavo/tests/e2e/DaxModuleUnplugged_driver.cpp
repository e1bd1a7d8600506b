// A user whose embedded platform (DAX) goes while its page shows it live and
// records, and comes back, in a USB socket of the driver's (UsbSocket).
//   - Away for a moment: the page says NO CONNECTION above its frame number,
//     and once the module is back on the same port it is live again, the
//     module asked who it is and set up again, and the recording goes on:
//     frames the module sends after its return are recorded.
//   - Away past the page's first try to reconnect: the recording is closed,
//     and the user is told so, once; the page goes on trying, and is live
//     again when the module comes back.
//   - Another module in its place while the page records: the user is told
//     which module answered, in one message, and its OK leads back to the
//     device menu, which lists that module.
#include "EndToEnd.hpp"
#include "UsbSocket.hpp"

#include "support/DeviceHarness.hpp"

#include "simmodule/Personality.hpp"

#include <linkwell/DataReader.hpp>
#include <linkwell/DataType.hpp>

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<UsbSocket> socket;
std::unique_ptr<EndToEnd> e2e;

bool recording(QObject* app)
{
    return app->property("recordingEnabled").toBool();
}

// The recording sessions below the log folder, oldest first, less those
// made before (by an earlier run in the same home).
QStringList sessions(const QString& logPath, const QStringList& before = QStringList())
{
    QStringList found;
    for (const QString& name :
        QDir(logPath).entryList({ QStringLiteral("sarvik_recording_*") }, QDir::Dirs, QDir::Name)) {
        if (!before.contains(name))
            found << QDir(logPath).filePath(name);
    }
    return found;
}

// The float frames a session holds once it is closed; -1 before.
int floatFrames(const QString& session)
{
    const QString index = QDir(session).filePath(QStringLiteral("sarvik_recording_meta.dat"));
    Sarvik::DataReader reader;
    if (!QFile::exists(index) || reader.open(index.toStdString(), -1) != 0)
        return -1;
    reader.set_filter(Sarvik::FloatDataType);
    int frames = 0;
    for (Sarvik::DataRecord record = reader.read_record(); record.is_valid; record = reader.read_record())
        frames += record.is_user_header || record.data.empty() ? 0 : 1;
    return frames;
}

// What the page shows.
struct DaxPage {
    QObject* app = nullptr;
    QQuickItem* page = nullptr;
    QQuickItem* frame = nullptr;
    QQuickItem* panel = nullptr;
    QQuickItem* state = nullptr;
    QQuickItem* record = nullptr;

    bool lost() const
    {
        return panel->isVisible() && EndToEnd::text(state) == QLatin1String("NO CONNECTION");
    }
    int frameNumber() const { return EndToEnd::text(frame).mid(QStringLiteral("Frame: ").size()).toInt(); }
    // Live: the application connected, no state shown, and the frame
    // number shown, no longer the stale one, moving on.
    void waitForLive(int stale, const QString& when) const
    {
        e2e->waitFor(
            [&] {
                return app->property("state").toInt() == connectedState && !panel->isVisible()
                    && frameNumber() != stale;
            },
            QStringLiteral("live frames %1").arg(when), 30000);
        const int first = frameNumber();
        e2e->waitFor([&] { return frameNumber() != first; },
            QStringLiteral("the frames to go on %1").arg(when), 30000);
    }
    void waitForLost(const QString& when) const
    {
        e2e->waitFor([&] { return lost(); }, QStringLiteral("NO CONNECTION %1").arg(when), 30000);
    }
    void startRecording() const
    {
        e2e->click(record);
        e2e->waitFor([&] { return recording(app); }, QStringLiteral("the recording to start"));
    }

    // The application's state while frames come.
    static constexpr int connectedState = 0;
};

// From the device menu through the DAX settings, the float output chosen
// (the DAX records that stream), to the live DAX page.
DaxPage openDaxPage()
{
    QQuickItem* settings = e2e->openFirstAppSettings(QStringLiteral("deviceRow1"));
    QQuickItem* floatOutput = e2e->find(QStringLiteral("output_floatDataOutputEnabled"), settings);
    if (!floatOutput->property("checked").toBool())
        e2e->click(floatOutput);
    e2e->click(e2e->find(QStringLiteral("applyButton"), settings));
    e2e->waitFor([] { return e2e->currentPage()->property("helpTitle").toString() == "DAX radar data view"; },
        QStringLiteral("the DAX page"), 30000);
    e2e->waitForStack();
    DaxPage shown;
    shown.app = e2e->activeApp();
    shown.page = e2e->currentPage();
    shown.frame = e2e->find(QStringLiteral("daxFrameText"), shown.page);
    shown.panel = e2e->lookUp(QStringLiteral("statePanel"), shown.page);
    shown.state = shown.panel ? e2e->lookUp(QStringLiteral("stateText"), shown.panel) : nullptr;
    shown.record = e2e->find(QStringLiteral("recordButton"), shown.page);
    if (!shown.app || !shown.panel || !shown.state)
        e2e->fail(QStringLiteral("no DAX application, or no state panel on its page"));
    shown.waitForLive(0, QStringLiteral("on the DAX page"));
    return shown;
}

} // namespace

// The module is there when the program starts: it reads the extra ports once.
void prepareTestDriver()
{
    socket = std::make_unique<UsbSocket>();
    socket->plugIn("dax");
    qputenv("SARVIK_EXTRA_SERIAL_PORTS", socket->port().toLocal8Bit());
}

void startTestDriver(QQmlApplicationEngine& engine)
{
    e2e = std::make_unique<EndToEnd>(engine);
    QTimer::singleShot(0, [] {
        e2e->run([] {
            if (!e2e->deviceManager())
                e2e->skip(QStringLiteral("the program has no device manager yet"));
            e2e->waitForSplashToGo();
            e2e->find(QStringLiteral("deviceRow1"), nullptr, 30000);
            e2e->waitForStack();
            const DaxPage page = openDaxPage();
            QObject* app = page.app;
            QObject* reconnectTimer = page.panel->findChild<QObject*>(QStringLiteral("reconnectTimer"));
            if (!reconnectTimer)
                e2e->fail(QStringLiteral("the DAX page's state panel has no reconnect timer"));
            const QString logPath = app->property("logPath").toString();
            const QStringList before = QDir(logPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            QQuickItem* dialog = e2e->lookUp(QStringLiteral("dialog"));
            QQuickItem* dialogMessage
                = dialog ? e2e->lookUp(QStringLiteral("dialogMessage"), dialog) : nullptr;
            if (!dialogMessage)
                e2e->fail(QStringLiteral("the window has no message dialog"));

            // -- away for a moment while recording: back before the page's
            // first try, the module is set up again and the recording goes
            // on
            page.startRecording();
            e2e->waitFor([&] { return sessions(logPath, before).size() == 1; },
                QStringLiteral("the recording's session"));
            socket->unplug();
            page.waitForLost(QStringLiteral("after the module was unplugged"));
            if (!recording(app))
                e2e->fail(QStringLiteral("the recording ended before the page tried to reconnect"));
            const int lastFrameBefore = page.frameNumber();
            QSignalSpy tries(reconnectTimer, SIGNAL(triggered()));
            socket->plugIn("dax");
            page.waitForLive(lastFrameBefore, QStringLiteral("after the module was plugged in again"));
            if (tries.count() < 1)
                e2e->fail(QStringLiteral("live again without a try to reconnect"));
            const std::vector<wire::Bytes> identification
                = identificationRequests(simmodule::personality("dax"));
            const std::vector<wire::Bytes> received = socket->module().received();
            if (received.size() <= identification.size()
                || !std::equal(identification.begin(), identification.end(), received.begin()))
                e2e->fail(
                    QStringLiteral("the module back on its port was not asked who it is, then set up (%1 "
                                   "commands)")
                        .arg(received.size()));
            if (!recording(app))
                e2e->fail(QStringLiteral("the recording did not go on once the module was back"));
            e2e->waitFor([&] { return sessions(logPath, before).size() == 2; },
                QStringLiteral("the recording to go on in a session of its own"));
            const int backAt = page.frameNumber();
            e2e->waitFor(
                [&] { return page.frameNumber() > backAt + 10; }, QStringLiteral("frames to record"));
            e2e->click(page.record);
            e2e->waitFor([&] { return !recording(app); }, QStringLiteral("the recording to stop"));
            const QString after = sessions(logPath, before).value(1);
            int recorded = -1;
            e2e->waitFor([&] { return (recorded = floatFrames(after)) > 0; },
                QStringLiteral("the frames recorded after the module came back, in %1").arg(after));
            std::printf(
                "away for a moment: live again from frame %d (the last before it went: %d), %d frames "
                "recorded after its return\n",
                backAt, lastFrameBefore, recorded);
            std::fflush(stdout);

            // -- away past the first try: the recording is closed, and the
            // user is told once
            page.startRecording();
            socket->unplug();
            page.waitForLost(QStringLiteral("after the module was unplugged again"));
            const QString lostText = QStringLiteral("Recording failed: the connection to the module was "
                                                    "lost; the recording made until then is closed");
            e2e->waitFor(
                [&] {
                    return dialog->property("isOpen").toBool() && EndToEnd::text(dialogMessage) == lostText;
                },
                QStringLiteral("the page telling that the recording was closed"), 30000);
            if (recording(app) || page.record->property("label").toString() != QLatin1String("Record"))
                e2e->fail(QStringLiteral("the record button shows a recording that no longer records"));
            if (EndToEnd::waitingMessages(dialog) != 0)
                e2e->fail(QStringLiteral("a second message waits behind the one that says so"));
            e2e->click(e2e->find(QStringLiteral("dialogOkButton")));
            const int staleFrame = page.frameNumber();
            socket->plugIn("dax");
            page.waitForLive(staleFrame, QStringLiteral("after the module came back from a long absence"));
            std::printf("away past the first try: the recording was closed and told once, then live again\n");
            std::fflush(stdout);

            // -- another module in its place while recording: one message
            page.startRecording();
            socket->unplug();
            page.waitForLost(QStringLiteral("before another module was plugged in"));
            socket->plugIn("falcon");
            const QString told
                = QStringLiteral("Another module answered on %1: Sarvik FALCON").arg(socket->port());
            e2e->waitFor(
                [&] {
                    return dialog->property("isOpen").toBool()
                        && EndToEnd::text(dialogMessage).startsWith(told);
                },
                QStringLiteral("the page telling that another module answered"), 30000);
            if (socket->module().received() != identificationRequests(simmodule::personality("falcon")))
                e2e->fail(
                    QStringLiteral("the Falcon received %1 commands, not only the reads that identify it")
                        .arg(socket->module().received_count()));
            // Whatever else the reconnect said, it has said by now.
            QTest::qWait(500);
            if (EndToEnd::waitingMessages(dialog) != 0)
                e2e->fail(QStringLiteral("a second message waits behind \"%1\"")
                              .arg(EndToEnd::text(dialogMessage)));
            e2e->click(e2e->find(QStringLiteral("dialogOkButton")));
            e2e->waitForListed(QStringLiteral("Sarvik FALCON"));
            if (dialog->property("isOpen").toBool())
                e2e->fail(QStringLiteral("back in the device menu, the dialog says: %1")
                              .arg(EndToEnd::text(dialogMessage)));
            std::printf("another module while recording: told once, the device menu lists it\n");
            std::fflush(stdout);
        });
    });
}
