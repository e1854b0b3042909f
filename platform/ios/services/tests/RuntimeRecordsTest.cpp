// platform/ios/services/tests/RuntimeRecordsTest.cpp: the growable array of
// 32-bit items, which freeAll both starts and ends, and the screen record
// made on the system heap.
#include "platform/ios/services/GrowableArray.h"
#include "platform/ios/services/PlatformScreenRecord.h"

#include <gtest/gtest.h>

namespace tvmplus {
namespace {

TEST(GrowableArray, FreeAllStartsAndEndsAnArrayThatGrowsAgainFromNothing)
{
    GrowableArray array;
    // Never had storage: nothing to free (a stray free would trip the
    // address sanitizer), and it stays empty.
    array.freeAll();
    array.freeAll();
    EXPECT_EQ(array.items(), nullptr);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_TRUE(array.empty());

    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (uint32_t i = 0; i < 100; ++i)
            array.append(i * 3 + round);
        ASSERT_EQ(array.count(), 100u);
        EXPECT_GE(array.capacity(), 100u);
        // Growing kept every item in place.
        for (uint32_t i = 0; i < 100; ++i)
            ASSERT_EQ(array[i], i * 3 + round);
        EXPECT_EQ(array.removeLast(), 99u * 3 + round);
        EXPECT_EQ(array.count(), 99u);
        array.freeAll();
        EXPECT_EQ(array.items(), nullptr);
        EXPECT_EQ(array.count(), 0u);
        EXPECT_EQ(array.capacity(), 0u);
    }
    // Left with storage: the destructor frees it (the leak check sees it).
    array.append(7);
}

TEST(PlatformScreenRecord, HoldsBothRectanglesAndTheDepthUntilReleased)
{
    const PlatformScreenRecord::Box bounds { 0, 1536, 0, 2048 };
    const PlatformScreenRecord::Box visible { 0, 1536, -40, 2008 };
    PlatformScreenRecord* record = makePlatformScreenRecord(bounds, visible, 32);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bounds.xmax, 1536);
    EXPECT_EQ(record->bounds.ymax, 2048);
    EXPECT_EQ(record->visibleBounds.ymin, -40);
    EXPECT_EQ(record->visibleBounds.ymax, 2008);
    EXPECT_EQ(record->colorDepth, 32);
    releasePlatformScreenRecord(record);
}

} // namespace
} // namespace tvmplus
