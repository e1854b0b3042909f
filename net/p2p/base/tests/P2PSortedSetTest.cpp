// net/p2p/base/tests/P2PSortedSetTest.cpp: order and runs of equal keys,
// replacement in unique sets, the removals, iteration, levels, and a model
// check of random inserts and removals with every level in use.
#include "net/p2p/base/P2PSortedSet.h"
#include "net/p2p/base/P2PKeyFunctions.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PUniqueSortedSet.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/base/tests/TestLevelSource.h"

#include <algorithm>
#include <random>
#include <vector>

namespace p2p {
namespace {

class P2PSortedSetTest : public P2PFixture { };

// A set keyed by the items themselves, ordered by the weight they carry.
const Tracked* trackedOf(const void* item)
{
    return static_cast<const Tracked*>(static_cast<const P2PObject*>(item));
}
bool lessByWeight(const void* a, const void* b)
{
    return trackedOf(a)->weight() < trackedOf(b)->weight();
}
bool equalByWeight(const void* a, const void* b)
{
    return trackedOf(a)->weight() == trackedOf(b)->weight();
}

std::vector<int> weightsOf(const P2PSortedSet& set)
{
    std::vector<int> weights;
    set.forEach(
        [](void* item, void* out) {
            static_cast<std::vector<int>*>(out)->push_back(trackedOf(item)->weight());
            return 1;
        },
        &weights);
    return weights;
}

P2PObject* make(int& destroyed, int weight)
{
    return new Tracked(destroyed, weight);
}

TEST_F(P2PSortedSetTest, UniqueSetReplacesAnEqualItem)
{
    int destroyed = 0;
    SeededLevelSource levels(1);
    {
        P2PUniqueSortedSet set(lessByWeight, equalByWeight, p2pRetainItem, p2pReleaseItem);
        set.setLevelSource(&levels);
        P2PObject* old = make(destroyed, 5);
        P2PObject* fresh = make(destroyed, 5);
        EXPECT_EQ(set.insert(old), 1);
        P2PObject* two = make(destroyed, 2);
        EXPECT_EQ(set.insert(two), 1);
        p2pRelease(two);
        EXPECT_EQ(set.insert(fresh), 1);
        EXPECT_EQ(set.count(), 2);
        EXPECT_EQ(old->referenceCount(), 1) << "released by the set";
        EXPECT_EQ(fresh->referenceCount(), 2) << "retained by the set";
        EXPECT_EQ(set.find(fresh), fresh);
        p2pRelease(old);
        p2pRelease(fresh);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 3);
}

TEST_F(P2PSortedSetTest, NonUniqueSetPutsTheLaterEqualItemInFront)
{
    int destroyed = 0;
    P2PSortedSet set(lessByWeight, equalByWeight, nullptr, nullptr);
    Tracked earlier(destroyed, 3);
    Tracked later(destroyed, 3);
    Tracked other(destroyed, 1);
    set.insert(&earlier);
    set.insert(&other);
    set.insert(&later);
    EXPECT_EQ(set.count(), 3);
    EXPECT_EQ(set.find(&earlier), &later);
    EXPECT_EQ(weightsOf(set), std::vector<int>({ 1, 3, 3 }));

    // remove exact takes the very key pointer, not an equal one.
    EXPECT_EQ(set.removeExact(&earlier), 1);
    EXPECT_EQ(set.find(&earlier), &later);
    Tracked stranger(destroyed, 3);
    EXPECT_EQ(set.removeExact(&stranger), 0);
    EXPECT_EQ(set.remove(&stranger), 1) << "remove takes an equal key";
    EXPECT_FALSE(set.contains(&later));
    EXPECT_EQ(set.removeFirst(), 1);
    EXPECT_EQ(set.removeFirst(), 0);
    EXPECT_EQ(set.firstItem(), nullptr);
}

TEST_F(P2PSortedSetTest, ForEachStopsAtTheFirstResultWithBitZeroClear)
{
    P2PSortedSet set(p2pLessByIdentity, p2pEqualByIdentity, nullptr, nullptr);
    char items[4];
    for (char& c : items)
        set.insert(&c);
    struct Visit {
        int calls = 0;
    } visit;
    const int result = set.forEach(
        [](void*, void* data) {
            Visit& v = *static_cast<Visit*>(data);
            return ++v.calls == 2 ? 6 : 3;
        },
        &visit);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(visit.calls, 2);
}

TEST_F(P2PSortedSetTest, SafeIterationCopiesAndTheBulkOperationsKeepOrder)
{
    int destroyed = 0;
    SeededLevelSource levels(7);
    {
        P2PUniqueSortedSet set(lessByWeight, equalByWeight, p2pRetainItem, p2pReleaseItem);
        set.setLevelSource(&levels);
        P2PList list(p2pRetainItem, p2pReleaseItem);
        for (int w : { 4, 1, 3 }) {
            P2PObject* object = make(destroyed, w);
            list.append(object);
            p2pRelease(object);
        }
        EXPECT_EQ(set.insertAll(&list), 1);
        EXPECT_EQ(weightsOf(set), std::vector<int>({ 1, 3, 4 }));

        // The function empties the set as it goes; the snapshot keeps the
        // items alive until each call is done.
        struct Visit {
            P2PSortedSet* set;
            std::vector<int> seen;
        } visit { &set, {} };
        set.forEachSafely(
            [](void* item, void* data) {
                Visit& v = *static_cast<Visit*>(data);
                v.set->removeExact(item);
                v.seen.push_back(trackedOf(item)->weight());
                return v.seen.size() < 2;
            },
            &visit, p2pRetainItem, p2pReleaseItem);
        EXPECT_EQ(visit.seen, std::vector<int>({ 1, 3 }));
        EXPECT_EQ(weightsOf(set), std::vector<int>({ 4 }));

        P2PUniqueSortedSet copy(lessByWeight, equalByWeight, p2pRetainItem, p2pReleaseItem);
        EXPECT_TRUE(copy.addAll(&set));
        EXPECT_TRUE(copy.addAll(&copy));
        EXPECT_FALSE(copy.addAll(nullptr));
        EXPECT_EQ(copy.insertAll(&list), 1);
        EXPECT_EQ(weightsOf(copy), std::vector<int>({ 1, 3, 4 }));
        P2PList out;
        EXPECT_TRUE(copy.appendAllTo(&out));
        EXPECT_EQ(out.count(), 3u);
        EXPECT_FALSE(copy.appendAllTo(nullptr));
    }
    EXPECT_EQ(destroyed, 3);
}

TEST_F(P2PSortedSetTest, LevelRisesByOneAtMostNeverPastNineteenAndFallsToZero)
{
    AlwaysRaisingLevelSource levels;
    P2PSortedSet set(p2pLessByUint64, p2pEqualByUint64, nullptr, nullptr);
    set.setLevelSource(&levels);
    EXPECT_EQ(set.level(), 0);
    std::vector<uint64_t> keys(40);
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i] = uint64_t(i * 7 % 40);
        set.insert(&keys[i]);
        EXPECT_EQ(set.level(), std::min<int32_t>(int32_t(i) + 1, P2PSortedSet::kMaxLevel));
    }
    for (uint64_t k = 0; k < 40; ++k)
        ASSERT_TRUE(set.contains(&k)) << k;
    while (set.count())
        set.removeFirst();
    EXPECT_EQ(set.level(), 0);
}

// Random inserts and removals with runs of equal keys, against a plain
// model: later equal items go in front, remove takes the front of a run,
// remove exact the very item. Only the front of a run draws a level above
// 0, but after removals and re-inserts tall nodes stand inside runs, where
// an unlink must still bypass them at every level.
TEST_F(P2PSortedSetTest, RandomOperationsMatchAModel)
{
    SeededLevelSource levels(42);
    P2PSortedSet set(p2pLessByUint64, p2pEqualByUint64, nullptr, nullptr);
    set.setLevelSource(&levels);
    std::vector<uint64_t> storage(3000);
    std::vector<uint64_t*> model;
    std::mt19937 random(5);
    size_t made = 0;
    int32_t highest = 0;
    for (int step = 0; step < 6000; ++step) {
        const unsigned op = random() % 4;
        if ((op < 2 || model.empty()) && made < storage.size()) {
            uint64_t* item = &storage[made++];
            *item = random() % 40;
            ASSERT_EQ(set.insert(item), 1);
            const auto at = std::lower_bound(
                model.begin(), model.end(), item, [](uint64_t* a, uint64_t* b) { return *a < *b; });
            model.insert(at, item);
        } else if (op == 2 && !model.empty()) {
            const size_t index = random() % model.size();
            ASSERT_EQ(set.removeExact(model[index]), 1);
            model.erase(model.begin() + long(index));
        } else if (!model.empty()) {
            const uint64_t key = random() % 40;
            const auto at = std::lower_bound(
                model.begin(), model.end(), key, [](uint64_t* a, uint64_t b) { return *a < b; });
            const bool present = at != model.end() && **at == key;
            ASSERT_EQ(set.find(&key), present ? *at : nullptr);
            ASSERT_EQ(set.remove(&key), present ? 1 : 0);
            if (present)
                model.erase(at);
        }
        highest = std::max(highest, set.level());
        ASSERT_LE(set.level(), P2PSortedSet::kMaxLevel);
    }
    EXPECT_GT(highest, 3) << "the levels were in use";
    std::vector<uint64_t*> walked;
    set.forEach(
        [](void* item, void* out) {
            static_cast<std::vector<uint64_t*>*>(out)->push_back(static_cast<uint64_t*>(item));
            return 1;
        },
        &walked);
    EXPECT_EQ(walked, model);
    for (uint64_t* item : model)
        ASSERT_EQ(set.removeExact(item), 1);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.level(), 0);
}

} // namespace
} // namespace p2p
