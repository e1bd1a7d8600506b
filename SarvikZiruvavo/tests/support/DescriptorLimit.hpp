// The limit on the descriptors this process may hold open (the soft
// RLIMIT_NOFILE), lowered for a test and restored when it goes. The limit is
// the whole process's: a test that lowers it far runs in a process of its
// own (a death test), so that nothing else runs short.
#pragma once

#include <sys/resource.h>

class DescriptorLimit {
public:
    DescriptorLimit();
    // Restores the limit found when made.
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    // Lets the process open exactly `spare` more than it holds now; false
    // when the system refuses.
    bool allow(int spare);
    bool restore();

    // The descriptors open now, the one that counts them left out.
    static int open();

private:
    rlimit m_original {};
};
