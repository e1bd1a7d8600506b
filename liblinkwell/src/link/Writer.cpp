/*
 * Sends one command to the module on the caller's thread through ModuleIo::write, looping over
 * partial writes until every byte is taken, the transport fails, nothing is taken for
 * no_progress_limit, or writes are aborted. abort_writes sets a flag under abort_mutex_ and wakes
 * wait_unless_aborted, so a write pausing between empty attempts ends at once. write turns any
 * bytes left unsent into an exception.
 */
#include "link/Writer.hpp"

#include <cassert>
#include <stdexcept>

#include "link/ModuleIo.hpp"
#include "log/ConsoleAndFileLogger.hpp"

Writer::Writer(Logger& logger, ModuleIo& io, Active* active)
    : logger_(logger)
    , io_(io)
    , active_(active)
{ }

Writer::~Writer()
{
    // The Active is only stopped here; active_ destroys it after this body runs.
    active_->stop();
}

void Writer::write(std::vector<uint8_t> bytes, std::chrono::seconds no_progress_limit)
{
    if (error_state_) {
        logger_.error("Failed to write all bytes to module: operation ignored due to error state");
        throw std::runtime_error("Failed to write all bytes to module in previous package\n");
    }
    if (logger_.logs(3)) {
        logger_.log(3, "sending: ");
        logger_.print_bytes(3, bytes);
    }
    const unsigned left = send_bytes(bytes, no_progress_limit);
    if (left > 0) {
        (logger_.serror() << "Failed to write all bytes to module"
                          << ", expected bytes written: " << bytes.size()
                          << ", actual bytes written: " << bytes.size() - left)
            .flush();
        throw std::runtime_error("Failed to write all bytes to module\n");
    }
    if (logger_.logs(3))
        logger_.log(3, "sent");
}

void Writer::abort_writes()
{
    {
        std::lock_guard<std::mutex> lock(abort_mutex_);
        aborted_ = true;
    }
    // Notifying after unlocking is enough: the waiter's predicate reads aborted_ under the mutex,
    // so the wakeup cannot be missed.
    abort_changed_.notify_all();
}

bool Writer::aborted()
{
    std::lock_guard<std::mutex> lock(abort_mutex_);
    return aborted_;
}

bool Writer::wait_unless_aborted(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(abort_mutex_);
    // wait_until returns true once aborted_ is set, so the negation is true only when the deadline
    // passed unaborted.
    return !abort_changed_.wait_until(lock, until, [this] { return aborted_; });
}

unsigned Writer::send_bytes(const std::vector<uint8_t>& bytes, std::chrono::seconds no_progress_limit)
{
    using Clock = std::chrono::steady_clock;
    unsigned left = static_cast<unsigned>(bytes.size());
    Clock::time_point last_progress = Clock::now();
    while (left > 0 && !aborted()) {
        const Clock::time_point attempt = Clock::now();
        // Example: 10 bytes with 4 already taken leaves left 6, so next is data + 4.
        const unsigned char* next = bytes.data() + (bytes.size() - left);
        const int written = io_.write(next, left);
        if (written < 0)
            break;
        if (written == 0) {
            logger_.log(3, "write to module timed out");
            // The limit counts from the last write that took bytes, not from the first attempt.
            if (Clock::now() - last_progress >= no_progress_limit)
                break;
            // A transport that gave up before its write_wait (one that can
            // never take these bytes) is asked again only after it.
            if (!wait_unless_aborted(attempt + ModuleIo::write_wait))
                break;
            continue;
        }
        assert(static_cast<unsigned int>(written) <= left
            && "static_cast<unsigned int>(bytesWritten) <= bytesLeft");
        // An I/O that claims more than it was given is broken; never step
        // past the end of the command for it.
        if (static_cast<unsigned>(written) > left)
            break;
        left -= static_cast<unsigned>(written);
        last_progress = Clock::now();
    }
    return left;
}
