// runtime/builtins/tests/DatePropertyTest.cpp: random time values over the
// whole TimeClip range. Fields -> time -> fields round-trips, and the fields
// and local offsets agree with the C library's broken-down times in the same
// zone. VH_LONG_TESTS=1 runs a million times; the default runs a fiftieth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateValue.h"
#include "runtime/builtins/tests/ScopedTimeZone.h"

namespace tvmplus::date_test {
namespace {

using namespace calendar;

int64_t samples()
{
    const char* longTests = std::getenv("VH_LONG_TESTS");
    constexpr int64_t kFull = 1000000;
    return longTests && std::string(longTests) == "1" ? kFull : kFull / 50;
}

// Whole-millisecond times, half over the whole range, half within a few
// centuries of the epoch, where zone rules are densest in practice.
class RandomTimes {
public:
    double next()
    {
        if (m_engine() & 1)
            return double(m_wide(m_engine));
        return double(m_near(m_engine));
    }

private:
    std::mt19937_64 m_engine { 20261217 };
    std::uniform_int_distribution<int64_t> m_wide { -8640000000000000, 8640000000000000 };
    std::uniform_int_distribution<int64_t> m_near { -10000000000000, 10000000000000 };
};

// floor(t / 1000) as time_t: the second holding t.
time_t secondOf(double t)
{
    return time_t(std::floor(t / 1000));
}

TEST(DatePropertyTest, UtcFieldsRoundTripAndAgreeWithTheCLibrary)
{
    RandomTimes times;
    const int64_t count = samples();
    for (int64_t i = 0; i < count; ++i) {
        const double t = times.next();
        const DateValue d(t);
        const double rebuilt = DateValue::fromComponents(d.getField(0), d.getField(1), d.getField(2),
            d.getField(4), d.getField(5), d.getField(6), d.getField(7), true)
                                   .time();
        // Years below 100 are taken as 1900 + year, so only later years
        // round-trip through the components.
        if (d.getField(0) >= 100) {
            ASSERT_EQ(rebuilt, t) << "t = " << t;
        }

        const time_t second = secondOf(t);
        tm broken {};
        ASSERT_NE(gmtime_r(&second, &broken), nullptr);
        ASSERT_EQ(d.getField(0), double(int64_t(broken.tm_year) + 1900)) << "t = " << t;
        ASSERT_EQ(d.getField(1), double(broken.tm_mon)) << "t = " << t;
        ASSERT_EQ(d.getField(2), double(broken.tm_mday)) << "t = " << t;
        ASSERT_EQ(d.getField(3), double(broken.tm_wday)) << "t = " << t;
        ASSERT_EQ(d.getField(4), double(broken.tm_hour)) << "t = " << t;
        ASSERT_EQ(d.getField(5), double(broken.tm_min)) << "t = " << t;
        ASSERT_EQ(d.getField(6), double(broken.tm_sec)) << "t = " << t;
    }
}

// In a zone with summer time, local fields rebuild the same instant, except
// in the first occurrence of the repeated hour, which reads as the second.
TEST(DatePropertyTest, LocalOffsetsAgreeWithTheCLibraryAndLocalFieldsRoundTrip)
{
    ScopedTimeZone zone(kZonePacific);
    RandomTimes times;
    const int64_t count = samples();
    for (int64_t i = 0; i < count; ++i) {
        const double t = std::floor(times.next() / 1000) * 1000; // whole seconds
        const time_t second = secondOf(t);
        tm broken {};
        ASSERT_NE(localtime_r(&second, &broken), nullptr);
        ASSERT_EQ(LocalTime(t) - t, double(broken.tm_gmtoff) * 1000) << "t = " << t;

        const DateValue d(t);
        if (d.getField(8) < 100)
            continue;
        const double rebuilt = DateValue::fromComponents(d.getField(8), d.getField(9), d.getField(10),
            d.getField(12), d.getField(13), d.getField(14), d.getField(15), false)
                                   .time();
        if (rebuilt != t) {
            const bool firstOfRepeatedHour = rebuilt == t + kMsPerHour && DaylightSavingTA(t) != 0
                && DaylightSavingTA(t + kMsPerHour) == 0;
            ASSERT_TRUE(firstOfRepeatedHour) << "t = " << t << " rebuilt " << rebuilt;
        }
    }
}

} // namespace
} // namespace tvmplus::date_test
