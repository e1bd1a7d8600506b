/*
 * Turns each refusal into a full line, a summary or nothing, through one ReportThrottle per source
 * kept in a map; flush tells what is left and drops the source.
 */
#include "recording/RefusalWarnings.hpp"

namespace Sarvik {

RefusalWarnings::RefusalWarnings(Clock::duration interval)
    : interval_(interval)
{ }

std::string RefusalWarnings::refused(
    const std::string& source, size_t size, const std::string& reason, Clock::time_point now)
{
    // try_emplace builds a source's throttle only at its first refusal; the last size and reason
    // are kept for the summary line.
    Source& s = sources_.try_emplace(source, interval_).first->second;
    s.last_size = size;
    s.last_reason = reason;
    switch (s.lines.report(now)) {
    case ReportThrottle::Telling::InFull:
        return source + ": message of " + std::to_string(size) + " bytes refused (" + reason + ")";
    case ReportThrottle::Telling::Summary:
        return summary(source, s.lines.summarised(), s);
    case ReportThrottle::Telling::Counted:
        break;
    }
    return {};
}

std::string RefusalWarnings::flush(const std::string& source)
{
    const auto found = sources_.find(source);
    if (found == sources_.end())
        return {};
    const uint64_t untold = found->second.lines.flush();
    std::string line = untold ? summary(source, untold, found->second) : std::string();
    // Erased, the source gets a fresh throttle, so its next refusal is told in full.
    sources_.erase(found);
    return line;
}

std::string RefusalWarnings::summary(const std::string& source, uint64_t count, const Source& s)
{
    return source + ": " + std::to_string(count) + (count == 1 ? " more message" : " more messages")
        + " refused (last: " + std::to_string(s.last_size) + " bytes, " + s.last_reason + ")";
}

} // namespace Sarvik
