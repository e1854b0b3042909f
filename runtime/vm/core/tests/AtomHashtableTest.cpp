// runtime/vm/core/tests/AtomHashtableTest.cpp
//
// The atom hash table on collected storage: growth, deleted pairs,
// enumeration order and its cache, the not-enumerable mark, and tracing.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"

namespace tvmplus {
namespace {

class AtomHashtableTest : public CoreFixture {
protected:
    Atom str(const char* text) { return core()->internStringLatin1(text)->toAtom(); }
    static std::vector<Atom> enumerate(AtomHashtable& t)
    {
        std::vector<Atom> keys;
        for (uint32_t i = t.nextIndex(0); i; i = t.nextIndex(i))
            keys.push_back(t.keyAt(i));
        return keys;
    }
};

// The table must not outlive the collector: every test destroys it.
struct TableScope {
    AtomHashtable table;
    ~TableScope() { table.destroy(); }
};

TEST_F(AtomHashtableTest, GrowthThresholds)
{
    TableScope s;
    s.table.init(gc(), 2);
    EXPECT_EQ(s.table.capacity(), 2u);
    s.table.add(intToAtom(1), intToAtom(10), nullptr);
    EXPECT_EQ(s.table.capacity(), 4u) << "one pair: the first key reaches the threshold";

    TableScope eight;
    eight.table.init(gc(), 8);
    const uint32_t expected[] = { 8, 8, 16, 16 };
    for (int32_t k = 0; k < 4; ++k) {
        eight.table.add(intToAtom(k), intToAtom(k * 10), nullptr);
        EXPECT_EQ(eight.table.capacity(), expected[k]) << "after key " << k + 1;
    }
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(eight.table.get(intToAtom(k)), intToAtom(k * 10));
    // A value update is not a new key.
    EXPECT_FALSE(eight.table.put(intToAtom(2), intToAtom(7)));
    EXPECT_EQ(eight.table.get(intToAtom(2)), intToAtom(7));
    EXPECT_EQ(eight.table.count(), 4u);
}

struct TableEventRecorder : VHgc::MemoryListener {
    void reportAllocation(const void*, size_t) override { }
    void reportDeallocation(const void*, size_t) override { }
    void reportObjectType(const void*, uintptr_t) override { }
    void reportTableResized(const void* table) override { resized.push_back(table); }
    void reportTableDestroyed(const void* table) override { destroyed.push_back(table); }
    std::vector<const void*> resized, destroyed;
};

TEST_F(AtomHashtableTest, TheMemoryListenerHearsOfGrowthAndDestruction)
{
    TableEventRecorder recorder;
    AtomHashtable table;
    table.init(gc(), 8);
    gc()->setMemoryListener(&recorder);
    for (int32_t k = 0; k < 4; ++k) // grows once, at the third key
        table.add(intToAtom(k), intToAtom(k), nullptr);
    table.destroy();
    table.destroy(); // already empty: nothing more to tell
    gc()->setMemoryListener(nullptr);
    EXPECT_EQ(recorder.resized, std::vector<const void*> { &table });
    EXPECT_EQ(recorder.destroyed, std::vector<const void*> { &table });
}

TEST_F(AtomHashtableTest, DeletedPairsWaitForTheRehash)
{
    TableScope s;
    s.table.init(gc(), 16); // eight pairs: the sixth new key grows
    const Atom keys[] = { str("a"), str("b"), str("c"), str("d") };
    for (Atom k : keys)
        s.table.add(k, intToAtom(1), nullptr);
    const uint32_t posA = s.table.find(keys[0]);

    EXPECT_EQ(s.table.remove(keys[0]), intToAtom(1));
    EXPECT_EQ(s.table.remove(keys[0]), kUndefinedAtom) << "already gone";
    EXPECT_TRUE(s.table.hasDeleted());
    EXPECT_EQ(s.table.count(), 4u) << "the deleted pair still counts";
    EXPECT_EQ(s.table.get(keys[0]), kUndefinedAtom);

    s.table.add(str("e"), intToAtom(2), nullptr);
    EXPECT_EQ(s.table.count(), 5u);
    EXPECT_NE(s.table.find(str("e")), posA);
    EXPECT_TRUE(s.table.view().isDeletedAt(posA)) << "a new key never reuses a deleted pair";

    // The sixth key reaches the threshold: with a deleted pair the table is
    // rebuilt at the same size, and the count drops to the live pairs.
    s.table.add(str("f"), intToAtom(3), nullptr);
    EXPECT_EQ(s.table.capacity(), 16u);
    EXPECT_EQ(s.table.count(), 5u);
    EXPECT_FALSE(s.table.hasDeleted());
    for (const char* k : { "b", "c", "d", "e", "f" })
        EXPECT_TRUE(s.table.contains(str(k))) << k;
    EXPECT_FALSE(s.table.contains(keys[0]));
}

// A store counts what it stores and releases what it replaces, whether the
// pair was never used, holds a live key, or was deleted; the key is counted
// once, when it enters.
TEST_F(AtomHashtableTest, StoresCountWhatTheyHoldAndReleaseWhatTheyReplace)
{
    TableScope s;
    VHgc::GCRoot root(gc(), &s.table, sizeof(s.table));
    s.table.init(gc(), 16);
    // Held by a stack-memory root, which the zero-count reaps respect.
    String* held[3] = { latin1("key"), latin1("first"), latin1("second") };
    VHgc::GCStackMemoryRoot strings(gc(), held, sizeof held);
    String* key = held[0];
    String* first = held[1];
    String* second = held[2];
    const uint32_t keyBase = key->refCount();
    const uint32_t firstBase = first->refCount();
    const uint32_t secondBase = second->refCount();
    struct Step {
        const char* what;
        bool remove;
        String* value;
        uint32_t key, first, second; // counts over the starting ones
    };
    const Step kSteps[] = {
        { "into a fresh pair", false, first, 1, 1, 0 },
        { "over the same key", false, second, 1, 0, 1 },
        { "the same value again", false, second, 1, 0, 1 },
        { "removed", true, nullptr, 0, 0, 0 },
        { "after the removal", false, first, 1, 1, 0 },
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        if (step.remove)
            s.table.remove(key->toAtom());
        else
            s.table.add(key->toAtom(), step.value->toAtom(), nullptr);
        EXPECT_EQ(key->refCount(), keyBase + step.key);
        EXPECT_EQ(first->refCount(), firstBase + step.first);
        EXPECT_EQ(second->refCount(), secondBase + step.second);
    }
}

// A value store over an existing key: a word without a pointer over
// another is stored plainly, and while marking leaves the scanned pairs as
// they are; a string on either side is counted or released, and a string
// stored sends the pairs back to be scanned.
TEST_F(AtomHashtableTest, ValueStoresCountOnlyWhatHoldsAPointer)
{
    TableScope s;
    VHgc::GCRoot root(gc(), &s.table, sizeof(s.table));
    s.table.init(gc(), 16);
    String* held[2] = { latin1("key"), latin1("value") };
    VHgc::GCStackMemoryRoot strings(gc(), held, sizeof held);
    const Atom key = held[0]->toAtom();
    String* value = held[1];
    const uint32_t base = value->refCount();
    struct Step {
        const char* what;
        Atom in;
        uint32_t count; // the value's over its starting one
    };
    const Step kSteps[] = {
        { "an int into a fresh pair", intToAtom(1), 0 },
        { "an int over an int", intToAtom(2), 0 },
        { "false over an int", kFalseAtom, 0 },
        { "a string over a boolean", value->toAtom(), 1 },
        { "an int over the string", intToAtom(3), 0 },
        { "undefined over an int", kUndefinedAtom, 0 },
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        s.table.add(key, step.in, nullptr);
        EXPECT_EQ(s.table.get(key), step.in);
        EXPECT_EQ(value->refCount(), base + step.count);
    }

    gc()->startIncrementalMark();
    gc()->markRoots(false, 0);
    gc()->drainMarkStack();
    AtomArray* pairs = s.table.array();
    ASSERT_TRUE(VHgc::GC::isMarked(pairs));
    ASSERT_TRUE(gc()->barrierStack().isEmpty());
    s.table.add(key, intToAtom(4), nullptr);
    EXPECT_TRUE(VHgc::GC::isMarked(pairs));
    EXPECT_TRUE(gc()->barrierStack().isEmpty());
    s.table.add(key, value->toAtom(), nullptr);
    EXPECT_FALSE(VHgc::GC::isMarked(pairs)) << "queued again";
    EXPECT_FALSE(gc()->barrierStack().isEmpty());
    gc()->abandonMarking();
    EXPECT_EQ(value->refCount(), base + 1);
}

// Destruction lets go of each counted key and value once, whatever else the
// pairs hold: a key that carries the not-enumerable mark, a key whose count
// is sticky (it stays so), integer keys and values, a double, and pairs
// never used.
TEST_F(AtomHashtableTest, DestroyReleasesEachCountedKeyAndValueOnce)
{
    String* held[4] = { latin1("key"), latin1("hidden"), latin1("value"), latin1("sticky") };
    VHgc::GCStackMemoryRoot strings(gc(), held, sizeof held);
    String* const key = held[0];
    String* const hidden = held[1];
    String* const value = held[2];
    String* const sticky = held[3];
    for (int i = 0; i < 300; ++i)
        sticky->incrementRef();
    ASSERT_TRUE(sticky->isSticky());
    for (const bool markable : { false, true }) {
        SCOPED_TRACE(markable ? "markable" : "plain");
        const uint32_t keyBase = key->refCount();
        const uint32_t hiddenBase = hidden->refCount();
        const uint32_t valueBase = value->refCount();
        {
            TableScope s;
            VHgc::GCRoot root(gc(), &s.table, sizeof(s.table));
            s.table.init(gc(), 32, markable);
            s.table.add(key->toAtom(), value->toAtom(), nullptr);
            s.table.add(hidden->toAtom(), intToAtom(1), nullptr);
            s.table.add(sticky->toAtom(), value->toAtom(), nullptr);
            s.table.add(intToAtom(7), value->toAtom(), nullptr);
            s.table.add(intToAtom(8), core()->doubleToAtom(2.5), nullptr);
            if (markable)
                s.table.setPropertyIsEnumerable(hidden->toAtom(), false);
            EXPECT_EQ(key->refCount(), keyBase + 1);
            EXPECT_EQ(value->refCount(), valueBase + 3);
        }
        EXPECT_EQ(key->refCount(), keyBase);
        EXPECT_EQ(hidden->refCount(), hiddenBase);
        EXPECT_EQ(value->refCount(), valueBase);
        EXPECT_TRUE(sticky->isSticky());
    }
}

// Destruction releases the value of every pair in use however the table
// was filled: one key at a time through growth, in a batch, with pairs
// deleted before it and after, and rebuilt in place. Enough keys that the
// last pairs of the array are in use.
TEST_F(AtomHashtableTest, DestroyReleasesTheValuesOfEveryWayOfFilling)
{
    constexpr int kKeys = 40;
    std::vector<String*> values;
    for (int i = 0; i < kKeys; ++i)
        values.push_back(latin1("value"));
    VHgc::GCStackMemoryRoot valuesRoot(gc(), values.data(), values.size() * sizeof(String*));
    std::vector<Atom> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(str(("key" + std::to_string(i)).c_str()));
    enum class Fill { OneByOne, Batch, BatchAfterDeleted, DeletedAtTheEnd, RebuiltInPlace };
    struct Case {
        const char* what;
        Fill fill;
        uint32_t hint;
    };
    const auto made = uint32_t(AtomSlotView::capacityHintForMembers(kKeys));
    const Case kCases[] = {
        { "one by one, grown from the smallest", Fill::OneByOne, 2 },
        { "a batch into a table made for it", Fill::Batch, made },
        { "a batch after deleted pairs", Fill::BatchAfterDeleted, made },
        { "pairs deleted after the batch", Fill::DeletedAtTheEnd, made },
        { "rebuilt in place over deleted pairs", Fill::RebuiltInPlace, 16 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> base;
        for (String* v : values)
            base.push_back(v->refCount());
        std::vector<Atom> pairs;
        for (int i = 0; i < kKeys; ++i) {
            pairs.push_back(keys[size_t(i)]);
            pairs.push_back(values[size_t(i)]->toAtom());
        }
        {
            TableScope s;
            VHgc::GCRoot root(gc(), &s.table, sizeof(s.table));
            s.table.init(gc(), c.hint, true);
            switch (c.fill) {
            case Fill::OneByOne:
                for (size_t i = 0; i < pairs.size(); i += 2)
                    s.table.add(pairs[i], pairs[i + 1], nullptr);
                break;
            case Fill::Batch:
                s.table.addPairs(pairs.data(), kKeys, nullptr);
                break;
            case Fill::BatchAfterDeleted:
                s.table.add(str("gone"), values[0]->toAtom(), nullptr);
                s.table.remove(str("gone"));
                s.table.addPairs(pairs.data(), kKeys, nullptr);
                break;
            case Fill::DeletedAtTheEnd:
                s.table.addPairs(pairs.data(), kKeys, nullptr);
                for (int i = 0; i < kKeys; i += 3)
                    s.table.remove(keys[size_t(i)]);
                // The removed values are released now, the rest at the end.
                for (int i = 0; i < kKeys; i += 3)
                    EXPECT_EQ(values[size_t(i)]->refCount(), base[size_t(i)]) << i;
                break;
            case Fill::RebuiltInPlace:
                // Removals at the threshold make each growth a rehash at
                // the same size until the live keys need more.
                for (int i = 0; i < kKeys; ++i) {
                    s.table.add(keys[size_t(i)], values[size_t(i)]->toAtom(), nullptr);
                    if (i % 2)
                        s.table.remove(keys[size_t(i - 1)]);
                }
                break;
            }
        }
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(values[size_t(i)]->refCount(), base[size_t(i)]) << i;
    }
}

TEST_F(AtomHashtableTest, EnumerationGivesIntegerKeysFirst)
{
    TableScope s;
    s.table.init(gc(), 32);
    s.table.add(str("b"), intToAtom(1), nullptr);
    s.table.add(intToAtom(5), intToAtom(2), nullptr);
    s.table.add(str("a"), intToAtom(3), nullptr);

    const std::vector<Atom> keys = enumerate(s.table);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], intToAtom(5));
    EXPECT_LT(s.table.find(keys[1]), s.table.find(keys[2])) << "strings in slot order";
    EXPECT_TRUE(s.table.hasCache());

    // Out of range and past the end.
    EXPECT_EQ(s.table.keyAt(4), kNullStringAtom);
    EXPECT_EQ(s.table.valueAt(4), kUndefinedAtom);
    EXPECT_EQ(s.table.nextIndex(3), 0u);
    EXPECT_EQ(s.table.nextIndex(1000), 0u);

    // Removing the pair just visited does not disturb the walk.
    std::vector<Atom> seen;
    for (uint32_t i = s.table.nextIndex(0); i; i = s.table.nextIndex(i)) {
        seen.push_back(s.table.keyAt(i));
        s.table.removeAtIndex(i);
    }
    EXPECT_EQ(seen, keys);
    EXPECT_TRUE(enumerate(s.table).empty());

    // The cache survives growth.
    for (int32_t k = 0; k < 40; ++k)
        s.table.add(intToAtom(k), intToAtom(k), nullptr);
    EXPECT_EQ(enumerate(s.table).size(), 40u);
}

TEST_F(AtomHashtableTest, NotEnumerableMark)
{
    TableScope s;
    s.table.init(gc(), 16, /*markable=*/true);
    const Atom a = str("a"), b = str("b");
    s.table.add(a, intToAtom(1), nullptr);
    s.table.add(b, intToAtom(2), nullptr);
    s.table.add(intToAtom(3), intToAtom(3), nullptr);
    EXPECT_TRUE(s.table.getPropertyIsEnumerable(a));
    s.table.setPropertyIsEnumerable(a, false);
    s.table.setPropertyIsEnumerable(intToAtom(3), false);
    EXPECT_FALSE(s.table.getPropertyIsEnumerable(a));
    EXPECT_FALSE(s.table.getPropertyIsEnumerable(str("missing")));

    // get compares exactly, so the marked key reads as absent; find and
    // remove still reach it.
    EXPECT_EQ(s.table.get(a), kUndefinedAtom);
    EXPECT_EQ(s.table.atomsAt(s.table.find(a)) & ~Atom(1), a);
    EXPECT_EQ(enumerate(s.table), std::vector<Atom> { b });
    // Storing again keeps the mark.
    s.table.add(a, intToAtom(9), nullptr);
    EXPECT_FALSE(s.table.getPropertyIsEnumerable(a));
    EXPECT_EQ(s.table.remove(a), intToAtom(9));
    EXPECT_FALSE(s.table.contains(a));

    // Clearing the mark makes the integer key enumerable again.
    s.table.setPropertyIsEnumerable(intToAtom(3), true);
    EXPECT_EQ(enumerate(s.table), (std::vector<Atom> { intToAtom(3), b }));

    // A table without the mark ignores the setting.
    TableScope plain;
    plain.table.init(gc(), 4);
    plain.table.add(a, intToAtom(1), nullptr);
    plain.table.setPropertyIsEnumerable(a, false);
    EXPECT_TRUE(plain.table.getPropertyIsEnumerable(a));
}

// The array is traced exactly: strings held only by the table survive a
// collection, marked integer keys included (they would read as pointers).
TEST_F(AtomHashtableTest, CollectionKeepsWhatTheTableHolds)
{
    for (bool markable : { false, true }) {
        SCOPED_TRACE(markable);
        TableScope s;
        VHgc::GCRoot root(gc(), &s.table, sizeof(s.table));
        s.table.init(gc(), 4, markable);
        for (int32_t k = 0; k < 300; ++k) {
            char text[24];
            std::snprintf(text, sizeof(text), "value%d", k);
            s.table.add(intToAtom(k), latin1(text)->toAtom(), nullptr);
            s.table.setPropertyIsEnumerable(intToAtom(k), false);
        }
        collect();
        for (int32_t k = 0; k < 300; k += 37) {
            char text[24];
            std::snprintf(text, sizeof(text), "value%d", k);
            const Atom v = s.table.atomsAt(s.table.find(intToAtom(k)) + 1);
            ASSERT_TRUE(atomIsString(v));
            EXPECT_TRUE(String::fromAtom(v)->equalsLatin1(text)) << k;
        }
    }
}

// addPairs is add of each pair in turn, whatever the table: made for the
// pairs, too small (empty: made for them first; holding pairs: it grows
// part-way), holding pairs or a deleted one, a batch repeating a key, no
// pairs, marking under way. The same table given each pair by add (an empty
// one too small made for the batch instead) holds the same words at the
// same positions, with the same count, capacity and reference counts.
// What a table holds after a batch, and how far the counts of the held
// strings moved from start: two ways of storing one batch must agree on all.
struct TableOutcome {
    std::vector<Atom> words;
    uint32_t count = 0, capacity = 0;
    bool hasDeleted = false;
    std::vector<uint32_t> counts; // of the held strings, over the starting ones
    bool operator==(const TableOutcome&) const = default;
};

template <size_t N>
TableOutcome outcomeOf(
    const AtomHashtable& table, String* const (&held)[N], const std::vector<uint32_t>& start)
{
    TableOutcome out;
    for (uint32_t i = 0; i < table.capacity(); ++i)
        out.words.push_back(table.atomsAt(i));
    out.count = table.count();
    out.capacity = table.capacity();
    out.hasDeleted = table.hasDeleted();
    for (size_t i = 0; i < N; ++i)
        out.counts.push_back(held[i]->refCount() - start[i]);
    return out;
}

TEST_F(AtomHashtableTest, AddPairsIsAddOfEachPair)
{
    String* held[4] = { latin1("v0"), latin1("v1"), latin1("v2"), latin1("v3") };
    VHgc::GCStackMemoryRoot heldRoot(gc(), held, sizeof held);
    const Atom keys[] = { str("id"), str("name"), str("price"), intToAtom(0), intToAtom(7), str("nested"),
        str("x"), intToAtom(300) };
    const Atom values[] = { held[0]->toAtom(), intToAtom(5), kNullObjectAtom, held[1]->toAtom(), kTrueAtom,
        held[2]->toAtom(), kUndefinedAtom, held[3]->toAtom() };
    struct Pair {
        int key, value;
    };
    struct Case {
        const char* what;
        uint32_t hint;
        std::vector<int> before; // keys added first, each with its own value
        int removed; // a key removed before the batch, or -1
        std::vector<Pair> batch;
        bool marking;
        uint32_t eachHint = 0; // the table add is given, when not hint's
    };
    const auto made = uint32_t(AtomSlotView::capacityHintForMembers(6));
    const Case kCases[] = {
        { "a table made for them", made, {}, -1,
            { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 5 }, { 4, 2 }, { 5, 7 } }, false },
        { "a repeated key keeps the later value", made, {}, -1, { { 0, 0 }, { 1, 1 }, { 0, 3 }, { 2, 5 } },
            false },
        { "the smallest table is made for them", 2, {}, -1,
            { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 5 }, { 4, 2 }, { 5, 7 }, { 6, 4 }, { 7, 6 } }, false,
            uint32_t(AtomSlotView::capacityHintForMembers(8)) },
        { "a table too small for one more is made for them", made, {}, -1,
            { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 5 }, { 4, 2 }, { 5, 7 }, { 6, 4 } }, false,
            uint32_t(AtomSlotView::capacityHintForMembers(7)) },
        { "a repeated key counts in the size", 2, {}, -1,
            { { 0, 0 }, { 1, 1 }, { 0, 3 }, { 2, 5 }, { 1, 4 } }, false,
            uint32_t(AtomSlotView::capacityHintForMembers(5)) },
        { "made for them while marking", 2, {}, -1, { { 0, 0 }, { 1, 3 }, { 2, 5 }, { 5, 7 } }, true,
            uint32_t(AtomSlotView::capacityHintForMembers(4)) },
        { "a holding table grows part-way", 2, { 7 }, -1,
            { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 5 }, { 4, 2 }, { 5, 7 }, { 6, 4 } }, false },
        { "after a deleted pair, too small", 4, { 0 }, 0, { { 1, 0 }, { 2, 1 }, { 3, 3 } }, false },
        { "the threshold within the batch", 8, { 0 }, -1, { { 1, 0 }, { 2, 1 }, { 3, 3 } }, false },
        { "over pairs it holds", 16, { 0, 1, 3 }, -1, { { 1, 7 }, { 4, 0 }, { 3, 3 }, { 5, 5 } }, false },
        { "after a deleted pair", 16, { 0, 1 }, 0, { { 0, 3 }, { 2, 5 } }, false },
        { "no pairs", made, { 2 }, -1, {}, false },
        { "while marking", made, {}, -1, { { 0, 0 }, { 1, 3 }, { 2, 5 }, { 5, 7 } }, true },
    };
    auto run = [&](const Case& c, bool asBatch) {
        TableScope s;
        VHgc::GCRoot root(gc(), &s.table, sizeof(s.table));
        s.table.init(gc(), asBatch || c.eachHint == 0 ? c.hint : c.eachHint);
        for (int k : c.before)
            s.table.add(keys[k], values[k], nullptr);
        if (c.removed >= 0)
            s.table.remove(keys[c.removed]);
        std::vector<Atom> pairs;
        for (const Pair& p : c.batch) {
            pairs.push_back(keys[p.key]);
            pairs.push_back(values[p.value]);
        }
        std::vector<uint32_t> start;
        for (String* h : held)
            start.push_back(h->refCount());
        if (c.marking) {
            gc()->startIncrementalMark();
            EXPECT_TRUE(gc()->isMarking());
        }
        if (asBatch) {
            s.table.addPairs(pairs.data(), uint32_t(c.batch.size()), nullptr);
        } else {
            for (size_t i = 0; i < pairs.size(); i += 2)
                s.table.add(pairs[i], pairs[i + 1], nullptr);
        }
        if (c.marking)
            gc()->abandonMarking();
        return outcomeOf(s.table, held, start);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const TableOutcome each = run(c, false);
        const TableOutcome batch = run(c, true);
        EXPECT_EQ(batch.words, each.words);
        EXPECT_EQ(batch.count, each.count);
        EXPECT_EQ(batch.capacity, each.capacity);
        EXPECT_EQ(batch.hasDeleted, each.hasDeleted);
        EXPECT_EQ(batch.counts, each.counts);
    }
}

// A builder making many objects of one shape gives each table its keys at
// the positions the first one's took. Whatever the table given them, it
// ends as addPairs leaves it: a fresh table of that capacity (the keys
// taken where they went, integer and string keys alike), a batch repeating
// a key, a table of another capacity, one holding a pair or a deleted one,
// marking under way, no pairs, a batch past the threshold. The same words
// at the same positions (so the same enumeration order), count, capacity
// and reference counts.
TEST_F(AtomHashtableTest, AddPairsAtIsAddPairs)
{
    String* held[3] = { latin1("v0"), latin1("v1"), latin1("v2") };
    VHgc::GCStackMemoryRoot heldRoot(gc(), held, sizeof held);
    // Keys chosen so that some collide at capacity 16: their positions are
    // not their first probes.
    const Atom keys[] = { str("flavour"), intToAtom(7), str("tag"), intToAtom(0), intToAtom(8), intToAtom(16),
        str("cone"), intToAtom(24) };
    const Atom values[] = { held[0]->toAtom(), intToAtom(5), held[1]->toAtom(), kTrueAtom, held[2]->toAtom(),
        kNullObjectAtom };
    struct Case {
        const char* what;
        std::vector<int> batch; // key i takes value i % 6
        uint32_t firstHint; // the table the positions were found in
        uint32_t hint; // the table given the batch
        int before; // a key added first, or -1
        bool removeIt; // and removed again
        bool marking;
    };
    const auto made = uint32_t(AtomSlotView::capacityHintForMembers(5));
    const Case kCases[] = {
        { "a fresh table of the same capacity", { 0, 1, 2, 3, 4 }, made, made, -1, false, false },
        { "keys colliding", { 3, 4, 5, 7, 0 }, made, made, -1, false, false },
        { "a repeated key", { 0, 1, 0, 2 }, made, made, -1, false, false },
        { "a table of another capacity", { 0, 1, 2, 3, 4 }, made, 2 * made, -1, false, false },
        { "a table holding a pair", { 0, 1, 2 }, made, made, 6, false, false },
        { "a table holding a deleted pair", { 0, 1, 2 }, made, made, 6, true, false },
        { "while marking", { 0, 1, 2, 3 }, made, made, -1, false, true },
        { "no pairs", {}, made, made, -1, false, false },
        { "past the threshold", { 0, 1, 2, 3, 4, 5, 6, 7 }, 2, 2, -1, false, false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<Atom> pairs;
        for (int k : c.batch) {
            pairs.push_back(keys[k]);
            pairs.push_back(values[k % 6]);
        }
        const auto n = uint32_t(c.batch.size());
        std::vector<uint32_t> positions(n + 1);
        uint32_t positionsCapacity = 0;
        {
            TableScope first;
            VHgc::GCRoot root(gc(), &first.table, sizeof(first.table));
            first.table.init(gc(), c.firstHint, true);
            first.table.addPairs(pairs.data(), n, nullptr);
            first.table.positionsOf(pairs.data(), n, positions.data());
            positionsCapacity = first.table.capacity();
        }
        auto run = [&](bool atPositions) {
            TableScope s;
            VHgc::GCRoot root(gc(), &s.table, sizeof(s.table));
            s.table.init(gc(), c.hint, true);
            if (c.before >= 0)
                s.table.add(keys[c.before], intToAtom(1), nullptr);
            if (c.removeIt)
                s.table.remove(keys[c.before]);
            std::vector<uint32_t> start;
            for (String* h : held)
                start.push_back(h->refCount());
            if (c.marking)
                gc()->startIncrementalMark();
            if (atPositions)
                s.table.addPairsAt(pairs.data(), positions.data(), n, positionsCapacity, nullptr);
            else
                s.table.addPairs(pairs.data(), n, nullptr);
            if (c.marking)
                gc()->abandonMarking();
            return outcomeOf(s.table, held, start);
        };
        const TableOutcome each = run(false);
        const TableOutcome at = run(true);
        EXPECT_EQ(at.words, each.words);
        EXPECT_EQ(at.count, each.count);
        EXPECT_EQ(at.capacity, each.capacity);
        EXPECT_EQ(at.hasDeleted, each.hasDeleted);
        EXPECT_EQ(at.counts, each.counts);
    }
}

// A decoder sizes a table from the last object of the same shape; a larger
// one arriving in one batch gets its final array at once (one resize), not
// one per doubling (16 -> 256 atoms would be four, the last a large object).
TEST_F(AtomHashtableTest, AnEmptyTableTooSmallForABatchIsResizedOnce)
{
    std::vector<Atom> pairs;
    for (int32_t k = 0; k < 60; ++k) {
        pairs.push_back(intToAtom(k));
        pairs.push_back(intToAtom(k * 7));
    }
    TableEventRecorder recorder;
    TableScope s;
    s.table.init(gc(), uint32_t(AtomSlotView::capacityHintForMembers(5)));
    ASSERT_EQ(s.table.capacity(), 16u);
    gc()->setMemoryListener(&recorder);
    s.table.addPairs(pairs.data(), 60, nullptr);
    gc()->setMemoryListener(nullptr);
    EXPECT_EQ(recorder.resized, std::vector<const void*> { &s.table });
    EXPECT_EQ(s.table.capacity(),
        AtomSlotView::capacityForHint(uint32_t(AtomSlotView::capacityHintForMembers(60))));
    EXPECT_EQ(s.table.count(), 60u);
    for (int32_t k = 0; k < 60; ++k)
        EXPECT_EQ(s.table.get(intToAtom(k)), intToAtom(k * 7)) << k;
}

TEST_F(AtomHashtableTest, GrowthPastTheLimitRaisesError1000)
{
    TableScope s;
    s.table.init(gc(), 1u << 27);
    error_test::ErrorToplevel toplevel(core());
    const error_test::RaisedScriptError e = error_test::raisedErrorOf([&] { s.table.grow(toplevel.get()); });
    EXPECT_TRUE(e.raised) << "growth past 2^27 atoms must raise";
    EXPECT_EQ(e.classNumber, kClassError);
    EXPECT_EQ(e.id, 1000);
    EXPECT_EQ(s.table.capacity(), 1u << 27) << "the table is unchanged";
}

} // namespace
} // namespace tvmplus

namespace tvmplus {
namespace {

// The table in its own collected object: traced through the object, and
// destroyed with it.
TEST_F(AtomHashtableTest, HeapTableKeepsItsPairsThroughCollections)
{
    HeapHashtable* t = HeapHashtable::create(gc(), 2);
    VHgc::GCRoot root(gc(), &t, sizeof(t));
    for (int32_t k = 0; k < 20; ++k)
        t->add(intToAtom(k), latin1("v")->toAtom(), nullptr);
    collect();
    EXPECT_FALSE(t->weakKeys());
    EXPECT_FALSE(t->weakValues());
    EXPECT_TRUE(t->contains(intToAtom(19)));
    EXPECT_TRUE(String::fromAtom(t->get(intToAtom(3)))->equalsLatin1("v"));
    EXPECT_TRUE(atomIsString(t->remove(intToAtom(3))));
    EXPECT_EQ(t->get(intToAtom(3)), kUndefinedAtom);
    EXPECT_GE(t->memorySize(), t->table().capacity() * sizeof(Atom));
}

} // namespace
} // namespace tvmplus
