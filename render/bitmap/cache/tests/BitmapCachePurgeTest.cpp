// The bitmap cache's ageing and purging: items purge by age from the cold
// end, all at once when the frame counter wraps, by size on request, and
// the purge rule follows the processor count read when the cache was made.
#include "platform/ios/ProcessorCount.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/MemoryListenerReports.h"
#include "runtime/gc/tests/GCFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A buffer that can be purged (its bytes go to zero) and rebuilt; purging
// removes it from the list, as a core's release does.
class Buffer final : public BitmapCacheItem {
public:
    // Every Buffer is of kind 1 and is bound to its cache here, so addToCache() needs no argument.
    // The constructor does not list it; a test has to add it.
    Buffer(BitmapCache* cache, uint64_t bytes, bool purgeable = true)
        : BitmapCacheItem(1, cache)
        , bytes(bytes)
        , size(bytes)
        , purgeable(purgeable)
    {
    }
    uint64_t byteSize() const override { return size; }
    bool canPurge() const override { return purgeable; }
    // The size reported drops to zero only after the item has left the list. The bytes member
    // keeps the original figure.
    void purge() override
    {
        ++purges;
        removeFromCache();
        size = 0;
    }
    uint64_t bytes;
    uint64_t size;
    bool purgeable;
    int purges = 0;
};

TEST(BitmapCachePurge, AnItemUntouchedForMoreThanMaxAgeGoesAtThatFrame)
{
    BitmapCache cache;
    Buffer used(&cache, 10);
    Buffer cold(&cache, 20);
    cold.addToCache();
    used.addToCache();
    // After 300 frames cold is exactly 300 frames old and must survive. The next nextFrame makes
    // it 301, the first age that purges.
    for (uint32_t frame = 1; frame <= 300; ++frame) {
        cache.nextFrame();
        // Touching after each nextFrame keeps used at most one frame old whenever the ageing runs.
        used.touch();
    }
    EXPECT_EQ(cold.purges, 0) << "300 frames old is not yet too old";
    cache.nextFrame();
    used.touch();
    EXPECT_EQ(cold.purges, 1) << "301 frames untouched";
    EXPECT_EQ(used.purges, 0) << "touched every frame";
    EXPECT_TRUE(used.isListed());
    EXPECT_EQ(cache.totalSize(1), 10u);
    // Both items are of kind 1, yet slot 0 must agree: 30 bytes were listed, and cold took its 20
    // away.
    EXPECT_EQ(cache.totalSize(0), 10u);
    EXPECT_TRUE(cache.checkTotals());
}

TEST(BitmapCachePurge, TheWrapToZeroPurgesEverythingPurgeable)
{
    BitmapCache cache;
    cache.setFrame(0xFFFFFFF0);
    Buffer fresh(&cache, 5);
    Buffer pinned(&cache, 7, false);
    pinned.addToCache();
    // The counter stands at its largest 32-bit value, so one more step wraps it to 0. By then
    // fresh is a single frame old, far below the age limit, so only the wrap rule can purge it.
    cache.setFrame(0xFFFFFFFF);
    fresh.addToCache();
    cache.nextFrame();
    EXPECT_EQ(cache.frame(), 0u);
    EXPECT_EQ(fresh.purges, 1) << "stamped in the last frame before the wrap";
    EXPECT_TRUE(pinned.isListed()) << "what cannot purge stays";
    EXPECT_EQ(cache.totalSize(0), 7u);
}

TEST(BitmapCachePurge, PurgeBytesStopsOnceTheAmountIsFreedAndSkipsPinnedItems)
{
    BitmapCache cache;
    Buffer oldest(&cache, 100);
    Buffer pinned(&cache, 1000, false);
    Buffer middle(&cache, 50);
    Buffer newest(&cache, 30);
    for (Buffer* b : { &oldest, &pinned, &middle, &newest })
        b->addToCache();
    // The walk starts at the cold end: oldest frees 100, pinned is passed over, and middle brings
    // the sum to 150. That covers the 120 asked for, so newest is left alone. The result is the
    // bytes really freed, not the amount requested.
    EXPECT_EQ(cache.purgeBytes(120), 150u);
    EXPECT_EQ(oldest.purges, 1);
    EXPECT_EQ(middle.purges, 1);
    EXPECT_EQ(newest.purges, 0);
    // A skipped item keeps its place in the order, so pinned is now the coldest.
    EXPECT_EQ(cache.leastRecent(), &pinned);
    EXPECT_EQ(cache.purgeBytes(0), 0u);
    // Only newest's 30 bytes are still purgeable; pinned's 1000 stay even when everything is asked
    // to go.
    EXPECT_EQ(cache.purgeOlderThan(BitmapCache::kPurgeAll), 30u);
    EXPECT_TRUE(cache.checkTotals());
}

class Listener final : public VHgc::MemoryListener {
public:
    void reportAllocation(const void* item, size_t size) override { added.emplace_back(item, size); }
    void reportDeallocation(const void* item, size_t size) override { freed.emplace_back(item, size); }
    void reportObjectType(const void*, uintptr_t) override { }
    std::vector<std::pair<const void*, size_t>> added, freed;
};

class BitmapCacheReports : public VHgc::GCFixture {
protected:
    void SetUp() override { makeGC(); }
};

TEST_F(BitmapCacheReports, AddingTwiceLinksCountsAndReportsOnce)
{
    VHgc::GCEnterScope scope(gc());
    Listener listener;
    VHgc::setMemoryListener(&listener);
    {
        // This block ends before the listener is cleared, so the item and the cache are torn down
        // while the listener is still alive.
        BitmapCache cache;
        Buffer item(&cache, 64);
        item.addToCache();
        // The second add takes the re-insertion path, which must neither count the 64 bytes again
        // nor link the item to itself.
        item.addToCache();
        EXPECT_EQ(cache.mostRecent(), &item);
        EXPECT_EQ(cache.leastRecent(), &item);
        EXPECT_EQ(item.next(), nullptr);
        EXPECT_EQ(cache.count(1), 1);
        EXPECT_EQ(cache.totalSize(1), 64u);
        ASSERT_EQ(listener.added.size(), 1u);
        EXPECT_EQ(listener.added[0], std::make_pair(static_cast<const void*>(&item), size_t(64)));
        EXPECT_TRUE(listener.freed.empty()) << "the re-insertion is no free";

        // Removing one never added changes nothing, nor reports.
        Buffer stranger(&cache, 9);
        // Both ways out are tried, through the cache and through the item. Stranger names this
        // cache but was never listed, so its 9 bytes must not be subtracted.
        cache.remove(&stranger);
        stranger.removeFromCache();
        EXPECT_EQ(cache.count(1), 1);
        EXPECT_EQ(cache.totalSize(0), 64u);
        EXPECT_TRUE(listener.freed.empty());
        EXPECT_TRUE(cache.checkTotals());

        item.removeFromCache();
        ASSERT_EQ(listener.freed.size(), 1u);
        EXPECT_EQ(listener.freed[0].second, 64u);
    }
    // The listener is a local of this test, so its pointer must not stay registered once the test
    // returns.
    VHgc::setMemoryListener(nullptr);
}

TEST(BitmapCachePurge, AnItemWhoseSizeFellToZeroStillLeavesExactTotals)
{
    BitmapCache cache;
    Buffer item(&cache, 40);
    item.addToCache();
    // The size changes while the item is listed. Removal has to subtract the 40 counted at adding;
    // subtracting the current zero would leave 40 bytes in both totals.
    item.size = 0;
    item.removeFromCache();
    EXPECT_EQ(cache.count(1), 0);
    EXPECT_EQ(cache.totalSize(1), 0u);
    EXPECT_EQ(cache.totalSize(0), 0u);
    EXPECT_TRUE(cache.checkTotals());
}

TEST(BitmapCachePurge, KindsKeepTheirMetricNames)
{
    // Unnamed and out-of-range kinds must give an empty string, not null, since EXPECT_STREQ
    // treats the two as different.
    const struct {
        int32_t kind;
        const char* name;
    } kRows[] = { { 1, ".mem.bitmap.image" }, { 2, ".mem.bitmap.image" }, { 3, ".mem.bitmap.data" },
        { 5, ".mem.bitmap.filter" }, { 7, "" }, { 11, ".mem.bitmap.display" }, { 12, ".mem.bitmap.cache" },
        { 13, "" }, { 15, ".mem.script" }, { 17, ".mem.bitmap.source" }, { 18, "" }, { -1, "" }, { 99, "" } };
    for (const auto& row : kRows)
        EXPECT_STREQ(BitmapCache::kindMetricName(row.kind), row.name) << row.kind;
}

TEST(BitmapCachePurge, TheProcessorCountIsReadWhenTheCacheIsMade)
{
    setProcessorCountForTesting(1);
    BitmapCache single;
    setProcessorCountForTesting(2);
    BitmapCache dual;
    setProcessorCountForTesting(0);
    // The count was changed after each cache was made, so 1 and 2 can only come from values stored
    // at construction.
    EXPECT_EQ(single.processorCount(), 1);
    EXPECT_EQ(dual.processorCount(), 2);
}

} // namespace
