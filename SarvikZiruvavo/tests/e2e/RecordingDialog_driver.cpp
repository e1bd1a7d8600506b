// A user who opens a recording, in the program itself: the playback entry's
// file dialog opens in the log folder as a window big enough for the names in
// it, and in a session's folder lists the index file alone, the one file that
// opens the session, its name and size whole. Nothing is logged meanwhile (the dialog keeps its size
// under the program's organisation, which the program names), and the
// program's settings file stays where it always was, the organisation named
// or not. Cancelling the dialog leaves no device active.
//
// Then the user opens a recording through the dialog as it offers it: a
// double click into the session's folder and Open, where the dialog shows
// the index file's name below its list and no file was clicked; Enter in
// the dialog's path box where the dialog opens again, in that folder; and,
// from the log folder, the index file's name typed relative to it, and
// Enter. Each opens the recording's applications. With no file clicked, the
// dialog handed over no file ("Failed to open recording: no such file
// exists"), and it read a typed name from the program's working folder.
#include "EndToEnd.hpp"

#include "core/ApplicationProperties.hpp"
#include "support/SessionWriter.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<EndToEnd> e2e;
QString sessionFolder;
// A session that opens, beside it in the log folder.
const QString recordingSession
    = QStringLiteral("sarvik_recording_20240102_080000_5e1d03aa-7c14-4b8e-9f02-d1c3a9e4b771");
QString recordingFolder;

// Every message logged while the driver listens, whatever the log level lets
// through to the console.
QMutex heardMutex;
QStringList heard;
bool listening = false;
QtMessageHandler consoleHandler = nullptr;

void hear(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        const QMutexLocker lock(&heardMutex);
        if (listening)
            heard << message;
    }
    if (consoleHandler)
        consoleHandler(type, context, message);
}

void listen(bool on)
{
    const QMutexLocker lock(&heardMutex);
    listening = on;
}

QStringList heardMessages()
{
    const QMutexLocker lock(&heardMutex);
    return heard;
}

// The list model of the dialog's own view (the dialog that a program without
// widgets gets from Qt Quick Dialogs), below its content: the object whose
// model has name filters and a folder.
QObject* listingOf(QObject* dialog)
{
    QList<QQuickItem*> items { dialog->property("contentItem").value<QQuickItem*>() };
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeFirst();
        if (!item)
            continue;
        QObject* model = item->property("model").value<QObject*>();
        if (model && model->property("nameFilters").isValid() && model->property("folder").isValid())
            return model;
        items.append(item->childItems());
    }
    return nullptr;
}

// The texts of the dialog's view that are cut short (a name, a size, a
// column's title).
QStringList cutShort(QQuickItem* item)
{
    QStringList cut;
    if (!item || !item->isVisible())
        return cut;
    if (item->property("truncated").toBool() && !item->property("text").toString().isEmpty())
        cut << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        cut << cutShort(child);
    return cut;
}

QStringList filesListed(QObject* listing)
{
    QStringList files;
    const int count = listing->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        bool folder = false;
        QVariant name;
        QMetaObject::invokeMethod(listing, "isFolder", Q_RETURN_ARG(bool, folder), Q_ARG(int, i));
        QMetaObject::invokeMethod(listing, "get", Q_RETURN_ARG(QVariant, name), Q_ARG(int, i),
            Q_ARG(QString, QStringLiteral("fileName")));
        if (!folder)
            files << name.toString();
    }
    return files;
}

void openAndCancel()
{
    QObject* manager = e2e->deviceManager();
    if (!manager)
        e2e->skip(QStringLiteral("the program has no device manager yet"));

    // Before the organisation was named, Qt put the program's configuration
    // folder under the program's name alone; the settings file is still there.
    const QString settingsFile
        = QStringLiteral("%1/%2/settings.ini")
              .arg(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), QCoreApplication::applicationName());
    if (ApplicationProperties::settingsFileName() != settingsFile)
        e2e->fail(QStringLiteral("the settings file is %1, not %2")
                      .arg(ApplicationProperties::settingsFileName(), settingsFile));

    e2e->waitForSplashToGo();
    QQuickItem* deviceMenu = e2e->currentPage();
    listen(true);
    e2e->click(e2e->find(QStringLiteral("deviceRow0"), deviceMenu));
    QObject* dialog = nullptr;
    e2e->waitFor(
        [&] {
            dialog = deviceMenu->property("recordingDialog").value<QObject*>();
            return dialog && dialog->property("visible").toBool();
        },
        QStringLiteral("the recording dialog"));

    const QUrl logFolder = QUrl::fromLocalFile(ApplicationProperties::defaultLogPath());
    if (dialog->property("folder").toUrl() != logFolder)
        e2e->fail(QStringLiteral("the dialog opens in %1, not in the log folder %2")
                      .arg(dialog->property("folder").toString(), logFolder.toString()));
    const int width = dialog->property("width").toInt();
    const int height = dialog->property("height").toInt();
    if (width < 800 || height < 560)
        e2e->fail(QStringLiteral("the dialog is %1 x %2 pixels").arg(width).arg(height));

    dialog->setProperty("folder", QUrl::fromLocalFile(sessionFolder));
    // The view reads a folder in the background: its rows come a moment
    // after the folder changed.
    QStringList files;
    e2e->waitFor(
        [&] {
            QObject* listing = listingOf(dialog);
            if (!listing || listing->property("folder").toUrl() != QUrl::fromLocalFile(sessionFolder))
                return false;
            files = filesListed(listing);
            return !files.isEmpty();
        },
        QStringLiteral("the session's files in the dialog"));
    if (files != QStringList { QStringLiteral("sarvik_recording_meta.dat") })
        e2e->fail(QStringLiteral("the dialog lists %1").arg(files.join(QStringLiteral(", "))));
    // The columns fit what they show: the index file's name and size, and
    // the titles over them, whole.
    QStringList cut;
    if (!QTest::qWaitFor(
            [&] {
                cut = cutShort(dialog->property("contentItem").value<QQuickItem*>());
                return cut.isEmpty();
            },
            10000))
        e2e->fail(QStringLiteral("the dialog cuts short %1").arg(cut.join(QStringLiteral(", "))));

    QMetaObject::invokeMethod(dialog, "reject");
    e2e->waitFor([&] { return !manager->property("activeDevice").value<QObject*>(); },
        QStringLiteral("no active device after the dialog was cancelled"));
    listen(false);
    const QStringList messages = heardMessages();
    if (!messages.isEmpty())
        e2e->fail(
            QStringLiteral("logged while the dialog was used: %1").arg(messages.join(QStringLiteral(" | "))));
}

// The first visible item below the dialog's content that matches; null
// when there is none.
QQuickItem* dialogPart(QObject* dialog, const std::function<bool(QQuickItem*)>& matches)
{
    QList<QQuickItem*> items { dialog->property("contentItem").value<QQuickItem*>() };
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (matches(item))
            return item;
        items.append(item->childItems());
    }
    return nullptr;
}

QQuickItem* findInDialog(
    QObject* dialog, const QString& what, const std::function<bool(QQuickItem*)>& matches)
{
    QQuickItem* found = nullptr;
    e2e->waitFor([&] { return (found = dialogPart(dialog, matches)) != nullptr; }, what);
    return found;
}

// The text field over the dialog's list, which holds the folder shown.
QQuickItem* pathBoxOf(QObject* dialog)
{
    return findInDialog(dialog, QStringLiteral("the dialog's path box"),
        [](QQuickItem* item) { return item->metaObject()->indexOfMethod("doAccept()") >= 0; });
}

QQuickItem* buttonOf(QObject* dialog, const QString& text)
{
    return findInDialog(dialog, QStringLiteral("the dialog's %1 button").arg(text), [&](QQuickItem* item) {
        return item->property("text").toString() == text && item->property("pressed").isValid();
    });
}

void waitForListing(QObject* dialog, const QString& folder, const QString& entry)
{
    e2e->waitFor(
        [&] {
            QObject* listing = listingOf(dialog);
            if (!listing || listing->property("folder").toUrl() != QUrl::fromLocalFile(folder))
                return false;
            const int count = listing->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                QVariant name;
                QMetaObject::invokeMethod(listing, "get", Q_RETURN_ARG(QVariant, name), Q_ARG(int, i),
                    Q_ARG(QString, QStringLiteral("fileName")));
                if (name.toString() == entry)
                    return true;
            }
            return false;
        },
        QStringLiteral("%1 listed in the dialog in %2").arg(entry, folder));
}

// Keys typed into the dialog's window, which first takes the keyboard.
void typeInDialog(QObject* dialog, const std::function<void(QWindow*)>& typing)
{
    QQuickItem* content = dialog->property("contentItem").value<QQuickItem*>();
    QQuickWindow* window = content ? content->window() : nullptr;
    if (!window)
        e2e->fail(QStringLiteral("the dialog has no window"));
    window->requestActivate();
    e2e->waitFor(
        [&] { return window->isActive(); }, QStringLiteral("the dialog's window to take the keyboard"));
    typing(window);
}

QObject* openDialog(QQuickItem* deviceMenu)
{
    e2e->click(e2e->find(QStringLiteral("deviceRow0"), deviceMenu));
    QObject* dialog = nullptr;
    e2e->waitFor(
        [&] {
            dialog = deviceMenu->property("recordingDialog").value<QObject*>();
            return dialog && dialog->property("visible").toBool();
        },
        QStringLiteral("the recording dialog"));
    return dialog;
}

// The dialog was accepted: the recording's applications show, or the run
// fails with what the program said instead.
void expectApplications(const QString& how)
{
    const QString failure = QStringLiteral("the recording's applications after %1").arg(how);
    e2e->waitFor(
        [&] {
            QQuickItem* frame = e2e->lookUp(QStringLiteral("dialogFrame"));
            QQuickItem* message = e2e->lookUp(QStringLiteral("dialogMessage"));
            if (frame && frame->isVisible() && message)
                e2e->fail(QStringLiteral("%1: \"%2\"")
                              .arg(failure,
                                  message->property("text").toString().replace(
                                      QLatin1Char('\n'), QLatin1Char(' '))));
            QQuickItem* page = e2e->currentPage();
            return page && e2e->lookUp(QStringLiteral("appMenuHeading"), page);
        },
        failure);
    e2e->waitForStack();
    e2e->click(e2e->find(QStringLiteral("backArrow")));
    e2e->waitForStack();
    e2e->waitFor([&] { return !e2e->deviceManager()->property("activeDevice").value<QObject*>(); },
        QStringLiteral("the device menu after %1").arg(how));
}

void openAsOffered()
{
    const QString logFolder = ApplicationProperties::defaultLogPath();
    const QString index = QStringLiteral("sarvik_recording_meta.dat");
    QQuickItem* deviceMenu = e2e->currentPage();

    // Into the session's folder by a double click on it, then Open.
    QObject* dialog = openDialog(deviceMenu);
    dialog->setProperty("folder", QUrl::fromLocalFile(logFolder));
    waitForListing(dialog, logFolder, recordingSession);
    QQuickItem* row = findInDialog(dialog, QStringLiteral("the session's row"), [](QQuickItem* item) {
        return item->property("text").toString() == recordingSession && item->property("truncated").isValid();
    });
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseDClick(row->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    waitForListing(dialog, recordingFolder, index);
    e2e->click(buttonOf(dialog, QStringLiteral("Open")));
    expectApplications(QStringLiteral("Open with the name the dialog shows"));

    // Where the dialog opens again: Enter in its path box.
    dialog = openDialog(deviceMenu);
    if (dialog->property("folder").toUrl() != QUrl::fromLocalFile(recordingFolder))
        e2e->fail(QStringLiteral("the dialog opens again in %1").arg(dialog->property("folder").toString()));
    waitForListing(dialog, recordingFolder, index);
    e2e->click(pathBoxOf(dialog));
    typeInDialog(dialog, [](QWindow* window) { QTest::keyClick(window, Qt::Key_Return); });
    expectApplications(QStringLiteral("Enter in the path box holding the session's folder"));

    // Up to the log folder, and the name typed relative to it.
    dialog = openDialog(deviceMenu);
    waitForListing(dialog, recordingFolder, index);
    // The button over the list that goes up to the folder above, by its icon.
    e2e->click(findInDialog(dialog, QStringLiteral("the dialog's button up"), [](QQuickItem* item) {
        return item->property("text").toString() == QString(QChar(0xe810))
            && item->property("pressed").isValid();
    }));
    waitForListing(dialog, logFolder, recordingSession);
    e2e->click(pathBoxOf(dialog));
    typeInDialog(dialog, [&](QWindow* window) {
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : recordingSession + QLatin1Char('/') + index)
            QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);
    });
    expectApplications(QStringLiteral("Enter on the name typed relative to the log folder"));
}

} // namespace

void prepareTestDriver()
{
    // What an earlier run's dialog stored under the organisation (its size)
    // goes: the dialog opens as it does the first time.
    QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Kestrom")).removeRecursively();
    // A session as the recorder leaves it in the log folder: its index file
    // (of a long session, 115 kB) among its data and parameter files.
    sessionFolder = QDir::homePath()
        + QStringLiteral("/sarvik/sarvik_recording_20240101_120000_1a0b2257-c959-4711-a61b-4c4fc307cfe1");
    QDir(sessionFolder).removeRecursively();
    QDir().mkpath(sessionFolder);
    for (const char* name : { "sarvik_recording_meta.dat", "sarvik_presence_single_0.dat",
             "sarvik_baseband_ap_0.dat", "sarvik_parameter_file.par" }) {
        QFile file(QDir(sessionFolder).filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        if (file.fileName().endsWith(QLatin1String("meta.dat")))
            file.resize(115000);
    }
    // A presence session of a few records, with its module parameter file.
    recordingFolder = QDir::homePath() + QStringLiteral("/sarvik/") + recordingSession;
    QDir(recordingFolder).removeRecursively();
    QDir().mkpath(recordingFolder);
    SessionWriter writer(recordingFolder);
    for (quint32 i = 0; i < 5; ++i)
        writer.addRecord(0x1000, QByteArray(16, char(i)), i * 100);
    writer.writeParameterFile("RangeVec = {0.2, 9.4};\nZoneSpan = {0.4, 5.0};\n");
    writer.finish();
}

void startTestDriver(QQmlApplicationEngine& engine)
{
    e2e = std::make_unique<EndToEnd>(engine);
    consoleHandler = qInstallMessageHandler(&hear);
    QTimer::singleShot(0, [] {
        e2e->run([] {
            openAndCancel();
            openAsOffered();
        });
    });
}
