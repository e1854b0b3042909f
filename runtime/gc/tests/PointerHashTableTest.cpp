// runtime/gc/tests/PointerHashTableTest.cpp
#include "runtime/gc/PointerHashTable.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/tests/HeapFixture.h"

namespace VHgc {
namespace {

// Checks when the table grows, shrinks and reuses removed slots by watching its capacity and
// counters around chosen thresholds. Keys are distinct and non-zero, since next() ends a walk with
// zero. Values are never null, so null from get() or remove() means the key is absent. A heap is
// made before each test.
class PointerHashTableTest : public HeapFixture {
protected:
    void SetUp() override { makeHeap(); }
    static uint64_t key(int i) { return 0x10000 + uint64_t(i) * 16; }
    static void* value(int i) { return reinterpret_cast<void*>(uintptr_t(i) * 8 + 8); }
};

TEST_F(PointerHashTableTest, GrowsAtThreeQuartersAndFindsEverything)
{
    PointerHashTable table;
    // Twelve of 16 slots is exactly three quarters. The load is tested before inserting, so the
    // 13th key triggers the growth.
    for (int i = 0; i < 12; ++i)
        table.set(key(i), value(i));
    EXPECT_EQ(table.capacity(), 16u) << "12 used slots reached only after the 12th insert";
    table.set(key(12), value(12));
    EXPECT_EQ(table.capacity(), 32u) << "the insert that found 12 used slots grew it";
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ(table.get(key(i)), value(i));
    EXPECT_EQ(table.get(key(99)), nullptr);
    table.set(key(3), value(42));
    EXPECT_EQ(table.get(key(3)), value(42)) << "replaced";
    EXPECT_EQ(table.used(), 13);

    int seen = 0;
    uint32_t cursor = 0xFFFFFFFFu;
    while (table.next(cursor) != 0)
        ++seen;
    EXPECT_EQ(seen, 13);
}

TEST_F(PointerHashTableTest, ShrinksBelowAFifthButNotBelowSixteen)
{
    PointerHashTable table;
    for (int i = 0; i < 100; ++i)
        table.set(key(i), value(i));
    const uint32_t grown = table.capacity();
    // At 128 slots the limit is 96, so the 97th insert doubles the table to 256.
    EXPECT_EQ(grown, 256u);
    int i = 0;
    while (table.capacity() == grown) {
        EXPECT_EQ(table.remove(key(i), true), value(i));
        ++i;
    }
    EXPECT_EQ(table.capacity(), 128u);
    // The limit is 256 / 5 = 51.2: with 52 live keys 260 is not below 256, with 51 keys 255 is.
    // The table halves on the 49th removal.
    EXPECT_LT(uint64_t(100 - i) * 5, uint64_t(grown)) << "halved on the removal that went below a fifth";
    EXPECT_GE(uint64_t(100 - i + 1) * 5, uint64_t(grown)) << "and not before";
    for (; i < 100; ++i)
        table.remove(key(i), true);
    EXPECT_EQ(table.capacity(), 16u);
    EXPECT_EQ(table.live(), 0);
    EXPECT_EQ(table.remove(key(5), true), nullptr);
}

TEST_F(PointerHashTableTest, RemovedSlotsAreReused)
{
    PointerHashTable table;
    for (int i = 0; i < 8; ++i)
        table.set(key(i), value(i));
    table.remove(key(2), false);
    EXPECT_EQ(table.removed(), 1);
    EXPECT_EQ(table.get(key(2)), nullptr);
    // Read while the removed mark is still in place. It stays equal after the insert, so marked
    // slots count as used.
    const int used = table.used();
    table.set(key(2), value(2));
    EXPECT_EQ(table.removed(), 0) << "the mark met on the probe took the key";
    EXPECT_EQ(table.used(), used);
    EXPECT_EQ(table.get(key(2)), value(2));
}

TEST_F(PointerHashTableTest, NoShrinkWhileTheHeapAborts)
{
    PointerHashTable table;
    for (int i = 0; i < 100; ++i)
        table.set(key(i), value(i));
    GCHeap* h = GCHeap::instance();
    h->addClient();
    testing::internal::CaptureStdout();
    {
        EnterFrame frame;
        frame.run([&] { h->abortOutOfMemory(); });
    }
    testing::internal::GetCapturedStdout();
    // Without the abort status the removals below would shrink the table, as in the earlier test,
    // and the capacity check would mean nothing.
    ASSERT_EQ(h->status(), MemoryStatus::Abort);
    for (int i = 0; i < 100; ++i)
        table.remove(key(i), true);
    EXPECT_EQ(table.capacity(), 256u);
    EXPECT_EQ(table.live(), 0);
}

} // namespace
} // namespace VHgc
