// runtime/vm/core/tests/GCListTest.cpp: the lists whose storage the
// collector holds (GCList, RCList, WeakRefList, AtomList): what their
// entries keep alive, stores and growth during incremental marking, counts,
// weak entries, and the guarded length of the collector kinds.
#include "runtime/vm/core/GCList.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/gc/MemoryListenerReports.h"
#include "runtime/gc/RCObject.h"
#include "runtime/gc/tests/DeathTestSupport.h"
#include "runtime/gc/tests/GCFixture.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/DataList.h"
#include "runtime/vm/core/RCList.h"
#include "runtime/vm/core/UnmanagedPointerList.h"
#include "runtime/vm/core/WeakRefList.h"
#include "runtime/vm/core/tests/ListTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tvmplus {
namespace {

using VHgc::DeathLog;
using VHgc::GC;
using VHgc::GCMode;
using VHgc::Probe;

constexpr uint32_t kCountedFlags
    = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocCounted;

class CountedProbe : public VHgc::RCObject {
public:
    explicit CountedProbe(DeathLog* log)
        : m_log(log)
    {
    }
    ~CountedProbe() override { m_log->died.push_back(this); }

private:
    DeathLog* m_log;
};

// A collected object that holds a list and traces it exactly, as the VM's
// objects that embed lists do.
template <class List> class ListHolder : public VHgc::GCFinalizedObject {
public:
    static constexpr uint32_t kFlags = VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;
    ListHolder(GC* gc, uint32_t capacity)
        : list(gc, capacity)
    {
    }
    bool gcTrace(GC* gc, size_t) override
    {
        list.gcTrace(gc);
        return false;
    }
    List list;
};

// A holder whose making runs a marking slice before its list is made: the
// slice's stack scan marks the half-made holder, so the list's first
// storage lands in an object the marker has already scanned.
template <class List> class SlicedListHolder : public VHgc::GCFinalizedObject {
public:
    static constexpr uint32_t kFlags = VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;
    SlicedListHolder(GC* gc, uint32_t capacity)
        : reachedBySlice(runSlice(gc, this))
        , list(gc, capacity)
    {
    }
    bool gcTrace(GC* gc, size_t) override
    {
        list.gcTrace(gc);
        return false;
    }
    // Whether the slice's stack scan reached the holder (marked or queued).
    static bool runSlice(GC* gc, const void* self)
    {
        gc->incrementalMarkSlice(true);
        const uint8_t state = GC::markState(self);
        return state == VHgc::kMarkMarked || state == VHgc::kMarkQueued;
    }
    bool reachedBySlice;
    List list;
};

class GCListTest : public VHgc::GCFixture {
protected:
    void SetUp() override { initRandomCookiesFrom(fillCookiesWithPattern); }

    Probe* probe() { return new (gc(), VHgc::AllocFinalized) Probe(&deaths); }
    CountedProbe* counted() { return new (gc(), kCountedFlags) CountedProbe(&deaths); }

    // A list inside a rooted, exactly traced holder.
    template <class List> List& rootedList(uint32_t capacity = 0)
    {
        auto* holder = new (gc(), ListHolder<List>::kFlags) ListHolder<List>(gc(), capacity);
        m_roots = std::make_unique<VHgc::RootSlots<1>>(gc());
        m_roots->slots[0] = holder;
        return holder->list;
    }
    void dropRoot() { m_roots->slots[0] = nullptr; }

private:
    std::unique_ptr<VHgc::RootSlots<1>> m_roots;
};

TEST_F(GCListTest, GrowthFollowsTheQuarterRule)
{
    makeGC();
    GCList<Probe*>& fresh = rootedList<GCList<Probe*>>();
    EXPECT_EQ(fresh.capacity(), 4u);
    EXPECT_EQ(fresh.length(), 0u);
    fresh.set(7, probe());
    EXPECT_EQ(fresh.length(), 8u);
    EXPECT_EQ(fresh.capacity(), 10u);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(fresh.get(i), nullptr);

    std::vector<Probe*> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(probe());
    GCList<Probe*> withValues(gc(), 0, ten.data(), 10);
    EXPECT_EQ(withValues.capacity(), 10u);
    EXPECT_EQ(withValues.get(9), ten[9]);

    GCList<Probe*> full(gc());
    for (int i = 0; i < 4; ++i)
        full.add(ten[size_t(i)]);
    full.add(ten[4]);
    EXPECT_EQ(full.capacity(), 6u);

    GCList<Probe*> large(gc(), 100);
    large.add(ten[0]);
    large.clear();
    EXPECT_EQ(large.capacity(), 4u);
    EXPECT_TRUE(fresh.checkInvariants() && withValues.checkInvariants() && full.checkInvariants());
}

// 600 entries make a large storage block, traced in steps of 250. Removed
// entries, and the entries of storage the list has let go of, keep nothing.
TEST_F(GCListTest, EntriesKeepTheirObjectsAliveAndNothingElse)
{
    makeGC();
    GCList<Probe*>& list = rootedList<GCList<Probe*>>();
    std::vector<Probe*> probes;
    for (int i = 0; i < 600; ++i) {
        probes.push_back(probe());
        list.add(probes.back());
    }
    Probe* first = list.removeAt(0);
    Probe* last = list.removeLast();
    collectWithoutStack();
    EXPECT_EQ(deaths.died.size(), 2u);
    EXPECT_TRUE(deaths.contains(first) && deaths.contains(last));
    EXPECT_EQ(list.get(0), probes[1]) << "entries above the removed one moved down";
    EXPECT_EQ(list.indexOf(probes[599]), -1);
    EXPECT_EQ(list.lastIndexOf(probes[300]), 299);

    list.clear();
    collectWithoutStack();
    EXPECT_EQ(deaths.died.size(), 600u) << "the let-go storage reads as empty";
    EXPECT_TRUE(list.checkInvariants());
}

// Stores and growth while marking runs: the storage block and the holder
// are marked already, so only the barriers make the marker see the new
// entries and the new storage.
TEST_F(GCListTest, StoresAndGrowthDuringMarkingAreSeen)
{
    makeGC(withMode(GCMode::Incremental));
    GCList<Probe*>& list = rootedList<GCList<Probe*>>();
    list.add(probe());
    std::vector<Probe*> later;
    for (int i = 0; i < 40; ++i)
        later.push_back(probe());
    gc()->startIncrementalMark();
    gc()->drainMarkStack();
    ASSERT_TRUE(gc()->isMarking());

    list.add(later[0]); // into the marked storage block
    for (size_t i = 1; i < later.size(); ++i)
        list.add(later[i]); // grows: new storage stored into the marked holder
    ASSERT_GT(list.capacity(), 4u);
    gc()->finishIncrementalMark(false, true);
    EXPECT_TRUE(deaths.died.empty());
    EXPECT_EQ(list.get(40), later[39]);
}

// A list's first storage is stored without a barrier, as every store that
// initialises a new object: the collector scans again what a slice's stack
// scan held, so the storage and its entries are found even when the list's
// object was marked before the storage existed and the stack holds neither
// when marking ends.
TEST_F(GCListTest, FirstStorageOfAListMadeDuringMarkingIsSeen)
{
    makeGC(withMode(GCMode::Incremental));
    auto roots = std::make_unique<VHgc::RootSlots<1>>(gc());
    gc()->startIncrementalMark();
    gc()->drainMarkStack();
    ASSERT_TRUE(gc()->isMarking());
    using Holder = SlicedListHolder<GCList<Probe*>>;
    auto* holder = new (gc(), Holder::kFlags) Holder(gc(), 8);
    ASSERT_TRUE(gc()->isMarking());
    ASSERT_TRUE(holder->reachedBySlice) << "the case needs the holder scanned before its list was made";
    roots->slots[0] = holder; // a root: scanned again at the end, holder stays marked
    std::vector<Probe*> entries;
    for (int i = 0; i < 8; ++i) {
        entries.push_back(probe());
        holder->list.add(entries.back());
    }
    gc()->finishIncrementalMark(false, true);
    EXPECT_TRUE(deaths.died.empty());
    ASSERT_TRUE(holder->list.checkInvariants());
    for (uint32_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(holder->list.get(i), entries[i]);
}

TEST_F(GCListTest, CountedEntriesAreCountedReferences)
{
    makeGC();
    RCList<CountedProbe*>& list = rootedList<RCList<CountedProbe*>>();
    CountedProbe* a = counted();
    CountedProbe* b = counted();
    CountedProbe* c = counted();
    list.add(a);
    list.add(b);
    list.insert(0, c, 2);
    EXPECT_EQ(a->refCount(), 1u);
    EXPECT_EQ(c->refCount(), 2u);
    EXPECT_FALSE(a->isInTable());

    list.set(0, a); // releases one of c's references
    EXPECT_EQ(c->refCount(), 1u);
    EXPECT_EQ(a->refCount(), 2u);
    EXPECT_EQ(list.removeAt(1), c);
    EXPECT_EQ(c->refCount(), 0u);
    EXPECT_TRUE(c->isInTable()) << "its last counted reference was the entry";
    gc()->zeroCountTable().reap(false);
    EXPECT_TRUE(deaths.contains(c));
    EXPECT_FALSE(deaths.contains(a));

    list.clear();
    EXPECT_EQ(a->refCount(), 0u);
    EXPECT_EQ(b->refCount(), 0u);
    gc()->zeroCountTable().reap(false);
    EXPECT_EQ(deaths.died.size(), 3u);
    EXPECT_TRUE(gc()->zeroCountTable().checkInvariants());

    CountedProbe* values[] = { counted(), nullptr, counted() };
    RCList<CountedProbe*> fromValues(gc(), 0, values, 3);
    EXPECT_EQ(fromValues.length(), 3u);
    EXPECT_EQ(fromValues.get(1), nullptr);
    EXPECT_EQ(values[0]->refCount(), 1u);
    fromValues.destroy();
    EXPECT_TRUE(fromValues.hasNoStorage());
    EXPECT_EQ(values[2]->refCount(), 0u) << "destruction releases every entry";
}

TEST_F(GCListTest, WeakEntriesDoNotKeepObjectsAndRemoveCollectedKeepsOrder)
{
    makeGC();
    WeakRefList<Probe*>& list = rootedList<WeakRefList<Probe*>>();
    VHgc::RootSlots<3> keep(gc());
    std::vector<Probe*> probes;
    for (int i = 0; i < 5; ++i) {
        probes.push_back(probe());
        list.add(probes.back());
    }
    keep.slots[0] = probes[0];
    keep.slots[1] = probes[2];
    keep.slots[2] = probes[4];
    EXPECT_EQ(list.indexOf(probes[3]), 3);
    collectWithoutStack();
    EXPECT_TRUE(deaths.contains(probes[1]) && deaths.contains(probes[3]));
    EXPECT_EQ(list.get(1), nullptr);
    EXPECT_EQ(list.indexOf(nullptr), 1) << "a dead entry matches null";

    EXPECT_EQ(list.removeCollected(), 2u);
    ASSERT_EQ(list.length(), 3u);
    EXPECT_EQ(list.get(0), probes[0]);
    EXPECT_EQ(list.get(1), probes[2]);
    EXPECT_EQ(list.get(2), probes[4]);
    EXPECT_EQ(list.last(), probes[4]);
    EXPECT_TRUE(list.checkInvariants());

    WeakRefList<Probe*> copy(gc());
    copy.add(nullptr);
    copy.addAll(list);
    EXPECT_EQ(copy.length(), 4u);
    EXPECT_EQ(copy.get(3), probes[4]);
}

TEST_F(GCListTest, AtomEntriesTraceTheirPointerKindsOnly)
{
    makeGC();
    AtomList& list = rootedList<AtomList>();
    // Object atoms point at script objects, which are counted.
    CountedProbe* held = counted();
    list.add(pointerToAtom(held, kObjectKind));
    list.add(intToAtom(-5));
    list.add(kUndefinedAtom);
    const Atom inserted[] = { intToAtom(1), intToAtom(2) };
    list.insertValues(1, inserted, 2);
    ASSERT_EQ(list.length(), 5u);
    EXPECT_EQ(list.get(2), intToAtom(2));
    EXPECT_EQ(list.get(3), intToAtom(-5));
    collectWithoutStack();
    EXPECT_FALSE(deaths.contains(held));

    list.splice(0, 0, 1); // the object atom goes
    EXPECT_EQ(list.get(0), intToAtom(1));
    list.setLength(2);
    list.reverse();
    EXPECT_EQ(list.get(0), intToAtom(2));
    collectWithoutStack();
    EXPECT_TRUE(deaths.contains(held));
    EXPECT_TRUE(list.checkInvariants());
}

// A destroyed list lets go of its storage without clearing the entries'
// words (the collector clears the block when it takes it back). Its guard
// then names no entry, so a let-go block that something still reaches
// keeps nothing alive and reads no freed object: for plain, counted and
// atom entries, 600 of them (three tracing steps).
TEST_F(GCListTest, ALetGoStorageStillReachedKeepsNothingAlive)
{
    makeGC();
    // The storage pointer, the first word of the list object (the header).
    auto storageOf = [](const auto& list) {
        void* storage;
        std::memcpy(&storage, &list, sizeof storage);
        return storage;
    };
    struct Case {
        const char* what;
        size_t objects; // made among the 600 entries
        std::function<void*(int)> fillAndDestroy; // the let-go storage
    };
    const Case cases[] = {
        { "collected pointers", 600,
            [&](int n) {
                GCList<Probe*>& list = rootedList<GCList<Probe*>>();
                for (int i = 0; i < n; ++i)
                    list.add(probe());
                void* storage = storageOf(list);
                list.destroy();
                return storage;
            } },
        { "counted pointers", 600,
            [&](int n) {
                RCList<CountedProbe*>& list = rootedList<RCList<CountedProbe*>>();
                for (int i = 0; i < n; ++i)
                    list.add(counted());
                void* storage = storageOf(list);
                list.destroy();
                return storage;
            } },
        { "atoms", 300,
            [&](int n) {
                AtomList& list = rootedList<AtomList>();
                for (int i = 0; i < n; ++i)
                    list.add(i % 2 ? intToAtom(i) : pointerToAtom(counted(), kObjectKind));
                void* storage = storageOf(list);
                list.destroy();
                return storage;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deaths.died.clear();
        VHgc::RootSlots<1> keep(gc());
        keep.slots[0] = c.fillAndDestroy(600);
        gc()->zeroCountTable().reap(false);
        collectWithoutStack();
        EXPECT_EQ(deaths.died.size(), c.objects) << "the let-go block traces none of its old entries";
        EXPECT_TRUE(gc()->zeroCountTable().checkInvariants());
        EXPECT_EQ(VHgc::GC::markState(keep.slots[0]), VHgc::kMarkUnmarked) << "the block itself lives";
        dropRoot();
    }
}

TEST_F(GCListTest, CorruptLengthEndsTheProcess)
{
    VHgc::useThreadsafeDeathTests();
    makeGC();
    EXPECT_DEATH(
        {
            GCList<Probe*> list(gc());
            list.add(nullptr);
            corruptListLength<TracedListHelper<GCListKind<Probe*>>::Header>(list, 0);
            list.add(nullptr);
        },
        "");
}

// FixedMalloc storage counts as the collector's external memory while the
// list holds it.
TEST_F(GCListTest, DataStorageIsExternalMemoryOfTheCollector)
{
    makeGC();
    const uint64_t before = gc()->externalBytes(1);
    {
        DataList<double> list(gc(), 1000);
        EXPECT_GE(gc()->externalBytes(1) - before, 8000u);
        list.setCapacity(10);
        EXPECT_LT(gc()->externalBytes(1) - before, 1000u) << "the old storage's bytes left with it";
    }
    EXPECT_EQ(gc()->externalBytes(1), before);
}

// Notes which lists moved to new storage ("resized") or went.
class ListReportListener final : public VHgc::MemoryListener {
public:
    void reportAllocation(const void*, size_t) override { }
    void reportDeallocation(const void*, size_t) override { }
    void reportObjectType(const void*, uintptr_t) override { }
    void reportListResized(const void* list) override { reports.emplace_back("resized", list); }
    void reportListDestroyed(const void* list) override { reports.emplace_back("destroyed", list); }
    std::vector<std::pair<std::string, const void*>> reports;
};

TEST_F(GCListTest, TheMemoryListenerHearsOfListGrowthAndDestruction)
{
    makeGC();
    VHgc::GCEnterScope scope(gc());
    ListReportListener listener;
    VHgc::setMemoryListener(&listener);
    using Reports = std::vector<std::pair<std::string, const void*>>;
    const void* tracedAddress = nullptr;
    const void* plainAddress = nullptr;
    {
        GCList<Probe*> traced(gc());
        UnmanagedPointerList<void*> plain; // FixedMalloc storage: the current collector's listener hears
        tracedAddress = &traced;
        plainAddress = &plain;
        for (int i = 0; i < 4; ++i) {
            traced.add(nullptr);
            plain.add(nullptr);
        }
        EXPECT_TRUE(listener.reports.empty()); // within the first storage
        traced.add(nullptr);
        plain.add(nullptr);
        traced.clear(); // back to 4 entries: new storage again
        EXPECT_EQ(listener.reports,
            (Reports {
                { "resized", tracedAddress }, { "resized", plainAddress }, { "resized", tracedAddress } }));
        listener.reports.clear();
    }
    EXPECT_EQ(listener.reports, (Reports { { "destroyed", plainAddress }, { "destroyed", tracedAddress } }));
    VHgc::setMemoryListener(nullptr);
}

} // namespace
} // namespace tvmplus
