// Tells a request's own answer from the late replies of earlier requests
// that gave up, among the packets its reply subscription catches, for a
// module that answers its commands in order.
//
// While an earlier request may still be answered (ReplyCatcher::Debt), the
// subscription catches the replies it awaited too, so its late reply is seen
// whatever this request awaits. Then:
//   - a packet that only an earlier request awaited is its late reply, and
//     is dropped;
//   - a packet that only this request awaits is its answer, at once;
//   - a packet that both await is held: it is the earlier request's late
//     reply when this request's answer follows it, and this request's
//     answer when the earlier late reply follows it instead, or when the
//     earlier debt expires or this request's deadline passes first.
// So a late reply is never taken for the next answer, and only a packet
// that could be either waits for what comes next, never past the time its
// debt runs out.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "link/ReplyCatcher.hpp"
#include <linkwell/Bytes.hpp>

class Logger;

class ReplySorter {
public:
    using Clock = std::chrono::steady_clock;

    // own: the request's debt, which holds the prefixes it awaits; earlier:
    // the debts still open when the request began, oldest first.
    ReplySorter(std::shared_ptr<ReplyCatcher::Debt> own, ReplyCatcher::Debts earlier, Logger& logger);

    // What the request's subscription catches: its own prefixes, then those
    // of every earlier debt.
    std::vector<Bytes> caught_prefixes() const;

    // Sorts the next packet caught: the request's answer once it is known,
    // nothing while it is not (a late reply dropped, or a packet held).
    std::optional<Bytes> sort(Bytes packet);

    // When the wait for the next packet must end: the deadline, or sooner
    // when the debt of a held packet runs out.
    Clock::time_point wait_until(Clock::time_point deadline) const;

    // Nothing more came in time: the packet held, if any, is the answer.
    std::optional<Bytes> take_held();

private:
    void drop(const Bytes& packet, const std::shared_ptr<ReplyCatcher::Debt>& debt);

    const std::shared_ptr<ReplyCatcher::Debt> own_;
    const ReplyCatcher::Debts earlier_;
    Logger& logger_;
    std::optional<Bytes> held_;
    std::shared_ptr<ReplyCatcher::Debt> held_for_;
};
