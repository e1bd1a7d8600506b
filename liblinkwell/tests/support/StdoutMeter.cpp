/*
 * Points file descriptor 1 at a pipe whose read end a drainer thread empties, counting every byte
 * and keeping at most kept_ of the first ones. finish() puts the saved descriptor back, which
 * closes the pipe's last write end, so the drainer reads to end of file and can be joined. The
 * count is atomic and needs no lock; first_ is guarded by mutex_ because first_bytes() reads it
 * from another thread while the drainer appends.
 */
#include "support/StdoutMeter.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

StdoutMeter::StdoutMeter(std::size_t kept)
    : kept_(kept)
{
    // Both the C++ stream and the C buffer are flushed, so that output buffered before the meter
    // starts reaches the real standard output and is not counted.
    std::cout.flush();
    std::fflush(stdout);
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("StdoutMeter: no pipe");
    read_end_ = ends[0];
    // The duplicate keeps the real standard output open for finish() to restore.
    saved_stdout_ = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    drainer_ = std::thread([this] { drain(); });
}

StdoutMeter::~StdoutMeter()
{
    finish();
}

void StdoutMeter::finish()
{
    // saved_stdout_ is -1 once finish() has run, so the destructor's call after an explicit
    // finish() does nothing.
    if (saved_stdout_ < 0)
        return;
    std::cout.flush();
    std::fflush(stdout);
    // The pipe's last write end goes: the drain reads to its end and stops.
    ::dup2(saved_stdout_, STDOUT_FILENO);
    ::close(saved_stdout_);
    saved_stdout_ = -1;
    drainer_.join();
    ::close(read_end_);
}

std::string StdoutMeter::first_bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return first_;
}

void StdoutMeter::drain()
{
    char chunk[65536];
    for (;;) {
        // End of file stops the drain, an interrupted read is retried, and any other read error
        // ends it too.
        const ssize_t got = ::read(read_end_, chunk, sizeof chunk);
        if (got == 0)
            return;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return;
        bytes_ += static_cast<std::uint64_t>(got);
        std::lock_guard<std::mutex> lock(mutex_);
        // Appends only what still fits: with kept_ 10, 8 bytes held and 5 read, min(5, 10 - 8) = 2
        // bytes are added; once full, bytes are only counted.
        if (first_.size() < kept_)
            first_.append(chunk, std::min(static_cast<std::size_t>(got), kept_ - first_.size()));
    }
}

} // namespace testsupport
