/*
 * Sorts the packets a request's subscription catches against the debts still open when it began,
 * holding at most one ambiguous packet together with the debt it might pay; the caller feeds
 * packets to sort, bounds its waits with wait_until and calls take_held when time runs out.
 */
#include "link/ReplySorter.hpp"

#include <algorithm>
#include <utility>

#include "log/ConsoleAndFileLogger.hpp"

ReplySorter::ReplySorter(std::shared_ptr<ReplyCatcher::Debt> own, ReplyCatcher::Debts earlier, Logger& logger)
    : own_(std::move(own))
    , earlier_(std::move(earlier))
    , logger_(logger)
{ }

std::vector<Bytes> ReplySorter::caught_prefixes() const
{
    std::vector<Bytes> caught = own_->prefixes();
    for (const auto& debt : earlier_)
        caught.insert(caught.end(), debt->prefixes().begin(), debt->prefixes().end());
    return caught;
}

std::optional<Bytes> ReplySorter::sort(Bytes packet)
{
    // Found before the own check so that a packet only an earlier request awaited also settles
    // that debt when dropped.
    std::shared_ptr<ReplyCatcher::Debt> owed = ReplyCatcher::owed_for(earlier_, packet);
    if (!ReplyCatcher::awaits(own_->prefixes(), packet)) {
        drop(packet, owed);
        // The late reply that the held packet was taken for: the held one
        // was the answer, sent before it.
        if (held_ && owed == held_for_)
            return take_held();
        return std::nullopt;
    }
    if (held_) {
        // An answer behind the held packet: that one was the late reply.
        drop(*held_, held_for_);
        held_.reset();
        held_for_.reset();
        // Asked again because dropping the held packet settled its debt: with two open earlier
        // debts A and B both matching, the new packet now falls to B, or to none and is the
        // answer.
        owed = ReplyCatcher::owed_for(earlier_, packet);
    }
    if (!owed)
        return packet;
    held_ = std::move(packet);
    held_for_ = std::move(owed);
    return std::nullopt;
}

ReplySorter::Clock::time_point ReplySorter::wait_until(Clock::time_point deadline) const
{
    return held_ ? std::min(deadline, held_for_->expiry()) : deadline;
}

std::optional<Bytes> ReplySorter::take_held()
{
    held_for_.reset();
    return std::exchange(held_, std::nullopt);
}

void ReplySorter::drop(const Bytes& packet, const std::shared_ptr<ReplyCatcher::Debt>& debt)
{
    if (debt)
        debt->settle();
    logger_.log(3, "dropping the late reply to a request that timed out");
    logger_.print_bytes(3, packet);
}
