/*
 * Counts the process's threads and open descriptors by listing the entries of its /proc/self/task
 * and /proc/self/fd directories, reads its resident pages from /proc/self/statm, and picks single
 * counters by name out of an io file. resources_back_to polls the two counts together through
 * eventually until both match, so a test can take the counts first, let an object come and go, and
 * then wait for them.
 */
#include "support/ProcessResources.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/SimulatedConnection.hpp"

namespace testsupport {

namespace {

// Every entry counts, whatever its type; a directory that cannot be opened throws
// std::filesystem::filesystem_error from the iterator's constructor.
int entries(const char* directory)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++count;
    return count;
}

} // namespace

int thread_count()
{
    return entries("/proc/self/task");
}

int open_descriptor_count()
{
    // The iterator's own descriptor is counted too, the same each time.
    return entries("/proc/self/fd");
}

long long resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    // statm starts with the total size in pages, then the resident pages; the first is read only
    // to step past it, and a failed read leaves resident at 0.
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

namespace {

// The file holds "name: value" pairs such as "rchar: 1234", so `field` must include the colon; the
// first matching name wins, and a missing file or a pair that does not parse ends the search with
// nothing.
std::optional<long long> io_count(const char* io_file, const std::string& field)
{
    std::ifstream io(io_file);
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == field)
            return value;
    return std::nullopt;
}

} // namespace

std::optional<long long> write_calls(const char* io_file)
{
    return io_count(io_file, "syscw:");
}

std::optional<long long> bytes_read(const char* io_file)
{
    return io_count(io_file, "rchar:");
}

bool resources_back_to(int threads, int descriptors)
{
    return eventually([&] { return thread_count() == threads && open_descriptor_count() == descriptors; },
        std::chrono::seconds(5));
}

} // namespace testsupport
