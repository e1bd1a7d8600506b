// The zone a module reports, put on the grid the settings page offers
// (here 0.3 to 7.5 m in steps of 0.1, in the single precision the module
// reports in), and the longest zone the grid offers from its minimum.
#include "apps/ZoneGrid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ZoneGrid, ReportedValuesGoToTheNearestStepAndHalfwayToTheUsersChoice)
{
    const ZoneGrid grid(double(0.3f), double(7.5f), double(0.1f));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double reported;
        double chosen;
        double kept;
    } table[] = {
        { "on a step", double(7.5f), 7.5, 7.5 },
        { "a rounding error off a step", double(2.3f) + 1e-6, 2.3, 2.3 },
        { "nearer the step below", double(4.42f), 4.5, 4.4 },
        { "nearer the step above", double(4.48f), 4.4, 4.5 },
        { "halfway, the user chose the step above", double(7.45f), 7.5, 7.5 },
        { "halfway, the user chose the step below", double(7.45f), 7.4, 7.4 },
        { "below the minimum", -1.0, 0.3, 0.3 },
        { "above the maximum", 9.0, 7.5, 7.5 },
        { "no number: the user's choice", nan, 5.0, 5.0 },
        { "no number, nor a choice: the minimum", nan, nan, 0.3 },
    };
    for (const auto& row : table)
        EXPECT_EQ(row.kept, grid.snap(row.reported, row.chosen)) << row.what;

    // Without an increment there is no grid: the value stays within the
    // limits.
    const ZoneGrid none(0.5, 2.5, 0.0);
    EXPECT_EQ(1.23, none.snap(double(1.23f), 1.0));
    EXPECT_EQ(2.5, none.snap(3.0, 1.0));
}

// The default zone of every application: from the minimum, as long as the
// application allows, and on the grid, so that the settings page's slider
// holds it as it is (snapping the end leaves it, and its length keeps to
// the limit). Before, the embedded platform's zone ended 9.8 m from -0.4 m,
// between two bins: the page showed -0.40 to 9.37 m, its Defaults -0.35 to
// 9.43 m, and the chip ran 9.825 m, longer than the application allows.
TEST(ZoneGrid, LongestZoneFromTheMinimumLiesOnTheGrid)
{
    const double chipBin = 0.05144032835;
    const struct {
        const char* what;
        double minimum, maximum, increment, maxLength;
        double end;
    } table[] = {
        { "a whole number of steps", 0.4, 5.0, 0.1, 4.6, 5.0 },
        { "short of the maximum", 0.5, 2.5, 0.1, 0.7, 1.2 },
        { "the nearest point too long: the one below", -0.4, 30.0, chipBin, 9.8, 9.373662 },
        { "the nearest point too long, from a minimum of its own", 0.4, 10.5, chipBin, 9.8, 10.173662 },
        { "the nearest point below", 0.4, 9.4, 0.0514, 9.0, 9.395 },
        { "the nearest point beyond the maximum: the maximum", 0.4, 2.5, chipBin, 2.1, 2.5 },
        { "no increment", 0.5, 2.5, 0.0, 0.7, 1.2 },
        { "no increment, longer than the maximum allows", 0.5, 2.5, 0.0, 5.0, 2.5 },
    };
    for (const auto& row : table) {
        const ZoneGrid grid(row.minimum, row.maximum, row.increment);
        const ZoneGrid::Zone zone = grid.longest(row.maxLength);
        EXPECT_EQ(row.minimum, zone.start) << row.what;
        EXPECT_NEAR(row.end, zone.end, 1e-9) << row.what;
        EXPECT_EQ(zone.end, grid.snap(zone.end, zone.end)) << row.what;
        EXPECT_LE(zone.end - zone.start, row.maxLength + 1e-6) << row.what;
    }
}
