/*
 * Sorts each report into full, counted or summary from the time of the last line and a running
 * count of untold reports.
 */
#include "recording/ReportThrottle.hpp"

namespace Sarvik {

ReportThrottle::ReportThrottle(Clock::duration interval)
    : interval_(interval)
{ }

ReportThrottle::Telling ReportThrottle::report(Clock::time_point now, uint64_t count)
{
    if (count == 0)
        count = 1;
    if (!told_) {
        told_ = true;
        last_line_ = now;
        // A first report standing for 3 tells one in full; 2 wait for the summary.
        untold_ += count - 1;
        return Telling::InFull;
    }
    untold_ += count;
    if (now - last_line_ < interval_)
        return Telling::Counted;
    last_line_ = now;
    summarised_ = untold_;
    untold_ = 0;
    return Telling::Summary;
}

bool ReportThrottle::quiet(Clock::time_point now) const
{
    return told_ && now - last_line_ < interval_;
}

uint64_t ReportThrottle::flush()
{
    const uint64_t untold = untold_;
    told_ = false;
    untold_ = 0;
    return untold;
}

} // namespace Sarvik
