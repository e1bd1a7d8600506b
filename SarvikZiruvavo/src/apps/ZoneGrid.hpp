// The grid on which the settings page offers a detection zone: the
// application's zone minimum and whole increments from it, no further than
// its maximum (the range slider of the page snaps to the same points).
//
// An application stores the zone that the module reports after a configure.
// Put back on this grid first, that zone is the one the page shows and the
// one the next configure starts from, so it cannot walk away from what the
// user chose: the end is sent half an increment low, and a module that takes
// it as sent would otherwise lose half an increment on every Apply (and the
// page, snapping to the grid, would show yet another value than the stored
// one).
#pragma once

class DeviceApp;

class ZoneGrid {
public:
    ZoneGrid(double minimum, double maximum, double increment);
    // The grid of the application's zone minimum, maximum and increment.
    static ZoneGrid of(const DeviceApp& app);

    // The grid point nearest to the reported value, within the minimum and
    // the maximum, to the micrometre (so that it reads as it shows). A value
    // halfway between two points goes to the one nearer to what the user
    // chose; a reported value that is not a number gives the chosen one on
    // the grid. Without an increment the value is only kept within the
    // limits.
    double snap(double reported, double chosen) const;

    struct Zone {
        double start = 0.0;
        double end = 0.0;
    };
    // The reported zone on the grid, each end tied to the user's choice.
    Zone zone(double reportedStart, double reportedEnd, double chosenStart, double chosenEnd) const;

    // The longest zone from the minimum (as it is) that is no longer than
    // maxLength: to the grid point nearest to maxLength from the minimum
    // (the maximum, where that lies beyond it), or the one below where the
    // nearest lies beyond maxLength. The range slider keeps it as it is: a
    // length limit that is no whole number of increments otherwise leaves
    // an end that the slider moves to the nearest point and the length
    // limit then moves the other end. Without an increment: the minimum to
    // maxLength from it, within the maximum.
    Zone longest(double maxLength) const;

private:
    double bounded(double value) const;

    double m_minimum;
    double m_maximum;
    double m_increment;
};
