// A user whose module hangs where its port stays (its radar stuck, or its
// power gone behind a USB serial converter that stays plugged): it stops
// sending and answers nothing, so that each of the page's tries to reconnect
// (every 2 s while the page says NO CONNECTION) waits for an answer until the
// library gives up. What the user does while a try waits:
//   - opens the settings over the page and applies them, and the module
//     answers again: the Apply ends on the live page, without the spinner;
//   - after the module hung again, clicks the back arrow: the program runs
//     on, the arrow leads to the application menu, once more to the device
//     menu, and the module, chosen again, is live again;
//   - closes the window: the program ends with exit code 0.
// The case (SARVIK_E2E_CASE) names the module: "presence" (an Osprey on the
// presence page) or "dax" (the embedded platform on its page).
#include "EndToEnd.hpp"
#include "UsbSocket.hpp"

#include "simmodule/Personality.hpp"

#include <QQmlApplicationEngine>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Model {
    const char* personality;
    QString pageTitle;
    // The settings a page applies from the device menu on.
    std::function<void(QQuickItem* settings)> choose;
};

std::unique_ptr<UsbSocket> socket;
std::unique_ptr<EndToEnd> e2e;
Model model;

Model modelOfCase(const QString& name)
{
    if (name == QLatin1String("presence"))
        return { "osprey", QStringLiteral("Presence detailed view"), [](QQuickItem*) {} };
    if (name == QLatin1String("dax")) {
        // The float output: the DAX sends nothing else that the page shows.
        return { "dax", QStringLiteral("DAX radar data view"), [](QQuickItem* settings) {
                    QQuickItem* floatOutput
                        = e2e->find(QStringLiteral("output_floatDataOutputEnabled"), settings);
                    if (!floatOutput->property("checked").toBool())
                        e2e->click(floatOutput);
                } };
    }
    return {};
}

// The module stops sending and answers nothing; its port stays.
void hang()
{
    socket->module().stop_all_streams();
    socket->module().clear_rules();
}

// The module answers and sends again, as it did.
void recover()
{
    simmodule::apply_personality(socket->module(), simmodule::personality(model.personality), 20.0);
}

QQuickItem* statePanel()
{
    return e2e->lookUp(QStringLiteral("statePanel"), e2e->currentPage());
}

bool onThePage()
{
    return e2e->currentPage()->property("helpTitle").toString() == model.pageTitle;
}

bool lost()
{
    QQuickItem* panel = statePanel();
    QQuickItem* state = panel ? e2e->lookUp(QStringLiteral("stateText"), panel) : nullptr;
    return state && panel->isVisible() && EndToEnd::text(state) == QLatin1String("NO CONNECTION");
}

bool spinning()
{
    QQuickItem* spinner = e2e->lookUp(QStringLiteral("spinner"));
    return spinner && spinner->property("shown").toBool();
}

// On the application's page, without the spinner, its module's frames
// counting on.
void waitForLive(const QString& when)
{
    e2e->waitFor([] { return onThePage() && !spinning() && !lost() && e2e->activeApp(); },
        QStringLiteral("the live page %1").arg(when), 60000);
    e2e->waitForStack();
    QObject* app = e2e->activeApp();
    const uint first = app->property("frameCounter").toUInt();
    e2e->waitFor([&] { return app->property("frameCounter").toUInt() > first + 1; },
        QStringLiteral("frames to count %1").arg(when), 30000);
}

void openLivePage()
{
    QQuickItem* settings = e2e->openFirstAppSettings(QStringLiteral("deviceRow1"));
    model.choose(settings);
    e2e->click(e2e->find(QStringLiteral("applyButton"), settings));
    waitForLive(QStringLiteral("after the first Apply"));
}

// Runs the action while one of the page's tries to reconnect waits for the
// hung module: a try starts with the reads that identify the module, and
// waits for their answer in an event loop of its own, below which the steps
// here wait. A timer, which runs in that loop, acts once the module has
// received the first read; the steps go on once the try has ended.
void whileATryWaits(const QString& what, const std::function<void()>& action)
{
    socket->module().clear_received();
    bool done = false;
    bool waited = false;
    QTimer poll;
    poll.setInterval(5);
    // No step fails in here: the timer runs inside the try's loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (socket->module().received_count() == 0)
            return;
        poll.stop();
        QObject* device = e2e->deviceManager()->property("activeDevice").value<QObject*>();
        waited = device && device->property("waitingForWorker").toBool();
        action();
        done = true;
    });
    poll.start();
    e2e->waitFor(
        [&] { return done; }, QStringLiteral("a try to reconnect, to %1 while it waits").arg(what), 30000);
    if (!waited)
        e2e->fail(QStringLiteral("the module was asked something while the device waited for no answer"));
}

void hangUntilLost(const QString& when)
{
    hang();
    e2e->waitFor([] { return lost(); }, QStringLiteral("NO CONNECTION %1").arg(when), 30000);
}

} // namespace

// The module is there when the program starts: it reads the extra ports once.
void prepareTestDriver()
{
    model = modelOfCase(qEnvironmentVariable("SARVIK_E2E_CASE"));
    if (!model.personality)
        return;
    socket = std::make_unique<UsbSocket>();
    socket->plugIn(model.personality);
    qputenv("SARVIK_EXTRA_SERIAL_PORTS", socket->port().toLocal8Bit());
}

void startTestDriver(QQmlApplicationEngine& engine)
{
    e2e = std::make_unique<EndToEnd>(engine);
    QTimer::singleShot(0, [] {
        e2e->run([] {
            if (!model.personality)
                e2e->fail(
                    QStringLiteral("no such case: \"%1\"").arg(qEnvironmentVariable("SARVIK_E2E_CASE")));
            if (!e2e->deviceManager())
                e2e->skip(QStringLiteral("the program has no device manager yet"));
            e2e->waitForSplashToGo();
            e2e->find(QStringLiteral("deviceRow1"), nullptr, 30000);
            e2e->waitForStack();
            openLivePage();

            // -- Apply while a try waits, and the module back meanwhile:
            // the Apply sets it up once the try has given up
            hangUntilLost(QStringLiteral("after the module hung"));
            e2e->click(e2e->find(QStringLiteral("settingsButton"), e2e->currentPage()));
            e2e->waitForStack();
            QQuickItem* settings = e2e->currentPage();
            QQuickItem* apply = e2e->find(QStringLiteral("applyButton"), settings);
            whileATryWaits(QStringLiteral("apply the settings"), [apply] {
                e2e->click(apply);
                recover();
            });
            waitForLive(QStringLiteral("after the Apply made while a try waited"));
            QQuickItem* dialog = e2e->lookUp(QStringLiteral("dialog"));
            if (dialog && dialog->property("isOpen").toBool())
                e2e->fail(QStringLiteral("the live page under the message: %1")
                              .arg(EndToEnd::text(e2e->lookUp(QStringLiteral("dialogMessage"), dialog))));
            std::printf("Apply while a try waited: live again\n");
            std::fflush(stdout);

            // -- the back arrow while a try waits: one page back, and once
            // more to the device menu, which lets the module go
            hangUntilLost(QStringLiteral("after the module hung again"));
            QQuickItem* backArrow = e2e->find(QStringLiteral("backArrow"));
            whileATryWaits(QStringLiteral("click the back arrow"), [backArrow] { e2e->click(backArrow); });
            e2e->waitFor([] { return e2e->currentPage()->property("helpTitle").toString() == "Device Apps"; },
                QStringLiteral("the application menu after the back arrow"), 30000);
            e2e->waitForStack();
            e2e->click(backArrow);
            e2e->waitFor([] { return e2e->currentPage()->property("isDeviceMenu").toBool(); },
                QStringLiteral("the device menu after the back arrow"), 30000);
            e2e->waitForStack();
            std::printf("the back arrow while a try waited: the application menu, then the device menu\n");
            std::fflush(stdout);

            // -- the module answers again: chosen again, it is live
            recover();
            openLivePage();
            std::printf("chosen again: live\n");
            std::fflush(stdout);

            // -- the window closed: the program's own exit code is the verdict
            e2e->handOver();
            e2e->window()->close();
        });
    });
}
