// runtime/gc/tests/RCObjectTest.cpp: reference counts and the zero-count
// table: what a reap frees, what pins keep, stickiness, the table's pinned
// pages, sweep mode and deferred counting switched off.
//
// Reaps that must free something run without the stack scan, so no stale
// copy of a pointer on the stack can decide the outcome; reaps that must keep
// something hold it in a volatile local, which is certainly on the stack.
#include "runtime/gc/RCObject.h"
#include "runtime/gc/GCCallback.h"
#include "runtime/gc/tests/GCFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace VHgc {
namespace {

constexpr uint32_t kProbeFlags = AllocZero | AllocHasPointers | AllocFinalized | AllocCounted;

// A counted object with one counted field, logging its death.
class CountedProbe : public RCObject {
public:
    explicit CountedProbe(DeathLog* log)
        : m_log(log)
    {
    }
    ~CountedProbe() override
    {
        m_log->died.push_back(this);
        RCObject::releaseField(&child);
    }
    CountedProbe* child = nullptr;

private:
    DeathLog* m_log;
};

struct Holder : GCObject {
    CountedProbe* fields[4] = {};
};

class RCObjectTest : public GCFixture {
protected:
    CountedProbe* make(uint32_t flags = kProbeFlags) { return new (gc(), flags) CountedProbe(&deaths); }
    ZeroCountTable& table() { return gc()->zeroCountTable(); }
    void reapWithoutStack() { table().reap(false); }

    // Objects made here leave no pointer in any frame the caller keeps.
    [[gnu::noinline]] void makeAndForget(int count, uint32_t flags = kProbeFlags)
    {
        for (int i = 0; i < count; ++i)
            make(flags);
    }
};

TEST_F(RCObjectTest, NewObjectStartsInTheTableAndDiesAtTheNextReap)
{
    makeGC();
    makeAndForget(3);
    EXPECT_EQ(table().liveEntries(), 3u);
    EXPECT_TRUE(table().checkInvariants());
    reapWithoutStack();
    EXPECT_EQ(deaths.died.size(), 3u);
    EXPECT_EQ(table().lastReapedObjects(), 3u);
    EXPECT_EQ(table().positions(), 0u);
    EXPECT_TRUE(table().checkInvariants());
}

TEST_F(RCObjectTest, StackAndStackMemoryPinAgainstTheReap)
{
    makeGC();
    CountedProbe* volatile onStack = make();
    auto** stackMemory = static_cast<CountedProbe**>(gc()->allocStackMemory(64));
    stackMemory[3] = make();
    table().reap(true);
    EXPECT_FALSE(deaths.contains(onStack));
    EXPECT_FALSE(deaths.contains(stackMemory[3]));
    EXPECT_TRUE(onStack->isInTable()) << "a pinned object stays in the table";
    EXPECT_FALSE(onStack->isPinned()) << "the pin lasts one reap";
    EXPECT_TRUE(table().checkInvariants());

    reapWithoutStack();
    EXPECT_FALSE(deaths.contains(stackMemory[3])) << "stack memory is scanned even without the stack";
    EXPECT_TRUE(deaths.contains(onStack));
    stackMemory[3] = nullptr;
    gc()->freeStackMemory(stackMemory);
}

// The pinned objects move to pinned pages, which become the table; the
// table works from there on.
TEST_F(RCObjectTest, ReapThatPinsEverythingKeepsEveryEntry)
{
    makeGC();
    constexpr int kCount = 700; // more than one segment
    auto* held = new CountedProbe* volatile[kCount];
    // Heap memory is not scanned: the pins come from stack memory.
    auto** pins = static_cast<CountedProbe**>(gc()->allocStackMemory(kCount * sizeof(void*)));
    for (int i = 0; i < kCount; ++i)
        held[i] = pins[i] = make();
    ASSERT_EQ(table().liveEntries(), uint32_t(kCount));

    reapWithoutStack();
    EXPECT_TRUE(deaths.died.empty());
    EXPECT_EQ(table().liveEntries(), uint32_t(kCount));
    // Two pinned pages of 511 entries each, after the link slot that counts
    // as a position.
    EXPECT_EQ(table().positions(), uint32_t(kCount + 2));
    EXPECT_EQ(table().segmentCount(), 2u);
    EXPECT_TRUE(table().checkInvariants());
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(held[i]->isInTable() && !held[i]->isPinned()) << i;

    // A retain takes one out through its new position; the rest die once
    // nothing pins them.
    auto* holder = new (gc(), AllocHasPointers) Holder;
    RootSlots<1> roots(gc());
    roots.slots[0] = holder;
    gc()->writeBarrierRC(holder, &holder->fields[0], held[5]);
    std::fill(pins, pins + kCount, nullptr);
    reapWithoutStack();
    EXPECT_EQ(deaths.died.size(), size_t(kCount - 1));
    EXPECT_FALSE(deaths.contains(held[5]));
    EXPECT_EQ(table().liveEntries(), 0u);
    EXPECT_TRUE(table().checkInvariants());
    gc()->freeStackMemory(pins);
    delete[] held;
}

TEST_F(RCObjectTest, RetainTakesTheObjectOutOfTheTable)
{
    makeGC();
    RootSlots<1> roots(gc());
    auto* holder = new (gc(), AllocHasPointers) Holder;
    roots.slots[0] = holder;
    CountedProbe* object = make();
    ASSERT_TRUE(object->isInTable());
    const uint32_t live = table().liveEntries();
    gc()->writeBarrierRC(holder, &holder->fields[0], object);
    EXPECT_FALSE(object->isInTable());
    EXPECT_EQ(object->refCount(), 1u);
    EXPECT_EQ(table().liveEntries(), live - 1) << "its slot is null now";
    reapWithoutStack();
    EXPECT_FALSE(deaths.contains(object));
    EXPECT_TRUE(table().checkInvariants());
}

// An object stored as soon as it is made takes its entry back (the table
// shrinks); one stored later leaves a null slot. Either way the table stays
// sound, what stays at zero still dies at the reap, and a released object
// enters again.
TEST_F(RCObjectTest, LastEntryStoredAtOnceShrinksTheTable)
{
    makeGC();
    RootSlots<1> roots(gc());
    auto* holder = new (gc(), AllocHasPointers) Holder;
    roots.slots[0] = holder;
    // (Twice: the second round finds the table the first one left.)
    for (const int forgotten : { 3, 40 }) {
        SCOPED_TRACE(forgotten);
        makeAndForget(forgotten);
        const uint32_t before = table().positions();
        CountedProbe* earlier = make();
        makeAndForget(1);
        CountedProbe* last = make();
        ASSERT_EQ(table().positions(), before + 3);
        gc()->writeBarrierRC(holder, &holder->fields[0], last);
        EXPECT_EQ(table().positions(), before + 2) << "the last entry went back";
        EXPECT_TRUE(table().checkInvariants());
        gc()->writeBarrierRC(holder, &holder->fields[1], earlier);
        EXPECT_EQ(table().positions(), before + 2) << "an earlier entry leaves a hole";
        EXPECT_FALSE(earlier->isInTable());
        EXPECT_TRUE(table().checkInvariants());
        RCObject::releaseField(&holder->fields[0]);
        EXPECT_TRUE(last->isInTable()) << "back at zero, back in the table";
        EXPECT_TRUE(table().checkInvariants());
        reapWithoutStack();
        EXPECT_TRUE(deaths.contains(last));
        EXPECT_FALSE(deaths.contains(earlier));
        EXPECT_EQ(deaths.died.size(), size_t(forgotten) + 2) << "every forgotten object died too";
        EXPECT_TRUE(table().checkInvariants());
        RCObject::releaseField(&holder->fields[1]);
        reapWithoutStack();
        deaths.died.clear();
    }
}

// Released fields of a reaped object enter the table at the walk's
// position and die in the same reap.
TEST_F(RCObjectTest, ReapFollowsChainsOfReleasedObjects)
{
    makeGC();
    CountedProbe* head = make();
    for (int i = 0; i < 5; ++i) {
        CountedProbe* next = make();
        gc()->writeBarrierRC(next, &next->child, head);
        head = next;
    }
    head = nullptr;
    reapWithoutStack();
    EXPECT_EQ(deaths.died.size(), 6u);
    EXPECT_EQ(table().liveEntries(), 0u);
}

TEST_F(RCObjectTest, CountOf254BecomesStickyForever)
{
    makeGC();
    CountedProbe* object = make();
    for (int i = 0; i < 253; ++i)
        object->incrementRef();
    EXPECT_FALSE(object->isSticky());
    EXPECT_EQ(object->refCount(), 253u);
    object->incrementRef();
    EXPECT_TRUE(object->isSticky());
    for (int i = 0; i < 300; ++i)
        object->decrementRef();
    EXPECT_TRUE(object->isSticky());
    EXPECT_FALSE(object->isInTable());
    reapWithoutStack();
    EXPECT_FALSE(deaths.contains(object)) << "only mark-sweep frees a sticky object";
    collectWithoutStack();
    EXPECT_TRUE(deaths.contains(object));
}

// Objects made during marking are unmarked; a final pause with no reap
// sweeps them while they sit in the table, and each must leave it. Counted
// alone implies the destructor: without it the sweep would free an object
// whose slot the next reap walks.
TEST_F(RCObjectTest, SweptObjectsLeaveTheTable)
{
    for (uint32_t flags : { kProbeFlags, uint32_t(AllocCounted), uint32_t(AllocCounted | AllocZero) }) {
        SCOPED_TRACE(flags);
        deaths.died.clear();
        makeGC(withMode(GCMode::Incremental));
        gc()->startIncrementalMark();
        makeAndForget(4, flags);
        ASSERT_EQ(table().liveEntries(), 4u);
        gc()->finishIncrementalMark(false, true);
        ASSERT_EQ(deaths.died.size(), 4u);
        ASSERT_EQ(table().liveEntries(), 0u);
        EXPECT_TRUE(table().checkInvariants());
        reapWithoutStack();
        EXPECT_EQ(deaths.died.size(), 4u) << "no entry was left to destroy twice";
        destroyGC();
        TearDown();
    }
}

// Entering the table during the sweep: an unmarked object is being swept
// anyway and stays out; a marked one goes in and survives.
class ProbePresweepHook : public GCCallback {
public:
    ProbePresweepHook(GC* gc, std::function<void()> body)
        : GCCallback(gc)
        , m_body(std::move(body))
    {
    }
    void presweep() override { m_body(); }

private:
    std::function<void()> m_body;
};

TEST_F(RCObjectTest, SweepModeEntersOnlyMarkedObjects)
{
    makeGC();
    RootSlots<1> roots(gc());
    auto* holder = new (gc(), AllocHasPointers) Holder;
    roots.slots[0] = holder;
    CountedProbe* kept = make();
    CountedProbe* dying = make();
    gc()->writeBarrierRC(holder, &holder->fields[0], kept);
    dying->incrementRef(); // counted by a field that is about to die
    bool ran = false;
    ProbePresweepHook hook(gc(), [&] {
        ran = true;
        ASSERT_TRUE(GC::isMarked(kept));
        ASSERT_FALSE(GC::isMarked(dying));
        RCObject::releaseField(&holder->fields[0]);
        EXPECT_TRUE(kept->isInTable());
        dying->decrementRef();
        EXPECT_FALSE(dying->isInTable());
    });
    collectWithoutStack();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(deaths.contains(dying));
    EXPECT_FALSE(deaths.contains(kept));
    EXPECT_TRUE(table().checkInvariants());
    reapWithoutStack();
    EXPECT_TRUE(deaths.contains(kept));
}

// A holder of value stacks outside the native stack: its entries hold the
// pin bit while marking runs.
class MarkPinHook : public GCCallback {
public:
    MarkPinHook(GC* gc, RCObject* entry)
        : GCCallback(gc)
        , m_entry(entry)
    {
    }
    void premark() override
    {
        events.push_back("premark");
        m_entry->setPinned(true);
    }
    void postmark() override
    {
        events.push_back("postmark");
        m_entry->setPinned(false);
    }
    void presweep() override { events.push_back("presweep"); }
    std::vector<std::string> events;

private:
    RCObject* m_entry;
};

TEST_F(RCObjectTest, MarkHooksBracketMarkingAndItsPins)
{
    makeGC(withMode(GCMode::Incremental));
    RootSlots<1> roots(gc());
    CountedProbe* entry = make();
    entry->incrementRef(); // out of the table, so that no reap touches its bits
    roots.slots[0] = entry;
    MarkPinHook hook(gc(), entry);
    auto startMarking = [&] {
        for (int step = 0; step < 100 && !gc()->isMarking(); ++step)
            gc()->collectionWork();
        ASSERT_TRUE(gc()->isMarking());
    };

    startMarking();
    EXPECT_EQ(hook.events, std::vector<std::string> { "premark" });
    EXPECT_TRUE(entry->isPinned());
    EXPECT_EQ(entry->refCount(), 1u) << "the pin leaves the count alone";
    collectWithoutStack();
    EXPECT_EQ(hook.events, (std::vector<std::string> { "premark", "postmark", "presweep" }));
    EXPECT_FALSE(entry->isPinned());

    hook.events.clear();
    startMarking();
    gc()->abandonMarking();
    EXPECT_EQ(hook.events, (std::vector<std::string> { "premark", "postmark" }));
    EXPECT_FALSE(entry->isPinned());

    // A collector going away while it marks ends the marking too.
    hook.events.clear();
    startMarking();
    destroyGC();
    EXPECT_EQ(hook.events, (std::vector<std::string> { "premark", "postmark", "presweep" }));
}

TEST_F(RCObjectTest, WithDeferredCountingOffTheTableStaysEmpty)
{
    for (GCMode mode : { GCMode::Incremental, GCMode::NoCollection }) {
        SCOPED_TRACE(int(mode));
        GCInitialSettings settings = withMode(mode);
        // No collection forces deferred counting off by itself.
        settings.deferredReferenceCounting = mode == GCMode::NoCollection;
        makeGC(settings);
        CountedProbe* object = make();
        EXPECT_FALSE(object->isInTable());
        object->incrementRef();
        EXPECT_EQ(object->refCount(), 1u) << "counts still change";
        object->decrementRef();
        EXPECT_EQ(object->refCount(), 0u);
        EXPECT_FALSE(object->isInTable());
        EXPECT_EQ(table().positions(), 0u);
        reapWithoutStack();
        EXPECT_TRUE(deaths.died.empty());
        EXPECT_TRUE(table().checkInvariants());
        destroyGC();
        deaths.died.clear();
        TearDown();
    }
}

} // namespace
} // namespace VHgc
