// A user who opens a recording, in the program itself: the playback entry's
// file dialog opens in the log folder as a window big enough for the names in
// it, and in a session's folder lists the index file alone, the one file that
// opens the session, its name and size whole. Nothing is logged meanwhile (the dialog keeps its size
// under the program's organisation, which the program names), and the
// program's settings file stays where it always was, the organisation named
// or not. Cancelling the dialog leaves no device active.
#include "EndToEnd.hpp"

#include "core/ApplicationProperties.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

std::unique_ptr<EndToEnd> e2e;
QString sessionFolder;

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
}

void startTestDriver(QQmlApplicationEngine& engine)
{
    e2e = std::make_unique<EndToEnd>(engine);
    consoleHandler = qInstallMessageHandler(&hear);
    QTimer::singleShot(0, [] { e2e->run(&openAndCancel); });
}
