// runtime/gc/tests/FixedMallocTest.cpp
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/MemProtectScope.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/HeapFixture.h"

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace VHgc {
namespace {

// Gives the tests a fresh heap and the FixedMalloc that lives on it. Most tests end by checking
// allocated() against zero or a baseline, so an item left unfreed shows up as a failed count.
class FixedMallocTest : public HeapFixture {
protected:
    void SetUp() override
    {
        // The heap has to exist before instance() is asked for, since the allocator takes its
        // blocks from it.
        makeHeap();
        fm = FixedMalloc::instance();
        ASSERT_NE(fm, nullptr);
    }
    void TearDown() override
    {
        // The flag is a global that outlives the fixture. Left set, it would turn the frees of
        // later tests into no-ops.
        g_runtimeTeardown = false;
        HeapFixture::TearDown();
    }
    // Returns the second figure of usage(), which counts what the items occupy rather than what
    // was asked for: a request of 100 bytes adds 104.
    size_t allocated()
    {
        size_t asked = 0, bytes = 0;
        fm->usage(asked, bytes);
        return bytes;
    }
    FixedMalloc* fm = nullptr;
};

TEST_F(FixedMallocTest, SizeClassesAndLargeRequests)
{
    // The pairs sit on both sides of class limits. 2016 is the largest small size; one byte more
    // takes a whole page, and 5000 rounds up to two pages, 8192.
    const struct {
        size_t request;
        size_t expected;
    } cases[] = { { 0, 8 }, { 1, 8 }, { 8, 8 }, { 9, 16 }, { 177, 192 }, { 1345, 2016 }, { 2016, 2016 },
        { 2017, 4096 }, { 5000, 8192 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        void* p = fixedMallocMalloc(c.request);
        EXPECT_EQ(fm->size(p), c.expected);
        // Compares two truth values, so it checks both directions: page runs start on a page
        // boundary, and small items must not.
        EXPECT_EQ(uintptr_t(p) % 4096 == 0, c.expected >= 4096) << "only pages are 4096-aligned";
        fixedMallocFree(p);
    }
    // Both counts fill the same space: two items of 2016 bytes and 504 of 8 bytes each come to
    // 4032, which is 64 short of a 4096-byte page.
    EXPECT_EQ(fm->sizeClass(40).itemsPerBlock(), 2u);
    EXPECT_EQ(fm->sizeClass(0).itemsPerBlock(), 504u);
    EXPECT_EQ(allocated(), 0u);
}

TEST_F(FixedMallocTest, ReallocCopiesTheSmallerSize)
{
    char* small = static_cast<char*>(fixedMallocMalloc(24));
    for (int i = 0; i < 24; ++i)
        small[i] = char(i + 1);
    char* grown = static_cast<char*>(fixedMallocRealloc(small, 40));
    // 24 and 40 bytes belong to different classes, so the data has to move. The old pointer is
    // compared here but no longer read.
    ASSERT_NE(grown, small);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(grown[i], char(i + 1));
    EXPECT_EQ(grown[24], 0) << "only 24 bytes were copied";
    // Shrinking copies min(40, 8) = 8 bytes. The escapes in the expected string are octal, so \10
    // is the value 8 that the fill loop wrote at index 7.
    char* shrunk = static_cast<char*>(fixedMallocRealloc(grown, 8));
    EXPECT_EQ(std::memcmp(shrunk, "\1\2\3\4\5\6\7\10", 8), 0);
    fixedMallocFree(shrunk);
    // A null pointer makes realloc act as a plain allocation, and 10 bytes round up to the 16-byte
    // class.
    void* fresh = fixedMallocRealloc(nullptr, 10);
    EXPECT_EQ(fm->size(fresh), 16u);
    fixedMallocFree(fresh);
    EXPECT_EQ(allocated(), 0u);
}

TEST_F(FixedMallocTest, CallocClearsTheProduct)
{
    // Dirties an item and frees it first. 10 * 30 is the same 300 bytes, so calloc may get this
    // memory back and has to clear it itself.
    char* p = static_cast<char*>(fixedMallocMalloc(300));
    std::memset(p, 0xEE, 300);
    fixedMallocFree(p);
    char* q = static_cast<char*>(fixedMallocCalloc(10, 30));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(q[i], 0);
    fixedMallocFree(q);
}

TEST_F(FixedMallocTest, FindBeginningAndSize)
{
    char* item = static_cast<char*>(fm->alloc(48));
    const void* start = nullptr;
    size_t size = 0;
    ASSERT_TRUE(fm->findBeginningAndSize(item + 10, start, size));
    EXPECT_EQ(start, item);
    EXPECT_EQ(size, 48u);
    char* pages = static_cast<char*>(fm->alloc(3 * 4096));
    // Offset 9000 lies in the third page (8192 to 12287), so the lookup must get from a later page
    // back to the start of the run.
    ASSERT_TRUE(fm->findBeginningAndSize(pages + 9000, start, size));
    EXPECT_EQ(start, pages);
    EXPECT_EQ(size, 3u * 4096);
    int outside = 0;
    EXPECT_FALSE(fm->findBeginningAndSize(&outside, start, size));
    char root[64];
    // A registered range is looked up like an allocation although the allocator does not own it;
    // here it is a stack array.
    fm->setRegisteredRange(root, sizeof root);
    ASSERT_TRUE(fm->findBeginningAndSize(root + 5, start, size));
    EXPECT_EQ(start, root);
    // Unregister before root goes out of scope, or the allocator would go on answering for dead
    // stack memory.
    fm->setRegisteredRange(nullptr, 0);
    fm->free(item);
    fm->free(pages);
}

TEST_F(FixedMallocTest, BlocksComeAndGoWithTheirItems)
{
    // With two items to a block, this class reaches the full, partly free and empty states in a
    // few calls.
    FixedAlloc& klass = fm->sizeClass(FixedMalloc::sizeClassIndex(2016));
    GCHeap* h = GCHeap::instance();
    const size_t blocksBefore = h->allocatedBlocks();
    void* a = fm->alloc(2016);
    void* b = fm->alloc(2016); // the block is full now
    void* c = fm->alloc(2016); // a second block
    EXPECT_EQ(klass.blockCount(), 2u);
    // The first block is full, so the block of c, with one item left, heads the list of blocks
    // that can serve a request.
    EXPECT_EQ(klass.firstFreeBlock(), FixedBlock::of(c));
    fm->free(a); // the full block gets a free item: it moves to the front
    EXPECT_EQ(klass.firstFreeBlock(), FixedBlock::of(a));
    fm->free(b); // empty: back to the heap
    EXPECT_EQ(klass.blockCount(), 1u);
    EXPECT_EQ(klass.firstFreeBlock(), FixedBlock::of(c));
    fm->free(c);
    EXPECT_EQ(klass.blockCount(), 0u);
    EXPECT_EQ(h->allocatedBlocks(), blocksBefore);
}

TEST_F(FixedMallocTest, TeardownFlagMakesFreesDoNothing)
{
    void* p = fixedMallocMalloc(64);
    const size_t before = allocated();
    g_runtimeTeardown = true;
    // Ignored because of the flag, so p is still live and the second call below is its real free,
    // not a double free.
    fixedMallocFree(p);
    EXPECT_EQ(allocated(), before);
    g_runtimeTeardown = false;
    fixedMallocFree(p);
    EXPECT_EQ(allocated(), before - 64);
}

TEST_F(FixedMallocTest, ConcurrentUseKeepsTheCounts)
{
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            std::vector<void*> held;
            for (int i = 0; i < 3000; ++i) {
                // Sizes run from 8 to 3007, so the threads mix small classes with whole-page
                // requests above 2016.
                held.push_back(fm->alloc(size_t(8 + (i * 37 + t) % 3000)));
                // Frees the oldest item on one pass in three: 1000 of the 3000 go back during the
                // loop and 2000 stay held until it ends.
                if (i % 3 == 0) {
                    fm->free(held.front());
                    held.erase(held.begin());
                }
            }
            for (void* p : held)
                fm->free(p);
        });
    // The joins come before the counts are read; until then the threads still change them.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(allocated(), 0u);
    EXPECT_TRUE(GCHeap::instance()->checkConsistency());
}

TEST_F(FixedMallocTest, ThreadsReuseItemsOfTheirOwnLines)
{
    // Two threads take 8-byte items in strict turns, so that their first
    // items sit side by side in the same lines; then each frees its batch
    // and takes a new one, the items it will keep reusing. No 64-byte line
    // may hold items of both threads' second batches.
    constexpr int kBatch = 64;
    // Even values let thread 0 allocate and odd values thread 1. Each allocation passes the turn
    // on, so the first batches interleave item by item.
    std::atomic<int> turn { 0 };
    std::atomic<int> holding { 0 };
    // One vector per thread, so they are filled without a lock. The addresses are compared as
    // plain numbers after the items have been freed.
    std::vector<void*> second[2];
    auto run = [&](int self) {
        std::vector<void*> first;
        for (int i = 0; i < kBatch; ++i) {
            while (turn.load() % 2 != self)
                std::this_thread::yield();
            first.push_back(fm->alloc(8));
            turn.fetch_add(1);
        }
        for (void* item : first)
            fm->free(item);
        for (int i = 0; i < kBatch; ++i)
            second[self].push_back(fm->alloc(8));
        // Neither thread frees its second batch until both hold theirs. Otherwise one could
        // rightly receive items the other had just given back, and the lines would overlap without
        // a fault in the allocator.
        holding.fetch_add(1);
        while (holding.load() < 2) // both batches are held
            std::this_thread::yield();
        for (void* item : second[self])
            fm->free(item);
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    // Dividing an address by 64 gives its line number, so equal quotients mean a shared line.
    std::set<uintptr_t> linesOfA;
    for (void* item : second[0])
        linesOfA.insert(uintptr_t(item) / 64);
    for (void* item : second[1])
        EXPECT_EQ(linesOfA.count(uintptr_t(item) / 64), 0u) << item;
    EXPECT_EQ(allocated(), 0u);
}

TEST_F(FixedMallocTest, LeakedBytesAreReportedAtDestruction)
{
    // Both results are dropped on purpose: destroy() returns the bytes still allocated, 104 + 8192
    // = 8296.
    fm->alloc(100);
    fm->alloc(5000);
    EXPECT_EQ(GCHeap::destroy(), 104u + 8192u) << "a 104-byte item and two pages";
}

// --- Freed large runs kept for reuse ----------------------------------------------

class KeptLargeRunsTest : public HeapFixture {
protected:
    static constexpr size_t kKept = 1024; // the heap's kept free blocks: 2048 pages may wait
    void SetUp() override
    {
        GCHeapSettings settings = defaultSettings();
        settings.keptFreeBlocks = kKept;
        makeHeap(settings);
        fm = FixedMalloc::instance();
        ASSERT_NE(fm, nullptr);
    }
    static size_t pages(size_t n) { return n * 4096; }
    FixedMalloc* fm = nullptr;
};

// A freed run serves the next request that it holds and that is more than
// half its size; anything else gets memory of its own.
TEST_F(KeptLargeRunsTest, AFreedRunServesRequestsOfItsSizeAndReadsAsAskedFor)
{
    // 301 pages are just over half of 600 and reuse the run; 300 are exactly half and do not. 11
    // pages would pass that test against 20, but a request below 16 pages does not draw on kept
    // runs. A 15-page run is not kept at all.
    const struct {
        size_t runPages;
        size_t requestPages;
        int flags;
        bool reused;
    } cases[] = { { 600, 600, 0, true }, { 600, 600, FixedMalloc::kZero, true },
        { 600, 301, FixedMalloc::kZero, true }, { 600, 300, 0, false }, { 600, 601, 0, false },
        { 20, 20, FixedMalloc::kZero, true }, { 20, 11, 0, false }, { 15, 15, 0, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.runPages << " pages freed, " << c.requestPages << " asked, flags " << c.flags);
        auto* run = static_cast<unsigned char*>(fm->alloc(pages(c.runPages)));
        // Fills the run with a nonzero byte, so a kZero request that gets it back passes only if
        // the memory was cleared again.
        std::memset(run, 0x5A, pages(c.runPages));
        fm->free(run);
        EXPECT_EQ(fm->keptPages(), c.runPages >= 16 ? c.runPages : 0u) << "runs from 16 pages on are kept";
        auto* again = static_cast<unsigned char*>(fm->alloc(pages(c.requestPages), c.flags));
        ASSERT_NE(again, nullptr);
        const size_t keptBefore = c.runPages >= 16 ? c.runPages : 0u;
        EXPECT_EQ(fm->keptPages(), c.reused ? 0u : keptBefore);
        if (c.reused) {
            EXPECT_EQ(again, run);
        }
        // A reused run is not split: a request for 301 pages that gets the 600-page run reports
        // 600 pages.
        EXPECT_EQ(fm->size(again), pages(c.reused ? c.runPages : c.requestPages))
            << "the whole run is the caller's";
        if (c.flags & FixedMalloc::kZero) {
            // The odd step of 511 moves the sampled offset from page to page while reading about
            // 4800 bytes of a 600-page run. The bound is the full size, so the pages beyond the
            // request are checked too.
            for (size_t i = 0; i < fm->size(again); i += 511)
                ASSERT_EQ(again[i], 0) << "at byte " << i;
        }
        size_t asked = 0, allocated = 0;
        fm->usage(asked, allocated);
        EXPECT_EQ(allocated, fm->size(again)) << "a kept run is nobody's";
        fm->free(again);
        const void* start = nullptr;
        size_t size = 0;
        // From 16 pages on, the run just freed is kept again, still held by the allocator yet not
        // to be found as an allocation.
        if (c.requestPages >= 16) {
            EXPECT_FALSE(fm->findBeginningAndSize(again + 4096, start, size))
                << "nor is it a live allocation";
        }
        // Empties the kept runs so that the next case starts from zero.
        fm->releaseKeptRuns();
        EXPECT_EQ(GCHeap::instance()->dedicatedBlocks(), 0u);
    }
    EXPECT_TRUE(GCHeap::instance()->checkConsistency());
}

// Past twice the kept free blocks the oldest runs go back to the system.
TEST_F(KeptLargeRunsTest, TheOldestGoBackPastTheBudget)
{
    GCHeap* h = GCHeap::instance();
    void* runs[5];
    // The five runs are allocated before the first free; otherwise a later request would reuse a
    // run already given back.
    for (void*& run : runs)
        run = fm->alloc(pages(600));
    for (void* run : runs)
        fm->free(run);
    // The budget is 2 * 1024 = 2048 pages. Three runs make 1800; a fourth would make 2400, so the
    // fourth and fifth frees each push out the oldest run.
    EXPECT_EQ(fm->keptPages(), 1800u);
    EXPECT_EQ(h->dedicatedBlocks(), 1800u) << "two of the five released";
    std::set<void*> newest { runs[2], runs[3], runs[4] };
    for (int i = 0; i < 3; ++i) {
        // The run freed at the end of a pass must not come straight back while others wait: a
        // repeated address is no longer in the set, and erase would return 0.
        void* again = fm->alloc(pages(600));
        EXPECT_EQ(newest.erase(again), 1u) << "the three freed last are kept";
        fm->free(again);
    }
    const size_t before = h->dedicatedBlocks();
    fm->free(fm->alloc(pages(2 * kKept + 1)));
    EXPECT_EQ(h->dedicatedBlocks(), before) << "a run over the budget is never kept";
}

// A kept run is released before the heap would refuse a request, and none
// is reported as leaked when the heap goes.
TEST_F(KeptLargeRunsTest, AFreeMemoryRequestTakesThemBackAndTeardownLeaksNone)
{
    // The limit is set when a heap is made, so the fixture's heap is replaced. That invalidates
    // fm, which is fetched again below.
    GCHeap::destroy();
    GCHeapSettings settings = defaultSettings();
    settings.keptFreeBlocks = kKept;
    settings.hardLimit = 2000;
    GCHeap* h = makeHeap(settings);
    fm = FixedMalloc::instance();
    fm->free(fm->alloc(pages(600)));
    ASSERT_EQ(fm->keptPages(), 600u);
    void* big = fm->alloc(pages(1000), FixedMalloc::kCanFail);
    EXPECT_NE(big, nullptr) << "the kept 600 pages made room under the limit";
    EXPECT_EQ(fm->keptPages(), 0u);
    EXPECT_LE(h->heapSizeForLimits(), 2000u);
    fm->free(big);
    EXPECT_EQ(fm->keptPages(), 1000u);
    EXPECT_TRUE(h->checkConsistency());
    EXPECT_EQ(GCHeap::destroy(), 0u);
}

// --- Deferred frees ------------------------------------------------------------

class MemProtectTest : public FixedMallocTest { };

TEST_F(MemProtectTest, ItemHeldByTheStackSurvivesASweep)
{
    EnterFrame frame;
    MemProtectScope scope;
    std::vector<char*> items;
    for (int i = 0; i < 1100; ++i)
        items.push_back(static_cast<char*>(fm->alloc(32)));
    // volatile keeps the pointer in a stack slot where the sweep can see it. The vector's own
    // elements lie in heap memory, so they do not hold the other items.
    char* volatile held = items[500] + 8; // an inner pointer, in a stack slot
    std::memset(items[500], 0x77, 32);
    const size_t before = allocated();
    for (char* item : items)
        fm->free(item); // the 1025th free sweeps the first 1024
    // The sweep covers 1024 items, but stale stack words may hold some of them. Asking for more
    // than 900 leaves room for that.
    EXPECT_LT(allocated(), before - 900 * 32) << "most of the first batch went back";
    // held points 8 bytes in, so indexes -8 and 23 are the first and last bytes of the 32-byte
    // item.
    EXPECT_EQ(uint8_t(held[-8]), 0x77) << "kept: a stack word points into it";
    EXPECT_EQ(uint8_t(held[23]), 0x77);
}

TEST_F(MemProtectTest, DoubleFreeInOneBatchFreesOnceAndOutermostScopeFlushes)
{
    EnterFrame frame;
    const size_t start = allocated();
    {
        MemProtectScope outer;
        void* a = fm->alloc(64);
        void* b = fm->alloc(64);
        {
            MemProtectScope inner;
            fm->free(a);
            // The batch now holds a twice. The flush must return 64 bytes for it once, or the
            // count would end below start.
            fm->free(a);
            fm->free(b);
            EXPECT_EQ(allocated(), start + 128) << "deferred";
        }
        EXPECT_EQ(allocated(), start + 128) << "only the outermost scope flushes";
    }
    EXPECT_EQ(allocated(), start);
    void* c = fm->alloc(64);
    void* d = fm->alloc(64);
    // An item linked twice into the free list would be handed out by two allocations in a row.
    EXPECT_NE(c, d) << "the free list was not corrupted by the double free";
    fm->free(c);
    fm->free(d);
    {
        MemProtectScope scope;
        MemProtectSuspend suspend;
        void* e = fm->alloc(64);
        fm->free(e);
        EXPECT_EQ(allocated(), start) << "suspended: frees happen at once";
    }
}

// --- systemAlloc --------------------------------------------------------------

class CountingListener : public OOMListener {
public:
    void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus) override
    {
        // Counts the change away from the request state, so one request for memory adds one.
        if (oldStatus == MemoryStatus::FreeMemoryRequest)
            ++freeRequests;
    }
    int freeRequests = 0;
};

TEST_F(FixedMallocTest, SystemAllocRetriesExactlyOnce)
{
    // 64 TiB, a size the system is counted on to refuse. The cast matters: shifting a plain int by
    // 46 is undefined.
    constexpr size_t kImpossible = size_t(1) << 46;
    CountingListener listener;
    GCHeap* h = GCHeap::instance();
    h->addOOMListener(&listener);
    EXPECT_EQ(systemAlloc(kImpossible, kSystemAllocCanFail), nullptr);
    EXPECT_EQ(listener.freeRequests, 0) << "may fail: null at once";

    void* small = systemAlloc(64, kSystemAllocZero);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(static_cast<char*>(small)[63], 0);
    systemFree(small);

    // The client keeps the heap in place after the abort, so h can still be used to remove the
    // listener.
    h->addClient();
    testing::internal::CaptureStdout();
    {
        EnterFrame frame;
        // run() returns false when its body was cut short by an abort, which lets the test go on
        // and inspect the outcome.
        EXPECT_FALSE(frame.run([&] { systemAlloc(kImpossible, 0); }));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(listener.freeRequests, 1) << "asked once, then the second failure aborted";
    EXPECT_NE(out.find("error: out of memory"), std::string::npos);
    // The listener is a local, so it has to be removed before it goes out of scope and leaves the
    // heap a dangling pointer.
    h->removeOOMListener(&listener);
}

} // namespace
} // namespace VHgc
