// player/movie/tests/FrameAllocatorTest.cpp: the per-frame bump allocator.
#include "player/movie/FrameAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(FrameAllocatorTest, CutsPaddedRequestsAndReusesChunksNextFrame)
{
    FrameAllocator allocator(64);
    auto* a = static_cast<uint8_t*>(allocator.alloc(10));
    auto* b = static_cast<uint8_t*>(allocator.alloc(1));
    EXPECT_EQ(b - a, 16) << "requests are padded to 8 bytes";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // 24 used: 40 more would end exactly at the chunk's end, which is not
    // strictly below it, so the request goes to a new chunk.
    auto* c = static_cast<uint8_t*>(allocator.alloc(40));
    EXPECT_EQ(allocator.chunkCount(), 2u);
    std::memset(c, 0xAB, 40);

    // A request larger than a chunk gets a chunk of its own size.
    auto* big = static_cast<uint8_t*>(allocator.alloc(1000, true));
    EXPECT_EQ(big[999], 0);
    EXPECT_EQ(allocator.chunkCount(), 3u);

    // The next frame reuses the kept chunks in order, zero-filled on request.
    allocator.reset();
    EXPECT_EQ(allocator.alloc(8), a);
    EXPECT_EQ(allocator.alloc(56), c) << "the second chunk is next";
    auto* again = static_cast<uint8_t*>(allocator.alloc(40, true));
    EXPECT_EQ(again, big) << "the large chunk serves a smaller request";
    EXPECT_EQ(again[0], 0);
    // A kept chunk too small for a request stays; a new one goes before it.
    allocator.reset();
    allocator.alloc(8);
    EXPECT_NE(allocator.alloc(500), c);
    EXPECT_EQ(allocator.chunkCount(), 4u);
}

} // namespace
