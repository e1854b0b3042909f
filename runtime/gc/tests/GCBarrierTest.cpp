// runtime/gc/tests/GCBarrierTest.cpp: the write barriers keep incremental
// marking sound: a store into a scanned container is seen, containers not
// yet scanned are left alone, the sweep rescans nothing, and words moved
// inside a large object are rescanned.
#include "runtime/gc/GCCallback.h"
#include "runtime/gc/RCObject.h"
#include "runtime/gc/tests/GCFixture.h"

#include <functional>

namespace VHgc {
namespace {

// A container scanned conservatively.
struct Node : GCObject {
    void* fields[4] = {};
};

// Large enough for the large-object allocator: its fields span pages.
struct BigNode : GCObject {
    void* fields[1200] = {};
};

constexpr uint32_t kCountedFlags = AllocZero | AllocHasPointers | AllocFinalized | AllocCounted;

class Counted : public RCObject {
public:
    Counted* field = nullptr;
    ~Counted() override { RCObject::releaseField(&field); }
};

// Runs a function in the presweep hook.
class PresweepHook : public GCCallback {
public:
    PresweepHook(GC* gc, std::function<void()> body)
        : GCCallback(gc)
        , m_body(std::move(body))
    {
    }
    void presweep() override { m_body(); }

private:
    std::function<void()> m_body;
};

class GCBarrierTest : public GCFixture {
protected:
    // An incremental cycle whose marking of everything reachable is done:
    // the roots' objects are marked, the stacks empty.
    void markEverythingReachable()
    {
        gc()->startIncrementalMark();
        gc()->drainMarkStack();
        ASSERT_TRUE(gc()->isMarking());
        ASSERT_TRUE(gc()->markStack().isEmpty());
        ASSERT_TRUE(gc()->barrierStack().isEmpty());
    }
    void finishCycle() { gc()->finishIncrementalMark(false, true); }
    static uint8_t state(const void* object) { return GC::markState(object); }
};

// The fault a barrier prevents: a new object stored into a container that
// marking already scanned would be swept while reachable.
TEST_F(GCBarrierTest, StoreIntoMarkedContainerQueuesItOnTheBarrierStack)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<2> roots(g);
    auto* marked = new (g, AllocHasPointers) Node;
    roots.slots[0] = marked;
    // Made before marking starts: an allocation during marking may do
    // marking work of its own.
    auto* stored = new (g, AllocFinalized) Probe(&deaths);
    markEverythingReachable();
    ASSERT_EQ(state(marked), kMarkMarked);

    g->writeBarrier(marked, &marked->fields[0], stored);
    EXPECT_EQ(state(marked), kMarkQueued);
    ASSERT_FALSE(g->barrierStack().isEmpty());
    EXPECT_EQ(g->barrierStack().peek(), reinterpret_cast<uintptr_t>(marked));
    EXPECT_TRUE(g->markStack().isEmpty()) << "the barrier stack takes it while it can grow";

    finishCycle();
    EXPECT_FALSE(deaths.contains(stored)) << "the rescan of the container found the stored object";
    EXPECT_TRUE(g->checkBlocks());
}

TEST_F(GCBarrierTest, UnmarkedAndQueuedContainersAreLeftAlone)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<2> roots(g);
    auto* reached = new (g, AllocHasPointers) Node;
    roots.slots[0] = reached;
    auto* unreached = new (g, AllocHasPointers) Node; // not reachable: stays unmarked
    auto* value = new (g, AllocHasPointers) Node;
    markEverythingReachable();

    g->writeBarrier(unreached, &unreached->fields[0], value);
    EXPECT_EQ(state(unreached), kMarkUnmarked);
    EXPECT_TRUE(g->barrierStack().isEmpty());

    g->writeBarrier(reached, &reached->fields[0], value);
    ASSERT_EQ(state(reached), kMarkQueued);
    const size_t queued = g->barrierStack().size();
    g->writeBarrier(reached, &reached->fields[1], value);
    EXPECT_EQ(state(reached), kMarkQueued);
    EXPECT_EQ(g->barrierStack().size(), queued) << "a queued container is queued once";
    EXPECT_EQ(reached->fields[1], value);
    finishCycle();
}

TEST_F(GCBarrierTest, OutsideMarkingAStoreIsOnlyAStore)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    auto* container = new (g, AllocHasPointers) Node;
    auto* value = new (g, AllocHasPointers) Node;
    GC::markByte(container) |= kMarkMarked; // as left by a finished cycle
    g->writeBarrier(container, &container->fields[0], value);
    EXPECT_EQ(state(container), kMarkMarked);
    EXPECT_TRUE(g->barrierStack().isEmpty());
    GC::markByte(container) &= uint8_t(~kMarkStateMask);
}

// During the sweep nothing is rescanned: the store leaves the container
// marked and pushes nothing.
TEST_F(GCBarrierTest, StoreDuringTheSweepPushesNothing)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<1> roots(g);
    auto* container = new (g, AllocHasPointers) Node;
    auto* value = new (g, AllocHasPointers) Node;
    roots.slots[0] = container;
    container->fields[1] = value;
    bool ran = false;
    PresweepHook hook(g, [&] {
        ran = true;
        EXPECT_TRUE(g->isSweeping());
        ASSERT_EQ(state(container), kMarkMarked);
        g->writeBarrier(container, &container->fields[0], value);
        EXPECT_EQ(state(container), kMarkMarked);
        EXPECT_TRUE(g->barrierStack().isEmpty());
        EXPECT_TRUE(g->markStack().isEmpty());
    });
    collectWithoutStack();
    EXPECT_TRUE(ran);
    EXPECT_EQ(container->fields[0], value);
}

// Field-only forms find the container through the page map: a small item,
// or a large object from a field on a later page.
TEST_F(GCBarrierTest, FieldOnlyFormsFindTheContainer)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<2> roots(g);
    auto* small = new (g, AllocHasPointers) Node;
    auto* big = new (g, AllocHasPointers) BigNode;
    roots.slots[0] = small;
    roots.slots[1] = big;
    auto* value = new (g, AllocFinalized) Probe(&deaths);
    markEverythingReachable();
    ASSERT_EQ(state(big), kMarkMarked);

    GC::writeBarrierUnknownContainer(&small->fields[2], value);
    EXPECT_EQ(state(small), kMarkQueued);
    void** farField = &big->fields[1100]; // two pages past the object's start
    ASSERT_GE(reinterpret_cast<uintptr_t>(farField) - reinterpret_cast<uintptr_t>(big), 2 * kGCPageSize);
    GC::writeBarrierUnknownContainer(farField, value);
    EXPECT_EQ(state(big), kMarkQueued);
    EXPECT_EQ(*farField, value);

    small->fields[2] = nullptr;
    finishCycle();
    EXPECT_FALSE(deaths.contains(value)) << "the large container was rescanned";
}

// A null value, or a null atom of any kind (below 8), names no GC: the
// field-only forms store it without looking up any container.
TEST_F(GCBarrierTest, NullStoreThroughFieldOnlyFormSkipsThePageMap)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<1> roots(g);
    auto* container = new (g, AllocHasPointers) Node;
    roots.slots[0] = container;
    container->fields[0] = container;
    markEverythingReachable();
    for (uintptr_t nullAtom = 0; nullAtom < 8; ++nullAtom) {
        SCOPED_TRACE(nullAtom);
        auto* field = reinterpret_cast<uintptr_t*>(&container->fields[0]);
        GC::writeBarrierUnknownContainer(field, nullAtom);
        EXPECT_EQ(*field, nullAtom);
        EXPECT_EQ(state(container), kMarkMarked);
    }
    Counted* none = nullptr;
    auto** countedField = reinterpret_cast<Counted**>(&container->fields[1]);
    GC::writeBarrierRCUnknownContainer(countedField, none);
    EXPECT_EQ(state(container), kMarkMarked);
    EXPECT_TRUE(g->barrierStack().isEmpty());
    finishCycle();
}

// With no segment for either stack, the object goes back to unmarked and
// the overflow flag makes the final pause rescan; with only the barrier
// stack full, the mark stack takes it.
TEST_F(GCBarrierTest, RequeueFallsBackToTheMarkStackThenToTheRescan)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<2> roots(g);
    auto* first = new (g, AllocHasPointers) Node;
    auto* second = new (g, AllocHasPointers) Node;
    roots.slots[0] = first;
    roots.slots[1] = second;
    auto* value1 = new (g, AllocFinalized) Probe(&deaths);
    auto* value2 = new (g, AllocFinalized) Probe(&deaths);
    markEverythingReachable();
    GCMarkStack& barrier = g->barrierStack();
    GCMarkStack& mark = g->markStack();
    barrier.setSegmentLimitForTesting(1);
    mark.setSegmentLimitForTesting(1);
    while (barrier.pushWord(0)) { }

    g->writeBarrier(first, &first->fields[0], value1);
    EXPECT_EQ(state(first), kMarkQueued);
    EXPECT_EQ(mark.peek(), reinterpret_cast<uintptr_t>(first));

    while (mark.pushWord(0)) { }
    g->writeBarrier(second, &second->fields[0], value2);
    EXPECT_EQ(state(second), kMarkUnmarked);
    EXPECT_TRUE(g->markStackOverflowed());

    barrier.setSegmentLimitForTesting(0);
    mark.setSegmentLimitForTesting(0);
    finishCycle();
    EXPECT_FALSE(deaths.contains(value1));
    EXPECT_FALSE(deaths.contains(value2)) << "the rescan reached the unmarked container from its root";
}

// Moving or reversing words inside an object scanned in pieces (over 1968
// bytes) requeues it; inside a small object, which is scanned whole, not.
TEST_F(GCBarrierTest, MovingWordsRequeuesOnlyObjectsScannedInPieces)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<2> roots(g);
    auto* small = new (g, AllocHasPointers) Node;
    auto* big = new (g, AllocHasPointers) BigNode;
    roots.slots[0] = small;
    roots.slots[1] = big;
    markEverythingReachable();

    small->fields[3] = small;
    g->movePointers(small->fields, 0, 3, 1, true);
    g->reversePointers(small->fields, 0, 4);
    EXPECT_EQ(state(small), kMarkMarked);
    EXPECT_EQ(small->fields[3], small);
    EXPECT_EQ(small->fields[0], nullptr);

    g->movePointers(big->fields, 1, 0, 2, false);
    EXPECT_EQ(state(big), kMarkQueued);
    finishCycle();

    // The words moved: overlapping both ways, vacated words cleared exactly.
    int a = 0, b = 0, c = 0, d = 0;
    void* words[6] = { &a, &b, &c, &d, nullptr, nullptr };
    g->movePointers(words, 2, 0, 3, true); // up by 2
    EXPECT_EQ(words[0], nullptr);
    EXPECT_EQ(words[1], nullptr);
    EXPECT_EQ(words[2], &a);
    EXPECT_EQ(words[4], &c);
    g->movePointers(words, 0, 2, 3, true); // back down
    EXPECT_EQ(words[0], &a);
    EXPECT_EQ(words[2], &c);
    EXPECT_EQ(words[3], nullptr);
    EXPECT_EQ(words[4], nullptr);
    g->reversePointers(words, 0, 3);
    EXPECT_EQ(words[0], &c);
    EXPECT_EQ(words[2], &a);
}

TEST_F(GCBarrierTest, AnyAddressFindsTheObjectOfThisGCOnly)
{
    GC* g = makeGC(withMode(GCMode::Incremental));
    RootSlots<1> roots(g);
    auto* big = new (g, AllocHasPointers) BigNode;
    roots.slots[0] = big;
    markEverythingReachable();
    int outside = 0;
    g->writeBarrierAnyAddress(&outside);
    EXPECT_TRUE(g->barrierStack().isEmpty());
    g->writeBarrierAnyAddress(&big->fields[900]);
    EXPECT_EQ(state(big), kMarkQueued);
    finishCycle();
}

// The counting forms: the old value is released, the new one retained.
TEST_F(GCBarrierTest, CountingFormsReleaseTheOldAndRetainTheNew)
{
    GC* g = makeGC();
    RootSlots<1> roots(g);
    auto* holder = new (g, AllocHasPointers) Node;
    roots.slots[0] = holder;
    auto* a = new (g, kCountedFlags) Counted;
    auto* b = new (g, kCountedFlags) Counted;
    auto** field = reinterpret_cast<Counted**>(&holder->fields[0]);

    g->writeBarrierRC(holder, field, a);
    EXPECT_EQ(a->refCount(), 1u);
    EXPECT_FALSE(a->isInTable());
    GC::writeBarrierRCUnknownContainer(field, b);
    EXPECT_EQ(a->refCount(), 0u);
    EXPECT_TRUE(a->isInTable()) << "released to zero: back in the table";
    EXPECT_EQ(b->refCount(), 1u);
    g->writeBarrierRC(holder, field, b); // the same object again
    EXPECT_EQ(b->refCount(), 1u);
    EXPECT_FALSE(b->isInTable());
    RCObject::releaseField(field);
    EXPECT_EQ(*field, nullptr);
    EXPECT_EQ(b->refCount(), 0u);
    EXPECT_TRUE(g->zeroCountTable().checkInvariants());
}

} // namespace
} // namespace VHgc
