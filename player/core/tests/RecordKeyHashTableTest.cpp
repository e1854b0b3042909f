// player/core/tests/RecordKeyHashTableTest.cpp: record keys' hash and
// equality, the table that owns its keys and the counted cache.
#include "player/core/RecordKeyHashTable.h"
#include "player/core/RecordKeyCache.h"

#include <gtest/gtest.h>

namespace {

HashRecordKey key(std::initializer_list<uint32_t> words, uint8_t style = 0)
{
    HashRecordKey made;
    uint8_t i = 0;
    for (uint32_t word : words)
        made.words[i++] = word;
    made.length = uint8_t(i - 1);
    made.style = style;
    return made;
}

HashRecordKey outOfRangeKey()
{
    HashRecordKey made = key({ 1 });
    made.length = 200;
    return made;
}

TEST(RecordKeyHashTable, HashAndEquality)
{
    struct Case {
        HashRecordKey key;
        uint32_t hash;
    };
    const Case cases[] = {
        { key({ 0xFFFFFFFF }), 0x3FFFFFFF }, // length 0: the first word alone
        { key({ 5, 9 }, 2), (0x84000000u | 5) ^ 9 },
        { key({ 1, 2, 3 }, 1), (0x48000000u | 1) ^ 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hashRecordKey(c.key), c.hash);

    EXPECT_TRUE(recordKeysEqual(key({ 1, 2, 3 }), key({ 1, 2, 3 })));
    EXPECT_FALSE(recordKeysEqual(key({ 1, 2, 3 }), key({ 1, 2, 4 })));
    EXPECT_FALSE(recordKeysEqual(key({ 1, 2, 3 }), key({ 1, 2, 3 }, 1)));
    EXPECT_FALSE(recordKeysEqual(key({ 1, 2 }), key({ 1, 2, 0 })));
    const HashRecordKey outOfRange = outOfRangeKey();
    EXPECT_FALSE(recordKeysEqual(outOfRange, outOfRangeKey())) << "equal to itself only";
    EXPECT_TRUE(recordKeysEqual(outOfRange, outOfRange));
    EXPECT_EQ(hashRecordKey(outOfRange), (200u << 26) | 1) << "no word past the record is read";
}

TEST(RecordKeyHashTable, OwnedKeysAreCopiesAndTheCacheCountsItsEntries)
{
    RecordKeyHashTable table(4, true);
    int values[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(table.insertCopy(key({ uint32_t(i), 7 }), &values[i]));
    ASSERT_TRUE(table.insertCopy(key({ 1, 7 }), &values[0])); // replaces
    HashRecordKey probe = key({ 1, 7 });
    void* found = nullptr;
    ASSERT_TRUE(table.lookup(&probe, &found));
    EXPECT_EQ(found, &values[0]);
    EXPECT_EQ(table.count(), 3);
    EXPECT_FALSE(RecordKeyHashTable(4, false).insertCopy(probe, nullptr));

    RecordKeyCache cache;
    RecordKeyCache::Entry* first = cache.acquire(key({ 3, 4 }, 3));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.acquire(key({ 3, 4 }, 3)), first);
    EXPECT_EQ(first->references, 2);
    RecordKeyCache::Entry* other = cache.acquire(key({ 3, 4 }, 2));
    EXPECT_NE(other, first);
    EXPECT_EQ(cache.acquire(outOfRangeKey()), nullptr);
    cache.release(first);
    EXPECT_EQ(cache.count(), 2);
    cache.release(first);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.acquire(key({ 3, 4 }, 3))->references, 1) << "made anew";
}

} // namespace
