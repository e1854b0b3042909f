// player/core/platform/tests/SupportClassesTest.cpp: the growable pointer
// vector, the search of sorted integers, the chunk allocators and the
// rasteriser's per-band allocators.
#include "player/core/CorePlayer.h"
#include "player/core/platform/ChunkAllocator.h"
#include "player/core/platform/GrowablePointerVector.h"
#include "player/core/platform/PlayerRasterCaches.h"
#include "player/core/platform/tests/HeapFixture.h"
#include "player/movie/ScriptValueTable.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GCEnterScope.h"

namespace {

// Checks the growth, search and chunk arithmetic of the low-level containers, then how the raster
// caches keep their allocators between requests. Tests that need a collector heap build on
// HeapFixture and its m_gc. The two tests of refused sizes run inside an EnterFrame, whose run()
// returns false when the body is aborted, so a flag set after the call shows whether it ever
// returned. The band test asks for the same allocators repeatedly and compares pointers and chunk
// counts to tell a kept allocator from a new one.
TEST(GrowablePointerVector, GrowsToTheNextMultipleOfTwiceItsCapacity)
{
    struct Case {
        uint32_t start;
        uint32_t grownTo;
        uint32_t capacity;
    };
    // From capacity 4 the step is 8, so 9 becomes 16, and so does 8, because a size that is
    // already a multiple moves on to the next one. From 3 the step is 6 and 7 becomes 12. A zero
    // capacity has no step, so the requested 3 is taken exactly. A request that already fits, 4 in
    // 4, changes nothing.
    const Case cases[] = { { 4, 9, 16 }, { 0, 3, 3 }, { 4, 8, 16 }, { 4, 4, 4 }, { 3, 7, 12 } };
    for (const Case& c : cases) {
        GrowablePointerVector vector;
        vector.grow(c.start);
        vector.grow(c.grownTo);
        EXPECT_EQ(vector.capacity(), c.capacity) << c.start << " to " << c.grownTo;
    }
    // Each slot holds its own address, which gives two distinct non-null values that can be
    // recognised after the copy.
    void* borrowed[2] = { &borrowed[0], &borrowed[1] };
    GrowablePointerVector vector(borrowed, 2);
    vector.append(nullptr); // copies out of the borrowed block, which is never freed
    EXPECT_EQ(vector.count(), 3u);
    EXPECT_EQ(vector.at(1), &borrowed[1]);
}

TEST(SortedInts, IndexOrComplementOfTheInsertionPoint)
{
    const int32_t list[] = { 1, 3, 5 };
    // A missing value gives -(insertion point) - 1: 4 belongs at index 2 and gives -3, 6 belongs
    // at 3 and gives -4. The extra 1 keeps an insertion at index 0 apart from a match at index 0.
    const std::pair<int32_t, int32_t> cases[]
        = { { 3, 1 }, { 4, -3 }, { 0, -1 }, { 6, -4 }, { 1, 0 }, { 5, 2 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(searchSortedInts(list, 3, value), expected) << value;
    // An empty list has only insertion point 0, hence -1.
    EXPECT_EQ(searchSortedInts(list, 0, 7), -1);
}

using ChunkAllocatorTest = HeapFixture;

TEST_F(ChunkAllocatorTest, ElementsComeZeroedFromChunksUntilTheTableIsFull)
{
    ChunkAllocator allocator(16, 282, 2);
    uint8_t* first = nullptr;
    for (uint32_t i = 0; i < 2 * ChunkAllocator::kElementsPerChunk; ++i) {
        auto* element = static_cast<uint8_t*>(allocator.allocate());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element[15], 0);
        // Dirties the last byte so that the later checks can tell memory that was kept from memory
        // that was cleared.
        element[15] = 0xAB;
        first = first ? first : element;
    }
    EXPECT_EQ(allocator.chunkCount(), 2u);
    EXPECT_EQ(allocator.tableCapacity(), 2u);
    // A full table doubles instead of refusing; what was handed out stays.
    for (uint32_t i = 0; i < 3 * ChunkAllocator::kElementsPerChunk; ++i)
        ASSERT_NE(allocator.allocate(), nullptr) << i;
    // Two full chunks plus three more make five, and the table doubles from 2 to 4 to 8 to hold
    // them.
    EXPECT_EQ(allocator.chunkCount(), 5u);
    EXPECT_EQ(allocator.tableCapacity(), 8u);
    EXPECT_EQ(first[15], 0xAB);
    allocator.reset();
    // After a reset, allocation starts over at the very first element, which is zeroed again
    // before it is handed out.
    EXPECT_EQ(static_cast<uint8_t*>(allocator.allocate()), first);
    EXPECT_EQ(first[15], 0);
}

// A legacy-value table past its capacity limit is refused before anything
// is allocated.
using ScriptValueTableTest = HeapFixture;

TEST_F(ScriptValueTableTest, ATablePastItsCapacityLimitIsTheAllocationLimitAbort)
{
    VHgc::EnterFrame frame;
    bool made = false;
    const bool completed = frame.run([&] {
        // One past the limit is the smallest capacity that must be refused.
        ScriptValueTable::create(m_gc.get(), ScriptValueTable::kMostCapacity + 1);
        made = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(made);
}

TEST_F(ChunkAllocatorTest, ATableOf2To29EntriesIsTheAllocationLimitAbort)
{
    VHgc::EnterFrame frame;
    bool made = false;
    const bool completed = frame.run([&] {
        // Here the constant itself is already refused, with no 1 added.
        ChunkAllocator allocator(8, 0, ChunkAllocator::kMaxTableEntries);
        made = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(made);
}

TEST_F(ChunkAllocatorTest, ABandsRunAllocatorIsRemadeOnlyWhenItsItemCountChanges)
{
    enterPlayer(nullptr, [&] {
        VHgc::GCEnterScope enter(m_gc.get());
        CorePlayer player(m_gc.get());
        ChunkAllocator* run = nullptr;
        ChunkAllocator* temporary = nullptr;
        ChunkAllocator* edges = nullptr;
        player.rasterCaches().getRasterAllocators(3, &run, &temporary, &edges, 10);
        ASSERT_NE(run, nullptr);
        ASSERT_NE(edges, nullptr);
        EXPECT_EQ(run->value(), 282u);
        // Takes an element so that a kept allocator shows one chunk where a new one would show
        // none.
        run->allocate();
        ChunkAllocator* sameRun = nullptr;
        ChunkAllocator* sameTemporary = nullptr;
        ChunkAllocator* sameEdges = nullptr;
        player.rasterCaches().getRasterAllocators(3, &sameRun, &sameTemporary, &sameEdges, 10);
        EXPECT_EQ(sameRun, run);
        EXPECT_EQ(sameRun->chunkCount(), 1u); // kept with what it handed out
        // Copied now, since the next call remakes the run allocator and the old pointer must not
        // be read after it.
        const uint32_t elementSize = run->elementSize();
        // Going from 10 items to 11 enlarges the run's element, while the temporary and edge
        // allocators do not depend on the item count and stay.
        player.rasterCaches().getRasterAllocators(3, &sameRun, &sameTemporary, &sameEdges, 11);
        EXPECT_EQ(sameRun->chunkCount(), 0u);
        EXPECT_GT(sameRun->elementSize(), elementSize);
        EXPECT_EQ(sameTemporary, temporary);
        EXPECT_EQ(sameEdges, edges);
        // Band 16 gets a null run allocator, so callers must check the pointer.
        player.rasterCaches().getRasterAllocators(16, &sameRun, &sameTemporary, &sameEdges, 1);
        EXPECT_EQ(sameRun, nullptr);
        // Freed allocators are made afresh, empty, on the next request.
        temporary->allocate();
        player.rasterCaches().freeRasterAllocators();
        player.rasterCaches().getRasterAllocators(3, &sameRun, &sameTemporary, &sameEdges, 11);
        ASSERT_NE(sameTemporary, nullptr);
        EXPECT_EQ(sameTemporary->chunkCount(), 0u);
        EXPECT_EQ(sameRun->chunkCount(), 0u);
    });
}

} // namespace
