// bench/tests/BenchPeerAllocatorTest.cpp
//
// The peers' allocator serves a block the same way whatever the program
// freed before (glibc would otherwise move its thresholds at the first free
// of a large mapped block), and by the page heap's rules.
#include "bench/BenchPeerAllocator.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>

#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCHeapSettings.h"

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

TEST(PeerAllocatorTest, FollowsThePageHeapsRules)
{
    EXPECT_EQ(kPeerMapFromBytes, VHgc::GCHeap::kDedicatedRegionBlocks * VHgc::kBlockSize);
    EXPECT_EQ(kPeerKeepFreeBytes, VHgc::GCHeapSettings().keptFreeBlocks * VHgc::kBlockSize);
}

TEST(PeerAllocatorTest, ServesBlocksAlikeBeforeAndAfterALargeFree)
{
    if (!peerAllocatorFixed())
        GTEST_SKIP() << "malloc is not the C library's; its thresholds do not apply";
    struct Case {
        size_t bytes;
        bool mapped;
    };
    // Either side of glibc's default thresholds (128 KiB) and of the fixed
    // mapping threshold.
    const Case cases[] = {
        { size_t(256) << 10, false },
        { kPeerMapFromBytes - (size_t(64) << 10), false },
        { size_t(4) << 20, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Serving before = serve(c.bytes);
        // What a peer such as a growing std::vector leaves behind: a freed
        // mapped block larger than the one served.
        std::free(touchedBlock(size_t(8) << 20));
        const Serving after = serve(c.bytes);
        EXPECT_EQ(before.mapped, c.mapped);
        EXPECT_FALSE(before.trimmed);
        EXPECT_EQ(before.mapped, after.mapped);
        EXPECT_EQ(before.trimmed, after.trimmed);
    }
}

} // namespace
} // namespace vhbench
