#include "FileDescriptors.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <sys/resource.h>

namespace {

// The descriptors open below `limit`, the one that counts them left out; -1
// when they cannot be counted, with errno telling why. Only those count: a
// descriptor is refused when no number below the limit is free, and one
// numbered above it (inherited from the parent process) takes none of them.
int openDescriptorsBelow(rlim_t limit)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    const int own = ::dirfd(folder);
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && number != own && rlim_t(number) < limit)
            ++count;
    }
    ::closedir(folder);
    return count;
}

} // namespace

int freeFileDescriptors()
{
    const int limit = fileDescriptorLimit();
    if (limit == INT_MAX)
        return INT_MAX;
    const int open = openDescriptorsBelow(rlim_t(limit));
    if (open < 0)
        return errno == EMFILE || errno == ENFILE ? 0 : INT_MAX;
    return limit > open ? limit - open : 0;
}

bool canSpareFileDescriptors(int count)
{
    return freeFileDescriptors() - fileDescriptorsKeptFree >= count;
}

int fileDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > rlim_t(INT_MAX))
        return INT_MAX;
    return int(limit.rlim_cur);
}
