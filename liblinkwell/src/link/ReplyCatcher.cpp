/*
 * Queues the packets a reply subscription catches until the request's own debt is armed, and
 * afterwards settles the oldest matching debt, earlier ones before its own; a Debt counts as
 * outstanding from arm until settled or past its expiry.
 */
#include "link/ReplyCatcher.hpp"

#include <cstring>

ReplyCatcher::Debt::Debt(std::vector<Bytes> prefixes)
    : prefixes_(std::move(prefixes))
{ }

void ReplyCatcher::Debt::arm(std::chrono::seconds timeout)
{
    const Clock::time_point now = Clock::now();
    // Saturates at the clock's maximum so that a huge timeout cannot overflow now plus timeout;
    // such a debt never expires.
    until_ = timeout >= Clock::time_point::max() - now ? Clock::time_point::max() : now + timeout;
    armed_ = true;
}

bool ReplyCatcher::Debt::outstanding() const
{
    return armed_ && !settled_ && Clock::now() <= until_;
}

bool ReplyCatcher::Debt::could_be_paid_by(const Bytes& packet) const
{
    return outstanding() && awaits(prefixes_, packet);
}

ReplyCatcher::ReplyCatcher(std::weak_ptr<MessageQueue<Bytes>> queue, std::shared_ptr<Debt> own, Debts earlier)
    : queue_(std::move(queue))
    , own_(std::move(own))
    , earlier_(std::move(earlier))
{ }

bool ReplyCatcher::awaits(const std::vector<Bytes>& prefixes, const Bytes& packet)
{
    // A prefix longer than the packet never matches; an empty one matches any packet.
    for (const Bytes& prefix : prefixes)
        if (prefix.size() <= packet.size()
            && (prefix.empty() || std::memcmp(packet.data(), prefix.data(), prefix.size()) == 0))
            return true;
    return false;
}

std::shared_ptr<ReplyCatcher::Debt> ReplyCatcher::owed_for(const Debts& debts, const Bytes& packet)
{
    for (const auto& debt : debts)
        if (debt->could_be_paid_by(packet))
            return debt;
    return nullptr;
}

bool ReplyCatcher::operator()(const Bytes& packet) const
{
    if (std::shared_ptr<MessageQueue<Bytes>> queue = queue_.lock())
        if (queue->put_unless([this] { return own_->armed(); }, packet))
            return true;
    // The request has given up, or been answered and left: this is a late
    // reply, to it or, the module answering in order, to an earlier one.
    std::shared_ptr<Debt> owed = owed_for(earlier_, packet);
    // Earlier debts come first, matching a module that answers in order; the own debt is settled
    // only when no earlier one fits.
    if (!owed && own_->could_be_paid_by(packet))
        owed = own_;
    if (owed)
        owed->settle();
    return false;
}
