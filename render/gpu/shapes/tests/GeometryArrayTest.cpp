// The growth rule (strict test, doubling from 16), shrinking, pointer
// tables, and the too-large abort of every allocating operation.
#include "render/gpu/shapes/GeometryArray.h"
#include "render/gpu/shapes/GPUEdge.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(GeometryArrayTest, GrowsToSixteenThenDoublesOnAStrictTest)
{
    GeometryArray<int32_t> array;
    ASSERT_TRUE(array.push(1));
    EXPECT_EQ(array.capacity(), 16u);
    for (int32_t i = 2; i <= 15; ++i)
        array.push(i);
    ASSERT_EQ(array.count(), 15u);
    ASSERT_EQ(array.capacity(), 16u);
    // count + 1 equals the capacity: that already grows.
    ASSERT_TRUE(array.ensureRoom(1));
    EXPECT_EQ(array.capacity(), 32u);
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(array[i], i + 1);
    // A request beyond double the capacity takes what it asks for.
    ASSERT_TRUE(array.ensureRoom(100));
    EXPECT_EQ(array.capacity(), 115u);
}

TEST(GeometryArrayTest, ShrinkToFitKeepsEmptyAndFullStorage)
{
    GeometryArray<int32_t> empty;
    empty.reserve(16);
    const int32_t* storage = empty.items();
    ASSERT_TRUE(empty.shrinkToFit());
    EXPECT_EQ(empty.items(), storage);
    EXPECT_EQ(empty.capacity(), 16u);

    GeometryArray<int32_t> full;
    full.reserve(3);
    for (int32_t v : { 7, 8, 9 })
        full.push(v); // the third push grows: the test is strict
    full.shrinkToFit();
    storage = full.items();
    ASSERT_EQ(full.capacity(), full.count());
    ASSERT_TRUE(full.shrinkToFit());
    EXPECT_EQ(full.items(), storage);

    GeometryArray<int32_t> partial;
    for (int32_t v : { 4, 5, 6 })
        partial.push(v);
    ASSERT_TRUE(partial.shrinkToFit());
    EXPECT_EQ(partial.capacity(), 3u);
    EXPECT_EQ(partial[0], 4);
    EXPECT_EQ(partial[2], 6);
}

TEST(GeometryArrayTest, PointerTableSetAtAppendsOverwritesAndRefusesGaps)
{
    int a = 0, b = 0, c = 0;
    PointerTable<int> table;
    ASSERT_TRUE(table.prepare(2));
    EXPECT_EQ(table.count(), 3u);
    EXPECT_EQ(table[0], nullptr);
    EXPECT_TRUE(table.setAt(3, &a)); // index == count: appended
    EXPECT_EQ(table.count(), 4u);
    EXPECT_TRUE(table.setAt(1, &b)); // overwritten in place
    EXPECT_EQ(table.count(), 4u);
    EXPECT_EQ(table[1], &b);
    EXPECT_EQ(table[3], &a);
    EXPECT_FALSE(table.setAt(6, &c)); // would leave unset slots
    EXPECT_EQ(table.count(), 4u);
    EXPECT_EQ(table.at(6), nullptr);
}

// The abort prints to stdout; the death test reads stderr.
template <class Body> void expectTooLarge(Body body)
{
    EXPECT_DEATH(
        {
            dup2(2, 1);
            body();
        },
        "Implementation limit exceeded: attempting to allocate too-large object");
}

TEST(GeometryArrayDeathTest, OversizedArraysAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // More than 0xFFFFFFFE elements.
    expectTooLarge([] { GeometryArray<uint8_t>().reserve(0xFFFFFFFFull); });
    expectTooLarge([] { GeometryArray<uint8_t>().resetTo(0xFFFFFFFFull); });
    // A byte size beyond 32 bits: 2^27 edges of 32 bytes.
    expectTooLarge([] { GeometryArray<GPUEdge>().reserve(uint64_t(1) << 27); });
    expectTooLarge([] { PointerTable<int>().prepare(uint64_t(1) << 29); });
    // count + n must not wrap into "there is room".
    expectTooLarge([] {
        GeometryArray<uint8_t> array;
        array.push(1);
        array.ensureRoom(UINT64_MAX);
    });
}

} // namespace
