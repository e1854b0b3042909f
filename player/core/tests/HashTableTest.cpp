// player/core/tests/HashTableTest.cpp
#include "player/core/HashTable.h"
#include "player/core/StringHashTable.h"

#include "player/core/base/VexaString.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

void* pointer(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// Records every pair that leaves the table.
class RecordingTable : public HashTable {
public:
    using HashTable::HashTable;
    ~RecordingTable() override { removeAll(); }
    std::vector<std::pair<void*, void*>> removed;

protected:
    void onRemove(void* key, void* value) override { removed.emplace_back(key, value); }
};

TEST(HashTableTest, FifteenBucketsBecomeThirtyAtTheSeventhInsert)
{
    HashTable table(15);
    for (intptr_t i = 1; i <= 6; ++i)
        ASSERT_TRUE(table.insert(pointer(i), pointer(i * 10)));
    EXPECT_EQ(table.size(), 15);
    ASSERT_TRUE(table.insert(pointer(7), pointer(70)));
    EXPECT_EQ(table.size(), 30);
    for (intptr_t i = 1; i <= 7; ++i) {
        void* value = nullptr;
        ASSERT_TRUE(table.lookup(pointer(i), &value));
        EXPECT_EQ(value, pointer(i * 10));
    }
}

TEST(HashTableTest, ReplaceAndRemoveHandTheOldPairToOnRemove)
{
    RecordingTable table(8);
    table.insert(pointer(1), pointer(10));
    table.insert(pointer(1), pointer(11));
    EXPECT_EQ(table.count(), 1);
    ASSERT_EQ(table.removed.size(), 1u);
    EXPECT_EQ(table.removed[0], std::make_pair(pointer(1), pointer(10)));
    table.insert(pointer(9), pointer(90)); // same bucket as 1
    EXPECT_TRUE(table.remove(pointer(1)));
    EXPECT_FALSE(table.remove(pointer(1)));
    EXPECT_EQ(table.removed.back(), std::make_pair(pointer(1), pointer(11)));
    void* value = nullptr;
    EXPECT_TRUE(table.lookup(pointer(9), &value));
    table.removeAll();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.removed.back(), std::make_pair(pointer(9), pointer(90)));
}

TEST(HashTableTest, NoBucketsStoreNothing)
{
    HashTable table(0);
    EXPECT_FALSE(table.insert(pointer(1), pointer(2)));
    void* value = nullptr;
    EXPECT_FALSE(table.lookup(pointer(1), &value));
    EXPECT_FALSE(table.remove(pointer(1)));
}

TEST(HashTableTest, ForEachUntilStops)
{
    HashTable table(16);
    for (intptr_t i = 1; i <= 5; ++i)
        table.insert(pointer(i), pointer(i));
    int visits = 0;
    EXPECT_FALSE(
        table.forEachUntil([](void*, void*, void* data) { return ++*static_cast<int*>(data) < 3; }, &visits));
    EXPECT_EQ(visits, 3);
    intptr_t sum = 0;
    table.forEach([](void* value, void* data) { *static_cast<intptr_t*>(data) += intptr_t(value); }, &sum);
    EXPECT_EQ(sum, 15);
}

TEST(StringHashTableTest, CaseBlindLookupAndOwnedKeys)
{
    StringHashTable table(8, StringHashTable::kIgnoreCase | StringHashTable::kOwnsKeys);
    char* key = VexaString::duplicateCString("name");
    ASSERT_TRUE(table.insert(key, pointer(1)));
    void* value = nullptr;
    EXPECT_TRUE(table.lookup("NAME", &value));
    EXPECT_EQ(value, pointer(1));
    // The old key is freed (the leak checker would see it otherwise) ...
    ASSERT_TRUE(table.insert(VexaString::duplicateCString("Name"), pointer(2)));
    // ... but not when the same key is given again.
    char* same = VexaString::duplicateCString("other");
    table.insert(same, pointer(3));
    table.insert(same, pointer(4));
    EXPECT_TRUE(table.lookup("other", &value));
    EXPECT_EQ(value, pointer(4));
    EXPECT_EQ(table.count(), 2);

    StringHashTable exact(8, 0);
    exact.insert(const_cast<char*>("a"), pointer(1));
    EXPECT_FALSE(exact.lookup("A", &value));
    EXPECT_EQ(hashStringNoCase("abc"), hashStringNoCase("ABC"));
}

} // namespace
