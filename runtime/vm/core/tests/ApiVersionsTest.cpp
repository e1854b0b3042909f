// runtime/vm/core/tests/ApiVersionsTest.cpp
#include <gtest/gtest.h>

#include "runtime/vm/core/ApiVersions.h"

namespace tvmplus {
namespace {

// The rows show the pattern of the two series. Where series 0 moves an index up by one, as 2 to 3
// or 40 to 41, series 1 keeps it; where series 0 keeps it, series 1 answers 76. The ends 0 and 76
// map to themselves in both.
TEST(ApiVersionsTest, BothSeriesMapEveryIndex)
{
    struct Case {
        int32_t index;
        int32_t series0;
        int32_t series1;
    };
    const Case cases[] = {
        { 0, 0, 0 },
        { 1, 1, 76 },
        { 2, 3, 2 },
        { 3, 3, 76 },
        { 4, 4, 76 },
        { 5, 6, 5 },
        { 6, 6, 76 },
        { 7, 8, 7 },
        { 8, 8, 76 },
        { 9, 9, 76 },
        { 10, 11, 10 },
        { 11, 11, 76 },
        { 40, 41, 40 },
        { 41, 41, 76 },
        { 74, 75, 74 },
        { 75, 75, 76 },
        { 76, 76, 76 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(apiVersionForIndex(c.index, 0), c.series0);
        EXPECT_EQ(apiVersionForIndex(c.index, 1), c.series1);
    }
}

TEST(ApiVersionsTest, MarkerRange)
{
    EXPECT_FALSE(isVersionMarker(0xE293));
    EXPECT_TRUE(isVersionMarker(0xE294));
    EXPECT_TRUE(isVersionMarker(0xE2E0));
    EXPECT_FALSE(isVersionMarker(0xE2E1));
    // A difference of 76 makes 77 markers, as many as there are indices from 0 to 76.
    EXPECT_EQ(kVersionMarkerLast - kVersionMarkerFirst, 76u);
}

TEST(ApiVersionsDeathTest, IndexOutOfRangeStops)
{
    // 77 is the first index past the end, and 2 the first series past 0 and 1.
    EXPECT_DEATH(apiVersionForIndex(77, 0), "");
    EXPECT_DEATH(apiVersionForIndex(0, 2), "");
}

} // namespace
} // namespace tvmplus
