// A user with a vital-signs module that streams baseband frames and
// pulse-Doppler maps, in the program itself: the adult respiration page of
// the simulated Falcon, and its three detail windows opened and closed from
// the control panel, each showing the module's data while open, switching
// the module's output off when closed, and giving its graphics memory back
// then (but the pulse-Doppler window, whose 3-D graphs cannot); then the
// page left and opened again, which frees the old page's windows and takes
// the one pulse-Doppler window the program keeps.
//
// For scripts/measure-detail-windows.sh, SARVIK_E2E_WINDOW_CYCLES sets how
// often each window is opened and closed (and the page left and opened) and
// SARVIK_E2E_HOLD_SECONDS how long the pulse-Doppler window then stays open;
// the driver prints the program's resident memory after each step
// ("MEMORY <step> <MB>") and, over the hold, the processor time and the
// frames the window drew ("CPU ...").
#include "EndToEnd.hpp"

#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct DetailWindowKind {
    const char* name; // as the control panel names it
    const char* button; // the control panel's button
    const char* property; // the page's property holding the window
    const char* title;
};

const DetailWindowKind detailWindowKinds[] = {
    { "baseband", "basebandButton", "basebandWindow", "Sarvik Baseband" },
    { "pulseDoppler", "pulseDopplerButton", "pulseDopplerWindow", "Sarvik Pulse-Doppler" },
    { "movement", "movementButton", "movementWindow", "Sarvik Movement" },
};

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// User and system time, in clock ticks, of the process or of one thread.
long cpuTicks(const std::string& statPath)
{
    std::ifstream file(statPath);
    std::string line;
    std::getline(file, line);
    // The fields after the command name, which may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stol(field);
        if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

void report(const char* format, double value, const char* step)
{
    std::printf(format, step, value);
    std::fflush(stdout);
}

QObject* activeDevice(EndToEnd& e2e)
{
    return e2e.deviceManager()->property("activeDevice").value<QObject*>();
}

QWindow* windowOf(QQuickItem* page, const DetailWindowKind& kind)
{
    return page->property(kind.property).value<QWindow*>();
}

// The program's top-level windows that carry that title, shown or not.
int windowsTitled(const char* title)
{
    int count = 0;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->title() == QLatin1String(title))
            ++count;
    }
    return count;
}

// From the device menu to the live adult respiration page of the module.
QQuickItem* openRespirationPage(EndToEnd& e2e, QQuickItem* settings)
{
    e2e.click(e2e.find(QStringLiteral("applyButton"), settings));
    e2e.waitFor([&] { return e2e.lookUp(QStringLiteral("basebandButton"), e2e.currentPage()) != nullptr; },
        QStringLiteral("the application page"), 30000);
    e2e.waitForStack();
    QQuickItem* page = e2e.currentPage();
    QQuickItem* frame = e2e.find(QStringLiteral("frameText"), page, 30000);
    e2e.waitFor([&] { return frame->property("text").toString() != QStringLiteral("Frame: 0"); },
        QStringLiteral("live values"), 30000);
    return page;
}

// Whether the window shows what the module streams to it.
bool windowShowsData(QWindow* window, const DetailWindowKind& kind)
{
    const QString name = QLatin1String(kind.name);
    if (name == QLatin1String("baseband")) {
        QObject* bins = window->property("rangeBins").value<QObject*>();
        return bins && bins->property("frames").toInt() > 0;
    }
    if (name == QLatin1String("pulseDoppler")) {
        QObject* surface = window->property("slowSurface").value<QObject*>();
        QObject* series = surface ? surface->property("series").value<QObject*>() : nullptr;
        QObject* proxy = series ? series->property("dataProxy").value<QObject*>() : nullptr;
        return proxy && proxy->property("rowCount").toInt() > 0;
    }
    return window->property("frameText").toString() != QStringLiteral("Frame: 0");
}

// Opens the window from the control panel, waits for its data, closes it.
void openAndClose(EndToEnd& e2e, QQuickItem* page, const DetailWindowKind& kind, bool waitForData)
{
    QWindow* window = windowOf(page, kind);
    if (!window)
        e2e.fail(QStringLiteral("the page has no %1 window").arg(QLatin1String(kind.name)));
    QQuickItem* button = e2e.find(QLatin1String(kind.button), page);
    e2e.click(button);
    e2e.waitFor(
        [&] { return window->isExposed(); }, QStringLiteral("the %1 window").arg(QLatin1String(kind.title)));
    QObject* device = activeDevice(e2e);
    const QString name = QLatin1String(kind.name);
    if (name == QLatin1String("baseband") && !device->property("basebandEnabled").toBool())
        e2e.fail(QStringLiteral("the baseband window did not switch the baseband output on"));
    if (name == QLatin1String("pulseDoppler") && !device->property("pulseDopplerEnabled").toBool())
        e2e.fail(QStringLiteral("the pulse-Doppler window did not switch the pulse-Doppler output on"));
    if (waitForData) {
        e2e.waitFor([&] { return windowShowsData(window, kind); },
            QStringLiteral("the module's data in the %1 window").arg(QLatin1String(kind.title)), 20000);
    }
    QSignalSpy released(static_cast<QQuickWindow*>(window), &QQuickWindow::sceneGraphInvalidated);
    e2e.click(button);
    e2e.waitFor(
        [&] { return !window->isVisible(); }, QStringLiteral("the %1 window to close").arg(kind.title));
    if (device->property("basebandEnabled").toBool() || device->property("pulseDopplerEnabled").toBool())
        e2e.fail(QStringLiteral("the closed %1 window left the module's output on").arg(kind.title));
    // A closed window gives its graphics memory back, but for the one of
    // 3-D graphs, which cannot.
    if (QLatin1String(kind.name) != QLatin1String("pulseDoppler")) {
        e2e.waitFor([&] { return released.count() > 0; },
            QStringLiteral("the closed %1 window to release its graphics").arg(kind.title));
    }
}

// Holds the pulse-Doppler window open and reports the processor time of the
// program and of its GUI thread over that time, as shares of one core, and
// the frames a second the window drew.
void holdPulseDoppler(EndToEnd& e2e, QQuickItem* page, int seconds)
{
    const DetailWindowKind& kind = detailWindowKinds[1];
    QWindow* window = windowOf(page, kind);
    QQuickItem* button = e2e.find(QLatin1String(kind.button), page);
    e2e.click(button);
    e2e.waitFor(
        [&] { return windowShowsData(window, kind); }, QStringLiteral("the pulse-Doppler surfaces"), 20000);
    // The first second draws the window's first pictures.
    QTest::qWait(2000);
    // Counted on the render thread.
    std::atomic<int> frames { 0 };
    const QMetaObject::Connection counting = QObject::connect(
        static_cast<QQuickWindow*>(window), &QQuickWindow::frameSwapped, window, [&frames] { ++frames; },
        Qt::DirectConnection);
    const std::string process = "/proc/self/stat";
    const std::string guiThread = "/proc/self/task/" + std::to_string(getpid()) + "/stat";
    const long processStart = cpuTicks(process);
    const long guiStart = cpuTicks(guiThread);
    QElapsedTimer clock;
    clock.start();
    std::printf("HOLD pulseDoppler %d\n", seconds);
    std::fflush(stdout);
    QTest::qWait(seconds * 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const int framesDrawn = frames;
    QObject::disconnect(counting);
    std::printf("CPU pulseDoppler: program %.1f %% of a core, GUI thread %.1f %%, over %.0f s; "
                "the window drew %.1f frames a second\n",
        100.0 * double(cpuTicks(process) - processStart) / ticks / elapsed,
        100.0 * double(cpuTicks(guiThread) - guiStart) / ticks / elapsed, elapsed, framesDrawn / elapsed);
    std::fflush(stdout);
    e2e.click(button);
    e2e.waitFor([&] { return !window->isVisible(); }, QStringLiteral("the pulse-Doppler window to close"));
}

std::unique_ptr<simmodule::SimModule> module;
std::unique_ptr<EndToEnd> e2e;

} // namespace

// The module is there when the program starts: it reads the extra ports once.
void prepareTestDriver()
{
    module = std::make_unique<simmodule::SimModule>(simmodule::Transport::Pty);
    simmodule::apply_personality(*module, simmodule::personality("falcon"), 17.0);
    qputenv("SARVIK_EXTRA_SERIAL_PORTS", QByteArray::fromStdString(module->pty_path()));
}

void startTestDriver(QQmlApplicationEngine& engine)
{
    e2e = std::make_unique<EndToEnd>(engine);
    QTimer::singleShot(0, [] {
        e2e->run([] {
            if (!e2e->deviceManager())
                e2e->skip(QStringLiteral("the program has no device manager yet"));
            const int cycles = environmentNumber("SARVIK_E2E_WINDOW_CYCLES", 2);
            const int hold = environmentNumber("SARVIK_E2E_HOLD_SECONDS", 0);

            QQuickItem* settings = e2e->openFirstAppSettings(QStringLiteral("deviceRow1"));
            QQuickItem* page = openRespirationPage(*e2e, settings);
            QTest::qWait(2000);
            report("MEMORY %s %.1f\n", residentMegabytes(), "page");

            // -- each window, opened and closed on the same page
            for (const DetailWindowKind& kind : detailWindowKinds) {
                for (int cycle = 0; cycle < cycles; ++cycle)
                    openAndClose(*e2e, page, kind, cycle == 0);
                QTest::qWait(1000);
                report("MEMORY %s %.1f\n", residentMegabytes(), kind.name);
            }

            // -- the page left and opened again, its windows opened each time
            for (int cycle = 0; cycle < cycles; ++cycle) {
                QPointer<QWindow> windows[3];
                for (int index = 0; index < 3; ++index) {
                    windows[index] = windowOf(page, detailWindowKinds[index]);
                    openAndClose(*e2e, page, detailWindowKinds[index], false);
                }
                // Back to the application menu, and into the application again.
                e2e->click(e2e->find(QStringLiteral("backArrow")));
                e2e->waitForStack();
                QQuickItem* menu = e2e->currentPage();
                e2e->click(e2e->find(QStringLiteral("appButton0"), menu));
                e2e->waitForStack();
                page = openRespirationPage(*e2e, e2e->currentPage());
                // The page's windows went with it, but the pulse-Doppler
                // window, which the pages share: made anew, its graphs
                // would leave their buffers behind.
                for (int index = 0; index < 3; ++index) {
                    const DetailWindowKind& kind = detailWindowKinds[index];
                    if (QLatin1String(kind.name) == QLatin1String("pulseDoppler")) {
                        if (windowOf(page, kind) != windows[index].data() || windowsTitled(kind.title) != 1)
                            e2e->fail(QStringLiteral("the new page made a pulse-Doppler window of its own"));
                        continue;
                    }
                    e2e->waitFor([&] { return windows[index].isNull() && windowsTitled(kind.title) == 1; },
                        QStringLiteral("the %1 window of the page that went to be freed").arg(kind.title));
                }
            }
            QTest::qWait(1000);
            report("MEMORY %s %.1f\n", residentMegabytes(), "pages");

            if (hold > 0)
                holdPulseDoppler(*e2e, page, hold);
        });
    });
}
