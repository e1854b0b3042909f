// runtime/gc/tests/GCMarkingTest.cpp: what keeps an object alive, exact
// tracing with cursors, large objects and roots in pieces, and recovery
// when the mark stack cannot grow.
#include "runtime/gc/tests/GCFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace VHgc {
namespace {

// A probe too large for the size classes.
class BigProbe : public Probe {
public:
    using Probe::Probe;
    char payload[6000] = {};
};

// An exactly traced array: gcTrace reports `step` items per call, so a long
// array takes several calls (cursors 0, 1, …). `hidden` is a pointer field
// that gcTrace never reports.
class TracedArray : public GCFinalizedObject {
public:
    static constexpr uint32_t kFlags = AllocTraced | AllocFinalized | AllocHasPointers;

    static TracedArray* make(GC* gc, size_t count, size_t step, std::vector<size_t>* cursors = nullptr)
    {
        return new (gc, kFlags, count * sizeof(void*)) TracedArray(count, step, cursors);
    }

    bool gcTrace(GC* gc, size_t cursor) override
    {
        if (m_cursors)
            m_cursors->push_back(cursor);
        const size_t begin = cursor * m_step;
        const size_t end = std::min(m_count, begin + m_step);
        for (size_t i = begin; i < end; ++i)
            gc->traceObjectPointer(items[i]);
        return end < m_count;
    }

private:
    TracedArray(size_t count, size_t step, std::vector<size_t>* cursors)
        : m_count(count)
        , m_step(step)
        , m_cursors(cursors)
    {
        std::memset(items, 0, count * sizeof(void*));
    }

    size_t m_count;
    size_t m_step;
    std::vector<size_t>* m_cursors;

public:
    void* hidden = nullptr;
    void* items[1]; // m_count of them, allocated with the object; last member
};

// Holds atoms and traces them exactly.
class AtomHolder : public GCFinalizedObject {
public:
    bool gcTrace(GC* gc, size_t) override
    {
        for (uint64_t atom : atoms)
            gc->traceAtom(atom);
        return false;
    }
    uint64_t atoms[6] = {};
};

uint64_t atomOf(const void* object, unsigned kind)
{
    return reinterpret_cast<uintptr_t>(object) | kind;
}

class GCMarkingTest : public GCFixture { };

// From the heap and roots, a word keeps an object alive when it is its start
// or start + 8 (tag bits ignored); further inside it does not. Large objects
// need their exact start.
TEST_F(GCMarkingTest, HeapWordsKeepObjectStartsAndStartPlusEight)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<1> roots(g);
    auto** holder = static_cast<void**>(g->alloc(64, AllocHasPointers));
    roots.slots[0] = holder;

    Probe* atStart = new (g, AllocFinalized) Probe(&log);
    Probe* atEight = new (g, AllocFinalized) Probe(&log);
    Probe* atSixteen = new (g, AllocFinalized) Probe(&log);
    Probe* tagged = new (g, AllocFinalized) Probe(&log);
    BigProbe* bigAtStart = new (g, AllocFinalized) BigProbe(&log);
    BigProbe* bigAtEight = new (g, AllocFinalized) BigProbe(&log);
    holder[0] = atStart;
    holder[1] = reinterpret_cast<char*>(atEight) + 8;
    holder[2] = reinterpret_cast<char*>(atSixteen) + 16;
    holder[3] = reinterpret_cast<void*>(atomOf(tagged, 2));
    holder[4] = reinterpret_cast<char*>(bigAtStart) + 5; // tag bits of the start
    holder[5] = reinterpret_cast<char*>(bigAtEight) + 8;

    collectWithoutStack();
    EXPECT_THAT(log.died, testing::UnorderedElementsAre(atSixteen, bigAtEight));
    EXPECT_TRUE(g->checkBlocks());
}

// A stack is an interior range: any address inside an object keeps it,
// small or large, in its first or a later page.
TEST_F(GCMarkingTest, InteriorRangesKeepAnyAddressInside)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    Probe* small = new (g, AllocFinalized) Probe(&log);
    BigProbe* big = new (g, AllocFinalized) BigProbe(&log);
    Probe* unreferenced = new (g, AllocFinalized) Probe(&log);
    const uintptr_t fakeStack[]
        = { reinterpret_cast<uintptr_t>(small) + 20, reinterpret_cast<uintptr_t>(big) + 5000 };

    g->startIncrementalMark();
    g->scanConservativeRange(fakeStack, sizeof(fakeStack), RangeKind::Interior, nullptr, true);
    g->finishIncrementalMark(false, true);
    EXPECT_THAT(log.died, testing::ElementsAre(unreferenced));
}

// Every word of a scanned range is tested, the first and the last too, and
// words around the heap's address window keep nothing and break nothing.
// Each row puts one word into a heap object scanned conservatively and into
// an interior range; the row says which of the two keeps its target.
TEST_F(GCMarkingTest, EveryWordOfAScannedRangeIsTestedUpToItsEnds)
{
    enum Target { kNone, kSmall, kSmallWithPointers, kBig };
    struct Row {
        const char* what;
        Target target;
        uintptr_t offset; // added to the target's start (or the word itself)
        bool keptFromHeap;
        bool keptFromInterior;
    };
    const Row rows[] = {
        { "start", kSmall, 0, true, true },
        { "start + 8", kSmall, 8, true, true },
        { "inside", kSmall, 20, false, true },
        { "tagged start", kSmall, 2, true, true },
        { "start of an object with pointers", kSmallWithPointers, 0, true, true },
        { "large start, tagged", kBig, 5, true, true },
        { "large, a later page", kBig, 5000, false, true },
        { "no object", kNone, 0, false, false },
    };
    constexpr size_t kWords = 24;
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<1> roots(g);
    for (bool interior : { false, true }) {
        // The row's word goes first, last and in the middle, each time for a
        // new target, among words that lie just outside the heap's window.
        for (size_t position : { size_t(0), kWords / 2, kWords - 1 }) {
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message() << row.what << " at word " << position
                                                << (interior ? ", interior range" : ", heap object"));
                log.died.clear();
                Probe* child = new (g, AllocFinalized) Probe(&log);
                void* target = nullptr;
                switch (row.target) {
                case kNone:
                    break;
                case kSmall:
                    target = new (g, AllocFinalized) Probe(&log);
                    break;
                case kSmallWithPointers:
                    target = new (g, AllocFinalized | AllocHasPointers) Probe(&log);
                    static_cast<Probe*>(target)->fields[0] = child;
                    break;
                case kBig:
                    target = new (g, AllocFinalized) BigProbe(&log);
                    break;
                }
                const uintptr_t lowest = g->pageMap().lowestAddress();
                const uintptr_t end = g->pageMap().highestEnd();
                const uintptr_t outside[] = { lowest - 8, lowest - 1, end, end + 8, ~uintptr_t(0), 0, 7 };
                uintptr_t words[kWords];
                for (size_t i = 0; i < kWords; ++i)
                    words[i] = outside[i % std::size(outside)];
                words[position] = target ? reinterpret_cast<uintptr_t>(target) + row.offset : row.offset;

                if (interior) {
                    g->startIncrementalMark();
                    g->scanConservativeRange(words, sizeof(words), RangeKind::Interior, nullptr, true);
                    g->finishIncrementalMark(false, true);
                } else {
                    auto* holder = static_cast<uintptr_t*>(g->alloc(sizeof(words), AllocHasPointers));
                    std::memcpy(holder, words, sizeof(words));
                    roots.slots[0] = holder;
                    collectWithoutStack();
                    roots.slots[0] = nullptr;
                }
                const bool kept = interior ? row.keptFromInterior : row.keptFromHeap;
                EXPECT_EQ(target && log.contains(target), target && !kept);
                EXPECT_EQ(log.contains(child), !(kept && row.target == kSmallWithPointers));
                EXPECT_TRUE(g->checkBlocks());
            }
        }
    }
}

// A structure stored in a root after marking began is marked by the slices
// (which scan the roots again once nothing is queued), not left to the final
// pause; the final pause still finds a root changed after that.
TEST_F(GCMarkingTest, SlicesMarkWhatARootTookOnDuringTheCycle)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<2> roots(g);
    std::vector<Probe*> chain;
    for (int i = 0; i < 200; ++i) {
        chain.push_back(new (g, AllocFinalized | AllocHasPointers) Probe(&deaths));
        if (i > 0)
            chain[size_t(i) - 1]->fields[0] = chain.back();
    }
    g->startIncrementalMark();
    roots.slots[0] = chain.front();
    for (int slice = 0; slice < 50 && !GC::isMarked(chain.back()); ++slice)
        g->incrementalMarkSlice();
    for (Probe* probe : chain)
        ASSERT_TRUE(GC::isMarked(probe));
    auto* late = new (g, AllocFinalized) Probe(&deaths);
    roots.slots[1] = late;
    g->finishIncrementalMark(false, true);
    EXPECT_TRUE(deaths.died.empty());
}

// Allocates without leaving the exact address anywhere but in the result.
[[gnu::noinline]] uintptr_t allocateBigProbeInterior(GC* g, DeathLog* log)
{
    return reinterpret_cast<uintptr_t>(new (g, AllocFinalized) BigProbe(log)) + 4500;
}

// Zeroes the stack below the caller, so no stale copy of a pointer made by
// an earlier call survives there.
[[gnu::noinline]] void clearStackBelow()
{
    volatile char area[32768];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = 0;
}

// A new child stored into a new parent takes no barrier. When a slice found
// the parent through the stack and scanned it before the store, the parent
// is scanned again in the final pause, so the child lives even where the
// final pause does not read the stack.
[[gnu::noinline]] uintptr_t storeNewChild(GC* g, Probe* parent, DeathLog* log)
{
    auto* child = new (g, AllocFinalized) Probe(log);
    parent->fields[0] = child;
    return ~reinterpret_cast<uintptr_t>(child); // no pointer left behind
}

TEST_F(GCMarkingTest, WhatTheStackHeldInASliceIsScannedAgainForLaterStores)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    auto* parent = new (g, AllocFinalized | AllocHasPointers) Probe(&deaths);
    g->startIncrementalMark(true);
    ASSERT_TRUE(GC::isMarked(parent)) << "the slice read the stack";
    const uintptr_t hiddenChild = storeNewChild(g, parent, &deaths);
    clearStackBelow();
    g->finishIncrementalMark(false, true);
    for (const void* dead : deaths.died)
        EXPECT_NE(~reinterpret_cast<uintptr_t>(dead), hiddenChild);
    EXPECT_FALSE(deaths.contains(parent));
}

TEST_F(GCMarkingTest, RealStackKeepsAnInteriorAddress)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    volatile uintptr_t interior = allocateBigProbeInterior(g, &log);
    clearStackBelow();
    g->collect(true, true);
    EXPECT_TRUE(log.died.empty());
    EXPECT_NE(interior, 0u);
}

TEST_F(GCMarkingTest, ExactTracingFollowsCursorsAndOnlyReportedFields)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<2> roots(g);
    std::vector<size_t> smallCursors;
    std::vector<size_t> largeCursors;
    // 20 items, 5 per call: a small object, traced in one go (cursors 0-3).
    TracedArray* small = TracedArray::make(g, 20, 5, &smallCursors);
    // 600 items, 50 per call: a large object, traced step by step through
    // continuation items (cursors 0-11).
    TracedArray* large = TracedArray::make(g, 600, 50, &largeCursors);
    ASSERT_FALSE(isLargeObjectStart(small));
    ASSERT_TRUE(isLargeObjectStart(large));
    roots.slots[0] = small;
    roots.slots[1] = large;
    std::vector<Probe*> children;
    for (TracedArray* array : { small, large }) {
        const size_t count = array == small ? 20 : 600;
        for (size_t i = 0; i < count; ++i) {
            children.push_back(new (g, AllocFinalized) Probe(&log));
            array->items[i] = children.back();
        }
        array->hidden = new (g, AllocFinalized) Probe(&log);
    }
    collectWithoutStack();

    EXPECT_THAT(log.died, testing::UnorderedElementsAre(small->hidden, large->hidden))
        << "exact tracing keeps what is reported and nothing else";
    EXPECT_THAT(smallCursors, testing::ElementsAre(0, 1, 2, 3));
    std::vector<size_t> expected(12);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    EXPECT_EQ(largeCursors, expected);
    EXPECT_EQ(largeHeaderOf(large)->scanFlags & kLargeScanInPieces, 0);
}

TEST_F(GCMarkingTest, AtomsArePointersOnlyForTheirPointerKinds)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<1> roots(g);
    auto* holder = new (g, AllocTraced | AllocFinalized | AllocHasPointers) AtomHolder();
    roots.slots[0] = holder;
    std::vector<Probe*> probes;
    for (int i = 0; i < 6; ++i)
        probes.push_back(new (g, AllocFinalized) Probe(&log));
    holder->atoms[0] = atomOf(probes[0], 1); // object
    holder->atoms[1] = atomOf(probes[1], 2); // string
    holder->atoms[2] = atomOf(probes[2], 3); // namespace
    holder->atoms[3] = atomOf(probes[3], 7); // double
    holder->atoms[4] = atomOf(probes[4], 5); // boolean: no pointer
    holder->atoms[5] = atomOf(probes[5], 6); // integer: no pointer
    collectWithoutStack();
    EXPECT_THAT(log.died, testing::UnorderedElementsAre(probes[4], probes[5]));
}

// An exactly traced item whose constructor has not run (a collection while
// the new-expression's arguments are evaluated), or that a new-expression
// gave back because it threw before the constructor ran, has no virtual
// table: a marker that reaches it through a word must not call into it.
TEST_F(GCMarkingTest, ItemsWithoutAVirtualTableAreNotTraced)
{
    GC* g = makeGC();
    constexpr uint32_t kFlags = AllocTraced | AllocFinalized | AllocHasPointers | AllocZero;
    RootSlots<2> roots(g);
    roots.slots[0] = g->alloc(sizeof(AtomHolder), kFlags); // not yet constructed
    roots.slots[1] = g->alloc(sizeof(AtomHolder), kFlags);
    ASSERT_TRUE(roots.slots[0] && roots.slots[1]);
    g->freeObject(roots.slots[1]); // what the placement delete does when the expression throws
    collectWithoutStack();
    collectWithoutStack();
    // The unconstructed item lived on; it can still be built.
    auto* holder = ::new (roots.slots[0]) AtomHolder();
    holder->atoms[0] = atomOf(holder, 6);
    collectWithoutStack();
}

// With the mark stack held to one segment (510 words), pushes fail; the
// rescan of marked objects still reaches everything.
TEST_F(GCMarkingTest, MarkingCompletesWhenPushesFail)
{
    GC* g = makeGC();
    g->markStack().setSegmentLimitForTesting(1);
    DeathLog& log = deaths;
    RootSlots<1> roots(g);
    // 3000 traced children reported 1000 at a time, each holding a probe.
    TracedArray* parent = TracedArray::make(g, 3000, 1000);
    roots.slots[0] = parent;
    for (size_t i = 0; i < 3000; ++i) {
        TracedArray* child = TracedArray::make(g, 1, 1);
        child->items[0] = new (g, AllocFinalized) Probe(&log);
        parent->items[i] = child;
    }
    Probe* dead = new (g, AllocFinalized) Probe(&log);

    collectWithoutStack();
    EXPECT_GT(g->overflowRescans(), 0u) << "the pushes did fail";
    EXPECT_THAT(log.died, testing::ElementsAre(dead));
    EXPECT_FALSE(g->markStackOverflowed());
    EXPECT_TRUE(g->checkBlocks());
}

// Conservative chains deeper than the recursion budget are pushed rather
// than scanned in place; long objects are scanned in 1968-byte pieces.
TEST_F(GCMarkingTest, DeepChainsAndLongObjectsAreMarkedThrough)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    RootSlots<2> roots(g);
    std::vector<Probe*> chain;
    for (int i = 0; i < 1000; ++i) {
        chain.push_back(new (g, AllocFinalized | AllocHasPointers) Probe(&log));
        if (i > 0)
            chain[i - 1]->fields[0] = chain[i];
    }
    roots.slots[0] = chain[0];
    auto** longObject = static_cast<void**>(g->alloc(20000, AllocHasPointers));
    Probe* farInside = new (g, AllocFinalized) Probe(&log);
    longObject[15000 / sizeof(void*)] = farInside;
    roots.slots[1] = longObject;

    collectWithoutStack();
    EXPECT_TRUE(log.died.empty());
    EXPECT_EQ(largeHeaderOf(longObject)->scanFlags & kLargeScanInPieces, 0) << "its end item was processed";

    chain[499]->fields[0] = nullptr;
    collectWithoutStack();
    EXPECT_EQ(log.died.size(), 500u);
    EXPECT_TRUE(log.contains(chain[500]) && log.contains(chain[999]));
}

// A marking step takes its objects off the stack a few at a time before it
// scans them: whatever it takes it scans, and it takes no more items than
// it was given, null and cancelled words included.
TEST_F(GCMarkingTest, MarkItemsScansEveryObjectItTakesAndTakesNoMore)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    GCMarkStack& stack = g->markStack();
    // Pushed bottom to top: holders with a null word and a cancelled
    // (filler) word among them.
    std::vector<uintptr_t> words;
    std::vector<TracedArray*> holders;
    for (int i = 0; i < 20; ++i) {
        TracedArray* holder = TracedArray::make(g, 1, 1);
        holder->items[0] = new (g, AllocFinalized) Probe(&log);
        holders.push_back(holder);
        words.push_back(reinterpret_cast<uintptr_t>(holder));
        if (i == 4)
            words.push_back(0);
        if (i == 11)
            words.push_back(stack.filler());
    }
    for (int count : { 0, 1, 7, 8, 9, 16, 21, 22, 40 }) {
        for (uintptr_t word : words)
            ASSERT_TRUE(stack.pushWord(word));
        g->markItems(count);
        const size_t taken = std::min(size_t(count), words.size());
        EXPECT_EQ(stack.size(), words.size() - taken) << count;
        for (size_t w = 0; w < words.size(); ++w) {
            auto* holder = reinterpret_cast<TracedArray*>(words[w]);
            if (!holder || words[w] == stack.filler())
                continue;
            const bool wasTaken = w >= words.size() - taken;
            EXPECT_EQ(GC::isMarked(holder), wasTaken) << count << " word " << w;
            EXPECT_EQ(GC::isMarked(holder->items[0]), wasTaken) << count << " word " << w;
        }
        g->abandonMarking();
    }
    collectWithoutStack();
    EXPECT_EQ(log.died.size(), 20u);
}

// Objects waiting to be scanned and items of several words meet on the
// stack: a large traced object pushes pointer-holding children above its
// continuation at every step, and conservative chains and a long object
// come between. Everything reachable is kept, the steps run in order.
TEST_F(GCMarkingTest, EveryObjectIsScannedWhenChildrenAndContinuationsInterleave)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    for (size_t childCount : { size_t(1), size_t(7), size_t(8), size_t(9), size_t(600) }) {
        RootSlots<3> roots(g);
        std::vector<size_t> cursors;
        // Over 1968 bytes whatever the count, so it is traced step by step.
        const size_t slots = std::max<size_t>(childCount, 300);
        TracedArray* parent = TracedArray::make(g, slots, 50, &cursors);
        ASSERT_TRUE(isLargeObjectStart(parent));
        roots.slots[0] = parent;
        for (size_t i = 0; i < childCount; ++i) {
            TracedArray* child = TracedArray::make(g, 1, 1);
            auto* probe = new (g, AllocFinalized | AllocHasPointers) Probe(&log);
            probe->fields[0] = new (g, AllocFinalized) Probe(&log);
            child->items[0] = probe;
            parent->items[i] = child;
        }
        std::vector<Probe*> chain;
        for (int i = 0; i < 100; ++i) {
            chain.push_back(new (g, AllocFinalized | AllocHasPointers) Probe(&log));
            if (i > 0)
                chain[i - 1]->fields[0] = chain[i];
        }
        roots.slots[1] = chain[0];
        auto** longObject = static_cast<void**>(g->alloc(20000, AllocHasPointers));
        longObject[15000 / sizeof(void*)] = new (g, AllocFinalized) Probe(&log);
        roots.slots[2] = longObject;
        Probe* dead = new (g, AllocFinalized) Probe(&log);

        log.died.clear();
        collectWithoutStack();
        EXPECT_THAT(log.died, testing::ElementsAre(dead)) << childCount;
        std::vector<size_t> expected((slots + 49) / 50);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        EXPECT_EQ(cursors, expected) << childCount;
        EXPECT_TRUE(g->checkBlocks());
        roots.slots[0] = roots.slots[1] = roots.slots[2] = nullptr;
        collectWithoutStack();
    }
}

// A root over 1968 bytes is scanned in pieces: its end-of-root item sits
// below the rest-of-root item, and destroying the root cancels both, so
// the marker never reads the root's memory afterwards.
TEST_F(GCMarkingTest, LargeRootLeavesItsEndItemAndDestroyingCancelsIt)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    auto memory = std::make_unique<std::vector<void*>>(600, nullptr);
    (*memory)[500] = new (g, AllocFinalized) Probe(&log);
    auto root = std::make_unique<GCRoot>(g, memory->data(), memory->size() * sizeof(void*));
    const uintptr_t rootWord = reinterpret_cast<uintptr_t>(root.get());

    g->markRoots(false, 0);
    GCMarkStack& stack = g->markStack();
    ASSERT_EQ(stack.size(), 6u);
    EXPECT_EQ(stack.at(0), uintptr_t(MarkItemKind::RootRest));
    EXPECT_EQ(stack.at(1), (reinterpret_cast<uintptr_t>(memory->data()) + 1968) | 3);
    EXPECT_EQ(stack.at(2), uintptr_t(4800 - 1968) | 3);
    EXPECT_EQ(stack.at(3), rootWord | 1);
    EXPECT_EQ(stack.at(4), uintptr_t(MarkItemKind::RootEnd));
    EXPECT_EQ(stack.at(5), rootWord | 1);

    root.reset();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(stack.at(i), stack.filler()) << i;
    memory.reset(); // the marker must not touch it now
    g->drainMarkStack();
    g->abandonMarking();
    collectWithoutStack();
    EXPECT_EQ(log.died.size(), 1u);
}

// Draining processes the pieces in order and clears the recorded item.
TEST_F(GCMarkingTest, LargeRootPiecesAllGetScanned)
{
    GC* g = makeGC();
    DeathLog& log = deaths;
    std::vector<void*> memory(2000, nullptr);
    for (size_t i = 0; i < memory.size(); i += 100)
        memory[i] = new (g, AllocFinalized) Probe(&log);
    GCRoot root(g, memory.data(), memory.size() * sizeof(void*));
    collectWithoutStack();
    EXPECT_TRUE(log.died.empty());
    memory[1900] = nullptr;
    collectWithoutStack();
    EXPECT_EQ(log.died.size(), 1u);
}

// The policy's marking rate is built from the bytes marked: an object
// scanned conservatively counts its whole size once and as one range when
// it fits in a piece, whether it is scanned in one go or in pieces.
TEST_F(GCMarkingTest, ConservativeObjectsCountTheirSizeOnce)
{
    struct Row {
        size_t bytes;
        bool onePiece;
    };
    const Row rows[] = {
        { 8, true },
        { 40, true },
        { 240, true },
        { kMarkPieceSize, true },
        { kMarkPieceSize + 8, false },
        { 4 * kMarkPieceSize, false },
    };
    GC* g = makeGC();
    RootSlots<1> roots(g);
    const auto markedByACollection = [&] {
        const uint64_t bytes = g->policy().bytesMarked();
        const uint64_t objects = g->policy().objectsMarked();
        collectWithoutStack();
        return std::pair { g->policy().bytesMarked() - bytes, g->policy().objectsMarked() - objects };
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bytes << " bytes");
        roots.slots[0] = nullptr;
        const auto [baseBytes, baseObjects] = markedByACollection();
        void* object = g->alloc(row.bytes, AllocHasPointers | AllocZero);
        roots.slots[0] = object;
        const auto [bytes, objects] = markedByACollection();
        EXPECT_EQ(bytes - baseBytes, GC::size(object));
        if (row.onePiece)
            EXPECT_EQ(objects - baseObjects, 1u);
        else
            EXPECT_GT(objects - baseObjects, 1u);
    }
}

} // namespace
} // namespace VHgc
