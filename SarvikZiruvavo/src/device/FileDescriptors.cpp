#include "FileDescriptors.hpp"

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <sys/resource.h>

namespace {

// The descriptors open, the one that counts them left out; -1 when they
// cannot be counted, with errno telling why.
int openDescriptors()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    ::closedir(folder);
    return count - 1;
}

} // namespace

int freeFileDescriptors()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
    const int open = openDescriptors();
    if (open < 0)
        return errno == EMFILE || errno == ENFILE ? 0 : INT_MAX;
    const rlim_t free = limit.rlim_cur > rlim_t(open) ? limit.rlim_cur - rlim_t(open) : 0;
    return free > rlim_t(INT_MAX) ? INT_MAX : int(free);
}

bool canSpareFileDescriptors(int count)
{
    return freeFileDescriptors() - fileDescriptorsKeptFree >= count;
}
