// runtime/vm/core/tests/RecentCacheTest.cpp
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "runtime/vm/core/RecentCache.h"

namespace tvmplus {
namespace {

std::vector<RecentCacheEntry*> listOf(const RecentCache& cache)
{
    std::vector<RecentCacheEntry*> out;
    for (RecentCacheEntry* e = cache.newest(); e; e = e->cacheLink())
        out.push_back(e);
    return out;
}

TEST(RecentCacheTest, FullCacheEvictsOneEntryPerAdd)
{
    std::vector<RecentCacheEntry> entries(50);
    RecentCache cache(4);
    for (RecentCacheEntry& e : entries) {
        cache.add(&e);
        ASSERT_LE(cache.count(), 4u);
        EXPECT_EQ(cache.newest(), &e);
        EXPECT_EQ(listOf(cache).size(), cache.count());
    }
    // The survivors are distinct; every evicted entry has a null link.
    const std::vector<RecentCacheEntry*> kept = listOf(cache);
    const std::set<RecentCacheEntry*> keptSet(kept.begin(), kept.end());
    EXPECT_EQ(keptSet.size(), 4u);
    for (RecentCacheEntry& e : entries) {
        if (!keptSet.count(&e)) {
            EXPECT_EQ(e.cacheLink(), nullptr);
        }
    }
}

TEST(RecentCacheTest, UnboundedKeepsEverythingAndResizeFlushes)
{
    std::vector<RecentCacheEntry> entries(100);
    RecentCache cache(0);
    EXPECT_TRUE(cache.isUnbounded());
    EXPECT_EQ(cache.capacity(), 0u);
    for (RecentCacheEntry& e : entries)
        cache.add(&e);
    EXPECT_EQ(cache.count(), 100u);

    cache.resize(2);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.newest(), nullptr);
    EXPECT_EQ(cache.capacity(), 2u);
    for (RecentCacheEntry& e : entries)
        EXPECT_EQ(e.cacheLink(), nullptr);
}

} // namespace
} // namespace tvmplus
