// The render-data cache: eviction from the tail within the budget, the
// newcomer that is never its own victim, stamps, clearing and objects that
// leave on their own.
#include "render/gpu/shapes/RenderDataCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Evictions {
    std::vector<RenderDataObject*> objects;
    static void note(void* self, RenderDataObject* object)
    {
        static_cast<Evictions*>(self)->objects.push_back(object);
    }
};

RenderDataObject* sized(int32_t size, Evictions* evictions)
{
    auto* object = new RenderDataObject;
    object->setSize(size);
    object->setEvictionCallback(&Evictions::note, evictions);
    return object;
}

TEST(RenderDataCacheTest, AnInsertionOverTheBudgetEvictsTheOldestOnce)
{
    Evictions evictions;
    RenderDataCache cache;
    cache.setBudget(100);
    RenderDataObject* first = sized(60, &evictions);
    RenderDataObject* second = sized(60, &evictions);
    cache.insert(first);
    EXPECT_TRUE(evictions.objects.empty());
    cache.insert(second);
    ASSERT_EQ(evictions.objects.size(), 1u);
    EXPECT_EQ(evictions.objects[0], first);
    EXPECT_EQ(cache.head(), second);
    EXPECT_EQ(cache.tail(), second);
    EXPECT_EQ(cache.totalSize(), 60);
}

TEST(RenderDataCacheTest, AnObjectLargerThanTheBudgetStaysAlone)
{
    Evictions evictions;
    RenderDataCache cache;
    cache.setBudget(100);
    cache.insert(sized(10, &evictions));
    RenderDataObject* big = sized(150, &evictions);
    cache.insert(big);
    // The small one goes; the big one is never evicted by its own insertion.
    EXPECT_EQ(evictions.objects.size(), 1u);
    EXPECT_EQ(cache.head(), big);
    EXPECT_EQ(cache.tail(), big);
    EXPECT_EQ(cache.totalSize(), 150);
    EXPECT_EQ(big->cache(), &cache);
}

TEST(RenderDataCacheTest, TouchMovesToTheHeadAndStampsOnlyInsideACache)
{
    Evictions evictions;
    RenderDataObject outside;
    outside.touch();
    EXPECT_EQ(outside.useStamp(), 0);
    EXPECT_EQ(outside.cache(), nullptr);

    RenderDataCache cache;
    EXPECT_EQ(cache.budget(), RenderDataCache::kInitialBudget);
    RenderDataObject* a = sized(1, &evictions);
    RenderDataObject* b = sized(1, &evictions);
    cache.insert(a);
    cache.insert(b);
    a->touch();
    EXPECT_EQ(cache.head(), a);
    EXPECT_EQ(cache.tail(), b);
    EXPECT_EQ(a->useStamp(), 0);
    b->touch();
    EXPECT_EQ(b->useStamp(), 1);
    EXPECT_EQ(cache.stampCounter(), 2);
    // The least recently touched goes first.
    cache.setBudget(1);
    cache.insert(sized(1, &evictions));
    ASSERT_EQ(evictions.objects.size(), 2u);
    EXPECT_EQ(evictions.objects[0], a);
    EXPECT_EQ(evictions.objects[1], b);
}

TEST(RenderDataCacheTest, ClearDropsEveryObjectHeadFirstAfterEmptyingTheList)
{
    struct Watch {
        RenderDataCache* cache = nullptr;
        std::vector<RenderDataObject*> seen;
        bool listEmpty = true;
        static void note(void* self, RenderDataObject* object)
        {
            auto* w = static_cast<Watch*>(self);
            w->seen.push_back(object);
            w->listEmpty = w->listEmpty && w->cache->head() == nullptr && object->cache() == nullptr;
        }
    };
    RenderDataCache cache;
    Watch watch;
    watch.cache = &cache;
    std::vector<RenderDataObject*> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(new RenderDataObject);
        made.back()->setSize(5);
        made.back()->setEvictionCallback(&Watch::note, &watch);
        cache.insert(made.back());
    }
    cache.clear();
    EXPECT_EQ(watch.seen, (std::vector<RenderDataObject*> { made[2], made[1], made[0] }));
    EXPECT_TRUE(watch.listEmpty);
    EXPECT_EQ(cache.totalSize(), 0);
}

TEST(RenderDataCacheTest, AnObjectDeletedByItsOwnerLeavesTheCacheWithoutCallback)
{
    Evictions evictions;
    RenderDataCache cache;
    RenderDataObject* a = sized(7, &evictions);
    RenderDataObject* b = sized(9, &evictions);
    cache.insert(a);
    cache.insert(b);
    delete b;
    EXPECT_EQ(cache.head(), a);
    EXPECT_EQ(cache.totalSize(), 7);
    // Inserted again, an object moves instead of being linked twice.
    cache.insert(a);
    EXPECT_EQ(cache.totalSize(), 7);
    EXPECT_TRUE(evictions.objects.empty());
}

} // namespace
