// What the process holds right now, read from /proc: its threads, its open
// file descriptors and its resident memory. Tests compare the counts before and after an object
// has come and gone to show that it left nothing running or open. And the
// write system calls that the kernel has counted, which a slow device makes
// wait each, and the bytes that reads took.
#pragma once

#include <optional>

namespace testsupport {

int thread_count();
int open_descriptor_count();
// The process's resident set, in bytes ("/proc/self/statm"); 0 where it
// cannot be read.
long long resident_bytes();

// The write calls (of every kind) of the process ("/proc/self/io") or of
// the calling thread ("/proc/thread-self/io"); none where the kernel does
// not count them.
std::optional<long long> write_calls(const char* io_file);
// The bytes that read calls (of every kind) gave the process or the calling
// thread, as write_calls counts.
std::optional<long long> bytes_read(const char* io_file);

// Waits until both counts are back at the given ones (a thread that has been
// joined may linger in /proc for a moment); false when they are not after
// five seconds.
bool resources_back_to(int threads, int descriptors);

} // namespace testsupport
