// The module parameter file that the library stores with a recording session
// ("sarvik_parameter_file.par" in the session directory, once, also when the
// session is split into part folders): a text file of "key = value;" lines,
// of which playback reads two. "RangeVec" holds the range the module
// measured over, "ZoneSpan" the smallest zone start and the largest zone
// end, each as two numbers, in metres:
//
//   RangeVec = {0.2, 9.4};
//   ZoneSpan = {0.4, 5.0};
//
// The file comes from disk and is not trusted: files above maxSize are not
// read at all, lines are read at most maxLineLength bytes at a time.
#pragma once

#include <QList>
#include <QString>

#include <optional>

class QIODevice;

class ModuleParameterFile {
public:
    static const QString fileName;
    static constexpr qint64 maxSize = 1024 * 1024;
    static constexpr qint64 maxLineLength = 64 * 1024;

    // Where the parameter file of the session `sessionId`, whose index file
    // lies in `indexFolder`, is: beside the index file; else, when the
    // index file's folder is one of the session's numbered part folders
    // ("sarvik_recording_<time>_<id>_<n>", which a directory split makes)
    // and the folder above it is that session's folder
    // ("sarvik_recording_<time>_<id>", or the same with "_<k>" when a
    // folder of that name was there already), in the session folder. Never
    // further up, nor in a folder above one named otherwise or for another
    // session. The path beside the index file when neither holds a file of
    // that name (nothing is opened: the caller finds out what is there).
    static QString pathFor(const QString& indexFolder, const QString& sessionId);

    // What one scan found. `error` is empty when both keys were found.
    struct Contents {
        std::optional<QList<float>> rangeVector;
        std::optional<QList<float>> zoneSpan;
        QString error;
    };

    // Removes every space, ';', line feed, '{' and '}'.
    static QString cleanLine(QString line);
    // The numbers of a cleaned line "key=n,n,...": the line must begin with
    // the key and "=", hold exactly one "=", and every piece after it must
    // be a number. Nothing otherwise.
    static std::optional<QList<float>> parseLine(const QString& cleanedLine, const QString& key);
    // Reads lines until both keys have been found, the input ends or
    // maxSize bytes have been read. The first line of a key that parses
    // decides: it must hold exactly two numbers.
    static Contents scan(QIODevice& input);
    // Whether a span the scan found (a range vector or zone span) can be a
    // module's: the zone limits SarvikDeviceInfo::isUsableZone takes, with
    // the bins the recording plays with (SarvikDeviceInfo::defaultZoneStep)
    // as the step. The numbers parse whatever they are: "nan", "inf" and
    // 3e38 are numbers too, a reversed span would draw its axis upside down,
    // and a shorter one has no bin and an axis from "1.00 m" to "1.00 m".
    static bool isUsableSpan(const QList<float>& span);
};
