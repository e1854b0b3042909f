// runtime/gc/tests/GCHeapTest.cpp
#include "runtime/gc/os/OSMemory.h"
#include "runtime/gc/tests/DeathTestSupport.h"
#include "runtime/gc/tests/HeapFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace VHgc {
namespace {

class GCHeapTest : public HeapFixture { };

TEST_F(GCHeapTest, FreeListIndexTable)
{
    const struct {
        size_t blocks;
        int list;
    } cases[] = { { 1, 0 }, { 15, 14 }, { 16, 15 }, { 23, 15 }, { 24, 16 }, { 31, 16 }, { 120, 28 },
        { 127, 28 }, { 128, 29 }, { 200, 29 }, { 5000, 29 } };
    for (const auto& c : cases)
        EXPECT_EQ(GCHeap::freeListIndex(c.blocks), c.list) << c.blocks << " blocks";
}

TEST_F(GCHeapTest, CreationGrowsByTheInitialSizeWithTableAndRecordBlock)
{
    GCHeap* h = makeHeap();
    EXPECT_EQ(h->blockCount(), 513u) << "512 blocks and one end entry";
    EXPECT_EQ(h->allocatedBlocks(), h->tableRunBlocks() + h->regionRecordBlocks());
    EXPECT_EQ(h->regionRecordBlocks(), 1u);
    EXPECT_EQ(h->highWaterBytes(), 513u * kBlockSize);
    EXPECT_TRUE(h->checkConsistency());
    EXPECT_EQ(GCHeap::create(defaultSettings()), nullptr) << "one heap per process";
}

TEST_F(GCHeapTest, RequestsComeFromTheListOfTheirSize)
{
    GCHeap* h = makeHeap();
    // Free runs of 1, 16 and 200 blocks, kept apart by runs in use.
    void* one = h->allocBlocks(1, GCHeap::kExpand);
    void* keep1 = h->allocBlocks(1, GCHeap::kExpand);
    void* sixteen = h->allocBlocks(16, GCHeap::kExpand);
    void* keep2 = h->allocBlocks(1, GCHeap::kExpand);
    void* twoHundred = h->allocBlocks(200, GCHeap::kExpand);
    void* keep3 = h->allocBlocks(1, GCHeap::kExpand);
    h->freeBlocks(one);
    h->freeBlocks(sixteen);
    h->freeBlocks(twoHundred);
    EXPECT_EQ(h->freeRunsOnList(0), 1u);
    EXPECT_EQ(h->freeRunsOnList(15), 1u);
    EXPECT_EQ(h->freeRunsOnList(29), 2u) << "the 200-block run and the rest of the heap";
    ASSERT_TRUE(h->checkConsistency());

    EXPECT_EQ(h->allocBlocks(1, 0), one);
    EXPECT_EQ(h->allocBlocks(16, 0), sixteen);
    EXPECT_EQ(h->allocBlocks(200, 0), twoHundred) << "list 29 is sorted: the smaller run fits first";
    EXPECT_EQ(h->freeRunsOnList(0), 0u);
    EXPECT_EQ(h->freeRunsOnList(15), 0u);
    EXPECT_EQ(h->freeRunsOnList(29), 1u);
    EXPECT_TRUE(h->checkConsistency());
    for (void* p : { one, keep1, sixteen, keep2, twoHundred, keep3 })
        h->freeBlocks(p);
    EXPECT_EQ(h->allocatedBlocks(), h->tableRunBlocks() + h->regionRecordBlocks());
    EXPECT_TRUE(h->checkConsistency());
}

TEST_F(GCHeapTest, ZeroBlocksFindNothing)
{
    GCHeap* h = makeHeap();
    EXPECT_EQ(h->allocBlocks(0, GCHeap::kExpand), nullptr);
}

TEST_F(GCHeapTest, AlignedRequestsStartOnAMultiple)
{
    GCHeap* h = makeHeap();
    for (size_t alignment : { 2u, 8u, 64u }) {
        void* p = h->allocBlocks(3, GCHeap::kExpand, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t(p) / kBlockSize) % alignment, 0u) << alignment;
        h->freeBlocks(p);
    }
    EXPECT_TRUE(h->checkConsistency());
}

TEST_F(GCHeapTest, LargeRequestGetsADedicatedRegionAndFreeingRestoresTheCounts)
{
    GCHeap* h = makeHeap();
    void* filler = h->allocBlocks(400, GCHeap::kExpand); // no free run of 300 is left
    const size_t committed = h->committedBlocks();
    const size_t allocated = h->allocatedBlocks();
    char* big = static_cast<char*>(h->allocBlocks(300, GCHeap::kExpand | GCHeap::kZero));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(h->dedicatedBlocks(), 300u);
    EXPECT_EQ(h->committedBlocks(), committed + 300);
    EXPECT_EQ(h->runSize(big), 300u);
    EXPECT_EQ(h->runContaining(big + 5000), nullptr) << "dedicated regions are not table runs";
    big[300 * kBlockSize - 1] = 1;
    h->freeBlocks(big);
    EXPECT_EQ(h->dedicatedBlocks(), 0u);
    EXPECT_EQ(h->committedBlocks(), committed);
    EXPECT_EQ(h->allocatedBlocks(), allocated);
    EXPECT_EQ(h->runSize(big), 0u);
    h->freeBlocks(filler);
    EXPECT_TRUE(h->checkConsistency());
}

// With kept free blocks, a freed dedicated region stays committed, whole,
// for the next request of its size: that request gets the same memory
// (cleared when it asks for zeroed memory), another size a fresh region.
// The oldest kept go first to stay within twice the kept free blocks.
TEST_F(GCHeapTest, FreedDedicatedRegionsWaitForTheirSizeWithinTwiceTheKeptBlocks)
{
    GCHeapSettings settings = defaultSettings();
    settings.keptFreeBlocks = 250; // 500 blocks of regions
    GCHeap* h = makeHeap(settings);
    void* filler = h->allocBlocks(400, GCHeap::kExpand); // no free run of 300 is left
    const size_t committed = h->committedBlocks();
    const size_t allocated = h->allocatedBlocks();

    char* first = static_cast<char*>(h->allocBlocks(300, GCHeap::kExpand));
    ASSERT_NE(first, nullptr);
    first[0] = 7;
    first[300 * kBlockSize - 1] = 7;
    h->freeBlocks(first);
    EXPECT_EQ(h->keptRegionBlocks(), 300u);
    EXPECT_EQ(h->dedicatedBlocks(), 0u);
    EXPECT_EQ(h->allocatedBlocks(), allocated);
    EXPECT_EQ(h->committedBlocks(), committed + 300) << "kept memory is still committed";
    EXPECT_EQ(h->runSize(first), 0u) << "a kept region is nobody's run";
    EXPECT_TRUE(h->checkConsistency());

    char* other = static_cast<char*>(h->allocBlocks(301, GCHeap::kExpand | GCHeap::kZero));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first) << "another size does not take it";
    EXPECT_EQ(h->keptRegionBlocks(), 300u);

    char* again = static_cast<char*>(h->allocBlocks(300, GCHeap::kExpand | GCHeap::kZero));
    EXPECT_EQ(again, first);
    EXPECT_EQ(h->keptRegionBlocks(), 0u);
    EXPECT_EQ(h->dedicatedBlocks(), 601u);
    EXPECT_EQ(h->runSize(again), 300u);
    EXPECT_EQ(again[0], 0) << "a zeroed request clears what the last owner left";
    EXPECT_EQ(again[300 * kBlockSize - 1], 0);
    EXPECT_TRUE(h->checkConsistency());

    // Both freed: 601 blocks do not fit 500, the older goes.
    h->freeBlocks(again);
    h->freeBlocks(other);
    EXPECT_EQ(h->keptRegionBlocks(), 301u);
    void* fresh = h->allocBlocks(300, GCHeap::kExpand);
    EXPECT_EQ(h->keptRegionBlocks(), 301u) << "the older one was given back";
    EXPECT_EQ(h->allocBlocks(301, GCHeap::kExpand), other);
    EXPECT_EQ(h->keptRegionBlocks(), 0u);
    EXPECT_EQ(h->dedicatedBlocks(), 601u);
    h->freeBlocks(fresh);
    EXPECT_TRUE(h->checkConsistency());
    h->freeBlocks(filler);
}

// Kept regions are nobody's memory: a free-memory request, a pass past a
// limit and the bare rule (no kept blocks) give them back, and a heap past a
// limit keeps none.
TEST_F(GCHeapTest, KeptRegionsGoBackWhenMemoryIsWanted)
{
    const struct {
        const char* name;
        size_t kept;
        size_t softLimitAfterFree; // 0: none
        bool freeMemoryRequest;
        size_t softLimitBeforeFree; // 0: none
        size_t keptAtEnd;
    } cases[] = {
        { "kept until asked", 700, 0, false, 0, 300 },
        { "a free-memory request", 700, 0, true, 0, 0 },
        { "a pass past the soft limit", 700, 600, false, 0, 0 },
        { "freed past the soft limit", 700, 0, false, 600, 0 },
        { "the bare rule", 0, 0, false, 0, 0 },
        { "larger than twice the kept blocks", 149, 0, false, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GCHeapSettings settings = defaultSettings();
        settings.keptFreeBlocks = c.kept;
        GCHeap* h = makeHeap(settings);
        void* filler = h->allocBlocks(400, GCHeap::kExpand);
        void* region = h->allocBlocks(300, GCHeap::kExpand);
        ASSERT_NE(region, nullptr);
        if (c.softLimitBeforeFree)
            h->setSoftLimit(c.softLimitBeforeFree);
        h->freeBlocks(region);
        if (c.softLimitAfterFree) {
            h->setSoftLimit(c.softLimitAfterFree);
            h->decommit();
        }
        if (c.freeMemoryRequest)
            h->signalFreeMemoryRequest(0xFFFFFFFFu);
        EXPECT_EQ(h->keptRegionBlocks(), c.keptAtEnd);
        EXPECT_TRUE(h->checkConsistency());
        h->freeBlocks(filler);
        GCHeap::destroy();
    }
}

// Regions of a large page or more start on a large-page boundary (so the
// system can back them with large pages), on the caller's multiple as well;
// smaller ones only on the caller's.
TEST_F(GCHeapTest, DedicatedRegionsOfALargePageStartOnItsBoundary)
{
    GCHeap* h = makeHeap();
    void* filler = h->allocBlocks(400, GCHeap::kExpand); // no free run of 300 is left
    constexpr size_t kLarge = kOSLargePageSize / kBlockSize;
    const struct {
        size_t blocks;
        size_t alignment;
        size_t boundary; // in blocks
    } cases[] = { { kLarge, 1, kLarge }, { kLarge + 37, 1, kLarge }, { 3 * kLarge + 1, 4, kLarge },
        { kLarge, 2 * kLarge, 2 * kLarge }, { kLarge, 3, 3 * kLarge }, { 300, 8, 8 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks aligned to " << c.alignment);
        char* p = static_cast<char*>(h->allocBlocks(c.blocks, GCHeap::kExpand, c.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(h->dedicatedBlocks(), c.blocks);
        EXPECT_EQ((uintptr_t(p) / kBlockSize) % c.boundary, 0u);
        EXPECT_EQ(h->runSize(p), c.blocks);
        EXPECT_EQ(p[0], 0);
        p[c.blocks * kBlockSize - 1] = 1;
        h->freeBlocks(p);
        EXPECT_EQ(h->dedicatedBlocks(), 0u);
    }
    h->freeBlocks(filler);
    EXPECT_TRUE(h->checkConsistency());
}

TEST_F(GCHeapTest, GrowthKeepsTheTableConsistent)
{
    // Where the table's pages move, and where it is copied (memory from the
    // C library, without reserved address space).
    for (const bool reserved : { true, false }) {
        SCOPED_TRACE(reserved ? "reserved address space" : "the C library's memory");
        GCHeapSettings settings = defaultSettings();
        settings.initialSize = 32;
        settings.useReservedAddressSpace = reserved;
        GCHeap* h = makeHeap(settings);
        std::vector<void*> runs;
        int tableMoves = 0;
        for (int i = 0; i < 60; ++i) {
            // Sizes that make the table move and new regions appear; every
            // other run is freed again, so free runs link into the table.
            const size_t tableBlocks = h->tableRunBlocks();
            runs.push_back(h->allocBlocks(size_t(1 + (i * 37) % 250), GCHeap::kExpand));
            ASSERT_NE(runs.back(), nullptr);
            std::memset(runs.back(), i + 1, kBlockSize);
            tableMoves += h->tableRunBlocks() != tableBlocks;
            if (i % 3 == 2) {
                h->freeBlocks(runs[size_t(i) - 1]);
                runs[size_t(i) - 1] = nullptr;
            }
            ASSERT_TRUE(h->checkConsistency()) << "after allocation " << i;
        }
        EXPECT_GT(tableMoves, 2);
        for (size_t i = 0; i < runs.size(); ++i) {
            if (runs[i]) {
                EXPECT_EQ(static_cast<char*>(runs[i])[kBlockSize - 1], char(i + 1)) << "run " << i;
            }
        }
        std::erase(runs, nullptr);
        for (size_t i = 0; i < runs.size(); i += 2)
            h->freeBlocks(runs[i]);
        ASSERT_TRUE(h->checkConsistency());
        for (size_t i = 1; i < runs.size(); i += 2)
            h->freeBlocks(runs[i]);
        EXPECT_EQ(h->allocatedBlocks(), h->tableRunBlocks() + h->regionRecordBlocks());
        EXPECT_TRUE(h->checkConsistency());

        // Every block left, the old tables' among them, reads zero when a
        // zeroed request takes it: the runs that go back clean are not cleared
        // again.
        std::vector<char*> blocks;
        while (char* block = static_cast<char*>(h->allocBlocks(1, GCHeap::kZero | GCHeap::kCanFail))) {
            blocks.push_back(block);
            ASSERT_EQ(std::count(block, block + kBlockSize, 0), std::ptrdiff_t(kBlockSize))
                << "block " << blocks.size();
        }
        EXPECT_GT(blocks.size(), 250u);
        for (char* block : blocks)
            h->freeBlocks(block);
        EXPECT_TRUE(h->checkConsistency());
        GCHeap::destroy();
    }
}

TEST_F(GCHeapTest, RunLookups)
{
    GCHeap* h = makeHeap();
    char* run = static_cast<char*>(h->allocBlocks(5, GCHeap::kExpand));
    EXPECT_EQ(h->runSize(run), 5u);
    EXPECT_EQ(h->runSize(run + kBlockSize), 0u) << "no run starts inside another";
    EXPECT_EQ(h->runContaining(run + 4 * kBlockSize + 17), run);
    int outside = 0;
    EXPECT_EQ(h->runContaining(&outside), nullptr);
    h->freeBlocks(run);
    EXPECT_EQ(h->runContaining(run + 17), nullptr) << "a free run holds nothing";
}

// A freed run goes back clean (it was cleared), so a zeroed request that
// takes it clears nothing: this is what makes that safe.
TEST_F(GCHeapTest, FreedMemoryReadsAsZero)
{
    GCHeap* h = makeHeap();
    char* run = static_cast<char*>(h->allocBlocks(3, GCHeap::kExpand));
    std::memset(run, 0xAB, 3 * kBlockSize);
    h->freeBlocks(run);
    char* again = static_cast<char*>(h->allocBlocks(3, GCHeap::kExpand));
    ASSERT_EQ(again, run);
    for (size_t i = 0; i < 3 * kBlockSize; ++i)
        ASSERT_EQ(again[i], 0) << "at byte " << i;
    h->freeBlocks(again);
}

// However a freed run is cleared (one block a sweep has just found dead in a
// small heap through the cache, everything else past it), it comes back
// reading as zero.
TEST_F(GCHeapTest, FreedRunsReadAsZeroInSmallAndLargeHeaps)
{
    struct Case {
        size_t runBlocks;
        size_t otherBlocksInUse; // 9 MB is past the small heap
        bool justSwept;
    };
    const Case cases[] = {
        { 1, 0, true },
        { 1, 0, false },
        { 2, 0, true },
        { 1, 2304, true },
        { 2, 2304, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.runBlocks << " block(s), " << c.otherBlocksInUse << " others, swept " << c.justSwept);
        GCHeap* h = makeHeap();
        void* others = c.otherBlocksInUse ? h->allocBlocks(c.otherBlocksInUse, GCHeap::kExpand) : nullptr;
        char* run = static_cast<char*>(h->allocBlocks(c.runBlocks, GCHeap::kExpand));
        std::memset(run, 0xAB, c.runBlocks * kBlockSize);
        void* runs[] = { run };
        h->freeBlockRuns(runs, 1, c.justSwept);
        char* again = static_cast<char*>(h->allocBlocks(c.runBlocks, GCHeap::kExpand));
        ASSERT_EQ(again, run);
        for (size_t i = 0; i < c.runBlocks * kBlockSize; ++i)
            ASSERT_EQ(again[i], 0) << "at byte " << i;
        h->freeBlocks(again);
        h->freeBlocks(others);
        EXPECT_TRUE(h->checkConsistency());
        GCHeap::destroy();
    }
}

// Runs given back together under one lock are freed as one by one: cleared,
// uncounted and merged with their free neighbours; null entries are skipped.
TEST_F(GCHeapTest, RunsFreedTogetherAreFreedAsOneByOne)
{
    GCHeap* h = makeHeap();
    const size_t allocatedBefore = h->allocatedBlocks();
    const size_t sizes[] = { 1, 2, 1, 3 };
    char* runs[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        runs[i] = static_cast<char*>(h->allocBlocks(sizes[i], GCHeap::kExpand));
        std::memset(runs[i], 0xAB, sizes[i] * kBlockSize);
        if (i > 0) {
            ASSERT_EQ(runs[i], runs[i - 1] + sizes[i - 1] * kBlockSize) << "the runs lie side by side";
        }
    }
    void* together[] = { runs[0], nullptr, runs[2], runs[3] };
    h->freeBlockRuns(together, 4);
    EXPECT_EQ(h->allocatedBlocks(), allocatedBefore + sizes[1]);
    h->freeBlocks(runs[1]);
    EXPECT_EQ(h->allocatedBlocks(), allocatedBefore);
    EXPECT_TRUE(h->checkConsistency());

    char* whole = static_cast<char*>(h->allocBlocks(7, GCHeap::kExpand));
    EXPECT_EQ(whole, runs[0]) << "the four merged into one free run";
    for (size_t i = 0; i < 7 * kBlockSize; ++i)
        ASSERT_EQ(whole[i], 0) << "at byte " << i;
    h->freeBlocks(whole);
    h->freeBlockRuns(together, 0);
    EXPECT_TRUE(h->checkConsistency());
}

TEST_F(GCHeapTest, HardLimitRefusesGrowthWithMayFail)
{
    GCHeapSettings settings = defaultSettings();
    settings.hardLimit = 1000;
    GCHeap* h = makeHeap(settings);
    RecordingListener listener;
    h->addOOMListener(&listener);
    size_t taken = 0;
    while (h->allocBlocks(100, GCHeap::kExpand | GCHeap::kCanFail))
        taken += 100;
    EXPECT_GE(taken, 400u);
    EXPECT_LE(h->heapSizeForLimits(), 1000u);
    EXPECT_EQ(h->status(), MemoryStatus::Normal);
    EXPECT_EQ(h->allocBlocks(600, GCHeap::kExpand | GCHeap::kCanFail), nullptr)
        << "no dedicated region past it";
    EXPECT_EQ(h->status(), MemoryStatus::Normal);
    ASSERT_FALSE(listener.changes.empty()) << "listeners were asked to free memory first";
    EXPECT_EQ(listener.changes.front(), std::make_pair(0, 0));
    h->removeOOMListener(&listener);
}

TEST_F(GCHeapTest, HardLimitWithoutMayFailAbortsOutOfMemory)
{
    GCHeapSettings settings = defaultSettings();
    settings.hardLimit = 1000;
    GCHeap* h = makeHeap(settings);
    useThreadsafeDeathTests();
    // No entry frame to return to: the process ends.
    EXPECT_DEATH(
        {
            logToStandardError();
            for (;;)
                h->allocBlocks(100, GCHeap::kExpand);
        },
        "error: out of memory");
}

TEST_F(GCHeapTest, DecommitGivesBackTheExcessOverAQuarterFree)
{
    GCHeapSettings settings = defaultSettings();
    settings.initialSize = 64;
    GCHeap* h = makeHeap(settings);
    std::vector<void*> runs;
    for (int i = 0; i < 20; ++i)
        runs.push_back(h->allocBlocks(100, GCHeap::kExpand));
    // Free whole runs until about 40 % of the heap is free.
    size_t freed = 0;
    while (h->freeBlockCount() * 100 < h->committedBlocks() * 38)
        h->freeBlocks(runs[freed++]);
    const size_t size = h->committedBlocks();
    const size_t free = h->freeBlockCount();
    ASSERT_LT(free * 100, size * 45);
    const size_t expected = (free * 100 - size * 25) / 100;

    h->decommit();
    EXPECT_EQ(h->decommittedBlocks(), expected);
    EXPECT_EQ(h->committedBlocks(), size - expected);
    EXPECT_TRUE(h->checkConsistency());
}

TEST_F(GCHeapTest, DecommitLeavesTheKeptFreeBlocksWithinTheLimits)
{
    // The same heap each time: 20 runs of 100 blocks, about 60 % freed.
    // Within the limits a pass leaves the kept free blocks committed; past
    // the soft limit it keeps none and gives back the whole excess.
    const struct {
        const char* name;
        size_t kept;
        bool softLimitPassed;
    } cases[] = {
        { "none kept", 0, false },
        { "fewer kept than the pass leaves", 200, false },
        { "more kept than the pass leaves", 1000, false },
        { "more kept than are free", 5000, false },
        { "past the soft limit nothing is kept", 1000, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GCHeapSettings settings = defaultSettings();
        settings.initialSize = 64;
        settings.keptFreeBlocks = c.kept;
        settings.softLimit = c.softLimitPassed ? 1500 : 0;
        GCHeap* h = makeHeap(settings);
        std::vector<void*> runs;
        for (int i = 0; i < 20; ++i)
            runs.push_back(h->allocBlocks(100, GCHeap::kExpand));
        for (int i = 0; i < 12; ++i)
            h->freeBlocks(runs[size_t(i)]);
        const size_t size = h->committedBlocks();
        const size_t free = h->freeBlockCount();
        ASSERT_GT(free * 100, size * 25);
        const size_t excess = (free * 100 - size * 25) / 100;
        const size_t kept = c.softLimitPassed ? 0 : c.kept;
        const size_t expected = free > kept ? std::min(excess, free - kept) : 0;

        h->decommit();
        EXPECT_EQ(h->decommittedBlocks(), expected);
        EXPECT_EQ(h->committedBlocks(), size - expected);
        EXPECT_TRUE(h->checkConsistency());
        for (size_t i = 12; i < runs.size(); ++i)
            h->freeBlocks(runs[i]);
        GCHeap::destroy();
    }
}

// Cycles on one heap, as a collector's give them: each takes up a burst of
// blocks over 500 live ones, frees it and ends with a pass. A burst the last
// two windows between passes both took stays committed for the next; a
// larger burst seen once, or any burst under the bare rule or past a limit,
// does not. The live blocks' own window (from the heap's start to its first
// pass) is the first of them.
TEST_F(GCHeapTest, DecommitKeepsABurstTheLastTwoCyclesTook)
{
    const struct {
        const char* name;
        size_t setting;
        std::vector<size_t> bursts; // blocks, in runs of 100
        size_t expectedKept; // at the last pass
        bool softLimitPassed = false;
        size_t cap = SIZE_MAX; // blocks a call of the last pass gives back
    } cases[] = {
        { "a burst two cycles took", 100, { 1500, 1500 }, 1500 },
        { "the smaller of the last two", 100, { 1500, 1500, 800 }, 800 },
        { "a larger burst seen once", 100, { 800, 800, 1500 }, 800 },
        { "the setting when it is larger", 1200, { 800, 800 }, 1200 },
        { "the bare rule keeps none", 0, { 1500, 1500 }, 0 },
        { "past the soft limit nothing is kept", 100, { 1500, 1500 }, 0, true },
        { "a pass cut short keeps the same", 100, { 1500, 1500 }, 1500, false, 50 },
        { "a pass cut short gives back the same", 100, { 800, 800, 1500 }, 800, false, 50 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GCHeapSettings settings = defaultSettings();
        settings.initialSize = 64;
        settings.keptFreeBlocks = c.setting;
        settings.softLimit = c.softLimitPassed ? 1200 : 0;
        GCHeap* h = makeHeap(settings);
        std::vector<void*> live;
        for (int i = 0; i < 5; ++i)
            live.push_back(h->allocBlocks(100, GCHeap::kExpand));
        h->decommit();
        for (size_t cycle = 0; cycle < c.bursts.size(); ++cycle) {
            std::vector<void*> burst;
            for (size_t b = 0; b < c.bursts[cycle]; b += 100)
                burst.push_back(h->allocBlocks(100, GCHeap::kExpand));
            for (void* run : burst)
                h->freeBlocks(run);
            if (cycle + 1 < c.bursts.size()) {
                h->decommit();
                continue;
            }
            const size_t size = h->committedBlocks();
            const size_t free = h->freeBlockCount();
            const size_t before = h->decommittedBlocks();
            ASSERT_GT(free * 100, size * 25);
            const size_t excess = (free * 100 - size * 25) / 100;
            size_t expected = free > c.expectedKept ? std::min(excess, free - c.expectedKept) : 0;
            if (expected < 32 && free > 32 + c.expectedKept)
                expected = 32;
            int calls = 0;
            while (h->decommit(c.cap) && ++calls < 1000) { }
            EXPECT_EQ(h->decommittedBlocks() - before, expected);
            EXPECT_TRUE(h->checkConsistency());
        }
        for (void* run : live)
            h->freeBlocks(run);
        GCHeap::destroy();
    }
}

// The same cycles from a caller whose cycles repeat (a collector after a
// cycle its budget started): a pass also keeps what brings the blocks in use
// back to the most in use in the last eight windows, so one long window
// among short ones stays committed until eight passes have gone by. Past a
// limit, under the bare rule or from other callers the burst rule alone holds.
TEST_F(GCHeapTest, DecommitAfterRepeatingCyclesKeepsTheRecentPeakInUse)
{
    const std::vector<size_t> shortAfterLong7 = { 1500, 200, 200, 200, 200, 200, 200, 200 };
    std::vector<size_t> shortAfterLong8 = shortAfterLong7;
    shortAfterLong8.push_back(200);
    const struct {
        const char* name;
        size_t setting;
        bool cyclesRepeat;
        std::vector<size_t> bursts; // blocks, in runs of 100, over 500 live ones
        size_t expectedKept; // at the last pass
        bool softLimitPassed = false;
    } cases[] = {
        { "a long window among short ones", 100, true, { 1500, 200, 200 }, 1500 },
        { "the same from another caller", 100, false, { 1500, 200, 200 }, 200 },
        { "the long window seven passes back", 100, true, shortAfterLong7, 1500 },
        { "the long window eight passes back", 100, true, shortAfterLong8, 200 },
        { "the burst rule when it keeps more", 100, true, { 1500, 1500 }, 1500 },
        { "the bare rule keeps none", 0, true, { 1500, 200, 200 }, 0 },
        { "past the soft limit nothing is kept", 100, true, { 1500, 200, 1500 }, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GCHeapSettings settings = defaultSettings();
        settings.initialSize = 64;
        settings.keptFreeBlocks = c.setting;
        settings.softLimit = c.softLimitPassed ? 1200 : 0;
        GCHeap* h = makeHeap(settings);
        std::vector<void*> live;
        for (int i = 0; i < 5; ++i)
            live.push_back(h->allocBlocks(100, GCHeap::kExpand));
        h->decommit(SIZE_MAX, c.cyclesRepeat);
        for (size_t cycle = 0; cycle < c.bursts.size(); ++cycle) {
            std::vector<void*> burst;
            for (size_t b = 0; b < c.bursts[cycle]; b += 100)
                burst.push_back(h->allocBlocks(100, GCHeap::kExpand));
            for (void* run : burst)
                h->freeBlocks(run);
            if (cycle + 1 < c.bursts.size()) {
                h->decommit(SIZE_MAX, c.cyclesRepeat);
                continue;
            }
            const size_t size = h->committedBlocks();
            const size_t free = h->freeBlockCount();
            const size_t before = h->decommittedBlocks();
            ASSERT_GT(free * 100, size * 25);
            const size_t excess = (free * 100 - size * 25) / 100;
            size_t expected = free > c.expectedKept ? std::min(excess, free - c.expectedKept) : 0;
            if (expected < 32 && free > 32 + c.expectedKept)
                expected = 32;
            h->decommit(SIZE_MAX, c.cyclesRepeat);
            EXPECT_EQ(h->decommittedBlocks() - before, expected);
            EXPECT_TRUE(h->checkConsistency());
        }
        for (void* run : live)
            h->freeBlocks(run);
        GCHeap::destroy();
    }
}

// The block marks of the last verbose heap map in out, by block address
// ('1' in use, '0' free, '-' decommitted or not yet committed).
std::map<uintptr_t, char> lastHeapMap(const std::string& out)
{
    std::map<uintptr_t, char> marks;
    size_t at = out.rfind("PARTITION 0\n");
    if (at == std::string::npos)
        return marks;
    std::istringstream lines(out.substr(at));
    std::string header, map;
    std::getline(lines, header);
    while (
        std::getline(lines, header) && header.find(" -  ") != std::string::npos && std::getline(lines, map)) {
        std::string base = header.substr(0, header.find(' '));
        while (base.rfind("0x0x", 0) == 0)
            base = base.substr(2); // the C library's %p brings its own 0x
        const uintptr_t start = std::strtoull(base.c_str(), nullptr, 16);
        for (size_t i = 0; i < map.size(); ++i)
            marks[start + i * kBlockSize] = map[i];
    }
    return marks;
}

// More runs than one batch of the OS layer takes, each fenced off by a block
// in use: the pass gives back exactly the runs the map shows decommitted,
// their memory really leaves, and the fences keep their bytes.
TEST_F(GCHeapTest, DecommitPassOverManyFencedRunsKeepsItsCountsTrue)
{
    constexpr size_t kRuns = 200;
    constexpr size_t kRunBlocks = 15;
    GCHeapSettings settings = defaultSettings();
    settings.initialSize = 64;
    settings.verbose = true;
    testing::internal::CaptureStdout();
    GCHeap* h = makeHeap(settings);
    std::vector<char*> fences, runs;
    for (size_t i = 0; i < kRuns; ++i) {
        fences.push_back(static_cast<char*>(h->allocBlocks(1, GCHeap::kExpand)));
        runs.push_back(static_cast<char*>(h->allocBlocks(kRunBlocks, GCHeap::kExpand)));
        std::memset(fences.back(), 0x5A, kBlockSize);
        std::memset(runs.back(), 0xAB, kRunBlocks * kBlockSize);
    }
    for (char* run : runs)
        h->freeBlocks(run);
    const size_t size = h->committedBlocks();
    const size_t free = h->freeBlockCount();
    const size_t expected = (free * 100 - size * 25) / 100;
    h->decommit();
    const std::map<uintptr_t, char> marks = lastHeapMap(testing::internal::GetCapturedStdout());
    ASSERT_GT(expected, (kPageRangeBatch + 1) * kRunBlocks) << "the pass must span more than one batch";
    EXPECT_EQ(h->decommittedBlocks(), expected);
    EXPECT_TRUE(h->checkConsistency());

    size_t decommittedInRuns = 0;
    for (char* run : runs) {
        for (size_t b = 0; b < kRunBlocks; ++b) {
            char* block = run + b * kBlockSize;
            const auto mark = marks.find(uintptr_t(block));
            ASSERT_NE(mark, marks.end());
            if (mark->second != '-')
                continue;
            ++decommittedInRuns;
            unsigned char resident = 1;
            ASSERT_EQ(mincore(block, kBlockSize, &resident), 0);
            EXPECT_EQ(resident & 1, 0) << "a decommitted block holds no memory";
        }
    }
    EXPECT_GE(decommittedInRuns, (kPageRangeBatch + 1) * kRunBlocks);
    for (char* fence : fences) {
        EXPECT_EQ(marks.at(uintptr_t(fence)), '1');
        ASSERT_EQ(uint8_t(fence[0]), 0x5A);
        ASSERT_EQ(uint8_t(fence[kBlockSize - 1]), 0x5A);
    }

    // Without growth, the runs come back from the decommitted ones, zeroed,
    // and with their memory (where the kernel fills pages on request). The
    // heap talks meanwhile, so the checks wait until it is quiet again.
    const bool fills = madvise(fences[0], kBlockSize, MADV_POPULATE_WRITE) == 0;
    std::vector<size_t> residentAtHandOut;
    testing::internal::CaptureStdout();
    for (char*& run : runs) {
        run = static_cast<char*>(h->allocBlocks(kRunBlocks, GCHeap::kZero | GCHeap::kCanFail));
        unsigned char pages[kRunBlocks] = {};
        if (run && mincore(run, kRunBlocks * kBlockSize, pages) == 0)
            residentAtHandOut.push_back(size_t(std::count_if(
                pages, pages + kRunBlocks, [](unsigned char page) { return (page & 1) != 0; })));
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(residentAtHandOut.size(), kRuns);
    for (size_t i = 0; i < kRuns; ++i) {
        if (fills) {
            EXPECT_EQ(residentAtHandOut[i], kRunBlocks) << "run " << i;
        }
        for (size_t at = 0; at < kRunBlocks * kBlockSize; at += 1021)
            ASSERT_EQ(runs[i][at], 0);
    }
    EXPECT_TRUE(h->checkConsistency());
    for (char* run : runs)
        h->freeBlocks(run);
    for (char* fence : fences)
        h->freeBlocks(fence);
}

TEST_F(GCHeapTest, DecommittedRunsAreCommittedAgainForNewRequests)
{
    GCHeapSettings settings = defaultSettings();
    settings.initialSize = 64;
    GCHeap* h = makeHeap(settings);
    char* run = static_cast<char*>(h->allocBlocks(200, GCHeap::kExpand));
    std::memset(run, 0x5A, 200 * kBlockSize);
    h->freeBlocks(run);
    h->decommit();
    const size_t decommitted = h->decommittedBlocks();
    ASSERT_GE(decommitted, 150u);
    // No growth allowed: only the decommitted run can serve this.
    char* again = static_cast<char*>(h->allocBlocks(150, GCHeap::kZero));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(h->decommittedBlocks(), decommitted - 150);
    for (size_t i = 0; i < 150 * kBlockSize; i += 997)
        ASSERT_EQ(again[i], 0);
    EXPECT_TRUE(h->checkConsistency());
    h->freeBlocks(again);
    EXPECT_TRUE(h->checkConsistency());
}

// A commit the system refuses leaves the heap whole and answers as a
// shortage does; the refused runs serve a later request, zeroed. The second
// case merges a decommitted run with a committed one that still holds bytes.
TEST_F(GCHeapTest, ARefusedCommitAnswersAsAShortageAndKeepsTheRuns)
{
    for (const bool mixed : { false, true }) {
        SCOPED_TRACE(mixed ? "a decommitted run merged with a committed one" : "one decommitted run");
        GCHeapSettings settings = defaultSettings();
        settings.initialSize = 64;
        GCHeap* h = makeHeap(settings);
        h->freeBlocks(h->allocBlocks(200, GCHeap::kExpand));
        char* first = static_cast<char*>(h->allocBlocks(100, 0));
        char* second = static_cast<char*>(h->allocBlocks(100, 0));
        ASSERT_EQ(second, first + 100 * kBlockSize) << "the test needs neighbours";
        std::memset(first, 0x5A, 200 * kBlockSize);
        h->freeBlocks(first);
        if (!mixed)
            h->freeBlocks(second);
        h->decommit();
        if (mixed)
            h->freeBlocks(second);
        // More than the committed free blocks hold: only a decommitted run,
        // or one merged from both kinds, can serve it.
        const size_t decommitted = h->decommittedBlocks();
        ASSERT_GT(decommitted, 0u);
        ASSERT_LT(h->freeBlockCount(), 190u);

        refuseNextCommits(1000); // the heap's retry after its shortage signal too
        EXPECT_EQ(h->allocBlocks(190, GCHeap::kZero | GCHeap::kCanFail), nullptr);
        refuseNextCommits(0);
        EXPECT_TRUE(h->checkConsistency());
        EXPECT_GE(h->decommittedBlocks(), decommitted);

        // Not a may-fail request: the shortage left the heap refusing those.
        char* again = static_cast<char*>(h->allocBlocks(190, GCHeap::kZero));
        ASSERT_NE(again, nullptr);
        for (size_t i = 0; i < 190 * kBlockSize; i += 509)
            ASSERT_EQ(again[i], 0) << "at " << i;
        EXPECT_TRUE(h->checkConsistency());
        h->freeBlocks(again);
        GCHeap::destroy();
    }
}

TEST_F(GCHeapTest, DecommitNeverGoesBelowTheInitialSize)
{
    GCHeapSettings settings = defaultSettings();
    settings.initialSize = 1024;
    GCHeap* h = makeHeap(settings);
    void* run = h->allocBlocks(900, GCHeap::kExpand);
    h->freeBlocks(run);
    h->decommit();
    EXPECT_GE(h->committedBlocks(), 1024u);
    h->decommit();
    EXPECT_GE(h->committedBlocks(), 1024u);

    GCHeapSettings small = defaultSettings();
    small.initialSize = 64;
    small.returnMemory = false;
    GCHeap::destroy();
    GCHeap* kept = makeHeap(small);
    void* other = kept->allocBlocks(200, GCHeap::kExpand);
    kept->freeBlocks(other);
    kept->decommit();
    EXPECT_EQ(kept->decommittedBlocks(), 0u) << "returning memory is switched off";
}

TEST_F(GCHeapTest, WithoutReservedAddressSpaceWholeRegionsGoBack)
{
    GCHeapSettings settings = defaultSettings();
    settings.initialSize = 64;
    settings.useReservedAddressSpace = false;
    GCHeap* h = makeHeap(settings);
    void* a = h->allocBlocks(100, GCHeap::kExpand);
    void* b = h->allocBlocks(300, GCHeap::kExpand);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(h->dedicatedBlocks(), 0u) << "no dedicated regions without reservations";
    ASSERT_TRUE(h->checkConsistency());
    const size_t before = h->blockCount();
    h->freeBlocks(b);
    h->freeBlocks(a);
    h->decommit();
    EXPECT_LT(h->blockCount(), before);
    EXPECT_GE(h->committedBlocks(), 64u);
    EXPECT_TRUE(h->checkConsistency());
}

TEST_F(GCHeapTest, VerboseHeapMapPrintsItsFormats)
{
    GCHeapSettings settings = defaultSettings();
    settings.verbose = true;
    testing::internal::CaptureStdout();
    GCHeap* h = makeHeap(settings);
    void* run = h->allocBlocks(3, GCHeap::kExpand);
    h->dumpHeap();
    h->freeBlocks(run);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("reserved new region, "), std::string::npos);
    EXPECT_NE(out.find("heap expanded by 512 pages\n"), std::string::npos);
    EXPECT_NE(out.find("Heap representation format: \n"
                       "region base address - commitTop/reserveTop\n"
                       "[0 == free, 1 == committed, - = uncommitted]*\n"
                       "PARTITION 0\n"),
        std::string::npos);
    // One line per region: base, commit top and reserve top, then the map:
    // the table and record block and the 3-block run in use, the rest free,
    // then the reserved but uncommitted blocks.
    EXPECT_THAT(out,
        ::testing::ContainsRegex("0x(0x)?[0-9a-f]+ -  0x(0x)?[0-9a-f]+/0x(0x)?[0-9a-f]+ \\[16777216\\]\n"
                                 "1{12}0{500}-{3584}\n"));
    EXPECT_NE(out.find("16777216 bytes reserved\n"), std::string::npos);
    EXPECT_NE(out.find("Total heap reservation: 16777216 bytes\n"), std::string::npos);
}

} // namespace
} // namespace VHgc
