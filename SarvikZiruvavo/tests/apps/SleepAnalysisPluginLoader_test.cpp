/*
 * Tests the sleep analysis plug-in loader: which folder it searches, given the program's
 * directory; which library in that folder it takes; and whether the fake plug-in it loads records
 * its calls. Folder rules are checked through the static pluginFolder over a table of paths.
 * Loading cases are built in a temporary directory by build and passed to load, whose Plugin
 * result tests as a bool and carries fileName, instance and analysis. The last test drives the
 * loaded fake through the interface and reads its recorded calls back through the
 * FakeSleepAnalysis helpers.
 */
#include "apps/SleepAnalysisInterface.hpp"
#include "apps/SleepAnalysisPluginLoader.hpp"
#include "support/FakeSleepAnalysis.hpp"
#include "support/QtPrinters.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// By the table, a last component of exactly lowercase "release" or "debug", with or without a
// trailing slash, is replaced by its parent. "Release", "DEBUG" and "release-1" keep their own
// folder, and "release" higher up the path changes nothing.
TEST(SleepAnalysisPluginLoaderTest, LooksBesideTheProgramOrAboveItsDebugOrReleaseFolder)
{
    const struct {
        const char* programDirectory;
        const char* folder;
    } table[] = {
        { "/opt/sarvik", "/opt/sarvik/plugins" },
        { "/opt/sarvik/release", "/opt/sarvik/plugins" },
        { "/opt/sarvik/debug", "/opt/sarvik/plugins" },
        { "/opt/sarvik/release/", "/opt/sarvik/plugins" },
        { "/opt/sarvik/Release", "/opt/sarvik/Release/plugins" },
        { "/opt/sarvik/DEBUG", "/opt/sarvik/DEBUG/plugins" },
        { "/opt/sarvik/release-1", "/opt/sarvik/release-1/plugins" },
        { "/release/sarvik", "/release/sarvik/plugins" },
    };
    // Streaming programDirectory names the failing row, because EXPECT_EQ alone shows only the two
    // folders.
    for (const auto& row : table)
        EXPECT_EQ(SleepAnalysisPluginLoader::pluginFolder(QString::fromUtf8(row.programDirectory)),
            QString::fromUtf8(row.folder))
            << row.programDirectory;
}

// FakePlugin, OtherInterface and NotAPlugin install the matching FakeSleepAnalysis library. Text
// writes a plain file, and Folder makes a directory that holds a fake plug-in.
enum class Library { FakePlugin, OtherInterface, NotAPlugin, Text, Folder };

struct Entry {
    Library library;
    const char* name;
};

struct Layout {
    const char* what;
    const char* programDirectory; // below the temporary root
    const char* pluginFolder; // below the temporary root, null: none
    std::vector<Entry> entries;
    const char* loaded; // file name of the plug-in taken, null: none
};

// Builds the layout in root: the program directory and the plug-in folder with its entries.
void build(const QTemporaryDir& root, const Layout& layout)
{
    // The program directory is made even without a plug-in folder, because load is always given
    // this directory.
    ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(layout.programDirectory)));
    // With no plug-in folder, entries are ignored and nothing is installed.
    if (!layout.pluginFolder)
        return;
    const QString folder = root.filePath(QString::fromUtf8(layout.pluginFolder));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Entry& entry : layout.entries) {
        const QString name = QString::fromUtf8(entry.name);
        switch (entry.library) {
        case Library::FakePlugin:
            // install copies the library into folder under name; an empty result means the copy
            // failed.
            ASSERT_FALSE(FakeSleepAnalysis::install(FakeSleepAnalysis::pluginPath(), folder, name).isEmpty());
            break;
        case Library::OtherInterface:
            ASSERT_FALSE(
                FakeSleepAnalysis::install(FakeSleepAnalysis::otherInterfacePluginPath(), folder, name)
                    .isEmpty());
            break;
        case Library::NotAPlugin:
            ASSERT_FALSE(
                FakeSleepAnalysis::install(FakeSleepAnalysis::notAPluginPath(), folder, name).isEmpty());
            break;
        // The braces scope the QFile, so it is closed before the next entry.
        case Library::Text: {
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a library\n");
            break;
        }
        case Library::Folder:
            ASSERT_TRUE(QDir(folder).mkdir(name));
            // With no name given, install picks the file name inside the directory. The loader
            // must neither take the directory "folder.so" as a library nor search inside it.
            ASSERT_FALSE(
                FakeSleepAnalysis::install(FakeSleepAnalysis::pluginPath(), QDir(folder).filePath(name))
                    .isEmpty());
            break;
        }
    }
}

TEST(SleepAnalysisPluginLoaderTest, TakesTheFirstLibraryThatDeclaresTheInterfaceAndRunsNoOther)
{
    // For example, in the second row, d_sleep.so is the first fake in name order, so e_sleep.so
    // must not be taken.
    const Layout table[] = {
        { "the fake plug-in alone", "bin", "bin/plugins", { { Library::FakePlugin, "libsleep.so" } },
            "libsleep.so" },
        { "first in name order among others", "bin", "bin/plugins",
            { { Library::NotAPlugin, "a_plain.so" }, { Library::OtherInterface, "b_other.so" },
                { Library::Text, "c_text.so" }, { Library::FakePlugin, "d_sleep.so" },
                { Library::FakePlugin, "e_sleep.so" } },
            "d_sleep.so" },
        { "nothing that offers the interface", "bin", "bin/plugins",
            { { Library::NotAPlugin, "libplain.so" }, { Library::NotAPlugin, "libplain.so.1.0" },
                { Library::OtherInterface, "libother.so" }, { Library::Text, "text.so" },
                { Library::FakePlugin, "sleep.txt" }, { Library::FakePlugin, "sleep.so.bak" },
                { Library::FakePlugin, "sleep_so" }, { Library::Folder, "folder.so" } },
            nullptr },
        { "an empty folder", "bin", "bin/plugins", {}, nullptr },
        { "no plug-in folder", "bin", nullptr, {}, nullptr },
        { "a program in a release folder", "build/release", "build/plugins",
            { { Library::FakePlugin, "libsleep.so" } }, "libsleep.so" },
        { "a program in a debug folder", "build/debug", "build/plugins",
            { { Library::FakePlugin, "libsleep.so" } }, "libsleep.so" },
        { "a release folder's own plug-in folder", "build/release", "build/release/plugins",
            { { Library::FakePlugin, "libsleep.so" } }, nullptr },
        { "a folder named Release", "build/Release", "build/plugins",
            { { Library::FakePlugin, "libsleep.so" } }, nullptr },
    };
    for (const Layout& row : table) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh root, removed when the iteration ends, so no row sees another's
        // files.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        build(root, row);
        const QString program = root.filePath(QString::fromUtf8(row.programDirectory));

        const SleepAnalysisPluginLoader::Plugin plugin = SleepAnalysisPluginLoader::load(program);

        // With no expected library, all three parts of the result must be empty, not just the
        // bool.
        if (!row.loaded) {
            EXPECT_FALSE(plugin);
            EXPECT_EQ(plugin.instance, nullptr);
            EXPECT_TRUE(plugin.fileName.isEmpty());
            continue;
        }
        ASSERT_TRUE(plugin);
        EXPECT_EQ(QFileInfo(plugin.fileName).fileName(), QString::fromUtf8(row.loaded));
        // fileName is absolute, for example "<root>/bin/plugins/d_sleep.so": the folder's absolute
        // path, a slash, then the name.
        EXPECT_EQ(plugin.fileName,
            QFileInfo(root.filePath(QString::fromUtf8(row.pluginFolder))).absoluteFilePath()
                + QLatin1Char('/') + QString::fromUtf8(row.loaded));
        // analysis must be the instance seen through the interface, not a separate object.
        EXPECT_EQ(qobject_cast<SleepAnalysisInterface*>(plugin.instance), plugin.analysis);
        EXPECT_EQ(plugin.analysis->version(), QStringLiteral("fake-sleep-analysis 1.0"));
    }
    // These checks cover every row above. The libraries without the interface were never loaded,
    // so the loader chose without running them, while the fake was loaded.
    EXPECT_FALSE(FakeSleepAnalysis::wasLoaded(FakeSleepAnalysis::notAPluginPath()));
    EXPECT_FALSE(FakeSleepAnalysis::wasLoaded(FakeSleepAnalysis::otherInterfacePluginPath()));
    EXPECT_TRUE(FakeSleepAnalysis::wasLoaded(FakeSleepAnalysis::pluginPath()));
}

// What the applications' tests rely on: the loaded fake answers as it was told
// and records each call with its arguments.
TEST(SleepAnalysisPluginLoaderTest, TheFakePluginRecordsWhatItIsGiven)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The plug-ins sit directly under root, so root itself acts as the program directory.
    ASSERT_FALSE(
        FakeSleepAnalysis::install(FakeSleepAnalysis::pluginPath(), root.filePath("plugins")).isEmpty());
    const SleepAnalysisPluginLoader::Plugin plugin = SleepAnalysisPluginLoader::load(root.path());
    ASSERT_TRUE(plugin);
    // recorder finds the object behind the interface; it must be the same instance the loader
    // returned.
    QObject* fake = FakeSleepAnalysis::recorder(plugin.analysis);
    ASSERT_EQ(fake, plugin.instance);

    // The answers are set before the calls that return them.
    FakeSleepAnalysis::setInitializeResult(fake, -3);
    FakeSleepAnalysis::setHypnogram(fake, QByteArray("\x04\x02\x01", 3));
    FakeSleepAnalysis::setSleepStage(fake, SleepAnalysisInterface::Rem);
    FakeSleepAnalysis::setVersion(fake, QStringLiteral("7.1"));
    SleepAnalysisInterface* analysis = plugin.analysis;
    EXPECT_EQ(analysis->initialize("[Limits]\nEpochLength = 30;\n"), -3);
    analysis->addVitalSigns(17, 3, 14.5f, 1.25f, 0.5f, 61.0f, 1.5f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(analysis->hypnogram(), QByteArray("\x04\x02\x01", 3));
    EXPECT_EQ(analysis->sleepStage(), SleepAnalysisInterface::Rem);
    analysis->reset();
    EXPECT_EQ(analysis->version(), QStringLiteral("7.1"));

    // Each call is recorded in order, including those that only read a value, such as hypnogram
    // and version.
    const QList<FakeSleepAnalysis::Call> calls = FakeSleepAnalysis::calls(fake);
    EXPECT_EQ(FakeSleepAnalysis::callNames(fake),
        (QStringList { "initialize", "addVitalSigns", "hypnogram", "sleepStage", "reset", "version" }));
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls[0].arguments, QVariantList { QStringLiteral("[Limits]\nEpochLength = 30;\n") });
    const QVariantList vital = calls[1].arguments;
    ASSERT_EQ(vital.size(), 12);
    EXPECT_EQ(vital[0].toUInt(), 17u);
    EXPECT_EQ(vital[1].toUInt(), 3u);
    const float floats[] = { 14.5f, 1.25f, 0.5f, 61.0f, 1.5f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f };
    // Exact float equality holds because the fake stores the arguments without arithmetic.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(vital[2 + i].toFloat(), floats[i]) << "value " << i;

    // clearCalls empties the record, so a test can look at only the calls that follow.
    FakeSleepAnalysis::clearCalls(fake);
    EXPECT_TRUE(FakeSleepAnalysis::calls(fake).isEmpty());
}

} // namespace
