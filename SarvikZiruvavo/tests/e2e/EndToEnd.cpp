/*
 * Drives the program's QML window as a user would. Items are found by objectName in a depth-first
 * walk of the item tree: find looks only at visible items and waits for one, while lookUp looks at
 * any item at once. Every wait goes through waitFor, which turns a timeout into fail. fail and
 * skip print a verdict, set a flag and throw StepFailed, which run catches so that no later step
 * runs. run then calls finish to turn the flags into the exit code, unless the steps handed the
 * end over.
 */
#include "EndToEnd.hpp"

#include "support/HangWatchdog.hpp"
#include "support/Screenshot.hpp"

#include <QCoreApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace {

// Many times what a key press takes on a loaded machine.
constexpr int pressLimitMs = 15000;

// Thrown by a failed step: the driver's steps stop there.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Walks the children in order. A hidden item cuts off its whole subtree, so an item under a hidden
// parent is never returned, even if its own visible flag is set.
QQuickItem* findVisible(QQuickItem* item, const QString& objectName)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findVisible(child, objectName))
            return found;
    }
    return nullptr;
}

// The same walk without the visibility check, so the first match in depth-first order may be
// hidden.
QQuickItem* findAny(QQuickItem* item, const QString& objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findAny(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem* EndToEnd::lookUp(const QString& objectName, QQuickItem* below) const
{
    // With neither below nor a window, the search starts from null and returns null.
    return findAny(below ? below : (m_window ? m_window->contentItem() : nullptr), objectName);
}

EndToEnd::EndToEnd(QQmlApplicationEngine& engine)
    : m_engine(engine)
{
    const QList<QObject*> roots = engine.rootObjects();
    // Only the first root object counts. If it is not a QQuickWindow, m_window stays null and the
    // run is already failed before any step.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window) {
        std::fprintf(stderr, "FAILED: the main window did not load\n");
        m_failed = true;
    }
}

QObject* EndToEnd::deviceManager() const
{
    return m_engine.rootContext()->contextProperty(QStringLiteral("deviceManager")).value<QObject*>();
}

QObject* EndToEnd::activeApp() const
{
    QObject* manager = deviceManager();
    QObject* device = manager ? manager->property("activeDevice").value<QObject*>() : nullptr;
    return device ? device->property("activeDeviceApp").value<QObject*>() : nullptr;
}

void EndToEnd::fail(const QString& why)
{
    std::fprintf(stderr, "FAILED: %s\n", qPrintable(why));
    m_failed = true;
    // The throw unwinds to run, so the rest of the steps never execute.
    throw StepFailed(why.toStdString());
}

void EndToEnd::skip(const QString& why)
{
    std::fprintf(stderr, "SKIPPED: %s\n", qPrintable(why));
    m_skipped = true;
    // Skipping also throws StepFailed. m_skipped is what makes finish exit with 77 rather than 1.
    throw StepFailed(why.toStdString());
}

void EndToEnd::run(const std::function<void()>& steps)
{
    try {
        // A run failed in the constructor skips the steps entirely but still finishes with exit
        // code 1.
        if (!m_failed)
            steps();
    } catch (const StepFailed&) {
        // A step that fails after calling handOver still gets a verdict exit here.
        m_handedOver = false;
    }
    if (!m_handedOver)
        finish();
}

void EndToEnd::finish()
{
    // Failure wins over skip: a run with both flags set exits with 1.
    QCoreApplication::exit(m_failed ? 1 : m_skipped ? Skipped : 0);
}

void EndToEnd::waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs)
{
    // qWaitFor keeps processing events between polls of condition, so the program goes on running
    // while the driver waits.
    if (!QTest::qWaitFor(condition, timeoutMs))
        fail(QStringLiteral("timed out waiting for %1").arg(what));
}

QQuickItem* EndToEnd::find(const QString& objectName, QQuickItem* below, int timeoutMs)
{
    QQuickItem* found = nullptr;
    waitFor(
        [&] {
            // The lambda keeps the item it found, so find returns exactly the item the wait
            // succeeded on.
            found = findVisible(below ? below : (m_window ? m_window->contentItem() : nullptr), objectName);
            return found != nullptr;
        },
        QStringLiteral("\"%1\" to show").arg(objectName), timeoutMs);
    return found;
}

void EndToEnd::click(QQuickItem* item)
{
    // The centre is in scene coordinates. For example, an item 100×40 at scene position (10,20) is
    // clicked at (60,40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(
        item->window() ? item->window() : m_window.data(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void EndToEnd::press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& what)
{
    m_window->requestActivate();
    // A window that never becomes active fails the run after the default 10 s, before any key is
    // sent.
    waitFor([&] { return m_window->isActive(); }, QStringLiteral("the window to take the keyboard"));
    // The watchdog covers only the key click itself; waiting for activation has its own timeout.
    HangWatchdog watchdog;
    watchdog.arm(pressLimitMs, what);
    QTest::keyClick(m_window, key, modifiers);
    watchdog.disarm();
}

void EndToEnd::checkKeyboardInSight(const QString& when)
{
    QQuickItem* item = m_window->activeFocusItem();
    // fail throws, so the visibility check below never runs on a null item.
    if (!item)
        fail(QStringLiteral("after %1 the keyboard is with nothing").arg(when));
    if (!item->isVisible())
        fail(QStringLiteral("after %1 the keyboard is with the hidden %2").arg(when, item->objectName()));
}

QQuickItem* EndToEnd::currentPage() const
{
    QObject* stack = m_window ? m_window->property("pageStack").value<QObject*>() : nullptr;
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

void EndToEnd::waitForStack()
{
    // The stack is read once. Without a pageStack the condition stays false and the wait times
    // out.
    QObject* stack = m_window->property("pageStack").value<QObject*>();
    waitFor([&] { return stack && !stack->property("busy").toBool(); },
        QStringLiteral("the page stack to settle"));
}

void EndToEnd::compareScreenshot(const QString& name, double differingPixels)
{
    ScreenshotTolerance tolerance;
    tolerance.differingPixels = differingPixels;
    const ScreenshotVerdict verdict = Screenshot::compareWindow(m_window, name, tolerance);
    if (!verdict.matches)
        fail(verdict.message);
}

void EndToEnd::waitForListed(const QString& name)
{
    waitFor([&] { return currentPage()->property("isDeviceMenu").toBool(); },
        QStringLiteral("the device menu"), 30000);
    waitForStack();
    waitFor(
        [&] {
            QQuickItem* row = lookUp(QStringLiteral("deviceRow1"));
            QQuickItem* shown = row ? lookUp(QStringLiteral("deviceName"), row) : nullptr;
            return shown && text(shown) == name;
        },
        QStringLiteral("%1 listed in the device menu").arg(name), 30000);
}

QString EndToEnd::text(QQuickItem* item)
{
    return item->property("text").toString();
}

int EndToEnd::waitingMessages(QQuickItem* dialog)
{
    const QVariant waiting = dialog->property("waiting");
    // QML can hand a JS array back as a QJSValue rather than a list, so its length property is
    // read. Any other value is converted to a list.
    if (waiting.userType() == qMetaTypeId<QJSValue>())
        return waiting.value<QJSValue>().property(QStringLiteral("length")).toInt();
    return waiting.toList().size();
}

void EndToEnd::waitForSplashToGo()
{
    waitFor(
        [&] {
            QQuickItem* splash = lookUp(QStringLiteral("splash"));
            // A splash not found counts as still showing, so the wait cannot pass before the
            // splash exists.
            return splash && !splash->isVisible();
        },
        QStringLiteral("the splash to go"));
}

QQuickItem* EndToEnd::openFirstAppSettings(const QString& row)
{
    waitForSplashToGo();
    click(find(row, nullptr, 30000));
    waitFor([&] { return currentPage()->property("isDeviceMenu").toBool() == false; },
        QStringLiteral("the application menu"));
    waitForStack();
    QQuickItem* menu = currentPage();
    // The applications are made when the device becomes active.
    waitFor(
        [&] {
            QQuickItem* button = lookUp(QStringLiteral("appButton0"), menu);
            QQuickItem* noProfile = lookUp(QStringLiteral("noProfileText"), menu);
            // Either a first application button or the no-profile text ends the wait. A module
            // without applications is then skipped below rather than timing out.
            return (button && button->isVisible()) || (noProfile && noProfile->isVisible());
        },
        QStringLiteral("the applications of the module"));
    QQuickItem* noProfile = lookUp(QStringLiteral("noProfileText"), menu);
    if (noProfile && noProfile->isVisible())
        skip(QStringLiteral("the program makes no application for the module"));
    click(find(QStringLiteral("appButton0"), menu));
    waitForStack();
    return currentPage();
}
