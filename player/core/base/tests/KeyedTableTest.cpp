// The keyed table's life: clear deletes every value and starts again with
// 16 buckets, release frees entries and buckets and leaves values alone,
// and the destructor does both.
#include "player/core/base/KeyedTable.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
    explicit Counted(int* deaths)
        : deaths(deaths)
    {
    }
    ~Counted() { ++*deaths; }
    int* deaths;
};

// Puts n values in bucket 0 (one chain), each key with two extra words.
void fill(KeyedTable<Counted>& table, int n, int* deaths, std::vector<Counted*>* values = nullptr)
{
    for (int i = 0; i < n; ++i) {
        ProgramKey key;
        key.kind = uint32_t(i);
        key.extra = new WordList;
        key.extra->append(1);
        key.extra->append(2);
        auto* value = new Counted(deaths);
        if (values)
            values->push_back(value);
        table.buckets[0] = new KeyedTableStorage::Entry { value, key, table.buckets[0] };
        ++table.count;
    }
}

TEST(KeyedTableTest, ClearDeletesValuesAndStartsAgain)
{
    int deaths = 0;
    KeyedTable<Counted> table;
    EXPECT_EQ(table.bucketCount, 16u);
    EXPECT_EQ(table.count, 0u);
    fill(table, 3, &deaths);
    table.clear();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(table.bucketCount, 16u);
    ASSERT_NE(table.buckets, nullptr);
    for (uint32_t b = 0; b < table.bucketCount; ++b)
        EXPECT_EQ(table.buckets[b], nullptr);
}

TEST(KeyedTableTest, ReleaseLeavesTheValuesToTheirOwner)
{
    int deaths = 0;
    std::vector<Counted*> values;
    {
        KeyedTable<Counted> table;
        fill(table, 2, &deaths, &values);
        table.release();
        EXPECT_EQ(table.buckets, nullptr);
        EXPECT_EQ(table.count, 0u);
        EXPECT_EQ(table.bucketCount, 0u);
        EXPECT_EQ(deaths, 0);
    }
    // The destructor of a released table deletes nothing either.
    EXPECT_EQ(deaths, 0);
    for (Counted* value : values)
        delete value;
    EXPECT_EQ(deaths, 2);

    // An unreleased table's destructor deletes its values.
    {
        KeyedTable<Counted> table;
        fill(table, 4, &deaths);
    }
    EXPECT_EQ(deaths, 6);
}

TEST(KeyedTableTest, KeyCopiesOwnTheirExtraWords)
{
    ProgramKey key;
    key.kind = 9;
    key.extra = new WordList;
    key.extra->append(7);
    ProgramKey copy = ProgramKey::deepCopy(key);
    ASSERT_NE(copy.extra, key.extra);
    ASSERT_EQ(copy.extra->count, 1u);
    EXPECT_EQ(copy.extra->items[0], 7u);
    ProgramKey::freeExtra(key);
    EXPECT_EQ(key.extra, nullptr);
    EXPECT_EQ(copy.extra->items[0], 7u);
    ProgramKey::freeExtra(copy);
    // Freeing a key without a list is harmless.
    ProgramKey::freeExtra(copy);
}

} // namespace
