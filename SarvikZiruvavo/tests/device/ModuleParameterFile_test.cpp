// The module parameter file of a recording: where it lies, the lines the
// reader takes, and files that lack what playback needs, say it wrongly or
// are too large.
#include "device/ModuleParameterFile.hpp"

#include "device/PlaybackControl.hpp"
#include "support/QtPrinters.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

ModuleParameterFile::Contents scanText(const QByteArray& text)
{
    QByteArray data = text;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return ModuleParameterFile::scan(buffer);
}

TEST(ModuleParameterFileTest, CleansAndParsesOneLine)
{
    EXPECT_EQ(QStringLiteral("RangeVec=0.2,9.4"),
        ModuleParameterFile::cleanLine(QStringLiteral("RangeVec = {0.2, 9.4};\n")));
    const struct {
        const char* line;
        const char* key;
        std::optional<QList<float>> values;
    } rows[] = {
        { "RangeVec=0.2,9.4", "RangeVec", QList<float> { 0.2f, 9.4f } },
        { "ZoneSpan=0.4,5.0,6", "ZoneSpan", QList<float> { 0.4f, 5.0f, 6.0f } },
        { "ZoneSpan=-1e1", "ZoneSpan", QList<float> { -10.0f } },
        // Not a number anywhere: the line is no such line.
        { "RangeVec=0.2,abc", "RangeVec", std::nullopt },
        { "RangeVec=", "RangeVec", std::nullopt },
        { "RangeVec=0.2,", "RangeVec", std::nullopt },
        { "RangeVec=1=2", "RangeVec", std::nullopt },
        // Another key, or the key only as the start of a longer one.
        { "RangeVec=0.2,9.4", "ZoneSpan", std::nullopt },
        { "RangeVector=0.2,9.4", "RangeVec", std::nullopt },
        { "", "RangeVec", std::nullopt },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.values,
            ModuleParameterFile::parseLine(QString::fromLatin1(row.line), QString::fromLatin1(row.key)))
            << row.line;
    }
    EXPECT_EQ((QList<float> { 0.2f, 9.4f }),
        PlaybackControl::parseParameterLine(
            QStringLiteral("RangeVec = {0.2, 9.4};"), QStringLiteral("RangeVec")));
    EXPECT_TRUE(
        PlaybackControl::parseParameterLine(QStringLiteral("RangeVec=0.2,abc"), QStringLiteral("RangeVec"))
            .isEmpty());
}

TEST(ModuleParameterFileTest, FindsBothKeysAmongOtherLines)
{
    // A range vector line that does not parse is no range vector line; the
    // reading goes on.
    const ModuleParameterFile::Contents found = scanText("# parameters\nFrameRate = 17;\nRangeVec=0.2,abc\n"
                                                         "ZoneSpan = {0.4, 5.0};\nRangeVec = {0.2, 9.4};\n"
                                                         "ZoneSpan = {1, 2, 3};\n");
    EXPECT_EQ(QString(), found.error);
    EXPECT_EQ((QList<float> { 0.2f, 9.4f }), found.rangeVector);
    EXPECT_EQ((QList<float> { 0.4f, 5.0f }), found.zoneSpan);
}

TEST(ModuleParameterFileTest, RefusesWhatPlaybackCannotUse)
{
    const struct {
        const char* text;
        const char* error;
    } rows[] = {
        { "ZoneSpan = {0.4, 5.0};\n", "failed to read required parameters from parfile" },
        { "RangeVec = {0.2, 9.4};\n", "failed to read required parameters from parfile" },
        { "", "failed to read required parameters from parfile" },
        { "RangeVec = {0.2, 9.4};\nZoneSpan = {0.4, 5.0, 6};\n",
            "invalid zone span format: ZoneSpan=0.4,5.0,6" },
        { "RangeVec = {0.2};\nZoneSpan = {0.4, 5.0};\n", "invalid range vec format: RangeVec=0.2" },
        { "RangeVec = {0.2, 9.4};\nZoneSpan = {0.4, 5.0};\n", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(QString::fromLatin1(row.error), scanText(row.text).error) << row.text;
}

// Endless input (a device behind the file's name) ends after the most a
// parameter file may hold.
TEST(ModuleParameterFileTest, ReadsNoMoreThanAParameterFileMayHold)
{
    QByteArray lines;
    while (lines.size() <= ModuleParameterFile::maxSize)
        lines += "FrameRate = 17;\n";
    lines += "RangeVec = {0.2, 9.4};\nZoneSpan = {0.4, 5.0};\n";
    EXPECT_EQ(QStringLiteral("failed to read required parameters from parfile"), scanText(lines).error);
    // One line longer than any line may be is read in pieces.
    const QByteArray longLine = QByteArray(3 * ModuleParameterFile::maxLineLength, 'x');
    EXPECT_EQ(QString(), scanText(longLine + "\nRangeVec = {0.2, 9.4};\nZoneSpan = {0.4, 5.0};\n").error);
}

// Beside the index file; else, for an index file in one of a session's part
// folders, in that session's folder, and nowhere else.
TEST(ModuleParameterFileTest, LiesBesideTheIndexFileOrInTheSessionFolderAbovePartFolders)
{
    const QString id = QStringLiteral("5d3c2b1a");
    const QString session = QStringLiteral("sarvik_recording_2024-03-01_10-00-00_") + id;
    const QString part = QStringLiteral("sarvik_recording_2024-03-01_10-00-05_") + id;
    const struct {
        const char* what;
        // Folders below the temporary one: the index file's, and the one
        // that holds a parameter file ("" for none).
        QString indexFolder;
        QString fileFolder;
        QString sessionId;
        // Where the file is looked for: the folder that holds it, or "" for
        // beside the index file.
        QString expected;
    } rows[] = {
        { "beside the index file", session, session, id, session },
        { "beside the index file in a part folder", session + "/" + part + "_1", session + "/" + part + "_1",
            id, session + "/" + part + "_1" },
        { "above a part folder", session + "/" + part + "_0", session, id, session },
        { "above the part folder of a session a folder's name was taken for", session + "_2/" + part + "_12",
            session + "_2", id, session + "_2" },
        { "nowhere", session + "/" + part + "_0", "", id, "" },
        { "above a part folder of another session", session + "/" + part + "_0", session,
            QStringLiteral("77aa"), "" },
        { "above a folder of the session's name without a part number", session + "/" + part, session, id,
            "" },
        { "above a part folder in a folder not the session's", QStringLiteral("recordings/") + part + "_0",
            QStringLiteral("recordings"), id, "" },
        { "two folders above", session + "/" + session + "_2/" + part + "_0", session, id, "" },
        { "for a session without an id", session + "/" + part + "_0", session, "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath(row.indexFolder));
        if (!row.fileFolder.isEmpty()) {
            QFile file(root.filePath(row.fileFolder + "/" + ModuleParameterFile::fileName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString expectedFolder = row.expected.isEmpty() ? row.indexFolder : row.expected;
        EXPECT_EQ(root.filePath(expectedFolder + "/" + ModuleParameterFile::fileName),
            ModuleParameterFile::pathFor(root.filePath(row.indexFolder), row.sessionId));
    }
}

TEST(ModuleParameterFileTest, ProfilesAndTheApplicationsTheirRecordingsFeed)
{
    const struct {
        quint32 profile;
        std::optional<quint32> applications;
    } rows[] = {
        { 0x47FABEBA, 0x40 },
        { 0x014D4AB8, 0x10 },
        { 0x064E57AD, 0x20 },
        { 0x6B5C1609, 0x4000 },
        { 0xA9E03260, 0x400 },
        { 0x4AC5D074, 0x200 },
        { 0, 0x100 },
        { 0x00F17B17, std::nullopt },
        { 0x12345678, std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.applications, PlaybackControl::supportedAppsForProfile(row.profile))
            << std::hex << row.profile;
}

} // namespace
