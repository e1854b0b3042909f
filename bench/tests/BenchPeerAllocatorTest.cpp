// bench/tests/BenchPeerAllocatorTest.cpp
//
// The peers' allocator serves a block the same way whatever the program
// freed before: the state glibc would otherwise change at the first free
// of a large mapped block.
#include "bench/BenchPeerAllocator.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>

namespace vhbench {
namespace {

// The blocks escape through it, so the compiler keeps each malloc and free.
void* volatile g_escaped = nullptr;

void* touchedBlock(size_t bytes)
{
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    g_escaped = block;
    return block;
}

struct Serving {
    bool mapped; // the block got a mapping of its own
    bool trimmed; // freeing it gave arena memory back to the system
};

Serving serve(size_t bytes)
{
    const struct mallinfo2 start = mallinfo2();
    void* block = touchedBlock(bytes);
    const struct mallinfo2 held = mallinfo2();
    std::free(block);
    const struct mallinfo2 end = mallinfo2();
    return { held.hblks > start.hblks, end.arena < held.arena };
}

TEST(PeerAllocatorTest, ServesBlocksAlikeBeforeAndAfterALargeFree)
{
    if (!peerAllocatorFixed())
        GTEST_SKIP() << "malloc is not the C library's; its thresholds do not apply";
    // Sizes either side of glibc's default thresholds (128 KiB), below the
    // fixed mapping threshold.
    for (const size_t bytes : { size_t(256) << 10, size_t(1) << 20, size_t(8) << 20 }) {
        SCOPED_TRACE(bytes);
        const Serving before = serve(bytes);
        // What a peer such as a growing std::vector leaves behind: a freed
        // block larger than the one served, still below the fixed threshold.
        std::free(touchedBlock(kPeerMapFromBytes / 2));
        const Serving after = serve(bytes);
        EXPECT_FALSE(before.mapped);
        EXPECT_FALSE(before.trimmed);
        EXPECT_EQ(before.mapped, after.mapped);
        EXPECT_EQ(before.trimmed, after.trimmed);
    }
}

} // namespace
} // namespace vhbench
