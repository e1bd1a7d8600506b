// Measures what is written to standard output while it lives: the number
// of bytes and the first of them, without keeping the rest, so that a test
// of code that floods standard output costs neither disk nor memory (as
// capturing it to a file would).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class StdoutMeter {
public:
    // Keeps the first `kept` bytes.
    explicit StdoutMeter(std::size_t kept = 64 * 1024);
    // Ends the measure, if finish() has not.
    ~StdoutMeter();
    StdoutMeter(const StdoutMeter&) = delete;
    StdoutMeter& operator=(const StdoutMeter&) = delete;

    // Gives standard output back, once everything written to it so far has
    // been counted.
    void finish();
    // The bytes written so far (all of them after finish()).
    std::uint64_t bytes() const { return bytes_; }
    // The first bytes written.
    std::string first_bytes() const;

private:
    void drain();

    const std::size_t kept_;
    int saved_stdout_ = -1;
    int read_end_ = -1;
    std::atomic<std::uint64_t> bytes_ { 0 };
    mutable std::mutex mutex_;
    std::string first_;
    std::thread drainer_;
};

} // namespace testsupport
