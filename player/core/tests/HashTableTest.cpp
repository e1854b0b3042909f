// player/core/tests/HashTableTest.cpp
#include "player/core/HashTable.h"
#include "player/core/StringHashTable.h"

#include "player/core/base/VexaString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Small numbers stand in as keys and values. The table must treat them as plain values and never
// follow them, and a key's bucket is easy to work out: the number modulo the size.
void* pointer(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// Records every pair that leaves the table.
class RecordingTable : public HashTable {
public:
    using HashTable::HashTable;
    // removeAll() has to run here, because once the base destructor runs, virtual calls no longer
    // reach this class's onRemove and the remaining pairs would go unrecorded.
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
    // The count has to stay below half the size, rounded down: 15 / 2 is 7, so six entries fit and
    // the seventh doubles the table.
    EXPECT_EQ(table.size(), 15);
    ASSERT_TRUE(table.insert(pointer(7), pointer(70)));
    EXPECT_EQ(table.size(), 30);
    // Growth moves entries to other buckets, so every earlier key is looked up again.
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
    // An equal key replaces the value: the count stays 1 and the old pair, not the new one, goes
    // to onRemove.
    table.insert(pointer(1), pointer(11));
    EXPECT_EQ(table.count(), 1);
    ASSERT_EQ(table.removed.size(), 1u);
    EXPECT_EQ(table.removed[0], std::make_pair(pointer(1), pointer(10)));
    // 9 % 8 is 1, so the two keys share a chain, and removing key 1 must leave key 9 linked. With
    // two entries in 8 buckets the table does not grow and part them.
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
    // A key modulo a size of 0 would divide by zero, so each call has to answer before it works
    // out a bucket.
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
    // The callback answers true at visits 1 and 2 and false at 3; that false ends the walk and is
    // also the result, with two of the five entries unvisited.
    EXPECT_FALSE(
        table.forEachUntil([](void*, void*, void* data) { return ++*static_cast<int*>(data) < 3; }, &visits));
    EXPECT_EQ(visits, 3);
    intptr_t sum = 0;
    table.forEach([](void* value, void* data) { *static_cast<intptr_t*>(data) += intptr_t(value); }, &sum);
    EXPECT_EQ(sum, 15);
}

TEST(StringHashTableTest, CaseBlindLookupAndOwnedKeys)
{
    // With kOwnsKeys the table frees its keys, so each one must be a fresh duplicateCString() copy
    // and not a literal.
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
    // The stored key and the new one are the same pointer here. Freeing the old key would leave
    // the entry pointing at freed memory, which the next lookup would read.
    table.insert(same, pointer(4));
    EXPECT_TRUE(table.lookup("other", &value));
    EXPECT_EQ(value, pointer(4));
    EXPECT_EQ(table.count(), 2);

    StringHashTable exact(8, 0);
    // A literal can serve as the key because this table, without kOwnsKeys, does not free it.
    exact.insert(const_cast<char*>("a"), pointer(1));
    EXPECT_FALSE(exact.lookup("A", &value));
    EXPECT_EQ(hashStringNoCase("abc"), hashStringNoCase("ABC"));
}

TEST(HashTableTest, EntriesSitInTheBucketOfTheirHashModTheSize)
{
    // Odd and power-of-two sizes, grown several times over.
    for (int32_t buckets : { 1, 2, 15, 16, 127 }) {
        SCOPED_TRACE(buckets);
        HashTable table(buckets);
        for (intptr_t key = 1; key <= 300; ++key)
            ASSERT_TRUE(table.insert(pointer(key), pointer(key * 3)));
        // From 15 buckets the size doubles up to 960: at 240 entries 480 buckets are half full,
        // and the remaining keys stay below 480.
        EXPECT_LT(table.count(), table.size() / 2);
        for (intptr_t key = 1; key <= 300; ++key) {
            // Walks the chain by hand instead of trusting lookup(); a key left in a wrong bucket
            // by a growth step runs into the null end.
            const HashTable::Entry* entry = table.bucketHead(int32_t(key % table.size()));
            while (entry && entry->key != pointer(key))
                entry = entry->next;
            ASSERT_NE(entry, nullptr) << key;
            void* value = nullptr;
            ASSERT_TRUE(table.lookup(pointer(key), &value));
            EXPECT_EQ(value, pointer(key * 3));
        }
    }
}

TEST(StringHashTableTest, HashStringNoCaseFoldsOnlyAsciiLowerCase)
{
    // In the short cases each byte shifts the hash left by 4 and is then XORed in, upper-cased:
    // "abc" goes 0x41, 0x410 ^ 0x42 = 0x452, 0x4520 ^ 0x43 = 0x4563. Bytes count as unsigned: 0xE9
    // enters as 0xE9 and is not sign-extended. The long cases pin the result once more bits have
    // been shifted than 32 can hold.
    const struct {
        const char* text;
        uint32_t hash;
    } cases[] = {
        { "", 0 },
        { "a", 0x41 },
        { "abc", 0x4563 },
        { "ABCD", 0x45674 },
        { "abcde", 0x456705 },
        { "_level0/clip12:value", 0x3EDC99D4 },
        { "_LEVEL0/CLIP12:VALUE", 0x3EDC99D4 },
        { "`{@[", 0x67F5B }, // the neighbours of the letters stay as they are
        { "\xE9t\xC9\xFF", 0xEC86F }, // so do bytes above ASCII
        { "0123456789abcdefghijklmnopqrstuvwxyz0123", 0x3B16ADCF },
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashStringNoCase(c.text), c.hash) << c.text;
    EXPECT_EQ(hashStringNoCase(nullptr), 0u);
}

// The longest chain once 1,024 keys of one family are in (4,096 buckets).
int32_t longestChain(const StringHashTable& table)
{
    int32_t longest = 0;
    for (int32_t i = 0; i < table.size(); ++i) {
        int32_t length = 0;
        for (const HashTable::Entry* entry = table.bucketHead(i); entry; entry = entry->next)
            ++length;
        longest = std::max(longest, length);
    }
    return longest;
}

TEST(StringHashTableTest, KeysThatDifferInFewBytesSpreadOverTheBuckets)
{
    const struct {
        const char* format;
        uint32_t flags;
    } families[] = {
        { "_level0/clip%d:value", 0 },
        { "_level0/Field%d:Text", StringHashTable::kIgnoreCase | StringHashTable::kOwnsKeys },
        { "%d/_level0/menu/items:label", 0 },
        { "%d", StringHashTable::kIgnoreCase },
    };
    for (const auto& family : families) {
        SCOPED_TRACE(family.format);
        // The size doubles from 16 to 4,096: the 1,024th key is half of 2,048, which forces the
        // last step.
        StringHashTable table(16, family.flags);
        std::vector<std::string> keys;
        // All strings are stored before any pointer is taken. Growing the vector moves them, and a
        // short string may keep its characters inside the object, so an earlier c_str() could
        // dangle.
        for (int i = 0; i < 1024; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, family.format, i);
            keys.emplace_back(text);
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            char* key = family.flags & StringHashTable::kOwnsKeys
                ? VexaString::duplicateCString(keys[i].c_str())
                : const_cast<char*>(keys[i].c_str());
            ASSERT_TRUE(table.insert(key, pointer(intptr_t(i) + 1)));
        }
        EXPECT_LE(longestChain(table), 6);
        for (size_t i = 0; i < keys.size(); ++i) {
            // The copy has another address, so a match must come from the characters and not from
            // the pointer.
            const std::string copy = keys[i];
            void* value = nullptr;
            ASSERT_TRUE(table.lookup(copy.c_str(), &value));
            EXPECT_EQ(value, pointer(intptr_t(i) + 1));
        }
        void* value = nullptr;
        // The numbers end at 1023, so this name is one past the first family and foreign to the
        // others.
        EXPECT_FALSE(table.lookup("_level0/clip1024:value", &value));
    }
}

} // namespace
