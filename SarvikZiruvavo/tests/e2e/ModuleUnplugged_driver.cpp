// A user whose presence module is unplugged while its page shows it live, and
// plugged in again. The module's port is a symbolic link that goes with the
// module, as a USB serial port's device node goes when the module is
// unplugged, and comes back, to the new module, when it is plugged in. While
// the module is away, the page says NO CONNECTION, steadily: the page tries
// to reconnect every 2 s, and a try that finds no module changes neither the
// state shown nor the distance chart's state bands. Plugged in again, the
// page shows the module's values once more. Then the user unplugs it once
// more and plugs a Falcon into the same socket: the page says that another
// module answered, and its OK leads back to the device menu, which lists the
// Falcon where the Osprey was. Last, the user chooses the Falcon and opens
// its settings, swaps it for an Osprey before applying them, and applies:
// the Osprey is only asked who it is, the page says that another module
// answered (once), and its OK leads back to the device menu, which lists the
// Osprey.
#include "EndToEnd.hpp"
#include "UsbSocket.hpp"

#include "support/DeviceHarness.hpp"

#include "simmodule/Personality.hpp"

#include <QDateTime>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTimer>
#include <cstdio>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<UsbSocket> socket;
std::unique_ptr<EndToEnd> e2e;

// What the user is told when a module of that model answers in the chosen
// one's place.
QString anotherModuleText(const char* model, const char* differs)
{
    const simmodule::Personality answered = simmodule::personality(model);
    return QStringLiteral("Another module answered on %1: Sarvik %2, serial number %3, firmware %4 (not the "
                          "chosen module's %5). Returning to the device menu.")
        .arg(socket->port(), QString::fromStdString(answered.order_code).toUpper(),
            QString::fromStdString(answered.serial_number).toUpper(),
            QString::fromStdString(answered.firmware_version).toUpper(), QLatin1String(differs));
}

bool showsPresence(const QString& state)
{
    return state == QLatin1String("PRESENCE") || state == QLatin1String("NO PRESENCE");
}

// The states of the distance chart's entries from `since` (milliseconds
// since the epoch) on.
QList<int> chartStatesSince(QQuickItem* chart, qint64 since)
{
    QVariant points = chart->property("points");
    if (points.userType() == qMetaTypeId<QJSValue>())
        points = points.value<QJSValue>().toVariant();
    QList<int> states;
    for (const QVariant& point : points.toList()) {
        const QVariantMap entry = point.toMap();
        if (entry.value(QStringLiteral("x")).toDouble() >= double(since))
            states.append(entry.value(QStringLiteral("state")).toInt());
    }
    return states;
}

} // namespace

// The module is there when the program starts: it reads the extra ports once.
void prepareTestDriver()
{
    socket = std::make_unique<UsbSocket>();
    socket->plugIn("osprey");
    qputenv("SARVIK_EXTRA_SERIAL_PORTS", socket->port().toLocal8Bit());
}

void startTestDriver(QQmlApplicationEngine& engine)
{
    e2e = std::make_unique<EndToEnd>(engine);
    QTimer::singleShot(0, [] {
        e2e->run([] {
            if (!e2e->deviceManager())
                e2e->skip(QStringLiteral("the program has no device manager yet"));

            // -- the live presence page
            e2e->waitForSplashToGo();
            e2e->find(QStringLiteral("deviceRow1"), nullptr, 30000);
            e2e->waitForStack();
            e2e->click(e2e->find(
                QStringLiteral("applyButton"), e2e->openFirstAppSettings(QStringLiteral("deviceRow1"))));
            e2e->waitFor(
                [] {
                    return e2e->currentPage()->property("helpTitle").toString() == "Presence detailed view";
                },
                QStringLiteral("the presence page"), 30000);
            e2e->waitForStack();
            QQuickItem* page = e2e->currentPage();
            QQuickItem* state = e2e->find(QStringLiteral("stateText"), page);
            QQuickItem* frame = e2e->find(QStringLiteral("frameText"), page);
            QQuickItem* chart = e2e->find(QStringLiteral("distanceChart"), page);
            QQuickItem* panel = e2e->find(QStringLiteral("statePanel"), page);
            QObject* reconnectTimer = panel->findChild<QObject*>(QStringLiteral("reconnectTimer"));
            if (!reconnectTimer)
                e2e->fail(QStringLiteral("the state panel has no reconnect timer"));
            e2e->waitFor(
                [&] { return showsPresence(EndToEnd::text(state)) && EndToEnd::text(frame) != "Frame: 0"; },
                QStringLiteral("live presence values"), 30000);

            // Every state the page shows from here on, in order, and the
            // page's tries to reconnect.
            QStringList shown { EndToEnd::text(state) };
            QTimer watch;
            watch.setInterval(10);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (EndToEnd::text(state) != shown.last())
                    shown.append(EndToEnd::text(state));
            });
            watch.start();
            QSignalSpy tries(reconnectTimer, SIGNAL(triggered()));

            // -- unplugged: no connection, and it stays so while the page
            // tries again, three times
            socket->unplug();
            e2e->waitFor([&] { return EndToEnd::text(state) == "NO CONNECTION"; },
                QStringLiteral("NO CONNECTION after the module was unplugged"), 30000);
            const qint64 awaySince = QDateTime::currentMSecsSinceEpoch();
            // The watch may not have seen NO CONNECTION yet: it looks every
            // 10 ms, the wait above more often.
            if (EndToEnd::text(state) != shown.last())
                shown.append(EndToEnd::text(state));
            const int shownBefore = shown.size();
            QElapsedTimer away;
            away.start();
            // The third try has ended once the panel no longer waits for it.
            e2e->waitFor([&] { return tries.count() >= 3 && !panel->property("reconnecting").toBool(); },
                QStringLiteral("three tries to reconnect"), 60000);
            if (shown.size() != shownBefore)
                e2e->fail(QStringLiteral("while the module was away the page showed, in turn: %1")
                              .arg(shown.mid(shownBefore - 1).join(QStringLiteral(", "))));
            // One band from the first entry of no connection on: no stripes.
            QStringList bands;
            for (int band : chartStatesSince(chart, awaySince))
                bands.append(QString::number(band));
            if (QStringList(bands).count(bands.value(0)) != bands.size())
                e2e->fail(QStringLiteral("while the module was away the distance chart drew the states %1")
                              .arg(bands.join(QStringLiteral(", "))));
            std::printf("away for %.1f s: %d tries to reconnect, the page showed NO CONNECTION throughout\n",
                double(away.elapsed()) / 1000.0, int(tries.count()));

            // -- plugged in again: live again
            QElapsedTimer back;
            back.start();
            socket->plugIn("osprey");
            e2e->waitFor([&] { return showsPresence(EndToEnd::text(state)); },
                QStringLiteral("live values after the module was plugged in again"), 30000);
            std::printf("plugged in again: live after %.1f s\n", double(back.elapsed()) / 1000.0);
            std::fflush(stdout);

            // -- another module in the same socket: told, and back to the
            // device menu, which lists it
            socket->unplug();
            e2e->waitFor([&] { return EndToEnd::text(state) == "NO CONNECTION"; },
                QStringLiteral("NO CONNECTION after the module was unplugged again"), 30000);
            QElapsedTimer swapped;
            swapped.start();
            socket->plugIn("falcon");
            const QString told = anotherModuleText("falcon", "model, serial number and firmware");
            QQuickItem* dialogMessage = e2e->find(QStringLiteral("dialogMessage"), nullptr, 30000);
            e2e->waitFor([&] { return EndToEnd::text(dialogMessage) == told; },
                QStringLiteral("the page telling that another module answered"), 30000);
            const QString title = EndToEnd::text(e2e->find(QStringLiteral("dialogTitle")));
            if (title != QLatin1String("Info"))
                e2e->fail(QStringLiteral("the dialog's title is %1").arg(title));
            if (showsPresence(EndToEnd::text(state)))
                e2e->fail(QStringLiteral("the page shows the Falcon's data as presence"));
            std::printf("another module plugged in: told after %.1f s\n", double(swapped.elapsed()) / 1000.0);
            e2e->click(e2e->find(QStringLiteral("dialogOkButton")));
            e2e->waitForListed(QStringLiteral("Sarvik FALCON"));
            std::printf("back in the device menu: the Falcon listed after %.1f s\n",
                double(swapped.elapsed()) / 1000.0);
            std::fflush(stdout);
            watch.stop();

            // -- the Falcon chosen, and swapped for an Osprey before its
            // settings are applied: the Osprey is asked who it is, no more
            QQuickItem* settings = e2e->openFirstAppSettings(QStringLiteral("deviceRow1"));
            socket->unplug();
            socket->plugIn("osprey");
            QElapsedTimer applied;
            applied.start();
            e2e->click(e2e->find(QStringLiteral("applyButton"), settings));
            const QString toldAtApply = anotherModuleText("osprey", "model, serial number and firmware");
            dialogMessage = e2e->find(QStringLiteral("dialogMessage"), nullptr, 30000);
            e2e->waitFor([&] { return EndToEnd::text(dialogMessage) == toldAtApply; },
                QStringLiteral("the page telling that another module answered at the Apply"), 30000);
            if (socket->module().received() != identificationRequests(simmodule::personality("osprey")))
                e2e->fail(
                    QStringLiteral("the Osprey received %1 commands, not only the reads that identify it")
                        .arg(socket->module().received_count()));
            QQuickItem* dialog = e2e->find(QStringLiteral("dialog"));
            if (EndToEnd::waitingMessages(dialog) != 0)
                e2e->fail(QStringLiteral("a second message waits behind the one that says so"));
            std::printf(
                "another module at the Apply: told after %.1f s\n", double(applied.elapsed()) / 1000.0);
            e2e->click(e2e->find(QStringLiteral("dialogOkButton")));
            e2e->waitForListed(QStringLiteral("Sarvik OSPREY"));
            if (dialog->property("isOpen").toBool())
                e2e->fail(QStringLiteral("back in the device menu, the dialog says: %1")
                              .arg(EndToEnd::text(dialogMessage)));
            std::printf("back in the device menu: the Osprey listed after %.1f s\n",
                double(applied.elapsed()) / 1000.0);
            std::fflush(stdout);
        });
    });
}
