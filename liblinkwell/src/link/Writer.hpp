// The sending end of a connection: writes one framed command to the module on
// the caller's thread and turns a short write into an exception.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "link/Active.hpp"

class Logger;
class ModuleIo;

class Writer {
public:
    // Takes ownership of active; the writer keeps it alive and stops it when
    // it goes, but never posts work to it.
    Writer(Logger& logger, ModuleIo& io, Active* active);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Throws std::runtime_error when the module did not take every byte: the
    // transport failed, took nothing for no_progress_limit (checked after
    // each empty attempt), or abort_writes was called. Empty attempts come at
    // most once per ModuleIo::write_wait: after a transport that answers
    // sooner the writer sleeps out the rest of the wait, so one that takes
    // nothing at once is asked a few times, never in a busy loop.
    void write(std::vector<uint8_t> bytes, std::chrono::seconds no_progress_limit);

    // Makes a write on another thread fail at once, also while it waits
    // between empty attempts, and every later write too. Safe on any thread.
    void abort_writes();

private:
    // Returns the number of bytes left unsent.
    unsigned send_bytes(const std::vector<uint8_t>& bytes, std::chrono::seconds no_progress_limit);
    bool aborted();
    // Waits until `until`; false, at once, when writes are aborted.
    bool wait_unless_aborted(std::chrono::steady_clock::time_point until);

    Logger& logger_;
    ModuleIo& io_;
    std::unique_ptr<Active> active_;
    // Nothing sets it: a failed write does not block the ones after it.
    bool error_state_ = false;
    std::mutex abort_mutex_;
    std::condition_variable abort_changed_;
    bool aborted_ = false;
};
