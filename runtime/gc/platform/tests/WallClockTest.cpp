// runtime/gc/platform/tests/WallClockTest.cpp
#include "runtime/gc/platform/WallClock.h"
#include "runtime/gc/platform/tests/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace tvmplus {
namespace {

TEST(WallClockTest, IntegerAndDoubleFormsAgree)
{
    // The double reading is bracketed by two integer ones, which holds while the clock is not set
    // back in between. Current values, near 1.7e12, are far below 2^53, so the conversions to
    // double are exact.
    const int64_t before = currentTimeMillis();
    const double between = currentTimeMillisDouble();
    const int64_t after = currentTimeMillis();
    EXPECT_GE(between, double(before));
    EXPECT_LE(between, double(after));
    EXPECT_EQ(between, double(int64_t(between))) << "the fraction is dropped";
}

TEST(WallClockTest, DaylightSavingFollowsTheZone)
{
    // Central European rules written out, so no zone database is needed.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    constexpr double kWinter = 1704067200000.0; // 2024-01-01T00:00:00Z
    constexpr double kSummer = 1719792000000.0; // 2024-07-01T00:00:00Z
    EXPECT_EQ(daylightSavingAdjustMillis(kWinter), 0.0);
    EXPECT_EQ(daylightSavingAdjustMillis(kSummer), 3600000.0);
    // In a TZ rule the sign counts westward, so CET-1 lies one hour east of UTC and the offset is
    // positive.
    EXPECT_EQ(localTimeZoneOffsetMillis(), 3600000.0) << "the standard offset, whatever the season";
}

TEST(WallClockTest, DaylightSavingOfUnrepresentableTimesIsZero)
{
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // NaN fails the range comparison. Infinity and 1e300 (1e297 seconds) lie beyond its limit, so
    // none of the three reaches the cast to time_t.
    EXPECT_EQ(daylightSavingAdjustMillis(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(daylightSavingAdjustMillis(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(daylightSavingAdjustMillis(1e300), 0.0);
}

TEST(WallClockTest, ZoneWithoutSummerTimeNeverAdjusts)
{
    ScopedTimeZone zone("UTC0");
    // The same July instant that gives 3600000 under the Central European rules, so the zone alone
    // makes the difference.
    EXPECT_EQ(daylightSavingAdjustMillis(1719792000000.0), 0.0);
    EXPECT_EQ(localTimeZoneOffsetMillis(), 0.0);
}

} // namespace
} // namespace tvmplus
