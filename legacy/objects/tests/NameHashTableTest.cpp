// legacy/objects/tests/NameHashTableTest.cpp: the name tables and the
// interned names they hash.
#include "legacy/objects/CountedObjectTable.h"
#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/LazyNamePool.h"
#include "legacy/objects/ScriptMemberIndex.h"
#include "legacy/objects/tests/LegacyFixture.h"

#include <string>

namespace {

// Checks the atom-keyed hash table's growth, removal and case rules, then the interned names, the
// lazy name pool and the counted object table. The table tests get their table from a heap holder
// that the fixture keeps, fill it with names "name0", "name1" and so on, and compare stored values
// by address. Names come from the fixture's player, so equal texts are expected to give equal
// atoms across calls.
class NameHashTableTest : public LegacyFixture {
protected:
    ScriptAtomHashTable& newTable(uint32_t capacity)
    {
        m_holder = HeapScriptNameHashTable::create(gc(), capacity);
        return m_holder->table();
    }
    ScriptAtom nth(int i) { return name(("name" + std::to_string(i)).c_str()); }
    // The contents are unused: each element lends its address as a distinct value to store and
    // find again.
    int m_values[32] = {};

private:
    HeapScriptNameHashTable* m_holder = nullptr;
};

TEST_F(NameHashTableTest, GrowsBeforePassingFourFifths)
{
    ScriptAtomHashTable& table = newTable(16);
    // The twelfth add still fits: 11 x 5 + 5 = 60 stays below 16 x 4 = 64.
    for (int i = 0; i < 12; ++i)
        table.add(nth(i), &m_values[i], true);
    EXPECT_EQ(table.capacity(), 16u);
    // 12 x 5 + 5 = 65 >= 64: the 13th name rebuilds first.
    table.add(nth(12), &m_values[12], true);
    EXPECT_EQ(table.capacity(), 32u);
    // The rebuild moves entries to new slots, so the old names are looked up again as well as the
    // new one.
    for (int i = 0; i <= 12; ++i) {
        void* value = nullptr;
        ASSERT_TRUE(table.get(nth(i), &value, true)) << i;
        EXPECT_EQ(value, &m_values[i]);
    }
}

TEST_F(NameHashTableTest, RebuildWithManyDeletedKeepsTheCapacity)
{
    ScriptAtomHashTable& table = newTable(16);
    for (int i = 0; i < 12; ++i)
        table.add(nth(i), &m_values[i], true);
    // This leaves 6 live entries and 6 deleted slots, which still count towards the limit until a
    // rebuild.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(table.remove(nth(i), true));
    // A second removal of one name finds nothing and reports false.
    EXPECT_FALSE(table.remove(nth(0), true));
    // The 12 used slots force a rebuild, but with 6 live names 16 slots are enough. The deleted
    // slots go, and the new name makes 6 + 1 = 7 live.
    table.add(nth(12), &m_values[12], true);
    EXPECT_EQ(table.capacity(), 16u);
    EXPECT_EQ(table.deleted(), 0u);
    EXPECT_EQ(table.live(), 7u);
    // A removed name comes back; lookups pass over deleted slots.
    table.add(nth(3), &m_values[3], true);
    void* value = nullptr;
    EXPECT_TRUE(table.get(nth(3), &value, true));
    EXPECT_TRUE(table.get(nth(11), &value, true));
    EXPECT_FALSE(table.get(nth(0), &value, true));
}

TEST_F(NameHashTableTest, CaseInsensitiveLookupsMatchTwins)
{
    ScriptAtomHashTable& table = newTable(16);
    table.add(name("name"), &m_values[0], true);
    void* value = nullptr;
    // The last argument asks for an exact match; false lets "Name" find the entry stored as
    // "name".
    EXPECT_TRUE(table.get(name("Name"), &value, false));
    EXPECT_EQ(value, &m_values[0]);
    EXPECT_FALSE(table.get(name("Name"), &value, true));
}

TEST_F(NameHashTableTest, InternedNamesAreOneObjectWithTwinsAndIndexes)
{
    EXPECT_EQ(name("length"), name("length"));
    StringRep16* mixed = name("LeNgth").stringValue();
    EXPECT_EQ(mixed->lowerForm(), name("length").stringValue());
    // A name that is lower case already is its own lower form.
    EXPECT_EQ(name("length").stringValue()->lowerForm(), name("length").stringValue());
    EXPECT_TRUE(name("12").stringValue()->hasIndex());
    EXPECT_EQ(name("12").stringValue()->indexValue(), 12);
    // A leading zero keeps "012" from being an index, since index 12 is written "12".
    EXPECT_FALSE(name("012").stringValue()->hasIndex());
    EXPECT_EQ(player()->indexName(5), name("5"));
    // Many names: the table keeps working as it grows.
    for (int i = 0; i < 3000; ++i)
        name(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(name("n1234"), name("n1234"));
    EXPECT_EQ(name("N1234").stringValue()->lowerForm(), name("n1234").stringValue());
}

TEST_F(NameHashTableTest, LazyPoolsInternEachNameOnceAndToleratesBadOffsets)
{
    // "ab\0cd" and an unterminated "ef" at the block's end.
    static const char text[] = { 'a', 'b', 0, 'c', 'd', 0, 'e', 'f' };
    // The first three offsets start "ab", "cd" and "ef"; 100 lies beyond the 8 bytes.
    const uint32_t offsets[] = { 0, 3, 6, 100 };
    LazyNamePool* pool = LazyNamePool::create(gc(), text, sizeof(text), offsets, 4);
    const uint32_t before = player()->internedStringCount();
    ScriptAtom first = pool->get(player(), 1);
    EXPECT_EQ(first, name("cd"));
    EXPECT_EQ(pool->get(player(), 1), first);
    EXPECT_EQ(pool->get(player(), 0), name("ab"));
    EXPECT_EQ(pool->get(player(), 2), name("ef"));
    // A valid index with an offset outside the block gives the empty name, while index 4, equal to
    // the count, gives undefined.
    EXPECT_EQ(pool->get(player(), 3), player()->emptyName());
    EXPECT_TRUE(pool->get(player(), 4).isUndefined());
    // Three names were added: "cd", "ab" and "ef". Repeated lookups add none.
    EXPECT_EQ(player()->internedStringCount(), before + 3);
}

TEST_F(NameHashTableTest, CountedTablesHoldOneReferencePerValue)
{
    LegacyScriptObject* a = newObject();
    LegacyScriptObject* b = newObject();
    {
        // The inner block ends the table before the last check, so that its destructor's releases
        // can be counted.
        CountedObjectTable table(8);
        int keys[2] = {};
        ASSERT_TRUE(table.add(&keys[0], a));
        ASSERT_TRUE(table.add(&keys[1], b));
        EXPECT_EQ(a->refCount(), 1u);
        // Replacing a value by itself keeps it; by another releases it.
        ASSERT_TRUE(table.add(&keys[0], a));
        EXPECT_EQ(a->refCount(), 1u);
        // Key 1 now holds a in place of b: a is counted once for each key, and b drops to zero.
        ASSERT_TRUE(table.add(&keys[1], a));
        EXPECT_EQ(a->refCount(), 2u);
        EXPECT_EQ(b->refCount(), 0u);
        EXPECT_EQ(table.find(&keys[1]), a);
    }
    EXPECT_EQ(a->refCount(), 0u);
}

} // namespace
