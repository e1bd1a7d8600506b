// The text header the applications put at the start of every data file of
// their recordings (Latin-1 lines, each ended by "\n"): which application
// and module made the recording, and the module settings it was made with.
// A recording played back reads those settings from it: the detection zone
// and the sensitivity, which nothing else the recording holds keeps.
//
// A header comes from disk and is not trusted: a line that is not as the
// program writes it counts as absent.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class TextLogHeader {
public:
    // The two lines of the module settings, as written: "# Detection zone:
    // <start> to <end>" and "# Sensitivity: <n>", the metres in the shorter
    // of fixed and exponent notation with 6 significant digits.
    static QString zoneLine(double start, double end);
    static QString sensitivityLine(quint32 sensitivity);

    struct Zone {
        double start = 0.0;
        double end = 0.0;
    };
    struct ModuleSettings {
        std::optional<Zone> zone;
        std::optional<quint32> sensitivity;
    };
    // The zone and the sensitivity of a header. The last line of each
    // counts: the user's description, which comes before them, may hold
    // lines of its own.
    static ModuleSettings moduleSettings(const QByteArray& header);
};
