// runtime/gc/tests/AllocationFaultsTest.cpp
#include "runtime/gc/AllocationFaults.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/tests/AllocationFaultRuns.h"
#include "runtime/gc/tests/GCFixture.h"

#include <memory>

namespace VHgc {
namespace {

class AllocationFaultsTest : public HeapFixture {
protected:
    void SetUp() override { makeHeap(); }
    void TearDown() override
    {
        AllocationFaults::disarm();
        HeapFixture::TearDown();
    }
};

// Page heap and FixedMalloc share one count; the chosen allocation answers
// null where the caller may take it, and only that one.
TEST_F(AllocationFaultsTest, TheNthAllocationFailsAsTheMayFailFlagAsks)
{
    FixedMalloc* fm = FixedMalloc::instance();
    void* warm = fm->alloc(16); // the class has a block: the items below take none
    AllocationFaults::arm(3);
    void* first = fm->alloc(16, FixedMalloc::kCanFail);
    void* blocks = heap()->allocBlocks(1, GCHeap::kExpand | GCHeap::kCanFail);
    EXPECT_FALSE(AllocationFaults::fired());
    void* third = fm->alloc(16, FixedMalloc::kCanFail);
    void* fourth = fm->alloc(5000, FixedMalloc::kCanFail); // counts here and at the heap
    EXPECT_NE(first, nullptr);
    EXPECT_NE(blocks, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    EXPECT_TRUE(AllocationFaults::fired());
    EXPECT_EQ(AllocationFaults::count(), 5u);

    AllocationFaults::arm(1);
    EXPECT_EQ(heap()->allocBlocks(2, GCHeap::kExpand | GCHeap::kCanFail), nullptr);
    AllocationFaults::disarm();
    fm->free(warm);
    fm->free(first);
    fm->free(fourth);
    heap()->freeBlocks(blocks);
}

struct FixedMallocBuffer {
    explicit FixedMallocBuffer(size_t size)
        : memory(fixedMallocMalloc(size))
    {
    }
    ~FixedMallocBuffer() { fixedMallocFree(memory); }
    void* memory;
};

// Without the flag the failure is the out-of-memory abort, back in the entry
// frame, with what the work had allocated given back as it unwound. On a
// fresh heap each request counts twice: at FixedMalloc and for the heap
// blocks it takes.
TEST(AllocationFaultsAbortTest, WithoutTheFlagTheFailureIsTheAbort)
{
    for (uint64_t n : { 1, 2, 3, 4 }) {
        SCOPED_TRACE(n);
        const AllocationFaultRun run = runWithAllocationFault(n, [] {
            FixedMallocBuffer small(16);
            FixedMallocBuffer large(3 * 4096);
        });
        EXPECT_TRUE(run.aborted);
        EXPECT_TRUE(run.fired);
        EXPECT_EQ(run.leakedBytes, 0u);
    }
    const AllocationFaultRun spared = runWithAllocationFault(5, [] {
        FixedMallocBuffer small(16);
        FixedMallocBuffer large(3 * 4096);
    });
    EXPECT_TRUE(spared.completed);
    EXPECT_EQ(spared.allocations, 4u);
}

// A collector's whole life: construction, objects of every kind and size,
// roots, a collection and destruction, whichever allocation fails.
TEST(AllocationFaultsAbortTest, ACollectorsLifeEndsWellAtEveryAllocation)
{
    const uint64_t count = expectEveryAllocationFaultEndsWell([] {
        DeathLog deaths; // outlives the collector, which destroys the probes left
        GCInitialSettings settings;
        settings.mode = GCMode::NonIncremental;
        auto gc = std::make_unique<GC>(GCHeap::instance(), settings);
        RootSlots<8> roots(gc.get());
        for (int i = 0; i < 400; ++i) {
            if (i % 3 == 0)
                roots.slots[i % 8] = new (gc.get(), AllocFinalized | AllocHasPointers) Probe(&deaths);
            else
                roots.slots[i % 8] = gc->alloc(size_t(16 + (i * 37) % 3000), AllocHasPointers);
        }
        gc->collect(false, true);
    });
    EXPECT_GT(count, 10u);
}

// An object served from a block the collector already holds counts and fails
// too, as the may-fail flag asks: most allocations of a warm heap take no
// new memory at all.
TEST(AllocationFaultsObjectTest, ObjectsFromAnExistingBlockFailToo)
{
    GCHeapSettings settings;
    GCHeap* heap = GCHeap::create(settings);
    ASSERT_NE(heap, nullptr);
    {
        GCInitialSettings gcSettings;
        gcSettings.mode = GCMode::NonIncremental;
        auto gc = std::make_unique<GC>(heap, gcSettings);
        void* warm = gc->alloc(32, AllocMayFail); // the class now has a block with free items
        ASSERT_NE(warm, nullptr);
        AllocationFaults::arm(2);
        void* first = gc->alloc(32, AllocMayFail);
        void* second = gc->alloc(32, AllocMayFail);
        void* third = gc->alloc(32, AllocMayFail);
        AllocationFaults::disarm();
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(second, nullptr);
        EXPECT_NE(third, nullptr);
        EXPECT_EQ(AllocationFaults::count(), 3u) << "no new block was needed";
    }
    GCHeap::destroy();
}

} // namespace
} // namespace VHgc
