// The heap's policy, seen through the C library's own counts: blocks the size
// of the smallest render target are mapped on their own and go back to the
// system when freed, and a frame's worth of small blocks freed at the top of
// the heap stays with it (the next frame takes them without faulting pages in).
#include "platform/base/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr long MB = 1024 * 1024;

// Read with plain system calls: a stdio stream would take heap memory of its
// own above the blocks under test and hold the heap's top in place.
long ResidentBytes() {
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return -1;
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long size = 0, resident = 0;
    if (length <= 0 || std::sscanf(text, "%ld %ld", &size, &resident) != 2) return -1;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(HeapPolicy, TargetSizedBlocksAreMappedAndGivenBackSmallBlocksStay) {
    platform::heap::ReturnLargeBlocksToSystem();

    // The colour target of a 914 x 514 view at half scale: 453 x 243 x 4 bytes.
    const std::size_t smallestTarget = 453u * 243u * 4u;
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* target = std::malloc(smallestTarget);
    ASSERT_NE(target, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + smallestTarget);
    std::free(target);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);

    // 8 MB of 64 KB blocks, written and freed last first as a frame's working
    // memory is, on a thread of their own (with a heap of its own, as the
    // device's threads have): the heap keeps them resident.
    long withBlocks = 0, afterFree = 0;
    std::thread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 128; ++i) blocks.push_back(std::memset(std::malloc(64 * 1024), 1, 64 * 1024));
        withBlocks = ResidentBytes();
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
        afterFree = ResidentBytes();
    }).join();
    EXPECT_GT(afterFree, withBlocks - MB) << "freed small blocks went back to the system";
}

}  // namespace
