// runtime/vm/core/tests/RecentCacheTest.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "runtime/gc/tests/GCFixture.h"
#include "runtime/vm/core/RecentCache.h"

namespace tvmplus {
namespace {

using VHgc::GC;
using VHgc::GCMode;

// A collected object carrying the cache link, as the VM's cached structures do.
class CachedProbe : public VHgc::GCFinalizedObject, public RecentCacheEntry {
public:
    explicit CachedProbe(VHgc::DeathLog* log)
        : m_log(log)
    {
    }
    ~CachedProbe() override { m_log->died.push_back(this); }

private:
    VHgc::DeathLog* m_log;
};

// An entry too big for the size classes: a large object.
class LargeCachedProbe : public CachedProbe {
public:
    using CachedProbe::CachedProbe;
    char payload[8192] = {};
};

class RecentCacheTest : public VHgc::GCFixture {
protected:
    RecentCacheEntry* entry()
    {
        return new (gc(), VHgc::AllocFinalized | VHgc::AllocHasPointers) CachedProbe(&deaths);
    }
    std::vector<RecentCacheEntry*> entries(size_t n)
    {
        std::vector<RecentCacheEntry*> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(entry());
        return out;
    }
    // The entry lies past the object's start; the collector speaks of objects.
    static bool isMarked(RecentCacheEntry* e) { return GC::isMarked(static_cast<CachedProbe*>(e)); }
    static std::vector<RecentCacheEntry*> listOf(const RecentCache& cache)
    {
        std::vector<RecentCacheEntry*> out;
        for (RecentCacheEntry* e = cache.newest(); e; e = e->cacheLink())
            out.push_back(e);
        return out;
    }
};

TEST_F(RecentCacheTest, FullCacheEvictsOneEntryPerAdd)
{
    makeGC();
    const std::vector<RecentCacheEntry*> all = entries(50);
    RecentCache cache(4);
    for (RecentCacheEntry* e : all) {
        cache.add(e);
        ASSERT_LE(cache.count(), 4u);
        EXPECT_EQ(cache.newest(), e);
        EXPECT_EQ(listOf(cache).size(), cache.count());
    }
    // The survivors are distinct; every evicted entry has a null link.
    const std::vector<RecentCacheEntry*> kept = listOf(cache);
    const std::set<RecentCacheEntry*> keptSet(kept.begin(), kept.end());
    EXPECT_EQ(keptSet.size(), 4u);
    for (RecentCacheEntry* e : all) {
        if (!keptSet.count(e)) {
            EXPECT_EQ(e->cacheLink(), nullptr);
        }
    }
}

TEST_F(RecentCacheTest, UnboundedKeepsEverythingAndResizeFlushes)
{
    makeGC();
    const std::vector<RecentCacheEntry*> all = entries(100);
    RecentCache cache(0);
    EXPECT_TRUE(cache.isUnbounded());
    EXPECT_EQ(cache.capacity(), 0u);
    for (RecentCacheEntry* e : all)
        cache.add(e);
    EXPECT_EQ(cache.count(), 100u);

    cache.resize(2);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.newest(), nullptr);
    EXPECT_EQ(cache.capacity(), 2u);
    for (RecentCacheEntry* e : all)
        EXPECT_EQ(e->cacheLink(), nullptr);
}

// The collector keeps a large object only through its exact start: the list
// must hold its entries through their objects' starts, not through the entry
// inside each object.
TEST_F(RecentCacheTest, LargeEntriesSurviveACollection)
{
    makeGC();
    auto cache = std::make_unique<RecentCache>(0);
    VHgc::GCRoot root(gc(), cache.get(), sizeof(RecentCache));
    RecentCacheEntry* small = entry();
    RecentCacheEntry* large
        = new (gc(), VHgc::AllocFinalized | VHgc::AllocHasPointers) LargeCachedProbe(&deaths);
    cache->add(small);
    cache->add(large);
    cache->add(entry());
    collectWithoutStack();
    EXPECT_TRUE(deaths.died.empty());
    ASSERT_EQ(listOf(*cache).size(), 3u);
    EXPECT_EQ(listOf(*cache)[1], large);
    EXPECT_EQ(listOf(*cache)[2], small);
}

// An eviction relinks the dropped entry's predecessor. While marking runs,
// a predecessor already scanned must be queued again: otherwise its new
// successor, reached before only through the dropped entry (whose link is
// cleared), is swept while still in the list.
TEST_F(RecentCacheTest, AnEvictionDuringMarkingQueuesTheRelinkedEntryAgain)
{
    makeGC(withMode(GCMode::Incremental));
    auto cache = std::make_unique<RecentCache>(3);
    VHgc::GCRoot root(gc(), cache.get(), sizeof(RecentCache));
    bool sawRelink = false;
    for (int round = 0; round < 100 && !sawRelink; ++round) {
        cache->flush();
        for (RecentCacheEntry* e : entries(3))
            cache->add(e);
        const std::vector<RecentCacheEntry*> before = listOf(*cache);
        gc()->startIncrementalMark();
        gc()->drainMarkStack();
        for (RecentCacheEntry* e : before)
            ASSERT_TRUE(isMarked(e));

        cache->add(entry());
        const std::vector<RecentCacheEntry*> after = listOf(*cache);
        ASSERT_EQ(after.size(), 3u);
        const size_t victim = size_t(std::find_if(before.begin(), before.end(), [&](RecentCacheEntry* e) {
            return std::find(after.begin(), after.end(), e) == after.end();
        }) - before.begin());
        ASSERT_LT(victim, before.size());
        // Dropping the last entry stores only a null link, which hides nothing.
        if (victim > 0 && victim + 1 < before.size()) {
            EXPECT_FALSE(isMarked(before[victim - 1])) << "the relinked entry was not queued again";
            sawRelink = true;
        }
        // Addresses are reused across rounds: only this collection's deaths count.
        deaths.died.clear();
        gc()->finishIncrementalMark(false, true);
        EXPECT_EQ(listOf(*cache).size(), cache->count());
        for (RecentCacheEntry* e : listOf(*cache))
            EXPECT_FALSE(deaths.contains(static_cast<CachedProbe*>(e))) << "a listed entry was swept";
    }
    EXPECT_TRUE(sawRelink);
}

} // namespace
} // namespace tvmplus
