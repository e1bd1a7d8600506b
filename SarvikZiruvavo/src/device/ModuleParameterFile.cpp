/*
 * Finds a recording session's parameter file and reads from it the two spans playback needs.
 * pathFor picks the file beside the index file, or, for a numbered part folder whose parent is the
 * same session's folder, the one in that parent. scan reads an opened file line by line: cleanLine
 * strips each line, and parseLine tries it against each key still missing. Scanning stops once
 * both keys are found, at the end, on a failed read or once the size budget is spent; isUsableSpan
 * then judges each span found.
 */
#include "ModuleParameterFile.hpp"

#include "core/SarvikDeviceInfo.hpp"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QStringList>

const QString ModuleParameterFile::fileName = QStringLiteral("sarvik_parameter_file.par");

namespace {

const QString sessionFolderPrefix = QStringLiteral("sarvik_recording_");

// "sarvik_recording_<time>_<id>", where marker is "_<id>".
bool isNamedForSession(const QString& name, const QString& marker)
{
    // The length test needs at least one character between prefix and marker: with marker "_42",
    // "sarvik_recording__42" (20 = 17 + 3) fails and "sarvik_recording_T_42" passes.
    return name.startsWith(sessionFolderPrefix) && name.endsWith(marker)
        && name.size() > sessionFolderPrefix.size() + marker.size();
}

// The name without its last "_<n>"; null when it does not end so.
QString withoutNumber(const QString& name)
{
    // Only the text after the last '_' counts: "a_b_12" gives "a_b", while "a_", "a_1x" and a name
    // with no '_' give a null text, which callers test with isNull.
    const int separator = name.lastIndexOf(QLatin1Char('_'));
    if (separator < 0 || separator + 1 == name.size())
        return QString();
    for (int i = separator + 1; i < name.size(); ++i)
        if (!name.at(i).isDigit())
            return QString();
    return name.left(separator);
}

} // namespace

// An existing file beside the index file always wins, and an empty session id leaves no marker to
// match, so the path beside is taken.
QString ModuleParameterFile::pathFor(const QString& indexFolder, const QString& sessionId)
{
    const QDir folder(indexFolder);
    const QString beside = folder.absoluteFilePath(fileName);
    if (QFileInfo::exists(beside) || sessionId.isEmpty())
        return beside;
    // "_<id>" closes the session folder's name, "_<id>_<n>" a part folder's.
    const QString marker = QLatin1Char('_') + sessionId;
    // The index folder itself is taken as the part folder and its parent as the session folder.
    const QFileInfo part(folder.absolutePath());
    const QFileInfo session(part.absolutePath());
    const QString partStem = withoutNumber(part.fileName());
    const QString sessionName = session.fileName();
    const bool isPart = !partStem.isNull() && isNamedForSession(partStem, marker);
    // The session folder may carry its own "_<k>", so its name is tried both as it is and with the
    // number stripped.
    const bool isSession
        = isNamedForSession(sessionName, marker) || isNamedForSession(withoutNumber(sessionName), marker);
    // The last test rejects a part folder whose parent resolves to the very same path.
    if (!isPart || !isSession || part.absoluteFilePath() == session.absoluteFilePath())
        return beside;
    const QString above = QDir(session.absoluteFilePath()).absoluteFilePath(fileName);
    return QFileInfo::exists(above) ? above : beside;
}

QString ModuleParameterFile::cleanLine(QString line)
{
    // "RangeVec = {0.2, 9.4};\n" becomes "RangeVec=0.2,9.4".
    for (const QChar removed : { QChar(' '), QChar(';'), QChar('\n'), QChar('{'), QChar('}') })
        line.remove(removed);
    return line;
}

std::optional<QList<float>> ModuleParameterFile::parseLine(const QString& cleanedLine, const QString& key)
{
    // Testing for the key with its '=' keeps "RangeVecX=1,2" from matching "RangeVec".
    if (!cleanedLine.startsWith(key + QLatin1Char('=')))
        return std::nullopt;
    const QStringList sides = cleanedLine.split(QLatin1Char('='));
    if (sides.size() != 2)
        return std::nullopt;
    QList<float> values;
    // A trailing comma or an empty value leaves an empty piece, which does not parse, so the whole
    // line gives nothing.
    for (const QString& piece : sides.at(1).split(QLatin1Char(','))) {
        bool ok = false;
        const float value = piece.toFloat(&ok);
        if (!ok)
            return std::nullopt;
        values.append(value);
    }
    if (values.isEmpty())
        return std::nullopt;
    return values;
}

ModuleParameterFile::Contents ModuleParameterFile::scan(QIODevice& input)
{
    Contents found;
    // readLine(n) reads at most n - 1 bytes, so a budget of 1 could read nothing; a line longer
    // than maxLineLength - 1 bytes is read in pieces, each parsed as a line of its own.
    qint64 budget = maxSize;
    while (!(found.rangeVector && found.zoneSpan) && !input.atEnd() && budget > 1) {
        const QByteArray raw = input.readLine(qMin(maxLineLength, budget));
        // Nothing at all, not even a line feed: the read failed.
        if (raw.isEmpty())
            break;
        budget -= raw.size();
        const QString line = cleanLine(QString::fromUtf8(raw));
        // Once a key is found, later lines with that key are skipped, so the first parseable one
        // decides.
        if (!found.rangeVector) {
            if (const auto values = parseLine(line, QStringLiteral("RangeVec"))) {
                // A parseable line with the wrong count ends the scan with an error; a key found
                // earlier stays in the result.
                if (values->size() != 2) {
                    found.error = QStringLiteral("invalid range vec format: ") + line;
                    return found;
                }
                found.rangeVector = values;
                continue;
            }
        }
        if (!found.zoneSpan) {
            if (const auto values = parseLine(line, QStringLiteral("ZoneSpan"))) {
                if (values->size() != 2) {
                    found.error = QStringLiteral("invalid zone span format: ") + line;
                    return found;
                }
                found.zoneSpan = values;
            }
        }
    }
    // This error also covers a scan cut short by the budget or a failed read.
    if (!(found.rangeVector && found.zoneSpan))
        found.error = QStringLiteral("failed to read required parameters from parfile");
    return found;
}

bool ModuleParameterFile::isUsableSpan(const QList<float>& span)
{
    // A span is a zone of the bins the recording plays with.
    return span.size() == 2
        && SarvikDeviceInfo::isUsableZone(span.at(0), span.at(1), SarvikDeviceInfo::defaultZoneStep);
}
