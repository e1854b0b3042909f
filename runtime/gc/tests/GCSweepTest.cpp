// runtime/gc/tests/GCSweepTest.cpp: destructor order, block release, lazy
// and eager sweeping, allocation during a sweep, and the collection entry
// points.
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCSizeClasses.h"
#include "runtime/gc/tests/GCFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>

namespace VHgc {
namespace {

class BigProbeForDestruction : public Probe {
public:
    using Probe::Probe;
    char payload[5000] = {};
};

class GCSweepTest : public GCFixture {
protected:
    // One cycle, without the lazy sweeps that a full collection finishes.
    void runCycle()
    {
        gc()->startIncrementalMark();
        gc()->finishIncrementalMark(false, true);
    }
};

TEST_F(GCSweepTest, AllDeadBlocksGoBackInTheSameSweepAfterTheirDestructorsInAddressOrder)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(sizeof(Probe)), AllocFinalized);
    std::vector<const void*> allocated;
    for (uint32_t i = 0; i < 2 * allocator.itemsPerBlock(); ++i)
        allocated.push_back(new (g, AllocFinalized) Probe(&log));
    ASSERT_EQ(allocator.blockCount(), 2u);
    const size_t owned = g->policy().ownedBlocks();
    const size_t inHeap = heap()->allocatedBlocks();

    runCycle();
    // Items are handed out in address order, block by block, and the sweep
    // walks blocks in creation order and items in address order.
    EXPECT_EQ(log.died, allocated);
    EXPECT_EQ(allocator.blockCount(), 0u);
    EXPECT_EQ(g->policy().ownedBlocks(), owned - 2);
    EXPECT_EQ(heap()->allocatedBlocks(), inHeap - 2) << "the pages are the heap's again";
    EXPECT_EQ(allocator.bytesInUse(), 0u);
    EXPECT_TRUE(g->checkBlocks());
}

TEST_F(GCSweepTest, PartlyLiveFinalizedBlockRunsDestructorsNowAndFreesLazily)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<1> roots(g);
    std::vector<Probe*> probes;
    for (int i = 0; i < 10; ++i)
        probes.push_back(new (g, AllocFinalized) Probe(&log));
    roots.slots[0] = probes[4];
    GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(sizeof(Probe)), AllocFinalized);

    runCycle();
    EXPECT_EQ(log.died.size(), 9u);
    EXPECT_FALSE(log.contains(probes[4]));
    ASSERT_NE(allocator.blocksAwaitingSweep(), nullptr);
    EXPECT_EQ(GC::markState(probes[0]), kMarkUnmarked) << "destroyed, memory not yet back";
    EXPECT_FALSE(GC::markByte(probes[0]) & kMarkFinalizable);

    g->sweep();
    EXPECT_EQ(allocator.blocksAwaitingSweep(), nullptr);
    EXPECT_EQ(GC::markState(probes[0]), kMarkFree);
    EXPECT_EQ(GC::markState(probes[4]), kMarkUnmarked) << "the live one lost its mark";
    EXPECT_EQ(allocator.bytesInUse(), GC::size(probes[4]));
    EXPECT_TRUE(g->checkBlocks());
}

// One block of a finalized class, item by item: L live (rooted), D dead
// with its destructor still to run, F destroyed and freed by hand before the
// cycle (as the zero-count reap leaves them), - never allocated (only at the
// block's end). The sweep reads the marks of the whole block at once where
// no destructor is due, so the cases put the deciding item at the first,
// eighth, ninth and last place of the block.
struct FinalizedBlockCase {
    const char* name;
    char fill;
    struct {
        int index; // below 0: from the end
        char kind;
    } at[2];
};

void PrintTo(const FinalizedBlockCase& c, std::ostream* os)
{
    *os << c.name;
}

const FinalizedBlockCase kFinalizedBlockCases[] = {
    { "AllFreedByHand", 'F', {} },
    { "OneLiveFirstAmongFreed", 'F', { { 0, 'L' } } },
    { "OneLiveNinthAmongFreed", 'F', { { 8, 'L' } } },
    { "OneLiveLastAmongFreed", 'F', { { -1, 'L' } } },
    { "OneDueFirstAmongFreed", 'F', { { 0, 'D' } } },
    { "OneDueEighthAmongFreed", 'F', { { 7, 'D' } } },
    { "OneDueLastAmongFreed", 'F', { { -1, 'D' } } },
    { "AllLiveTwoNeverAllocated", 'L', { { -2, '-' }, { -1, '-' } } },
    { "AllLiveButOneFreed", 'L', { { 5, 'F' } } },
    { "AllLiveButTheLastFreed", 'L', { { -1, 'F' } } },
    { "LiveFirstDueLast", 'F', { { 0, 'L' }, { -1, 'D' } } },
};

// The smallest class that holds a probe and keeps its mark bytes in its
// blocks (with pointers).
size_t probeSizeWithMarksInBlock()
{
    for (const GCSizeClass& c : kSizeClasses)
        if (c.size >= sizeof(Probe) && c.markBytesFitInline)
            return c.size;
    return 0;
}

class FinalizedBlockSweepTest : public GCSweepTest,
                                public testing::WithParamInterface<std::tuple<FinalizedBlockCase, bool>> { };

TEST_P(FinalizedBlockSweepTest, RunsTheDueDestructorsAndKeepsOrReleasesTheBlockAsItsItemsSay)
{
    const auto& [c, marksInBlock] = GetParam();
    GC* g = makeGC();
    // Pointer-free items keep their mark bytes outside the block.
    const uint32_t flags = marksInBlock ? AllocFinalized | AllocHasPointers : AllocFinalized;
    const size_t size = marksInBlock ? probeSizeWithMarksInBlock() : sizeof(Probe);
    GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(size), flags);
    ASSERT_EQ(allocator.markBytesInline(), marksInBlock);
    std::string kinds(allocator.itemsPerBlock(), c.fill);
    for (const auto& place : c.at)
        if (place.kind)
            kinds[place.index < 0 ? kinds.size() + place.index : size_t(place.index)] = place.kind;

    auto roots = std::make_unique<RootSlots<128>>(g);
    ASSERT_LE(kinds.size(), 128u);
    std::vector<Probe*> probes;
    std::vector<const void*> due;
    size_t live = 0;
    for (size_t i = 0; i < kinds.size() && kinds[i] != '-'; ++i) {
        Probe* probe = ::new (g->alloc(size, flags)) Probe(&deaths);
        probes.push_back(probe);
        if (kinds[i] == 'L')
            roots->slots[live++] = probe;
        else if (kinds[i] == 'D')
            due.push_back(probe);
    }
    ASSERT_EQ(allocator.blockCount(), 1u);
    const GCBlockHeader* block = blockHeaderOf(probes.front());
    for (size_t i = 0; i < probes.size(); ++i)
        if (kinds[i] == 'F')
            g->freeObject(probes[i]);
    const bool someDied = kinds.find_first_of("DF") != std::string::npos;

    runCycle();
    EXPECT_EQ(deaths.died, due);
    EXPECT_EQ(allocator.blockCount(), live > 0 ? 1u : 0u);
    EXPECT_EQ(allocator.blocksAwaitingSweep(), live > 0 && someDied ? block : nullptr);
    if (live > 0 && !someDied) {
        EXPECT_EQ(allocator.blocksWithFreeItems(), probes.size() < kinds.size() ? block : nullptr);
        for (const Probe* probe : probes)
            EXPECT_EQ(GC::markState(probe), kMarkUnmarked) << "its mark is cleared";
    }
    EXPECT_TRUE(g->checkBlocks());

    g->sweep();
    if (live > 0) {
        for (size_t i = 0; i < probes.size(); ++i)
            EXPECT_EQ(GC::markState(probes[i]), kinds[i] == 'L' ? kMarkUnmarked : kMarkFree) << i;
        EXPECT_EQ(allocator.bytesInUse(), live * allocator.itemSize());
    } else {
        EXPECT_EQ(allocator.bytesInUse(), 0u);
    }
    EXPECT_TRUE(g->checkBlocks());
    roots.reset();
}

INSTANTIATE_TEST_SUITE_P(Layouts, FinalizedBlockSweepTest,
    testing::Combine(testing::ValuesIn(kFinalizedBlockCases), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<FinalizedBlockCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "MarksInBlock" : "");
    });

TEST_F(GCSweepTest, LazySweepHappensWhenTheAllocatorNeedsItems)
{
    GC* g = makeGC();
    RootSlots<2> roots(g);
    GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(64), AllocHasPointers);
    std::vector<void*> objects;
    for (uint32_t i = 0; i < 2 * allocator.itemsPerBlock(); ++i)
        objects.push_back(g->alloc(64, AllocHasPointers));
    roots.slots[0] = objects.front();
    roots.slots[1] = objects.back();

    runCycle();
    size_t awaiting = 0;
    for (GCBlockHeader* b = allocator.blocksAwaitingSweep(); b; b = b->listNext)
        ++awaiting;
    EXPECT_EQ(awaiting, 2u);
    EXPECT_EQ(allocator.blocksWithFreeItems(), nullptr);

    // The next allocation sweeps one block and takes its free items.
    void* fresh = g->alloc(64, AllocHasPointers);
    EXPECT_EQ(allocator.blocksAwaitingSweep()->listNext, nullptr) << "one block still awaits";
    const GCBlockHeader* freshBlock = blockHeaderOf(fresh);
    EXPECT_TRUE(freshBlock == blockHeaderOf(objects.front()) || freshBlock == blockHeaderOf(objects.back()));
    EXPECT_EQ(allocator.blockCount(), 2u) << "no new block was needed";
    EXPECT_TRUE(g->checkBlocks());
}

class NullListener : public MemoryListener {
public:
    void reportAllocation(const void*, size_t) override { }
    void reportDeallocation(const void*, size_t) override { }
    void reportObjectType(const void*, uintptr_t) override { }
};

// Freeing the last live item of a block that awaits sweep sweeps the block
// at once, and the empty block goes back to the heap.
TEST_F(GCSweepTest, FreeingTheLastLiveItemOfABlockAwaitingSweepReleasesIt)
{
    GC* g = makeGC();
    RootSlots<1> roots(g);
    GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(64), AllocHasPointers);
    void* survivor = nullptr;
    for (uint32_t i = 0; i < allocator.itemsPerBlock(); ++i) {
        void* object = g->alloc(64, AllocHasPointers);
        if (i == 7)
            survivor = object;
    }
    roots.slots[0] = survivor;
    runCycle();
    ASSERT_EQ(allocator.blocksAwaitingSweep(), blockHeaderOf(survivor));
    const size_t owned = g->policy().ownedBlocks();

    NullListener listener;
    g->setMemoryListener(&listener); // explicit frees reclaim at once
    roots.slots[0] = nullptr;
    g->freeObject(survivor);
    g->setMemoryListener(nullptr);
    EXPECT_EQ(allocator.blocksAwaitingSweep(), nullptr);
    EXPECT_EQ(allocator.blockCount(), 0u);
    EXPECT_EQ(g->policy().ownedBlocks(), owned - 1);
    EXPECT_EQ(allocator.bytesInUse(), 0u);
    EXPECT_TRUE(g->checkBlocks());
}

TEST_F(GCSweepTest, EagerSweepingLeavesNoBlockAwaitingSweep)
{
    GCHeapSettings settings = defaultSettings();
    bool malformed = false;
    ASSERT_TRUE(settings.parseOption("-eagersweep", malformed, nullptr));
    GC* g = makeGC(nonIncremental(), settings);
    RootSlots<1> roots(g);
    for (int i = 0; i < 100; ++i)
        roots.slots[0] = g->alloc(64, AllocHasPointers);
    runCycle();
    bool anyAwaiting = false;
    g->forEachSizeClassAllocator(
        [&](GCSizeClassAllocator& a) { anyAwaiting |= a.blocksAwaitingSweep() != nullptr; });
    EXPECT_FALSE(anyAwaiting);
    EXPECT_EQ(GC::markState(roots.slots[0]), kMarkUnmarked);
}

// A destructor that allocates during the sweep: from a class the sweep has
// not reached, the object is marked so that the sweep keeps it; from one it
// has passed, it stays unmarked. Either way it is a normal, unmarked
// object once the sweep is over.
class AllocatingProbe : public Probe {
public:
    AllocatingProbe(DeathLog* log, void** late, void** early)
        : Probe(log)
        , m_late(late)
        , m_early(early)
    {
    }
    ~AllocatingProbe() override
    {
        GC* g = gc();
        *m_late = g->alloc(1968, AllocHasPointers); // class 39: swept after class 5
        std::memset(*m_late, 0x5A, 64);
        *m_early = g->alloc(8, AllocHasPointers); // class 0: already swept
    }

private:
    void** m_late;
    void** m_early;
};

TEST_F(GCSweepTest, ObjectsMadeDuringTheSweepSurviveIt)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<2> roots(g);
    new (g, AllocFinalized) AllocatingProbe(&log, &roots.slots[0], &roots.slots[1]);
    runCycle();
    ASSERT_EQ(log.died.size(), 1u);
    void* late = roots.slots[0];
    void* early = roots.slots[1];
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(GC::markState(late), kMarkMarked) << "kept by the pending sweep of its class";
    EXPECT_EQ(GC::markState(early), kMarkUnmarked);
    g->sweep();
    EXPECT_EQ(GC::markState(late), kMarkUnmarked);
    // Both are ordinary objects now: the roots keep them through a collection.
    collectWithoutStack();
    EXPECT_EQ(static_cast<unsigned char*>(late)[63], 0x5A);
    EXPECT_EQ(GC::markState(early), kMarkUnmarked);
    EXPECT_TRUE(g->checkBlocks());
}

class CollectingProbe : public Probe {
public:
    CollectingProbe(DeathLog* log, uint32_t* sweepsSeen)
        : Probe(log)
        , m_sweepsSeen(sweepsSeen)
    {
    }
    ~CollectingProbe() override
    {
        GC* g = gc();
        const uint32_t before = g->sweepCount();
        g->collect();
        g->collectionWork();
        m_sweepsSeen[0] = before;
        m_sweepsSeen[1] = g->sweepCount();
    }

private:
    uint32_t* m_sweepsSeen;
};

TEST_F(GCSweepTest, CollectFromADestructorDoesNothing)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    uint32_t sweepsSeen[2] = { 0, 99 };
    new (g, AllocFinalized) CollectingProbe(&log, sweepsSeen);
    collectWithoutStack();
    ASSERT_EQ(log.died.size(), 1u);
    EXPECT_EQ(sweepsSeen[0], 1u);
    EXPECT_EQ(sweepsSeen[1], 1u);
    EXPECT_EQ(g->sweepCount(), 1u);
}

TEST(GCImminenceTest, FractionIsClampedToAQuarterAndOne)
{
    const struct {
        double given;
        double used;
    } cases[] = { { 0.1, 0.25 }, { 0.25, 0.25 }, { 0.5, 0.5 }, { 1.0, 1.0 }, { 2.0, 1.0 }, { -3.0, 0.25 },
        { std::numeric_limits<double>::quiet_NaN(), 0.25 } };
    for (const auto& c : cases)
        EXPECT_EQ(GC::imminenceThreshold(c.given), c.used) << c.given;
}

TEST_F(GCSweepTest, CollectIfImminentComparesTheUsedPartOfTheAllowance)
{
    GC* g = makeGC(); // non-incremental: the whole allowance is one budget
    RootSlots<1> roots(g);
    auto allocateUntil = [&](double used) {
        while (g->policy().usedFraction() < used)
            roots.slots[0] = g->alloc(1968, 0);
    };
    allocateUntil(0.2);
    ASSERT_LT(g->policy().usedFraction(), 0.25);
    g->collectIfImminent(0.1); // taken as 0.25
    EXPECT_EQ(g->sweepCount(), 0u);
    allocateUntil(0.3);
    g->collectIfImminent(0.1);
    EXPECT_EQ(g->sweepCount(), 1u);

    allocateUntil(0.995);
    ASSERT_EQ(g->sweepCount(), 1u) << "the budget is not spent yet";
    g->collectIfImminent(2.0); // taken as 1: never more than all is used
    g->collectIfImminent(1.0);
    EXPECT_EQ(g->sweepCount(), 1u);
    g->collectIfImminent(0.99);
    EXPECT_EQ(g->sweepCount(), 2u);
}

TEST_F(GCSweepTest, FullCollectionLeavesNothingAwaitingSweep)
{
    GC* g = makeGC();
    RootSlots<1> roots(g);
    for (int i = 0; i < 1000; ++i) {
        void* object = g->alloc(24 + (i % 50) * 8, AllocHasPointers);
        if (i % 7 == 0)
            roots.slots[0] = object;
    }
    collectWithoutStack();
    bool anyAwaiting = false;
    g->forEachSizeClassAllocator(
        [&](GCSizeClassAllocator& a) { anyAwaiting |= a.blocksAwaitingSweep() != nullptr; });
    EXPECT_FALSE(anyAwaiting);
    EXPECT_TRUE(g->checkBlocks());
}

// Garbage that fills the first cycle's allowance of 2000 blocks. After the
// collection the allocation budget starts, the heap keeps committed what the
// next cycle takes again; a collection asked for before it (to free memory,
// or by the program) gives the free blocks back by the heap's own rule.
TEST_F(GCSweepTest, BudgetCyclesKeepTheirBlocksCommittedAndAskedCollectionsGiveThemBack)
{
    for (const bool budget : { true, false }) {
        SCOPED_TRACE(budget ? "a cycle the budget started" : "a collection asked for");
        GCInitialSettings settings = nonIncremental();
        settings.initialSize = 2000;
        GCHeapSettings heapSettings = defaultSettings();
        heapSettings.keptFreeBlocks = 1; // not the bare rule
        GC* g = makeGC(settings, heapSettings);
        size_t peakInUse = 0;
        for (int i = 0; i < 5000 || (budget && g->sweepCount() == 0); ++i) {
            peakInUse = std::max(peakInUse, heap()->allocatedBlocks());
            g->alloc(1000);
        }
        if (!budget)
            collectWithoutStack();
        ASSERT_EQ(g->sweepCount(), 1u);
        ASSERT_GT(peakInUse, 1200u);
        ASSERT_LT(heap()->allocatedBlocks(), peakInUse / 4);
        if (budget) {
            EXPECT_GE(heap()->committedBlocks(), peakInUse);
        } else {
            EXPECT_GT(heap()->decommittedBlocks(), 0u);
            EXPECT_LT(heap()->committedBlocks(), peakInUse / 2);
        }
        EXPECT_TRUE(g->checkBlocks());
        destroyGC();
        GCHeap::destroy();
    }
}

// Nothing the program holds survives: no quick list, cached block or
// leftover register keeps an item. What a fresh collector keeps is its own
// shared empty weak reference (an 8-byte plain object it traces itself),
// the one item left in the smallest plain class.
TEST_F(GCSweepTest, CollectionWithoutStackKeepsOnlyTheSharedEmptyWeakReference)
{
    GC* g = makeGC();
    void* const emptyWeakRef = g->emptyWeakRef();
    ASSERT_NE(emptyWeakRef, nullptr);
    GCSizeClassAllocator& smallestPlain = g->allocatorFor(0, 0);
    ASSERT_EQ(GC::size(emptyWeakRef), kClassSizes[0]);
    ASSERT_EQ(smallestPlain.bytesInUse(), kClassSizes[0]) << "a fresh collector holds only its own object";

    struct Case {
        size_t size;
        uint32_t flags;
    };
    const Case cases[] = {
        { 8, 0 },
        { 8, AllocHasPointers },
        { 16, 0 },
        { 16, AllocHasPointers },
        { 40, 0 },
        { 40, AllocHasPointers },
        { kMaxSmallSize, 0 },
        { kMaxSmallSize, AllocHasPointers },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " flags " << c.flags);
        GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(c.size), c.flags);
        // A block and a half, so that the allocator holds a full block and a
        // partly used one with items on its quick list.
        const uint32_t count = allocator.itemsPerBlock() + allocator.itemsPerBlock() / 2 + 1;
        for (uint32_t i = 0; i < count; ++i) {
            void** item = static_cast<void**>(g->alloc(c.size, c.flags));
            ASSERT_NE(item, nullptr);
            item[0] = emptyWeakRef; // a pointer into the heap, kept only by dead items
        }
        collectWithoutStack();
        EXPECT_EQ(g->getAllocatedBytes(), kClassSizes[0]);
        EXPECT_EQ(smallestPlain.bytesInUse(), kClassSizes[0]);
        EXPECT_EQ(GC::markState(emptyWeakRef), kMarkUnmarked) << "kept, and its mark cleared";
        EXPECT_TRUE(g->checkBlocks());
    }
}

size_t blocksAwaitingSweep(const GCSizeClassAllocator& allocator)
{
    size_t count = 0;
    for (GCBlockHeader* block = allocator.blocksAwaitingSweep(); block; block = block->listNext)
        ++count;
    return count;
}

// The incremental cycle's own final pause only finds the wholly dead blocks:
// a new block takes their pages first, the steps after the pause give back
// the rest, and marking starts again only once they are gone.
TEST_F(GCSweepTest, IncrementalPauseLeavesDeadBlocksToTheStepsAfterIt)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(64), AllocHasPointers);
    for (uint32_t i = 0; i < 3 * allocator.itemsPerBlock(); ++i)
        g->alloc(64, AllocHasPointers);
    const size_t owned = g->policy().ownedBlocks();

    g->startIncrementalMark();
    g->finishIncrementalMark(false, true, GC::SweptMemory::ReleaseLater);
    EXPECT_EQ(allocator.blockCount(), 0u);
    EXPECT_EQ(allocator.bytesInUse(), 0u);
    EXPECT_EQ(g->policy().ownedBlocks(), owned) << "found, not yet given back";
    EXPECT_TRUE(g->sweptMemoryPending());

    void* other = g->alloc(256, AllocHasPointers);
    EXPECT_EQ(g->policy().ownedBlocks(), owned - 3 + 1) << "the new block came after the release";
    EXPECT_NE(other, nullptr);

    int steps = 0;
    while (g->releasePendingSlice())
        ++steps;
    EXPECT_GE(steps, 1) << "the decommit was still due";
    EXPECT_FALSE(g->sweptMemoryPending());
    EXPECT_TRUE(g->checkBlocks());
    EXPECT_TRUE(heap()->checkConsistency());
}

// A block where everything survived yields no items: after a cycle in which
// everything survived, one allocation sweeps a bounded number of blocks and
// then takes a new one; the rest wait for later allocations or sweeps.
TEST_F(GCSweepTest, OneAllocationSweepsABoundedNumberOfSurvivingBlocks)
{
    GC* g = makeGC();
    GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(64), AllocHasPointers);
    const size_t blocks = GCSizeClassAllocator::kLazySweepsPerAllocation + 8;
    std::vector<void*> objects(blocks * allocator.itemsPerBlock());
    for (void*& object : objects)
        object = g->alloc(64, AllocHasPointers);
    auto root = std::make_unique<GCRoot>(g, objects.data(), objects.size() * sizeof(void*));

    runCycle();
    ASSERT_EQ(blocksAwaitingSweep(allocator), blocks);
    g->alloc(64, AllocHasPointers);
    EXPECT_EQ(blocksAwaitingSweep(allocator), blocks - GCSizeClassAllocator::kLazySweepsPerAllocation);
    EXPECT_EQ(allocator.blockCount(), blocks + 1);

    g->sweep();
    EXPECT_EQ(blocksAwaitingSweep(allocator), 0u);
    for (const void* object : objects)
        ASSERT_EQ(GC::markState(object), kMarkUnmarked);
    EXPECT_TRUE(g->checkBlocks());

    // Nothing was lost: the next cycle finds them all dead.
    root.reset();
    collectWithoutStack();
    EXPECT_EQ(allocator.bytesInUse(), 0u);
}

// The incremental cycle's own pause leaves the blocks of the allocators
// without destructors to the steps after it. A heap of 64-byte objects in
// blocks of four shapes (all dead, one live item, all live, all dead) and a
// last block half full (live and dead items by turns, the rest free, so it
// is the one allocation would take items from); live objects carry their
// own slot's number and a pattern, so one whose memory was freed or handed
// out twice shows it.
class ContinuedSweepTest : public GCSweepTest {
protected:
    static constexpr size_t kBlocks = 12;
    static constexpr uint8_t kPattern = 0xA7;

    void build(GC* g)
    {
        m_allocator = &g->allocatorFor(sizeClassIndex(64), AllocHasPointers);
        const uint32_t perBlock = m_allocator->itemsPerBlock();
        for (size_t b = 0; b < kBlocks; ++b)
            for (uint32_t i = 0; i < perBlock; ++i) {
                void* object = g->alloc(64, AllocHasPointers);
                if ((b % 4 == 1 && i == 3) || b % 4 == 2)
                    keep(object);
            }
        for (uint32_t i = 0; i < perBlock / 2; ++i) {
            void* object = g->alloc(64, AllocHasPointers);
            if (i % 2 == 0)
                keep(object);
        }
        ASSERT_EQ(m_allocator->blockCount(), kBlocks + 1);
    }
    void keep(void* object)
    {
        char* bytes = static_cast<char*>(object);
        const uint64_t slot = m_keptCount;
        std::memcpy(bytes + 8, &slot, sizeof slot);
        std::memset(bytes + 16, kPattern, 64 - 16);
        m_kept.at(m_keptCount++) = object;
    }
    // Drops a kept object from the roots.
    void drop(size_t index) { m_kept.at(index) = nullptr; }
    void rootKept(GC* g)
    {
        m_root = std::make_unique<GCRoot>(g, m_kept.data(), m_kept.size() * sizeof(void*));
    }
    uint64_t keptBytes() const
    {
        return 64
            * uint64_t(std::count_if(m_kept.begin(), m_kept.end(), [](void* p) { return p != nullptr; }));
    }
    void pauseLeavingBlocks(GC* g)
    {
        g->startIncrementalMark();
        g->finishIncrementalMark(false, true, GC::SweptMemory::SweepBlocksLater);
    }
    bool keptIntact() const
    {
        for (uint64_t slot = 0; slot < m_keptCount; ++slot) {
            const auto* bytes = static_cast<const uint8_t*>(m_kept[slot]);
            if (!bytes)
                continue;
            uint64_t written;
            std::memcpy(&written, bytes + 8, sizeof written);
            if (written != slot)
                return false;
            for (size_t i = 16; i < 64; ++i)
                if (bytes[i] != kPattern)
                    return false;
        }
        return true;
    }

    GCSizeClassAllocator* m_allocator = nullptr;
    // Scanned whole as a root: unused slots stay null.
    std::vector<void*> m_kept = std::vector<void*>(8192, nullptr);
    size_t m_keptCount = 0;
    std::unique_ptr<GCRoot> m_root;
};

TEST_F(ContinuedSweepTest, ThePauseVisitsNoBlockAndTheStepsFindWhatItsSweepWould)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    build(g);
    rootKept(g);
    const double liveBefore = g->policy().liveSize();
    pauseLeavingBlocks(g);
    EXPECT_TRUE(g->sweepContinues());
    EXPECT_EQ(m_allocator->blockCount(), kBlocks + 1) << "no block visited in the pause";
    EXPECT_EQ(g->policy().liveSize(), liveBefore) << "the live size waits for the visits";
    EXPECT_TRUE(g->checkBlocks());

    int steps = 0;
    while (g->sweepContinues() && steps < 1000) {
        EXPECT_TRUE(g->continueSweepSlice());
        ++steps;
    }
    EXPECT_FALSE(g->sweepContinues());
    EXPECT_FALSE(g->continueSweepSlice()) << "nothing left";
    EXPECT_EQ(m_allocator->blockCount(), kBlocks / 2 + 1);
    EXPECT_EQ(blocksAwaitingSweep(*m_allocator), kBlocks / 2 + 1);
    EXPECT_EQ(g->policy().liveSize(), double(g->getBytesInUse() + g->policy().externalBytes()));
    EXPECT_TRUE(g->checkBlocks());
    g->sweep();
    EXPECT_EQ(m_allocator->bytesInUse(), keptBytes());
    EXPECT_TRUE(keptIntact());
}

// The live size is what the sweep leaves; what the program makes before the
// last visit is the next cycle's first spending, not live data.
TEST_F(ContinuedSweepTest, WhatIsMadeBeforeTheLastVisitIsSpentNotLive)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    build(g);
    rootKept(g);
    pauseLeavingBlocks(g);
    ASSERT_TRUE(g->sweepContinues());
    // Within the budget the pause left, so no step of collection work runs.
    const uint64_t made = std::min<uint64_t>(uint64_t(g->policy().budget()) / 2, 2000 * 64) / 64 * 64;
    ASSERT_GT(made, 0u);
    for (uint64_t i = 0; i < made / 64; ++i)
        keep(g->alloc(64, AllocHasPointers));
    while (g->continueSweepSlice()) { }
    ASSERT_FALSE(g->sweepContinues());

    const GCPolicy& policy = g->policy();
    EXPECT_EQ(policy.liveSize(), double(g->getBytesInUse() + policy.externalBytes() - made));
    EXPECT_DOUBLE_EQ(policy.remainingAllowance() + double(policy.budget()), policy.allowance() - double(made))
        << "the new allowance paid for them";
    g->sweep();
    EXPECT_TRUE(keptIntact());
}

// What goes on after such a pause. Whatever takes items from, frees into or
// clears the marks of a block visits it first; whatever needs the cycle
// over visits every block first.
enum class Then { Steps, Allocate, FreeLive, Sweep, Collect, StartMarking, CollectIfImminent, Destroy };

struct ThenCase {
    const char* name;
    Then then;
};

void PrintTo(const ThenCase& c, std::ostream* os)
{
    *os << c.name;
}

const ThenCase kThenCases[] = {
    { "Steps", Then::Steps },
    { "Allocations", Then::Allocate },
    { "ExplicitFrees", Then::FreeLive },
    { "LazySweeps", Then::Sweep },
    { "FullCollection", Then::Collect },
    { "NextMarking", Then::StartMarking },
    { "OnDemandCollection", Then::CollectIfImminent },
    { "DestroyingTheCollector", Then::Destroy },
};

class ContinuedSweepThenTest : public ContinuedSweepTest, public testing::WithParamInterface<ThenCase> { };

TEST_P(ContinuedSweepThenTest, KeepsTheLiveAndOnlyTheLive)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    NullListener listener;
    g->setMemoryListener(&listener); // explicit frees reclaim at once
    build(g);
    rootKept(g);
    pauseLeavingBlocks(g);
    ASSERT_TRUE(g->sweepContinues());
    switch (GetParam().then) {
    case Then::Steps:
        while (g->continueSweepSlice()) { }
        break;
    case Then::Allocate:
        // Objects made while blocks await their visit must outlive it.
        for (int i = 0; i < 2000; ++i)
            keep(g->alloc(64, AllocHasPointers));
        break;
    case Then::FreeLive:
        // The lone live item of a block of the second shape, and one of a
        // full block.
        for (size_t index : { 0, 1 }) {
            g->freeObject(m_kept[index]);
            drop(index);
        }
        // Whatever the frees made free is handed out once.
        for (int i = 0; i < 600; ++i)
            keep(g->alloc(64, AllocHasPointers));
        break;
    case Then::Sweep:
        g->sweep();
        break;
    case Then::Collect:
        collectWithoutStack();
        break;
    case Then::StartMarking:
        g->startIncrementalMark();
        g->finishIncrementalMark(false, true);
        break;
    case Then::CollectIfImminent:
        g->collectIfImminent(1.0);
        break;
    case Then::Destroy:
        m_root.reset();
        g->setMemoryListener(nullptr);
        destroyGC();
        EXPECT_TRUE(heap()->checkConsistency());
        return;
    }
    // Only what touches single blocks may leave some unvisited.
    if (GetParam().then != Then::Allocate && GetParam().then != Then::FreeLive) {
        EXPECT_FALSE(g->sweepContinues());
    }
    EXPECT_TRUE(g->checkBlocks());
    // The rest of the way, then garbage that would take any memory wrongly
    // given back.
    while (g->continueSweepSlice()) { }
    g->sweep();
    for (int i = 0; i < 4000; ++i)
        g->alloc(64, AllocHasPointers);
    EXPECT_TRUE(keptIntact());
    collectWithoutStack();
    EXPECT_TRUE(keptIntact());
    EXPECT_EQ(m_allocator->bytesInUse(), keptBytes());
    EXPECT_TRUE(g->checkBlocks());
    m_root.reset();
    g->setMemoryListener(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, ContinuedSweepThenTest, testing::ValuesIn(kThenCases),
    [](const testing::TestParamInfo<ThenCase>& info) { return std::string(info.param.name); });

TEST_F(GCSweepTest, DestroyingTheCollectorRunsEveryDestructorAndReturnsEveryPage)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<3> roots(g);
    roots.slots[0] = new (g, AllocFinalized) Probe(&log);
    roots.slots[1] = new (g, AllocFinalized) BigProbeForDestruction(&log);
    roots.slots[2] = g->alloc(5000, AllocHasPointers);
    const size_t before = heap()->allocatedBlocks();
    EXPECT_GT(g->policy().ownedBlocks(), 0u);
    destroyGC();
    EXPECT_EQ(log.died.size(), 2u);
    EXPECT_LT(heap()->allocatedBlocks(), before);
    EXPECT_TRUE(heap()->checkConsistency());
}

} // namespace
} // namespace VHgc
