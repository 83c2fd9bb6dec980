// The heap's policy, seen through the C library's own counts: blocks the size
// of the smallest render target are mapped on their own and go back to the
// system when freed, and a frame's worth of small blocks freed at the top of
// the heap stays with it (the next frame takes them without faulting pages in).
#include "platform/base/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

namespace {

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

    // 8 MB of 64 KB blocks, freed last first as a frame's working memory is:
    // the heap keeps what it grew by.
    std::vector<void*> blocks;
    for (int i = 0; i < 128; ++i) blocks.push_back(std::malloc(64 * 1024));
    const std::size_t heapWithBlocks = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    EXPECT_GE(mallinfo2().arena, heapWithBlocks) << "freed small blocks went back to the system";
}

}  // namespace
