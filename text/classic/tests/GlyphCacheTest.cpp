// text/classic/tests/GlyphCacheTest.cpp: the glyph caches' budgets,
// least-recently-used eviction and stamps.
#include <gtest/gtest.h>

#include <vector>

#include "text/classic/GlyphCache.h"
#include "text/classic/Saffron.h"
#include "text/classic/base/CoverageBitmap.h"

namespace {

// A bitmap cache of one-word keys.
struct BitmapCache : ::testing::Test {
    GlyphCache* cache = nullptr;
    // The limit of 1000 entries is far above what these tests insert, so the budget in bytes is
    // what forces eviction here.
    void make(uint32_t budget) { cache = GlyphCache::create(budget, 1000, GlyphCache::kBitmapValues, 4, 1); }
    ~BitmapCache() override { GlyphCache::destroy(cache); }

    // Inserts a width x 1 bitmap under key, stamped now; the cache holds it.
    CoverageBitmap* add(uint32_t key, uint32_t width, uint32_t now)
    {
        // The new bitmap's one reference passes to the cache when insert returns 0. The pointer
        // returned is therefore only borrowed: a test that needs the bitmap to outlast eviction
        // must retain it.
        CoverageBitmap* bitmap = CoverageBitmap::create(0, width, 1, 0);
        bool found = false;
        GlyphCache::Position position = nullptr;
        // Insert needs the position this lookup yields for the absent key. The lookup is
        // uncounted, so adding entries leaves the hit and miss totals at zero.
        GlyphCache::lookup(cache, &key, false, &found, now, &position);
        EXPECT_EQ(GlyphCache::insert(cache, position, &key, bitmap, now), 0);
        return bitmap;
    }
    bool has(uint32_t key)
    {
        bool found = false;
        // Uncounted, so that asking neither makes the entry the newest nor alters what a later
        // eviction or purge removes.
        GlyphCache::lookup(cache, &key, false, &found, 0);
        return found;
    }
};

TEST(GlyphCacheSetupTest, TheRenderersCachesTakeTheirBudgets)
{
    Saffron saffron;
    EXPECT_EQ(saffron.outlineCache()->budget(), 3145728u);
    EXPECT_EQ(saffron.bitmapCache()->budget(), 10480000u);
    EXPECT_EQ(saffron.outlineCache()->keyWords(), 3u);
    EXPECT_EQ(saffron.bitmapCache()->keyWords(), 11u);
    // 48 bytes for the entry plus 11 key words of 4 bytes; a one-word key gives the 52 bytes the
    // eviction tests reckon with.
    EXPECT_EQ(saffron.bitmapCache()->entrySize(), 48u + 44u);
    EXPECT_EQ(saffron.outlineCache(), saffron.outlineCache()) << "made once";

    struct Bad {
        // Each row spoils one argument: a zero budget, no entries, mode 2, or a key of no words.
        uint32_t budget, maxEntries, mode, keyWords;
    } refused[] = { { 0, 1, 0, 1 }, { 1, 0, 0, 1 }, { 1, 1, 2, 1 }, { 1, 1, 0, 0 } };
    for (const Bad& b : refused)
        EXPECT_EQ(GlyphCache::create(b.budget, b.maxEntries, b.mode, 13, b.keyWords), nullptr);
}

TEST_F(BitmapCache, AValueLargerThanTheBudgetIsRefused)
{
    Saffron saffron;
    GlyphCache* big = saffron.bitmapCache();
    CoverageBitmap* bitmap = CoverageBitmap::create(0, 3300, 3200, 12);
    ASSERT_GT(bitmap->valueSize(), Saffron::kBitmapCacheBudget);
    const uint32_t key[11] = { 1 };
    bool found = false;
    GlyphCache::Position position = nullptr;
    GlyphCache::lookup(big, key, true, &found, 0, &position);
    // A refusal returns 1 and leaves the reference with the caller, who must release it.
    EXPECT_EQ(GlyphCache::insert(big, position, key, bitmap, 0), 1);
    EXPECT_EQ(big->count(), 0u);
    EXPECT_EQ(big->usedBytes(), 0u);
    EXPECT_EQ(bitmap->refCount, 1) << "still the caller's";
    CoverageBitmap::release(bitmap);
    EXPECT_EQ(GlyphCache::insert(big, nullptr, key, nullptr, 0), 1) << "no bitmap";
    EXPECT_EQ(GlyphCache::insert(nullptr, nullptr, key, nullptr, 0), 1) << "no cache";
}

TEST_F(BitmapCache, AHeldBitmapKeepsTheCacheOverBudget)
{
    // Each 100 x 1 bitmap takes 132 bytes and its entry 52: five fit in 1000.
    make(1000);
    CoverageBitmap* oldest = add(1, 100, 0);
    oldest->retain(); // a queued glyph shows it
    // Key 6 brings the total to 6 x 184 = 1104 bytes. Eviction starts at the oldest entry, finds
    // it held and goes no further, so key 2 stays as well although nothing holds it.
    for (uint32_t key = 2; key <= 6; ++key)
        add(key, 100, 0);
    EXPECT_GT(cache->usedBytes(), cache->budget()) << "eviction stops at the held bitmap";
    EXPECT_TRUE(has(1));
    EXPECT_EQ(cache->count(), 6u);

    CoverageBitmap::release(oldest); // the glyph goes
    // Seven entries take 1288 bytes. Dropping key 1 leaves 1104, still over 1000, so key 2 goes
    // too and 920 remain. The pointer oldest must not be used from here on.
    add(7, 100, 0);
    EXPECT_LE(cache->usedBytes(), cache->budget());
    EXPECT_FALSE(has(1));
    EXPECT_FALSE(has(2));
    EXPECT_TRUE(has(7));
}

TEST_F(BitmapCache, AnEntryJustInsertedIsNeverEvicted)
{
    // The value fits the budget but not with its entry: it stays, so that
    // the caller can still queue it.
    make(200);
    // 192 bytes of bitmap and 52 of entry make 244, over the budget of 200.
    CoverageBitmap* bitmap = add(1, 160, 0);
    EXPECT_TRUE(has(1));
    // The one reference is the cache's own, so being newest, not being held, is what kept the
    // entry.
    EXPECT_EQ(bitmap->refCount, 1);
}

TEST_F(BitmapCache, PurgeEvictsFromTheOldEndUpToTheLimit)
{
    make(100000);
    add(1, 10, 0);
    add(2, 10, 0);
    add(3, 10, 5);
    add(4, 10, 0); // newer than a later stamp: the purge stops before it
    // The limit is inclusive: entries stamped 0 go when the limit is 0. The walk follows order of
    // use and ends at the first later stamp, here key 3's 5.
    GlyphCache::purgeOlderThan(cache, 0);
    EXPECT_FALSE(has(1));
    EXPECT_FALSE(has(2));
    EXPECT_TRUE(has(3));
    EXPECT_TRUE(has(4));
    GlyphCache::purgeOlderThan(cache, 5);
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(cache->usedBytes(), 0u);
}

TEST_F(BitmapCache, ACountedHitBecomesTheNewestWithTheCurrentStamp)
{
    make(100000);
    add(1, 10, 1);
    add(2, 10, 2);
    bool found = false;
    const uint32_t key = 1;
    GlyphCache::lookup(cache, &key, false, &found, 9);
    EXPECT_TRUE(found);
    EXPECT_EQ(cache->mostRecent()->key[0], 2u) << "an uncounted lookup moves nothing";
    EXPECT_EQ(cache->hits(), 0u);
    GlyphCache::lookup(cache, &key, true, &found, 7);
    EXPECT_EQ(cache->mostRecent()->key[0], 1u);
    EXPECT_EQ(cache->mostRecent()->stamp, 7u);
    EXPECT_EQ(cache->leastRecent()->key[0], 2u);
    EXPECT_EQ(cache->hits(), 1u);
    const uint32_t absent = 3;
    GlyphCache::lookup(cache, &absent, true, &found, 7);
    EXPECT_FALSE(found);
    // Exactly one, because the lookups made while adding keys 1 and 2 were uncounted.
    EXPECT_EQ(cache->misses(), 1u);
}

TEST(GlyphCacheHashTest, KeysSpreadOverTheBuckets)
{
    // Keys differing in one word land in many buckets of 8192.
    std::vector<bool> used(8192, false);
    uint32_t distinct = 0;
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t key[3] = { 0x1234, i, 0x10000 };
        // The mask keeps the low 13 bits, so it is those that must vary with the middle word.
        const uint32_t bucket = GlyphCache::hashKey(key, 3) & 8191;
        // Counts a bucket on its first use only, so it must run before the bucket is marked.
        distinct += !used[bucket];
        used[bucket] = true;
    }
    // An ideally random hash would fill about 941 buckets with 1000 keys, so the bound allows for
    // ordinary collisions but not for clustering.
    EXPECT_GT(distinct, 900u);
}

} // namespace
