#include "ZoneGrid.hpp"

#include "apps/DeviceApp.hpp"

#include <algorithm>
#include <cmath>

namespace {

// How far from the middle between two grid points, in increments, a value
// still counts as halfway: the single-precision zone a module reports is a
// few millionths of an increment off.
constexpr double halfwayTolerance = 1e-3;
// How far, in metres, a zone may be longer than a length limit and still
// keep to it: the limits and the grid points are kept to the micrometre.
constexpr double lengthTolerance = 1e-6;

double toMicrometres(double metres)
{
    return std::round(metres * 1e6) / 1e6;
}

} // namespace

ZoneGrid::ZoneGrid(double minimum, double maximum, double increment)
    : m_minimum(minimum)
    , m_maximum(maximum)
    , m_increment(increment)
{ }

ZoneGrid ZoneGrid::of(const DeviceApp& app)
{
    return ZoneGrid(app.detectionZoneMin(), app.detectionZoneMax(), app.detectionZoneIncrement());
}

double ZoneGrid::bounded(double value) const
{
    if (!std::isfinite(m_minimum) || !std::isfinite(m_maximum) || m_maximum < m_minimum)
        return value;
    return std::clamp(value, m_minimum, m_maximum);
}

double ZoneGrid::snap(double reported, double chosen) const
{
    if (!std::isfinite(reported))
        reported = chosen;
    if (!std::isfinite(reported))
        return toMicrometres(bounded(m_minimum));
    if (!(m_increment > 0) || !std::isfinite(m_increment) || !std::isfinite(m_minimum))
        return toMicrometres(bounded(reported));

    const double steps = (reported - m_minimum) / m_increment;
    double below = std::floor(steps);
    const double fraction = steps - below;
    if (std::abs(fraction - 0.5) <= halfwayTolerance) {
        // Halfway: the reported value says nothing about the side, the
        // user's choice does.
        const double chosenSteps = (chosen - m_minimum) / m_increment;
        if (!std::isfinite(chosenSteps) || chosenSteps >= below + 0.5)
            below += 1;
    } else if (fraction > 0.5) {
        below += 1;
    }
    return toMicrometres(bounded(m_minimum + below * m_increment));
}

ZoneGrid::Zone ZoneGrid::zone(
    double reportedStart, double reportedEnd, double chosenStart, double chosenEnd) const
{
    return Zone { snap(reportedStart, chosenStart), snap(reportedEnd, chosenEnd) };
}

ZoneGrid::Zone ZoneGrid::longest(double maxLength) const
{
    const double start = bounded(m_minimum);
    const double farthest = m_minimum + maxLength;
    double end = snap(farthest, farthest);
    if (end - start > maxLength + lengthTolerance && m_increment > 0 && std::isfinite(m_increment))
        end = toMicrometres(bounded(m_minimum + std::floor(maxLength / m_increment) * m_increment));
    return Zone { start, end };
}
