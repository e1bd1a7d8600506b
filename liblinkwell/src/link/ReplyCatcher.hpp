// The callback of a request's reply subscription: it hands the packets the
// request catches to the request's queue, and once the request has given up
// it takes the next one as the late reply the request was owed.
//
// A request that times out leaves a debt: the module may still answer it
// within one more timeout. A late reply that comes before the next request
// has subscribed pays the debt here. The next request's subscription catches
// the replies of every debt still open besides its own (see ReplySorter),
// so a late reply that comes after it is seen there too, whatever the next
// request awaits.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "link/MessageQueue.hpp"
#include <linkwell/Bytes.hpp>

class ReplyCatcher {
public:
    using Clock = std::chrono::steady_clock;

    // What a request may still be owed once it has given up.
    class Debt {
    public:
        explicit Debt(std::vector<Bytes> prefixes);
        // The request gave up: a matching packet until one more timeout has
        // passed is its late reply.
        void arm(std::chrono::seconds timeout);
        bool armed() const { return armed_.load(); }
        void settle() { settled_ = true; }
        // Armed, not paid and not expired.
        bool outstanding() const;
        // When a late reply stops being owed; only meaningful once armed.
        Clock::time_point expiry() const { return until_; }
        // Whether the packet may be the late reply still owed.
        bool could_be_paid_by(const Bytes& packet) const;
        const std::vector<Bytes>& prefixes() const { return prefixes_; }

    private:
        const std::vector<Bytes> prefixes_;
        std::atomic<bool> armed_ { false };
        std::atomic<bool> settled_ { false };
        // Written once, before armed_ is set.
        Clock::time_point until_ {};
    };
    using Debts = std::vector<std::shared_ptr<Debt>>;

    // earlier: the debts of requests that gave up before this one, oldest
    // first, that its subscription also catches.
    ReplyCatcher(std::weak_ptr<MessageQueue<Bytes>> queue, std::shared_ptr<Debt> own, Debts earlier = {});

    // Runs for each packet that the subscription catches, on the reader
    // thread or, behind a packet for a callback, on the dispatcher thread;
    // never on two at once. Queues it while the request waits; once the
    // request has given up (its debt is armed under the queue's lock, so no
    // packet falls between the two), the packet pays the oldest open debt
    // it can. False when the packet was not queued.
    bool operator()(const Bytes& packet) const;

    // The oldest of the debts that the packet may pay, or null.
    static std::shared_ptr<Debt> owed_for(const Debts& debts, const Bytes& packet);
    // Whether the packet starts with one of the prefixes (an empty one
    // matches every packet).
    static bool awaits(const std::vector<Bytes>& prefixes, const Bytes& packet);

private:
    std::weak_ptr<MessageQueue<Bytes>> queue_;
    std::shared_ptr<Debt> own_;
    Debts earlier_;
};
