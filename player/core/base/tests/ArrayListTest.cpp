// player/core/base/tests/ArrayListTest.cpp
#include "player/core/base/ArrayList.h"

#include <gtest/gtest.h>

namespace {

// Checks the growth, editing and index limits of ArrayList, using small integers cast to pointers
// as items. The pointers are only compared, never followed, so no storage stands behind them.
// Items start at 1 because item 0 would look like the null that a bad index returns.
void* item(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

TEST(ArrayListTest, GrowsFrom16To32AtThe17thItem)
{
    ArrayList list;
    EXPECT_EQ(list.capacity(), 16);
    for (intptr_t i = 1; i <= 16; ++i)
        EXPECT_EQ(list.append(item(i)), i - 1);
    EXPECT_EQ(list.capacity(), 16);
    list.append(item(17));
    EXPECT_EQ(list.capacity(), 32);
    for (intptr_t i = 1; i <= 17; ++i)
        EXPECT_EQ(list.get(int32_t(i - 1)), item(i));
}

TEST(ArrayListTest, EditsAndBadIndexes)
{
    ArrayList list;
    list.append(item(1));
    list.append(item(3));
    EXPECT_TRUE(list.insertAt(1, item(2)));
    // The list holds three items by now, so index 4 lies beyond even the position just after the
    // last one.
    EXPECT_FALSE(list.insertAt(4, item(9)));
    EXPECT_FALSE(list.insertAt(-1, item(9)));
    EXPECT_EQ(list.indexOf(item(3)), 2);
    EXPECT_EQ(list.indexOf(item(9)), -1);
    EXPECT_EQ(list.set(0, item(5)), item(1));
    EXPECT_EQ(list.set(3, item(5)), nullptr);
    EXPECT_EQ(list.removeAt(3), nullptr); // index equal to count
    EXPECT_EQ(list.count(), 3);
    // Item 5 replaced item 1 at index 0 above; its removal must move items 2 and 3 down by one.
    EXPECT_EQ(list.removeAt(0), item(5));
    EXPECT_EQ(list.get(0), item(2));
    EXPECT_EQ(list.get(1), item(3));
    EXPECT_EQ(list.get(2), nullptr);
    EXPECT_EQ(list.get(-1), nullptr);
}

} // namespace
