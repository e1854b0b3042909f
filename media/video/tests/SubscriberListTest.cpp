// media/video/tests/SubscriberListTest.cpp: one entry per key, and the
// back-reference slots cleared whichever way an entry goes.
#include "media/video/SubscriberList.h"

#include <gtest/gtest.h>

namespace {

// Checks that a list keyed by address holds one entry per key, newest first, and that the pointer
// variable registered with an entry becomes null when that entry leaves through remove or clear.
TEST(SubscriberListTest, AddingTwiceKeepsOneEntry)
{
    SubscriberList list;
    int a = 0, b = 0;
    void* slotA = &list;
    list.add(&a, &slotA);
    list.add(&a, &slotA);
    list.add(&b, nullptr);
    int count = 0;
    for (const SubscriberList::Entry* e = list.head(); e; e = e->next)
        ++count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list.head()->key, &b) << "newest first";
    // The slot's own address was not added as a key, so both entries must survive.
    list.remove(&slotA);
    EXPECT_TRUE(list.contains(&a)) << "removing an absent key does nothing";
}

TEST(SubscriberListTest, RemovalAndClearNullTheBackReference)
{
    SubscriberList list;
    int a = 0, b = 0, c = 0;
    void* slotA = &list;
    void* slotB = &list;
    void* slotC = &list;
    list.add(&a, &slotA);
    list.add(&b, &slotB);
    list.add(&c, &slotC);
    list.remove(&b);
    EXPECT_EQ(slotB, nullptr);
    // Removing b must leave the neighbours' slots as they were.
    EXPECT_EQ(slotA, &list);
    EXPECT_FALSE(list.contains(&b));
    list.clear();
    EXPECT_EQ(slotA, nullptr);
    EXPECT_EQ(slotC, nullptr);
    EXPECT_EQ(list.head(), nullptr);
}

} // namespace
