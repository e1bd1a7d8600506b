// Keeps a stream of reports that can come in a flood (refused messages of a
// malformed stream, write failures of a full disk) to a few lines: the first
// report is told in full, the ones after it are counted and told together in
// one summary at most once per interval, and a flush tells what is counted
// and not yet told. One report may stand for several (a write that lost
// several records): the first of them is told in full, the others are
// counted.
//
// Not locked: each user keeps it on one thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace Sarvik {

class ReportThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // How a report is told.
    enum class Telling {
        InFull, // the first since the start or the last flush
        Counted, // not now: it goes into the next summary
        Summary, // a summary of `summarised()` reports, this one included
    };

    explicit ReportThrottle(Clock::duration interval = std::chrono::seconds(1));

    // `count` reports at once (at least 1).
    Telling report(Clock::time_point now, uint64_t count = 1);
    // The reports the last summary stands for.
    uint64_t summarised() const { return summarised_; }
    // Whether a report now would only be counted.
    bool quiet(Clock::time_point now) const;
    // The reports counted and not yet told, which the caller tells in a
    // summary; the next report is told in full again.
    uint64_t flush();

private:
    Clock::duration interval_;
    bool told_ = false;
    Clock::time_point last_line_;
    uint64_t untold_ = 0;
    uint64_t summarised_ = 0;
};

} // namespace Sarvik
