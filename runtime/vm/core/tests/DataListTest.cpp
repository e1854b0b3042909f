// runtime/vm/core/tests/DataListTest.cpp: the list template through its
// FixedMalloc kinds (DataList, UnmanagedPointerList): growth, the guarded
// length, the limits, and every reshaping operation against a model.
#include "runtime/vm/core/DataList.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/tests/DeathTestSupport.h"
#include "runtime/vm/core/UnmanagedPointerList.h"
#include "runtime/vm/core/tests/ListTestSupport.h"

#include <algorithm>
#include <vector>

namespace tvmplus {
namespace {

// Exercises the list template for pointers, doubles and 32-bit integers. A shared growth check
// compares capacities with expected numbers, and a table of operations drives a list and a
// std::vector side by side. Other tests refill recycled storage to see that unused entries read as
// empty, corrupt the stored length to see the process end, and ask for sizes at the limits to see
// the too-large abort. Most tests finish with checkInvariants, since a right value alone does not
// show that the list's bookkeeping is intact.
class DataListTest : public ListFixture { };

// Distinct, recognisable values of each entry kind.
template <class T> T valueOf(int i)
{
    // No result equals the empty value T(), so a lost entry cannot pass for a stored one. For i =
    // 0 a pointer is 8, a double 0.5 and an integer 1; the pointers are only compared, never
    // followed.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(uintptr_t(i) * 8 + 8);
    else
        return T(i) + T(sizeof(T) == 8 ? 0.5 : 1);
}

// Capacities in entries, not bytes. For 8-byte entries, setting index 7 needs 8 entries and gets 8
// + 8 / 4 = 10, and the fifth add to a full list of 4 gets 5 + 5 / 4 = 6.
struct GrowthExpectations {
    uint32_t fresh; // new list without values
    uint32_t tenValues; // new list with 10 values
    uint32_t afterSet7; // set at index 7 of an empty list
    uint32_t afterFull; // one add past a full fresh list
};

// The rule is n + n / 4 entries; what an allocation of that many holds
// depends on FixedMalloc's size classes. For 8-byte entries they fit exactly.
template <class List, class T> void checkGrowth(const GrowthExpectations& expected)
{
    List fresh;
    EXPECT_EQ(fresh.length(), 0u);
    EXPECT_EQ(fresh.capacity(), expected.fresh);

    T ten[10];
    for (int i = 0; i < 10; ++i)
        ten[i] = valueOf<T>(i);
    // Initial values get no quarter on top: ten 8-byte entries give a capacity of 10, not 12.
    List withValues(nullptr, 0, ten, 10);
    EXPECT_EQ(withValues.length(), 10u);
    EXPECT_EQ(withValues.capacity(), expected.tenValues);
    EXPECT_EQ(withValues.get(9), valueOf<T>(9));

    List sparse;
    // A set past the end extends the length to index + 1, and the skipped entries 0 to 6 become
    // readable, so they have to be empty.
    sparse.set(7, valueOf<T>(7));
    EXPECT_EQ(sparse.length(), 8u);
    EXPECT_EQ(sparse.capacity(), expected.afterSet7);
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(sparse.get(i), T()) << "entry " << i << " reads as empty";
    EXPECT_EQ(sparse.get(7), valueOf<T>(7));

    List full;
    // Filling exactly to the fresh capacity must not move the storage; only the next add may.
    const int n = int(expected.fresh);
    for (int i = 0; i < n; ++i)
        full.add(valueOf<T>(i));
    EXPECT_EQ(full.capacity(), expected.fresh);
    full.add(valueOf<T>(n));
    EXPECT_EQ(full.capacity(), expected.afterFull);
    for (int i = 0; i <= n; ++i)
        EXPECT_EQ(full.get(uint32_t(i)), valueOf<T>(i)) << "entries survive the move to new storage";

    // Checked last, so each list is examined after the growth it went through.
    EXPECT_TRUE(fresh.checkInvariants());
    EXPECT_TRUE(withValues.checkInvariants());
    EXPECT_TRUE(sparse.checkInvariants());
    EXPECT_TRUE(full.checkInvariants());
}

TEST_F(DataListTest, GrowthFollowsTheQuarterRule)
{
    {
        SCOPED_TRACE("pointers");
        checkGrowth<UnmanagedPointerList<int*>, int*>({ 4, 10, 10, 6 });
    }
    {
        SCOPED_TRACE("doubles");
        checkGrowth<DataList<double>, double>({ 4, 10, 10, 6 });
    }
    {
        // Setting index 7 asks for 10 entries as above, but the block holds 11; a full list of 5
        // grows to 6 + 6 / 4 = 7.
        SCOPED_TRACE("32-bit values: the size classes round up");
        checkGrowth<DataList<uint32_t>, uint32_t>({ 5, 11, 11, 7 });
    }
}

// FixedMalloc hands a freed large run out again with what its last list
// wrote: each way a list takes storage still reads empty past its values.
TEST_F(DataListTest, ReusedLargeStorageReadsEmptyPastTheValues)
{
    // The fixture's heap is replaced by one that keeps freed blocks, as the test depends on
    // getting used memory back.
    VHgc::GCHeap::destroy();
    VHgc::GCHeapSettings settings = defaultSettings();
    settings.keptFreeBlocks = 4096; // freed runs of 1 MiB and more wait for reuse
    makeHeap(settings);
    VHgc::FixedMalloc* fm = VHgc::FixedMalloc::instance();
    constexpr uint32_t kEntries = 300000; // 1.2 MB
    using Make = void (*)(DataList<int32_t>&);
    // Each case reaches large storage by another path. Those with 3 values start in small storage,
    // so their entries are also copied across.
    const struct {
        const char* way;
        Make make;
        uint32_t values; // entries 0..values-1 hold i
    } cases[] = {
        { "capacity at construction", [](DataList<int32_t>&) {}, 0 },
        { "setCapacity", [](DataList<int32_t>& l) { l.setCapacity(kEntries); }, 3 },
        { "setLength", [](DataList<int32_t>& l) { l.setLength(kEntries); }, 3 },
        { "set past the end", [](DataList<int32_t>& l) { l.set(kEntries - 1, 0); }, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        {
            // Room for the growth of each way too (a quarter over).
            DataList<int32_t> last(nullptr, kEntries + kEntries / 2);
            // Fills the storage up to its capacity, so no add here reallocates. The value -1 sets
            // every bit, which makes any leftover entry visible as nonzero.
            while (last.length() < last.capacity())
                last.add(-1);
        }
        const size_t kept = fm->keptPages();
        // Without a kept run the loop would only see new memory and prove nothing, so the test
        // stops here.
        ASSERT_GT(kept, 0u);
        // Only the construction case asks for the large capacity at once; the others must begin
        // small for their own call to take the run.
        DataList<int32_t> list(nullptr, c.values == 0 ? kEntries : 0);
        for (uint32_t i = 0; i < c.values; ++i)
            list.add(int32_t(i));
        c.make(list);
        EXPECT_LT(fm->keptPages(), kept) << "the kept run was taken";
        // Construction and setCapacity leave the length at 0 and 3, so the length is raised to
        // make the rest of the storage readable.
        if (list.length() < kEntries)
            list.setLength(kEntries);
        // ASSERT stops at the first wrong entry instead of reporting up to 300000 of them.
        for (uint32_t i = 0; i < kEntries; ++i)
            ASSERT_EQ(list.get(i), i < c.values ? int32_t(i) : 0) << "entry " << i;
    }
}

TEST_F(DataListTest, ClearFallsBackToFourEntries)
{
    UnmanagedPointerList<int*> list(nullptr, 100);
    for (int i = 0; i < 60; ++i)
        list.add(valueOf<int*>(i));
    // Clearing gives up the room for 100 entries as well as the 60 values.
    list.clear();
    EXPECT_EQ(list.length(), 0u);
    EXPECT_EQ(list.capacity(), 4u);
    EXPECT_TRUE(list.checkInvariants());

    // A 4-entry list keeps its storage.
    list.add(valueOf<int*>(1));
    const int* address = list.get(0);
    list.clear();
    EXPECT_EQ(list.capacity(), 4u);
    EXPECT_FALSE(list.hasNoStorage());
    EXPECT_NE(address, nullptr);
    // The search is bounded by the length, so a value from before the clear is not found.
    EXPECT_EQ(list.indexOf(valueOf<int*>(1)), -1);
}

TEST_F(DataListTest, IndexOfFindsFirstAndLast)
{
    UnmanagedPointerList<int*> list;
    EXPECT_EQ(list.indexOf(nullptr), -1) << "an empty list holds nothing, not even null";
    // The value 1 sits at indexes 0 and 2, so the two search directions must give different
    // answers.
    for (int v : { 1, 2, 1, 3 })
        list.add(valueOf<int*>(v));
    EXPECT_EQ(list.indexOf(valueOf<int*>(1)), 0);
    EXPECT_EQ(list.lastIndexOf(valueOf<int*>(1)), 2);
    EXPECT_EQ(list.indexOf(valueOf<int*>(9)), -1);
    EXPECT_EQ(list.lastIndexOf(valueOf<int*>(9)), -1);
    EXPECT_EQ(list.last(), valueOf<int*>(3));
}

// Every reshaping operation, applied to a DataList and to a vector that
// models it; after each step the two agree and the invariants hold.
struct ModelOp {
    enum Kind { Add, Set, Insert, RemoveAt, RemoveLast, Splice, Reverse, SetLength, SetCapacity } kind;
    // The meaning depends on the kind: a is the index, or the new length or capacity; b is the
    // number of entries put in by Insert and Splice; c is the number Splice deletes.
    uint32_t a = 0, b = 0, c = 0;
    const char* name;
};

// The rows run in order on one list and rely on the length left by those before. The lengths go 1,
// 2, 10, 13, 15, 14, 13, 12, 15, 11, 11, 11, 30, 30, 3, 6, 6, 4, 4; moving a row can put a later
// index out of range for the model.
const ModelOp kModelOps[] = {
    { ModelOp::Add, 0, 0, 0, "add to empty" },
    { ModelOp::Add, 0, 0, 0, "add" },
    { ModelOp::Set, 9, 0, 0, "set past the end" },
    { ModelOp::Insert, 1, 3, 0, "insert 3 copies inside" },
    { ModelOp::Insert, 99, 2, 0, "insert past the end appends" },
    { ModelOp::RemoveAt, 0, 0, 0, "remove the first" },
    { ModelOp::RemoveAt, 5, 0, 0, "remove inside" },
    { ModelOp::RemoveLast, 0, 0, 0, "remove the last" },
    { ModelOp::Splice, 2, 4, 1, "splice inserting more than deleting" },
    { ModelOp::Splice, 1, 1, 5, "splice deleting more than inserting" },
    { ModelOp::Splice, 0, 2, 2, "splice replacing in place" },
    { ModelOp::Reverse, 0, 0, 0, "reverse" },
    { ModelOp::SetLength, 30, 0, 0, "setLength grows" },
    { ModelOp::Set, 20, 0, 0, "set inside" },
    { ModelOp::SetLength, 3, 0, 0, "setLength shrinks" },
    { ModelOp::SetLength, 6, 0, 0, "setLength grows over cut entries" },
    { ModelOp::SetCapacity, 40, 0, 0, "setCapacity grows" },
    { ModelOp::SetCapacity, 2, 0, 0, "setCapacity below the length cuts to 4" },
    { ModelOp::Reverse, 0, 0, 0, "reverse again" },
};

TEST_F(DataListTest, ReshapingMatchesAModel)
{
    DataList<int32_t> list;
    std::vector<int32_t> model;
    // Every step gets a new nonzero value, so a misplaced entry differs from its neighbours and
    // from an empty one.
    int32_t next = 100;
    for (const ModelOp& op : kModelOps) {
        SCOPED_TRACE(op.name);
        const int32_t v = next++;
        switch (op.kind) {
        case ModelOp::Add:
            list.add(v);
            model.push_back(v);
            break;
        case ModelOp::Set:
            list.set(op.a, v);
            // The vector has to be widened by hand: setting index 9 with 2 entries makes 10, with
            // zeros in between.
            if (op.a >= model.size())
                model.resize(op.a + 1, 0);
            model[op.a] = v;
            break;
        case ModelOp::Insert: {
            list.insert(op.a, v, op.b);
            // An index past the end means append: 99 on 13 entries becomes 13.
            const size_t at = std::min<size_t>(op.a, model.size());
            model.insert(model.begin() + ptrdiff_t(at), op.b, v);
            break;
        }
        case ModelOp::RemoveAt:
            // The list's return value is compared with the model's entry before the model drops
            // it.
            EXPECT_EQ(list.removeAt(op.a), model[op.a]);
            model.erase(model.begin() + op.a);
            break;
        case ModelOp::RemoveLast:
            EXPECT_EQ(list.removeLast(), model.back());
            model.pop_back();
            break;
        case ModelOp::Splice: {
            std::vector<int32_t> values;
            for (uint32_t i = 0; i < op.b; ++i)
                values.push_back(v * 10 + int32_t(i));
            // The arguments are index, number to insert, number to delete. The model deletes first
            // and then inserts at the same index, which gives the same result.
            list.splice(op.a, op.b, op.c, values.data());
            model.erase(model.begin() + op.a, model.begin() + op.a + op.c);
            model.insert(model.begin() + op.a, values.begin(), values.end());
            break;
        }
        case ModelOp::Reverse:
            list.reverse();
            std::reverse(model.begin(), model.end());
            break;
        case ModelOp::SetLength:
            list.setLength(op.a);
            model.resize(op.a, 0);
            break;
        case ModelOp::SetCapacity:
            list.setCapacity(op.a);
            // Capacity never goes below 4, so asking for 2 with 6 entries keeps the first 4.
            // Asking for 40 cuts nothing.
            if (std::max(op.a, 4u) < model.size())
                model.resize(std::max(op.a, 4u));
            // Only a lower bound, because the allocator's size classes may give more room than
            // requested.
            EXPECT_GE(list.capacity(), std::max(op.a, 4u));
            break;
        }
        // Has to be fatal: the loop below reads the list up to the model's size.
        ASSERT_EQ(list.length(), model.size());
        for (uint32_t i = 0; i < model.size(); ++i)
            EXPECT_EQ(list.get(i), model[i]) << "entry " << i;
        EXPECT_TRUE(list.checkInvariants());
    }
}

TEST_F(DataListTest, SpliceFromAnotherListAndWithoutValues)
{
    const double source[] = { 1.5, 2.5, 3.5, 4.5 };
    DataList<double> from(nullptr, 0, source, 4);
    DataList<double> list(nullptr, 0, source, 2);
    // Deletes one entry at index 1 and inserts three, read from the other list starting at its
    // index 1.
    list.spliceFrom(1, 3, 1, from, 1); // 1.5 | 2.5 3.5 4.5
    ASSERT_EQ(list.length(), 4u);
    EXPECT_EQ(list.get(1), 2.5);
    EXPECT_EQ(list.get(3), 4.5);
    // With no source values the inserted entries are empty, and the old ones move up by two.
    list.splice(0, 2, 0); // two empty entries in front
    ASSERT_EQ(list.length(), 6u);
    EXPECT_EQ(list.get(0), 0.0);
    EXPECT_EQ(list.get(1), 0.0);
    EXPECT_EQ(list.get(2), 1.5);
    EXPECT_TRUE(list.checkInvariants());
}

// The guarded copy moves with the length, so a caller that sets the raw
// length can go on using the list.
TEST_F(DataListTest, RawLengthKeepsTheGuardInStep)
{
    DataList<uint32_t> list;
    for (uint32_t i = 0; i < 5; ++i)
        list.add(i);
    // The caller empties what it cuts off, as it would before a raw cut.
    for (uint32_t i = 2; i < 5; ++i)
        list.set(i, 0);
    list.setRawLength(2);
    EXPECT_TRUE(list.checkInvariants());
    // The add must land at index 2, right after the raw cut, and would end the process if the
    // guarded copy still said 5.
    list.add(42);
    EXPECT_EQ(list.length(), 3u);
    EXPECT_EQ(list.get(2), 42u);
    // The capacity itself is the highest raw length allowed; one more ends the process, as the
    // death test below shows.
    list.setRawLength(list.capacity());
    EXPECT_EQ(list.length(), list.capacity());
}

TEST_F(DataListTest, CorruptLengthEndsTheProcess)
{
    VHgc::useThreadsafeDeathTests();
    // Each list is made inside the death statement, so the damage stays in the child process.
    EXPECT_DEATH(
        {
            DataList<uint32_t> list;
            list.add(1);
            corruptListLength<ListDataHelper<uint32_t>::Header>(list, 3);
            list.add(2);
        },
        "");
    // The inline paths of vector stores check the guard too.
    EXPECT_DEATH(
        {
            DataList<uint32_t> list;
            list.add(1);
            corruptListLength<ListDataHelper<uint32_t>::Header>(list, 2);
            list.addInRoom(2);
        },
        "");
    // Index 0 is in range for the true length 1 and for the false 3, so a range check alone would
    // let this store through.
    EXPECT_DEATH(
        {
            DataList<double> list;
            list.add(1);
            corruptListLength<ListDataHelper<double>::Header>(list, 3);
            list.setInRange(0, 2);
        },
        "");
    // Reads are guarded too: the false length 1 makes index 0 of an empty list look valid.
    EXPECT_DEATH(
        {
            UnmanagedPointerList<int*> list;
            corruptListLength<ListDataHelper<int*>::Header>(list, 1);
            list.get(0);
        },
        "");
    // No corruption here: a raw length beyond the storage is refused by the call itself.
    EXPECT_DEATH(
        {
            DataList<uint32_t> list;
            list.setRawLength(list.capacity() + 1);
        },
        "");
}

TEST_F(DataListTest, LengthLimitIsTooLarge)
{
    // Lives outside the lambda because the abort leaves it early. It shows that the set succeeded
    // and that the add is what hit the limit.
    bool reachedLimitMinusOne = false;
    EXPECT_TRUE(endsInTooLargeAbort([&] {
        DataList<uint32_t> list;
        // Index limit - 2 gives length limit - 1, the longest list allowed; one more entry would
        // reach the limit.
        list.set(kListLengthLimit - 2, 7);
        reachedLimitMinusOne = list.length() == kListLengthLimit - 1 && list.get(kListLengthLimit - 2) == 7;
        list.add(8);
    }));
    EXPECT_TRUE(reachedLimitMinusOne);
}

TEST_F(DataListTest, CapacityLimitsAreTooLarge)
{
    // The entries alone take (2^29 - 1) * 8 = 4294967288 bytes, just under 4 GiB, so the refusal
    // must come before a 32-bit byte count wraps. The 4-byte case below is 4 bytes short of the
    // same bound.
    EXPECT_TRUE(endsInTooLargeAbort([] { UnmanagedPointerList<int*> list(nullptr, (1u << 29) - 1); }));
    EXPECT_TRUE(endsInTooLargeAbort([] { DataList<uint32_t> list(nullptr, (1u << 30) - 1); }));
    EXPECT_TRUE(endsInTooLargeAbort([] {
        DataList<double> list;
        list.setCapacity((1u << 29) - 1);
    }));
    EXPECT_TRUE(endsInTooLargeAbort([] {
        DataList<uint32_t> list;
        // The length needed is index + 1, which wraps to 0 in 32 bits; the set must abort instead
        // of taking that for a small list.
        list.set(UINT32_MAX, 1);
    }));
    EXPECT_TRUE(endsInTooLargeAbort([] {
        DataList<uint32_t> list;
        list.add(1);
        // Adding a quarter to this count would wrap in 32 bits as well, and here the list already
        // holds a value.
        list.ensureCapacity(UINT32_MAX);
    }));
}

} // namespace
} // namespace tvmplus
