// What a name given in the recording dialog stands for, in a real log
// folder: the file it opens (with no file chosen in the dialog's list) and
// what Enter in the dialog's path box hands the dialog.
#include "core/RecordingName.hpp"

#include "support/QtPrinters.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// The recording file every row resolves to: it is set as the dialog's name and passed to fileOf,
// and a row naming a folder that holds this file expects the file inside it.
const QString indexName = QStringLiteral("sarvik_recording_meta.dat");

// Paths below the log folder's root are written with ROOT for the root.
struct NameRow {
    // Printed by PrintTo and used by the instantiation's lambda as the instance's suffix, so each
    // must be unique and a valid test name.
    const char* name;
    // The folder the dialog shows, below the root; null for none.
    const char* folder;
    // The text typed in the dialog's path box; ROOT in it is replaced by the temporary root before
    // use.
    const char* given;
    // The file the name stands for.
    const char* file;
    // What Enter hands the dialog: the file where it is there, otherwise the
    // folder the name names, for the dialog to go into.
    const char* entered;
};

// gtest finds this by argument-dependent lookup, so a failing instance prints the row's name
// instead of the struct's raw bytes.
void PrintTo(const NameRow& row, std::ostream* os)
{
    *os << row.name;
}

// Each test gets a fresh temporary root in which SetUp makes two session folders holding the
// recording file and a plain folder holding only notes.txt; the rows for a folder without a
// recording depend on plain lacking that file.
class RecordingNameTest : public ::testing::TestWithParam<NameRow> {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp ends the test before the body runs, so no row is checked
        // against a root that was never made.
        ASSERT_TRUE(m_root.isValid());
        for (const char* file : { "logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
                 "logs/100%#/sarvik_recording_meta.dat", "logs/plain/notes.txt" }) {
            const QString path = below(QString::fromUtf8(file));
            // mkpath makes every missing parent folder and also succeeds when they already exist.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            // Opening write-only creates an empty file; only its existence matters to the rows.
            QFile made(path);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << file;
        }
    }

    // Joins with a single slash and no cleaning: "logs/plain" becomes "<root>/logs/plain".
    QString below(const QString& relative) const { return m_root.path() + QLatin1Char('/') + relative; }
    // Replaces every ROOT with the root path; text without ROOT, as in the row without a folder,
    // comes back unchanged.
    QString withRoot(const char* text) const
    {
        return QString::fromUtf8(text).replace(QLatin1String("ROOT"), m_root.path());
    }

    // Removed with all its contents when the fixture is destroyed, so no test sees another's
    // files.
    QTemporaryDir m_root;
};

TEST_P(RecordingNameTest, StandsForTheFileItNames)
{
    const NameRow& row = GetParam();
    RecordingName name;
    // Only rows with a folder set one; the row with none checks that a relative name stays
    // relative, only cleaned of its "./".
    if (row.folder)
        name.setFolder(QUrl::fromLocalFile(below(QString::fromUtf8(row.folder))));
    name.setName(indexName);
    const QString given = withRoot(row.given);

    // The static fileOf and the member fileUrl must agree: the same path, the second as a
    // local-file URL.
    EXPECT_EQ(withRoot(row.file), RecordingName::fileOf(name.folder(), indexName, given));
    EXPECT_EQ(QUrl::fromLocalFile(withRoot(row.file)), name.fileUrl(given));

    // fixup works on a copy so that given stays available for the validate check below.
    QString entered = given;
    name.fixup(entered);
    EXPECT_EQ(withRoot(row.entered), entered);
    int position = 0;
    // Fixup's result must validate at once; a result that still needed fixing would leave Enter
    // without effect.
    EXPECT_EQ(QValidator::Acceptable, name.validate(entered, position))
        << "what Enter hands over is taken as it is";
    QString unchanged = given;
    // Untouched text is Acceptable only when fixup would leave it as it is, otherwise
    // Intermediate: "plain" in logs becomes "ROOT/logs/plain", which differs, so it is
    // Intermediate.
    EXPECT_EQ(given == entered ? QValidator::Acceptable : QValidator::Intermediate,
        name.validate(unchanged, position));
    // validate must leave the text it checks unchanged.
    EXPECT_EQ(given, unchanged);
}

// The last argument names each instance after its row's name field.
INSTANTIATE_TEST_SUITE_P(Names, RecordingNameTest,
    ::testing::Values(NameRow { "NothingInTheSessionShown", "logs/sess ion \xc3\xa9", "",
                          "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
                          "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "TheSessionShownAsTheBoxShowsIt", "logs/sess ion \xc3\xa9", "ROOT/logs/sess ion \xc3\xa9",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "RelativeToTheFolder", "logs", "sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "ASessionsFolderRelative", "logs", "sess ion \xc3\xa9",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "UpAndDown", "logs/plain", "../sess ion \xc3\xa9/./sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "WholeWithASlashAfterIt", "logs/plain",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat/",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "WholeWithSlashesRepeated", "logs/plain",
            "ROOT/logs//sess ion \xc3\xa9///sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "WholeElsewhere", "logs/plain", "ROOT/logs/100%#/sarvik_recording_meta.dat",
            "ROOT/logs/100%#/sarvik_recording_meta.dat", "ROOT/logs/100%#/sarvik_recording_meta.dat" },
        NameRow { "AUrlPercentEncoded", "logs/plain",
            "file://ROOT/logs/sess%20ion%20%C3%A9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "AUrlAsTyped", "logs/plain", "file://ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "AUrlOfAPercentAndAHash", "logs", "file://ROOT/logs/100%25%23/sarvik_recording_meta.dat",
            "ROOT/logs/100%#/sarvik_recording_meta.dat", "ROOT/logs/100%#/sarvik_recording_meta.dat" },
        NameRow { "AUrlOfASessionsFolder", "logs", "FILE://ROOT/logs/sess%20ion%20%C3%A9/",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat",
            "ROOT/logs/sess ion \xc3\xa9/sarvik_recording_meta.dat" },
        NameRow { "AFolderWithoutARecording", "logs", "plain", "ROOT/logs/plain/sarvik_recording_meta.dat",
            "ROOT/logs/plain" },
        NameRow { "NothingInAFolderWithoutARecording", "logs", "", "ROOT/logs/sarvik_recording_meta.dat",
            "ROOT/logs" },
        NameRow { "ANameNotThere", "logs", "plain/no such.dat", "ROOT/logs/plain/no such.dat",
            "ROOT/logs/plain/no such.dat" },
        NameRow { "RelativeWithoutAFolder", nullptr, "sub/./sarvik_recording_meta.dat",
            "sub/sarvik_recording_meta.dat", "sub/sarvik_recording_meta.dat" }),
    [](const ::testing::TestParamInfo<NameRow>& row) { return std::string(row.param.name); });

} // namespace
