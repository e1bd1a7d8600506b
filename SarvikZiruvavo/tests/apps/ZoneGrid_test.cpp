// The zone a module reports, put on the grid the settings page offers
// (here 0.3 to 7.5 m in steps of 0.1, in the single precision the module
// reports in).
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
