// The module settings a recording's text header names: the lines as the
// applications write them, read back, and what a header from disk may hold
// instead.
#include "core/TextLogHeader.hpp"

#include "support/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A header as the applications write it, around the two settings lines.
QByteArray headerWith(const QString& description, const QString& settingsLines)
{
    // The description follows "# Log description: " unchanged, so one with line breaks adds lines
    // of its own ahead of the settings block, which the table relies on.
    return (QStringLiteral("# Log header\n#-------------------------------------\n# Application: Presence\n"
                           "# Log description: ")
        + description
        + QStringLiteral("\n# Device: Sarvik Osprey, USB\n#\n# Module settings\n"
                         "#-------------------------------------\n")
        + settingsLines + QStringLiteral("#-------------------------------------\n"))
        .toLatin1();
}

TEST(TextLogHeaderTest, SettingsLinesReadBackAsWritten)
{
    // A round trip: the lines are made by the same functions the applications use and read back by
    // moduleSettings.
    const QString lines = TextLogHeader::zoneLine(1.2, 5.1) + QLatin1Char('\n')
        + TextLogHeader::sensitivityLine(7) + QLatin1Char('\n');
    // The exact text is pinned, so headers already on disk stay readable.
    EXPECT_EQ(QStringLiteral("# Detection zone: 1.2 to 5.1"), TextLogHeader::zoneLine(1.2, 5.1));
    EXPECT_EQ(QStringLiteral("# Sensitivity: 7"), TextLogHeader::sensitivityLine(7));
    const TextLogHeader::ModuleSettings settings
        = TextLogHeader::moduleSettings(headerWith(QStringLiteral("kitchen"), lines));
    // zone is optional; the assertion stops the test before a missing zone would be dereferenced.
    ASSERT_TRUE(settings.zone);
    // Compared exactly: "1.2" written and parsed back gives the same double.
    EXPECT_EQ(1.2, settings.zone->start);
    EXPECT_EQ(5.1, settings.zone->end);
    EXPECT_EQ(std::optional<quint32>(7), settings.sensitivity);
}

// Rows expect only the settings block's lines to be read: valid-looking lines in the description
// are ignored, and when the block's lines are damaged nothing falls back to them.
TEST(TextLogHeaderTest, WhatAHeaderFromDiskMayHoldInstead)
{
    const struct {
        const char* what;
        QString description;
        QString settingsLines;
        // The zone read, as "start end"; empty: none.
        const char* zone;
        // nullopt means no sensitivity line was accepted.
        std::optional<quint32> sensitivity;
    } table[] = {
        { "a description that names settings of its own",
            QStringLiteral("x\n# Detection zone: 9 to 9.5\n# Sensitivity: 1"),
            QStringLiteral("# Detection zone: 0.8 to 2\n# Sensitivity: 4\n"), "0.8 2", 4u },
        { "no settings lines", QStringLiteral("x"), QString(), "", std::nullopt },
        { "the last lines damaged: not those of the description",
            QStringLiteral("# Detection zone: 1 to 2\n# Sensitivity: 3"),
            QStringLiteral("# Detection zone: 1 to\n# Sensitivity: -4\n"), "", std::nullopt },
        { "words for numbers", QStringLiteral("x"),
            QStringLiteral("# Detection zone: near to far\n# Sensitivity: high\n"), "", std::nullopt },
        { "three ends", QStringLiteral("x"), QStringLiteral("# Detection zone: 1 to 2 to 3\n"), "",
            std::nullopt },
        { "exponents", QStringLiteral("x"), QStringLiteral("# Detection zone: 1e-05 to 1e+30\n"),
            "1e-05 1e+30", std::nullopt },
    };
    for (const auto& row : table) {
        // Adds the row's text to any failure in this iteration.
        SCOPED_TRACE(row.what);
        const TextLogHeader::ModuleSettings settings
            = TextLogHeader::moduleSettings(headerWith(row.description, row.settingsLines));
        // QString::arg of a double uses 'g' with six significant digits: 0.8 and 2 give "0.8 2",
        // and 1e-05 and 1e+30 keep their exponents.
        const QString zone = settings.zone
            ? QStringLiteral("%1 %2").arg(settings.zone->start).arg(settings.zone->end)
            : QString();
        // A row expecting no zone has an empty text, which matches the empty QString made when
        // none was read.
        EXPECT_EQ(QString::fromLatin1(row.zone), zone);
        EXPECT_EQ(row.sensitivity, settings.sensitivity);
    }
}

} // namespace
