// What the process may still open, under a limit the test lowers for the
// time of the test.
#include "device/FileDescriptors.hpp"

#include "support/DescriptorLimit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(FileDescriptorsTest, CountsWhatTheLimitLeavesAndKeepsSomeFree)
{
    constexpr int spare = fileDescriptorsKeptFree + 4;
    // One numbered far beyond the limit below (as one a parent process
    // passes on may be) takes none of the numbers below it.
    const int high = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 500);
    ASSERT_GE(high, 500);
    DescriptorLimit limit;
    ASSERT_TRUE(limit.allow(spare));
    EXPECT_EQ(spare, freeFileDescriptors());
    EXPECT_TRUE(canSpareFileDescriptors(4));
    EXPECT_FALSE(canSpareFileDescriptors(5));

    std::vector<int> opened;
    for (int i = 0; i < spare; ++i)
        opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(std::all_of(opened.begin(), opened.end(), [](int fd) { return fd >= 0; }));
    // None is left, not even to count them with.
    EXPECT_EQ(0, freeFileDescriptors());
    EXPECT_FALSE(canSpareFileDescriptors(0));
    opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(-1, opened.back());

    for (int fd : opened)
        if (fd >= 0)
            ::close(fd);
    EXPECT_EQ(spare, freeFileDescriptors());
    ASSERT_TRUE(limit.restore());
    EXPECT_GT(freeFileDescriptors(), spare);
    ::close(high);
}

} // namespace
