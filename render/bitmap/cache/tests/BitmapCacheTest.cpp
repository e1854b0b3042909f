// The bitmap cache's accounting: items join at the head with their kind's
// totals, touch moves them, and leaving in any order keeps the totals.
#include "render/bitmap/cache/BitmapCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Item final : public BitmapCacheItem {
public:
    // No cache is bound at construction, so these tests name one in each addToCache call.
    Item(int32_t kind, uint64_t bytes)
        : BitmapCacheItem(kind)
        , bytes(bytes)
    {
    }
    uint64_t byteSize() const override { return bytes; }
    uint64_t bytes;
};

TEST(BitmapCacheTest, ItemsAreCountedByKindInUseOrder)
{
    BitmapCache cache;
    Item a(11, 100);
    Item b(11, 50);
    Item c(5, 7);
    a.addToCache(&cache);
    b.addToCache(&cache);
    c.addToCache(&cache);
    EXPECT_EQ(cache.totalSize(11), 150u);
    EXPECT_EQ(cache.count(11), 2);
    EXPECT_EQ(cache.totalSize(5), 7u);
    EXPECT_EQ(cache.mostRecent(), &c);
    // The order was c, b, a from the head, so this moves the coldest item to the front.
    a.touch();
    EXPECT_EQ(cache.mostRecent(), &a);
    EXPECT_TRUE(cache.checkTotals());

    // The size counted is the one at adding; adding again recounts it.
    a.bytes = 400;
    EXPECT_EQ(cache.totalSize(11), 150u);
    // Re-adding swaps the old 100 for the new 400: 150 - 100 + 400 = 450, with the count still 2.
    a.addToCache(&cache);
    EXPECT_EQ(cache.totalSize(11), 450u);
    EXPECT_EQ(cache.count(11), 2);
    EXPECT_TRUE(cache.checkTotals());

    b.removeFromCache();
    EXPECT_EQ(cache.totalSize(11), 400u);
    EXPECT_EQ(b.cache(), nullptr);
    // A second removal finds no cache and must change nothing.
    b.removeFromCache();
    EXPECT_TRUE(cache.checkTotals());
    // Kinds outside the range read as zero.
    EXPECT_EQ(cache.totalSize(99), 0u);
    EXPECT_EQ(cache.count(-1), 0);
}

TEST(BitmapCacheTest, AnItemDestroyedOrACacheGoneLeavesTheOtherWhole)
{
    auto cache = std::make_unique<BitmapCache>();
    Item kept(12, 3);
    kept.addToCache(cache.get());
    {
        Item gone(12, 9);
        // The total is 3 + 9 = 12 until gone's destructor takes it off the list.
        gone.addToCache(cache.get());
        EXPECT_EQ(cache->totalSize(12), 12u);
    }
    EXPECT_EQ(cache->totalSize(12), 3u);
    EXPECT_TRUE(cache->checkTotals());
    BitmapCache other;
    kept.addToCache(&other);
    EXPECT_EQ(cache->count(12), 0) << "an item moves, it is never on two lists";
    EXPECT_EQ(other.count(12), 1);
    kept.addToCache(cache.get());
    // The cache dies with kept still listed. It must clear kept's pointer, or kept's own
    // destructor would later reach a destroyed cache.
    cache.reset();
    EXPECT_EQ(kept.cache(), nullptr);
}

} // namespace
