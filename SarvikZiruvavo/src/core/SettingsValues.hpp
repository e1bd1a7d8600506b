// Values read from the program's settings file, which a person may have
// edited or another program damaged: what is not one of the values the
// program writes there is not taken at its word.
#pragma once

#include <QVariant>

#include <optional>

class SettingsValues {
public:
    // A switch: "true", "false", "1" or "0" (in any case), or a boolean.
    // Anything else is no switch ("maybe" would otherwise read as true).
    static std::optional<bool> flag(const QVariant& stored);
    static bool flag(const QVariant& stored, bool fallback);
    // A whole number bounded to [low, high]; fallback when it is no whole
    // number. Read in 64 bits, so that a negative or huge number is bounded
    // instead of wrapping around.
    static quint32 boundedUnsigned(const QVariant& stored, qint64 low, qint64 high, quint32 fallback);
};
