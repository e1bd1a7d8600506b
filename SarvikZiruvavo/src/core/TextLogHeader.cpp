/*
 * Writes the zone and sensitivity lines of a recording's header and reads them back. Both
 * directions share one set of prefix and separator constants, so changing one changes both.
 * moduleSettings splits the header into lines, takes the last line that starts with each prefix,
 * and parses the rest of that line strictly. A field is left empty when its line is missing or
 * malformed.
 */
#include "TextLogHeader.hpp"

#include <QStringList>

namespace {

const QString zonePrefix = QStringLiteral("# Detection zone: ");
const QString zoneSeparator = QStringLiteral(" to ");
const QString sensitivityPrefix = QStringLiteral("# Sensitivity: ");

std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<TextLogHeader::Zone> zoneOf(const QString& values)
{
    // The split on " to " must give exactly two parts: "1.5 to 9" gives a zone, while "1.5 to 9 to
    // 3" or "1.5-9" gives none.
    const QStringList ends = values.split(zoneSeparator);
    if (ends.size() != 2)
        return std::nullopt;
    const std::optional<double> start = numberOf(ends.at(0));
    const std::optional<double> end = numberOf(ends.at(1));
    if (!start || !end)
        return std::nullopt;
    return TextLogHeader::Zone { *start, *end };
}

std::optional<quint32> sensitivityOf(const QString& value)
{
    bool ok = false;
    // A number beyond 32 bits fails to convert and leaves the sensitivity empty.
    const uint sensitivity = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return quint32(sensitivity);
}

} // namespace

QString TextLogHeader::zoneLine(double start, double end)
{
    // 'g' with 6 significant digits writes 0.4 as 0.4 and 12.3456789 as 12.3457, so a zone read
    // back can differ after the sixth digit.
    return zonePrefix + QString::number(start, 'g', 6) + zoneSeparator + QString::number(end, 'g', 6);
}

QString TextLogHeader::sensitivityLine(quint32 sensitivity)
{
    return sensitivityPrefix + QString::number(sensitivity);
}

TextLogHeader::ModuleSettings TextLogHeader::moduleSettings(const QByteArray& header)
{
    // Latin-1 maps each byte to one character, so any header bytes decode to some text.
    const QStringList lines = QString::fromLatin1(header).split(QLatin1Char('\n'));
    const auto lastValue = [&](const QString& prefix) -> std::optional<QString> {
        // Searching from the end lets the program's own line override a description line that
        // happens to start with the same prefix.
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->startsWith(prefix))
                return line->mid(prefix.size());
        return std::nullopt;
    };
    ModuleSettings settings;
    // Only the last zone line is tried: if it is malformed the zone stays empty, even when an
    // earlier line was well formed.
    if (const std::optional<QString> zone = lastValue(zonePrefix))
        settings.zone = zoneOf(*zone);
    if (const std::optional<QString> sensitivity = lastValue(sensitivityPrefix))
        settings.sensitivity = sensitivityOf(*sensitivity);
    return settings;
}
