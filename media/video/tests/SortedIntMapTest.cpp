// media/video/tests/SortedIntMapTest.cpp: ordering, replacement, the floor
// and ceiling searches, growth from capacity 0 and the capacity limit.
#include "media/video/SortedIntMap.h"
#include "runtime/gc/tests/DeathTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Exercises the sorted map from outside: growth, replacement, searches and the abort on a bad
// capacity. value() makes pointers out of small integers; they are compared but never followed.
// keysOf() lists the keys by index, so one comparison checks both order and content.
void* value(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

std::vector<int32_t> keysOf(const SortedIntMap& map)
{
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < map.count(); ++i)
        keys.push_back(map.keyAt(i));
    return keys;
}

TEST(SortedIntMapTest, CapacityZeroGrowsToFourThenDoubles)
{
    SortedIntMap map(0);
    EXPECT_EQ(map.capacity(), 0);
    map.put(1, nullptr);
    EXPECT_EQ(map.capacity(), 4);
    // Keys 1 to 4 fill the first four places, and the fifth put doubles the capacity to 8.
    for (int32_t k = 2; k <= 5; ++k)
        map.put(k, nullptr);
    EXPECT_EQ(map.capacity(), 8);
    map.clear();
    EXPECT_EQ(map.count(), 0);
    EXPECT_EQ(map.capacity(), 8) << "clear keeps the arrays";
    EXPECT_EQ(map.put(7, value(1)), nullptr);
    EXPECT_EQ(keysOf(map), std::vector<int32_t>({ 7 }));
}

TEST(SortedIntMapTest, PutKeepsKeysSortedAndReturnsReplacedValue)
{
    SortedIntMap map(0);
    EXPECT_EQ(map.put(5, value(50)), nullptr);
    EXPECT_EQ(map.put(3, value(30)), nullptr);
    EXPECT_EQ(map.put(9, value(90)), nullptr);
    // Putting an existing key hands back the old value and leaves the count at 3; a new key
    // returns null.
    EXPECT_EQ(map.put(3, value(31)), value(30));
    EXPECT_EQ(map.count(), 3);
    EXPECT_EQ(keysOf(map), std::vector<int32_t>({ 3, 5, 9 }));
    EXPECT_EQ(map.valueAt(0), value(31));
    // Below every key moves every entry up; above every key appends.
    map.put(-4, value(-40));
    map.put(100, value(1000));
    EXPECT_EQ(keysOf(map), std::vector<int32_t>({ -4, 3, 5, 9, 100 }));
    EXPECT_EQ(map.valueAt(1), value(31));
    EXPECT_EQ(map.valueAt(4), value(1000));
    EXPECT_TRUE(map.contains(9));
    EXPECT_FALSE(map.contains(8));
}

TEST(SortedIntMapTest, FloorAndCeilSearches)
{
    // With no entries the floor is -1 and the ceiling 0, which equals the count. Reading at an
    // index outside the entries gives key -1 and a null value.
    SortedIntMap empty(0);
    EXPECT_FALSE(empty.contains(0));
    EXPECT_EQ(empty.floorIndex(0), -1);
    EXPECT_EQ(empty.ceilIndex(0), 0);
    EXPECT_EQ(empty.valueAt(0), nullptr);
    EXPECT_EQ(empty.keyAt(0), -1);

    SortedIntMap map;
    for (int32_t k : { 10, 20, 30 })
        map.put(k, value(k));
    struct Case {
        int32_t key, floor, ceil;
    };
    // The floor is the last index whose key is not above the one asked for, the ceiling the first
    // whose key is not below it. 25 lies between 20 and 30, giving 1 and 2; 20 is present, so both
    // are 1; 35 is past the end, so the ceiling is the count, 3.
    for (const Case& c : { Case { 25, 1, 2 }, Case { 5, -1, 0 }, Case { 35, 2, 3 }, Case { 20, 1, 1 },
             Case { 10, 0, 0 }, Case { INT32_MIN, -1, 0 }, Case { INT32_MAX, 2, 3 } }) {
        EXPECT_EQ(map.floorIndex(c.key), c.floor) << c.key;
        EXPECT_EQ(map.ceilIndex(c.key), c.ceil) << c.key;
    }
    EXPECT_EQ(map.keyAt(3), -1) << "ceilIndex past the end reads no key";
    EXPECT_EQ(map.keyAt(-1), -1);
    EXPECT_EQ(map.valueAt(3), nullptr);
    EXPECT_EQ(map.valueAt(map.floorIndex(25)), value(20));
}

TEST(SortedIntMapTest, DefaultCapacityGrowsKeepingEveryEntry)
{
    // One entry more than the default capacity forces a single doubling, from 1024 to 2048, and
    // the loop below checks that no pair was lost or moved out of step.
    SortedIntMap map;
    EXPECT_EQ(map.capacity(), 1024);
    // Descending inserts move the tails on every put.
    for (int32_t k = 1025; k >= 1; --k)
        map.put(k * 3, value(k));
    EXPECT_EQ(map.capacity(), 2048);
    ASSERT_EQ(map.count(), 1025);
    for (int32_t i = 0; i < map.count(); ++i) {
        ASSERT_EQ(map.keyAt(i), (i + 1) * 3);
        ASSERT_EQ(map.valueAt(i), value(i + 1));
    }
}

TEST(SortedIntMapDeathTest, CapacityLimitAborts)
{
    VHgc::useThreadsafeDeathTests();
    // The constructor itself aborts, before any put, and the limit value is already refused.
    // Logging goes to standard error inside the statement because that is the output a death test
    // matches.
    EXPECT_DEATH(
        {
            VHgc::logToStandardError();
            SortedIntMap map(SortedIntMap::kCapacityLimit);
        },
        "Implementation limit exceeded: attempting to allocate too-large object");
    // A negative capacity ends in the same abort.
    EXPECT_DEATH(
        {
            VHgc::logToStandardError();
            SortedIntMap map(-1);
        },
        "Implementation limit exceeded");
}

} // namespace
