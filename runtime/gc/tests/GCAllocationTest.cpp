// runtime/gc/tests/GCAllocationTest.cpp: size classes, small and large
// allocation, flags, the too-large abort, explicit frees and accounting.
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCSizeClasses.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/gc/tests/DeathTestSupport.h"
#include "runtime/gc/tests/GCFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

namespace VHgc {
namespace {

class GCAllocationTest : public GCFixture { };

// The derived class arithmetic is exact: the multiply-and-shift finds the
// same item as a division for every offset a block can hold, the items end
// at the block end, and the mark bytes fit where the block keeps them.
TEST(GCSizeClassesTest, DerivedArithmeticIsExact)
{
    for (const GCSizeClass& c : kSizeClasses) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(c.itemsPerBlock, 4008 / c.size);
        EXPECT_LE(1u << c.shift, c.size);
        EXPECT_GT(2u << c.shift, c.size);
        EXPECT_LT(c.indexMultiplier, 8192);
        for (uint32_t offset = 0; offset < kBlockItemSpace; ++offset)
            ASSERT_EQ((uint64_t(offset) * c.indexMultiplier) >> c.indexShift, offset / c.size) << offset;
    }
    EXPECT_EQ(kSizeClasses[0].itemsPerBlock, 501u);
    EXPECT_EQ(kSizeClasses[39].itemsPerBlock, 2u);
    EXPECT_EQ(kSizeClasses[0].markBytesPerBlock, 512u);
    EXPECT_EQ(kSizeClasses[39].markBytesPerBlock, 4u);
    // Request n takes the smallest class of at least n bytes.
    for (size_t n = 1; n <= kMaxSmallSize; ++n) {
        const int cls = sizeClassIndex(n);
        ASSERT_GE(kClassSizes[cls], n);
        ASSERT_TRUE(cls == 0 || kClassSizes[cls - 1] < n) << n;
    }
}

TEST(GCSizeClassesTest, MarkBytesStayInlineOnlyWhereTheSlackHoldsThem)
{
    const std::vector<uint32_t> carved = { 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 104, 120, 160, 200 };
    for (const GCSizeClass& c : kSizeClasses) {
        const bool expectCarved = std::find(carved.begin(), carved.end(), c.size) != carved.end();
        EXPECT_EQ(c.markBytesFitInline, !expectCarved) << c.size;
    }
}

// Blocks of classes whose mark bytes live outside them give their arrays back
// when released; the next blocks take exactly those arrays again, each one to
// one block.
TEST_F(GCAllocationTest, ReleasedBlocksMarkByteArraysGoToTheNextBlocksOneEach)
{
    GC* g = makeGC();
    for (const size_t size : { size_t(24), size_t(48), size_t(200) }) {
        SCOPED_TRACE(size);
        GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(size), 0);
        ASSERT_FALSE(allocator.markBytesInline());
        const auto arraysOfNewBlocks = [&] {
            std::vector<const uint8_t*> arrays;
            for (int block = 0; block < 5; ++block) {
                const void* first = g->alloc(size, 0);
                for (uint32_t i = 1; i < allocator.itemsPerBlock(); ++i)
                    g->alloc(size, 0);
                arrays.push_back(blockHeaderOf(first)->markBytes);
            }
            return arrays;
        };
        std::vector<const uint8_t*> freed = arraysOfNewBlocks();
        collectWithoutStack();
        ASSERT_EQ(allocator.blockCount(), 0u);

        std::vector<const uint8_t*> reused = arraysOfNewBlocks();
        std::sort(freed.begin(), freed.end());
        std::sort(reused.begin(), reused.end());
        EXPECT_EQ(reused, freed);
        EXPECT_TRUE(g->checkBlocks());
        collectWithoutStack();
    }
}

// A new block links its items in address order: the allocations it serves
// come out first item to last, each once and zero. With a listener attached
// the block's making reports every item once as free, last to first.
TEST_F(GCAllocationTest, ANewBlockHandsOutItsItemsInAddressOrder)
{
    struct FreedItems : MemoryListener {
        void reportAllocation(const void*, size_t) override { }
        void reportDeallocation(const void* item, size_t size) override { freed.emplace_back(item, size); }
        void reportObjectType(const void*, uintptr_t) override { }
        std::vector<std::pair<const void*, size_t>> freed;
    };
    GC* g = makeGC();
    for (const size_t size : { size_t(16), size_t(48), size_t(144), size_t(1968) }) {
        // One allocator each (the kinds differ): each starts without blocks.
        for (const bool listening : { false, true }) {
            SCOPED_TRACE(testing::Message() << size << (listening ? " listening" : ""));
            const uint32_t flags = listening ? 0u : uint32_t(AllocHasPointers);
            GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(size), flags);
            ASSERT_EQ(allocator.blockCount(), 0u);
            FreedItems listener;
            if (listening)
                g->setMemoryListener(&listener);
            const uint32_t n = allocator.itemsPerBlock();
            std::vector<char*> items;
            for (uint32_t i = 0; i < n; ++i)
                items.push_back(static_cast<char*>(g->alloc(size, flags)));
            g->setMemoryListener(nullptr);
            ASSERT_EQ(allocator.blockCount(), 1u);
            const GCBlockHeader* block = blockHeaderOf(items[0]);
            EXPECT_EQ(items[0], block->firstItem);
            EXPECT_EQ(items[0] + size_t(n) * allocator.itemSize(), block->blockEnd());
            for (uint32_t i = 1; i < n; ++i)
                ASSERT_EQ(items[i], items[i - 1] + allocator.itemSize()) << "item " << i;
            for (char* item : items)
                EXPECT_TRUE(std::all_of(item, item + size, [](char c) { return c == 0; }));
            if (listening) {
                ASSERT_EQ(listener.freed.size(), size_t(n));
                for (uint32_t i = 0; i < n; ++i)
                    EXPECT_EQ(listener.freed[i],
                        std::make_pair(
                            static_cast<const void*>(items[n - 1 - i]), size_t(allocator.itemSize())));
            } else {
                EXPECT_TRUE(listener.freed.empty());
            }
            for (char* item : items)
                g->freeObject(item);
        }
    }
}

TEST_F(GCAllocationTest, SmallSizesTakeTheirClassOfTheirKind)
{
    GC* g = makeGC();
    const uint32_t kinds[] = { 0, AllocHasPointers, AllocFinalized, AllocHasPointers | AllocFinalized,
        AllocCounted | AllocHasPointers | AllocFinalized };
    const struct {
        size_t request;
        size_t classSize;
    } cases[] = { { 1, 8 }, { 7, 8 }, { 8, 8 }, { 9, 16 }, { 129, 144 }, { 1312, 1312 }, { 1313, 1968 },
        { 1968, 1968 } };
    for (uint32_t kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "flags " << kind << " size " << c.request);
            void* object = g->alloc(c.request, kind);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(GC::size(object), c.classSize);
            EXPECT_FALSE(isLargeObjectStart(object));
            EXPECT_EQ(GC::getGC(object), g);
            GCSizeClassAllocator& allocator = g->allocatorFor(sizeClassIndex(c.request), kind);
            EXPECT_EQ(blockHeaderOf(object)->allocator, &allocator);
            EXPECT_EQ(allocator.hasPointers(), kind != 0 && kind != AllocFinalized);
            EXPECT_EQ(GC::markByte(object), uint8_t(kind & kFreshMarkMask));
            // Small objects always come zeroed.
            const char* bytes = static_cast<const char*>(object);
            EXPECT_TRUE(std::all_of(bytes, bytes + c.classSize, [](char b) { return b == 0; }));
            // No object was constructed in it: it must not be finalized.
            g->freeObject(object);
        }
    }
    EXPECT_TRUE(g->checkBlocks());
}

TEST_F(GCAllocationTest, LargeObjectsTakeWholePagesAfterAHeader)
{
    GC* g = makeGC();
    const struct {
        size_t request;
        size_t usable;
        size_t pages;
    } cases[] = { { 1969, 4048, 1 }, { 4048, 4048, 1 }, { 4049, 8144, 2 }, { 100000, 102352, 25 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        void* object = g->alloc(c.request, AllocHasPointers);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(isLargeObjectStart(object));
        EXPECT_EQ(GC::size(object), c.usable);
        EXPECT_EQ(largeHeaderOf(object)->pageCount(), c.pages);
        EXPECT_EQ(g->pageMap().kindOf(pageStart(object)), PageKind::LargeFirst);
        for (size_t page = 1; page < c.pages; ++page)
            EXPECT_EQ(g->pageMap().kindOf(pageStart(object) + page * kGCPageSize), PageKind::LargeRest);
        // Pointer-holding large objects come from zeroed pages.
        const char* bytes = static_cast<const char*>(object);
        EXPECT_TRUE(std::all_of(bytes, bytes + c.usable, [](char b) { return b == 0; }));
    }
}

// Every size whose rounding with the 4144 bytes of header and page
// rounding reaches 2^32 is refused with the too-large abort, even when the
// caller allows a null result; the largest size below it only fails as out
// of memory (null with AllocMayFail).
TEST(GCTooLargeTest, HugeRequestsAbortWhateverTheFlags)
{
    const uint64_t cases[] = { 4294963145ull, 4294963152ull, 4294967289ull, uint64_t(1) << 32,
        uint64_t(1) << 40, std::numeric_limits<uint64_t>::max() };
    for (uint64_t size : cases) {
        SCOPED_TRACE(size);
        GCHeapSettings settings;
        settings.hardLimit = 16384;
        settings.softLimit = 0;
        GCHeap* heap = GCHeap::create(settings);
        ASSERT_NE(heap, nullptr);
        heap->addClient(); // keep the aborted heap until the GC is gone
        bool completed = true;
        GC* gc = nullptr;
        testing::internal::CaptureStdout();
        {
            EnterFrame frame;
            gc = new GC(heap);
            completed = frame.run([&] { gc->alloc(size_t(size), AllocMayFail); });
            delete gc;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(completed);
        EXPECT_THAT(out,
            testing::HasSubstr("Implementation limit exceeded: attempting to allocate too-large object"));
        heap->removeClient();
        GCHeap::destroy();
    }
}

TEST_F(GCAllocationTest, LargestRepresentableSizeFailsOnlyAsOutOfMemory)
{
    GCHeapSettings settings = defaultSettings();
    settings.hardLimit = 16384; // 64 MB: the 4 GB request cannot fit
    GC* g = makeGC(nonIncremental(), settings);
    const uint64_t ownedBefore = g->policy().ownedBlocks();
    EXPECT_EQ(g->alloc(4294963144u, AllocMayFail), nullptr);
    EXPECT_EQ(g->policy().ownedBlocks(), ownedBefore);
    EXPECT_EQ(g->heap()->status(), MemoryStatus::Normal);
}

TEST(GCTooLargeTest, AllocExtraAbortsWhenTheSumOverflowsOrReaches4G)
{
    const struct {
        size_t base;
        size_t extra;
    } cases[] = { { std::numeric_limits<size_t>::max(), 16 }, { uint64_t(1) << 31, uint64_t(1) << 31 } };
    for (const auto& c : cases) {
        GCHeapSettings settings;
        settings.hardLimit = 16384;
        GCHeap* heap = GCHeap::create(settings);
        ASSERT_NE(heap, nullptr);
        heap->addClient();
        bool completed = true;
        testing::internal::CaptureStdout();
        {
            EnterFrame frame;
            GC* gc = new GC(heap);
            completed = frame.run([&] { gc->allocExtra(c.base, c.extra, AllocMayFail); });
            delete gc;
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(completed);
        heap->removeClient();
        GCHeap::destroy();
    }
}

// Tracing happens only to objects of a kind with pointers: a traced object
// without them would never be traced, so asking for one is caught at once.
TEST_F(GCAllocationTest, TracedWithoutPointersIsCaught)
{
    useThreadsafeDeathTests();
    GC* g = makeGC();
    EXPECT_DEATH(g->alloc(32, AllocTraced | AllocFinalized), "AllocTraced");
    EXPECT_DEATH(g->alloc(5000, AllocTraced), "AllocTraced");
}

TEST_F(GCAllocationTest, ZeroBytesIsTheSmallestObject)
{
    GC* g = makeGC();
    void* object = g->alloc(0, AllocHasPointers);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GC::size(object), 8u);
}

TEST_F(GCAllocationTest, FindObjectBeginningOfLargeObjectPages)
{
    GC* g = makeGC();
    char* object = static_cast<char*>(g->alloc(3 * kGCPageSize, 0));
    const uintptr_t first = pageStart(object);
    EXPECT_EQ(g->findObjectBeginning(object), object);
    EXPECT_EQ(g->findObjectBeginning(object + 100), object);
    // Inside the second and the last page.
    EXPECT_EQ(g->findObjectBeginning(reinterpret_cast<void*>(first + kGCPageSize + 8)), object);
    EXPECT_EQ(g->findObjectBeginning(reinterpret_cast<void*>(first + 3 * kGCPageSize + 4000)), object);
    // Inside the 48 header bytes: nothing.
    EXPECT_EQ(g->findObjectBeginning(reinterpret_cast<void*>(first)), nullptr);
    EXPECT_EQ(g->findObjectBeginning(reinterpret_cast<void*>(first + 47)), nullptr);
    // Small blocks: any address of an item finds it; the header finds nothing.
    char* small = static_cast<char*>(g->alloc(100, 0));
    EXPECT_EQ(g->findObjectBeginning(small + 99), small);
    EXPECT_EQ(g->findObjectBeginning(reinterpret_cast<void*>(pageStart(small) + 10)), nullptr);
    int onStack = 0;
    EXPECT_EQ(g->findObjectBeginning(&onStack), nullptr);
}

// A small reporting listener: counts bytes both ways.
class CountingListener : public MemoryListener {
public:
    void reportAllocation(const void*, size_t size) override { allocated += size; }
    void reportDeallocation(const void*, size_t size) override { deallocated += size; }
    void reportObjectType(const void*, uintptr_t) override { }
    uint64_t allocated = 0;
    uint64_t deallocated = 0;
};

// Without a listener an explicit free only clears: the object stays
// allocated (its mark byte says so) and zero, except the virtual table of
// an object that has one; the sweep reclaims it.
TEST_F(GCAllocationTest, FreeWithoutListenerClearsUntilTheSweep)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    // Neighbours keep both blocks alive, so their mark bytes stay readable.
    RootSlots<2> roots(g);
    roots.slots[0] = new (g, AllocFinalized) Probe(&log);
    roots.slots[1] = g->alloc(32, AllocHasPointers);
    auto* probe = new (g, AllocFinalized) Probe(&log);
    void* vtable = *reinterpret_cast<void**>(probe);
    probe->fields[0] = reinterpret_cast<void*>(0x1234);
    auto* plain = static_cast<uint64_t*>(g->alloc(32, AllocHasPointers));
    plain[0] = ~uint64_t(0);
    plain[3] = 77;

    g->freeObject(probe);
    g->freeObject(plain);
    g->freeObject(nullptr);
    EXPECT_EQ(GC::markState(probe), kMarkUnmarked);
    EXPECT_TRUE(GC::markByte(probe) & kMarkExplicitlyFreed);
    EXPECT_FALSE(GC::markByte(probe) & kMarkFinalizable);
    EXPECT_EQ(*reinterpret_cast<void**>(probe), vtable);
    EXPECT_EQ(probe->fields[0], nullptr);
    EXPECT_EQ(plain[0] & 0xFF, 0xFFu) << "the first byte stays";
    EXPECT_EQ(plain[0] >> 8, 0u);
    EXPECT_EQ(plain[3], 0u);

    collectWithoutStack();
    EXPECT_TRUE(log.died.empty()) << "a freed object's destructor does not run";
    EXPECT_EQ(GC::markState(plain), kMarkFree);
    EXPECT_TRUE(g->checkBlocks());
}

// An object that a weak reference watches is cleared the same way as one
// that none does (the removal takes a path of its own): its kept bytes
// stay, every other byte of the item reads zero, and the reference reads
// null.
TEST_F(GCAllocationTest, FreeClearsAlikeWithAndWithoutAWeakReference)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<4> roots(g); // neighbours keep the blocks alive; the references
    roots.slots[0] = g->alloc(32, AllocHasPointers);
    roots.slots[1] = g->alloc(200, AllocHasPointers);
    roots.slots[2] = new (g, AllocFinalized) Probe(&log);
    struct Case {
        const char* what;
        bool finalized;
        size_t size;
        bool watched;
    };
    const Case cases[] = {
        { "plain", false, 32, false },
        { "plain, watched", false, 32, true },
        { "plain of several lines, watched", false, 200, true },
        { "with a virtual table", true, 0, false },
        { "with a virtual table, watched", true, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* item = c.finalized ? static_cast<void*>(new (g, AllocFinalized) Probe(&log))
                                 : g->alloc(c.size, AllocHasPointers);
        const size_t size = GC::size(item);
        const size_t keep = c.finalized ? sizeof(void*) : 1;
        auto* bytes = static_cast<unsigned char*>(item);
        std::memset(bytes + sizeof(void*), 0xAB, size - sizeof(void*));
        if (!c.finalized)
            std::memset(bytes, 0xCD, sizeof(void*));
        unsigned char kept[sizeof(void*)];
        std::memcpy(kept, bytes, keep);
        roots.slots[3] = c.watched ? GC::getWeakRef(item) : nullptr;

        g->freeObject(item);
        EXPECT_EQ(std::memcmp(bytes, kept, keep), 0);
        const auto nonZero = std::find_if(bytes + keep, bytes + size, [](unsigned char b) { return b != 0; });
        EXPECT_EQ(nonZero - bytes, std::ptrdiff_t(size)) << "the first byte left uncleared";
        EXPECT_TRUE(GC::markByte(item) & kMarkExplicitlyFreed);
        EXPECT_FALSE(GC::markByte(item) & (kMarkWeakRef | kMarkFinalizable));
        if (c.watched) {
            EXPECT_EQ(static_cast<GCWeakRef*>(roots.slots[3])->get(), nullptr);
        }
    }
    EXPECT_TRUE(log.died.empty()) << "a freed object's destructor does not run";
}

// With a listener the memory comes back at once, on the quick list, and
// the bytes are reported both ways.
TEST_F(GCAllocationTest, FreeWithListenerReclaimsAtOnce)
{
    GC* g = makeGC();
    CountingListener listener;
    g->setMemoryListener(&listener);
    const uint64_t before = g->getAllocatedBytes();
    void* object = g->alloc(48, AllocHasPointers);
    EXPECT_EQ(listener.allocated, 48u);
    EXPECT_EQ(g->getAllocatedBytes(), before + 48);
    g->freeObject(object);
    g->freeObject(object); // a second free of free memory changes nothing
    EXPECT_EQ(GC::markState(object), kMarkFree);
    EXPECT_EQ(g->getAllocatedBytes(), before);
    EXPECT_EQ(g->alloc(48, AllocHasPointers), object) << "the freed item is handed out next";

    char* large = static_cast<char*>(g->alloc(10000, 0));
    const size_t owned = g->policy().ownedBlocks();
    g->freeObject(large);
    EXPECT_EQ(g->policy().ownedBlocks(), owned - 3);
    EXPECT_EQ(g->pageMap().kindOf(pageStart(large)), PageKind::None);
    g->setMemoryListener(nullptr);
    EXPECT_TRUE(g->checkBlocks());
}

TEST_F(GCAllocationTest, UsageCountsOccupiedAndExternalBytes)
{
    GC* g = makeGC();
    const uint64_t inUse = g->getBytesInUse();
    void* a = g->alloc(24, 0);
    void* b = g->alloc(5000, 0);
    EXPECT_EQ(g->getBytesInUse(), inUse + 24 + GC::size(b));
    EXPECT_EQ(g->getAllocatedBytes(), g->getBytesInUse());
    (void)a;

    const int64_t budget = g->policy().budget();
    g->addExternalAllocation(10000, 1);
    EXPECT_EQ(g->externalBytes(1), 10000u);
    EXPECT_EQ(g->policy().externalBytes(), 10000u);
    EXPECT_EQ(g->policy().budget(), budget - 10000);
    g->removeExternalAllocation(20000, 1); // more than added: stops at zero
    EXPECT_EQ(g->externalBytes(1), 0u);
    EXPECT_EQ(g->policy().externalBytes(), 0u);
    g->addExternalAllocation(5, 7); // not a kind: ignored
    EXPECT_EQ(g->policy().externalBytes(), 0u);
}

// Scratch memory is a stack: freeing back to a mark releases what came
// after it, also across segments.
TEST_F(GCAllocationTest, ScratchMemoryFreesBackToItsMark)
{
    GC* g = makeGC();
    GCScratchMark first;
    char* a = static_cast<char*>(g->allocScratch(100, first));
    EXPECT_EQ(first.gc, g);
    GCScratchMark second;
    char* b = static_cast<char*>(g->allocScratch(13, second));
    EXPECT_EQ(b, a + 104) << "sizes round up to 8";
    GCScratchMark third;
    char* big = static_cast<char*>(g->allocScratch(5000, third)); // a new segment
    std::memset(big, 1, 5000);
    g->freeScratchTo(third.top);
    GCScratchMark again;
    EXPECT_EQ(g->allocScratch(8, again), b + 16);
    g->freeScratchTo(first.top);
    EXPECT_EQ(g->allocScratch(8, again), a);
}

// Objects referenced only from scratch or stack memory survive: both are
// scanned as roots.
TEST_F(GCAllocationTest, ScratchAndStackMemoryAreRoots)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    GCScratchMark mark;
    auto** scratch = static_cast<void**>(g->allocScratch(16, mark));
    auto** stackMemory = static_cast<void**>(g->allocStackMemory(64));
    Probe* inScratch = new (g, AllocFinalized) Probe(&log);
    Probe* inStackMemory = new (g, AllocFinalized) Probe(&log);
    scratch[1] = inScratch;
    stackMemory[7] = inStackMemory;
    collectWithoutStack();
    EXPECT_TRUE(log.died.empty());
    g->freeStackMemory(stackMemory);
    collectWithoutStack();
    EXPECT_THAT(log.died, testing::ElementsAre(inStackMemory));
    // The first scratch segment stays (and stays scanned) after a free.
    g->freeScratchTo(mark.top);
    scratch[1] = nullptr;
    collectWithoutStack();
    EXPECT_THAT(log.died, testing::ElementsAre(inStackMemory, inScratch));
}

// --- New objects read zero wherever their constructor wrote nothing ---------

// Each constructor writes only the object's last word (and a virtual table
// has its first): a link word or a byte that the allocator, a sweep, a free
// or the heap left behind shows up in every other word.
constexpr uint64_t kWrittenWord = 0x5E75E75E75E75E75;

template <size_t Bytes> struct LastWordObject : GCObject {
    LastWordObject() { words[Bytes / 8 - 1] = kWrittenWord; }
    uint64_t words[Bytes / 8];
};

template <size_t Bytes> struct FinalizedLastWordObject : GCFinalizedObject {
    FinalizedLastWordObject() { words[(Bytes - 8) / 8 - 1] = kWrittenWord; }
    uint64_t words[(Bytes - 8) / 8];
};

// new with constant flags and size, as the runtime's classes allocate.
template <class T, uint32_t Flags> void* makeWithNew(GC* g)
{
    return new (g, Flags) T;
}

struct ZeroedObjectMaker {
    const char* name;
    void* (*make)(GC*);
    size_t bytes; // the object's size: its last word is the written one
    bool hasVtable;
};

const ZeroedObjectMaker kZeroedObjectMakers[] = {
    { "8 plain", makeWithNew<LastWordObject<8>, 0>, 8, false },
    { "56 pointers", makeWithNew<LastWordObject<56>, AllocHasPointers>, 56, false },
    { "200 plain", makeWithNew<LastWordObject<200>, 0>, 200, false },
    { "1968 pointers", makeWithNew<LastWordObject<1968>, AllocHasPointers>, 1968, false },
    { "96 finalized pointers", makeWithNew<FinalizedLastWordObject<96>, AllocFinalized | AllocHasPointers>,
        96, true },
    { "488 finalized", makeWithNew<FinalizedLastWordObject<488>, AllocFinalized>, 488, true },
    { "6000 large pointers", makeWithNew<LastWordObject<6000>, AllocHasPointers>, 6000, false },
    { "6000 large zeroed", makeWithNew<LastWordObject<6000>, AllocZero>, 6000, false },
};

constexpr size_t kZeroedObjectsPerMaker = 600;
constexpr size_t kZeroedObjects = std::size(kZeroedObjectMakers) * kZeroedObjectsPerMaker;

class NewObjectsReadZeroTest : public GCFixture {
protected:
    // Makes kZeroedObjectsPerMaker objects of every maker (in the order
    // given), each held by a root at once so that the collections the
    // allocations run keep them, and checks each: the written word holds its
    // value and every other byte of the item, up to its class size, reads
    // zero. Then writes every byte a live object could have written, so that
    // whatever reuses this memory next finds it dirty.
    void makeCheckAndScribble(const char* stage, bool reverse)
    {
        SCOPED_TRACE(stage);
        const size_t n = std::size(kZeroedObjectMakers);
        size_t slot = 0;
        for (size_t k = 0; k < n; ++k) {
            const ZeroedObjectMaker& maker = kZeroedObjectMakers[reverse ? n - 1 - k : k];
            for (size_t i = 0; i < kZeroedObjectsPerMaker; ++i) {
                auto* object = static_cast<uint8_t*>(maker.make(gc()));
                live->slots[slot++] = object;
                const size_t item = GC::size(object);
                const size_t written = maker.bytes - 8;
                const size_t start = maker.hasVtable ? sizeof(void*) : 0;
                uint64_t last;
                std::memcpy(&last, object + written, sizeof last);
                ASSERT_EQ(last, kWrittenWord) << maker.name;
                for (size_t at = start; at < item; ++at) {
                    if (at >= written && at < written + 8)
                        continue;
                    ASSERT_EQ(object[at], 0)
                        << maker.name << " object " << i << " byte " << at << " of " << item;
                }
                std::memset(object + start, 0xA5, item - start);
            }
        }
    }

    // Takes the objects of the last stage off the roots.
    std::vector<void*> dropLive()
    {
        std::vector<void*> objects(std::begin(live->slots), std::end(live->slots));
        std::fill(std::begin(live->slots), std::end(live->slots), nullptr);
        return objects;
    }

    std::unique_ptr<RootSlots<kZeroedObjects>> live;
};

// Fresh blocks; blocks swept with survivors in them, swept empty and given
// back to the heap, then taken by other classes (dirty pages); items freed
// explicitly and reclaimed by the sweep; items freed with a listener, which
// go straight to the quick lists.
TEST_F(NewObjectsReadZeroTest, OnFreshSweptAndReusedBlocks)
{
    GC* g = makeGC();
    live = std::make_unique<RootSlots<kZeroedObjects>>(g);
    auto kept = std::make_unique<RootSlots<kZeroedObjects / 4>>(g);

    makeCheckAndScribble("fresh blocks", false);

    // Every fourth object lives on: its blocks are swept lazily, the other
    // blocks go back to the heap whole and come out again for the classes
    // of the reversed order.
    std::vector<void*> objects = dropLive();
    for (size_t i = 0; i < std::size(kept->slots); ++i)
        kept->slots[i] = objects[i * 4];
    collectWithoutStack();
    makeCheckAndScribble("swept and reused blocks", true);
    ASSERT_TRUE(g->checkBlocks());

    // Freed without a listener: cleared at once, reclaimed by the sweep.
    objects = dropLive();
    for (size_t i = 0; i < objects.size(); i += 2)
        g->freeObject(objects[i]);
    collectWithoutStack();
    makeCheckAndScribble("explicitly freed, then swept", false);

    // Freed with a listener: reclaimed at once onto the quick lists.
    CountingListener listener;
    g->setMemoryListener(&listener);
    for (void* object : dropLive())
        g->freeObject(object);
    makeCheckAndScribble("explicitly freed onto the quick lists", false);
    g->setMemoryListener(nullptr);
    dropLive();
    std::fill(std::begin(kept->slots), std::end(kept->slots), nullptr);
    collectWithoutStack();
    EXPECT_TRUE(g->checkBlocks());
    live.reset();
}

} // namespace
} // namespace VHgc
