#include "DescriptorLimit.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>

namespace {

// The numbers of the descriptors open, in order, the one that lists them
// left out.
std::vector<rlim_t> openNumbers()
{
    std::vector<rlim_t> numbers;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return numbers;
    for (const dirent* entry = ::readdir(folder); entry; entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") == std::string::npos && std::stoi(name) != ::dirfd(folder))
            numbers.push_back(rlim_t(std::stoul(name)));
    }
    ::closedir(folder);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

DescriptorLimit::DescriptorLimit()
{
    ::getrlimit(RLIMIT_NOFILE, &m_original);
}

DescriptorLimit::~DescriptorLimit()
{
    restore();
}

bool DescriptorLimit::allow(int spare)
{
    // A descriptor is refused when no number below the limit is free: the
    // limit lies `spare` numbers beyond those taken below it.
    rlimit limit = m_original;
    limit.rlim_cur = rlim_t(spare);
    for (rlim_t number : openNumbers())
        if (number < limit.rlim_cur)
            ++limit.rlim_cur;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

bool DescriptorLimit::restore()
{
    return ::setrlimit(RLIMIT_NOFILE, &m_original) == 0;
}

int DescriptorLimit::open()
{
    return int(openNumbers().size());
}
