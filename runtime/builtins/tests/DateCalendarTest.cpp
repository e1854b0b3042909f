// runtime/builtins/tests/DateCalendarTest.cpp: calendar arithmetic and the
// DateValue record, in fixed zones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateValue.h"
#include "runtime/builtins/tests/ScopedTimeZone.h"

namespace tvmplus::date_test {
namespace {

using namespace calendar;

// NaN compares unequal to itself, so results are tested with std::isnan. As an argument of the
// field setters below it means "this field was not given".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The month counts from 0, as in the calendar functions: { 2000, 1, 29 } is 29 February.
struct Civil {
    int32_t year;
    int32_t month;
    int32_t date;
};

Civil civilOf(double t)
{
    return { YearFromTime(t), MonthFromTime(t), DateFromTime(t) };
}

// Fields are compared one by one so that a failure names the field. The failing line is in here,
// so callers that loop over a table add a SCOPED_TRACE.
void expectCivil(double t, Civil expected)
{
    const Civil got = civilOf(t);
    EXPECT_EQ(got.year, expected.year);
    EXPECT_EQ(got.month, expected.month);
    EXPECT_EQ(got.date, expected.date);
}

// Gives the milliseconds at 00:00 of a day with no zone applied: dayStart(1970, 0, 2) is 86400000.
// Tests use the result either as a UTC time or as a local wall-clock time to be passed to UTC().
double dayStart(double year, double month, double date)
{
    return MakeDate(MakeDay(year, month, date), 0);
}

TEST(DateCalendarTest, MakeDaySpillsMonthsAndDays)
{
    struct Case {
        const char* name;
        double year, month, date;
        Civil expected;
    };
    // Out-of-range months carry into the year before the day is added: month 13 of 2000 is month 1
    // of 2001, and day 0 is one day before the first of the month.
    const Case cases[] = {
        { "month 13 is February of the next year", 2000, 13, 1, { 2001, 1, 1 } },
        { "month -1 is December of the year before", 2000, -1, 1, { 1999, 11, 1 } },
        { "day 0 is the last of the month before", 2000, 0, 0, { 1999, 11, 31 } },
        { "29 February of a leap year", 2000, 1, 29, { 2000, 1, 29 } },
        { "29 February of 1900 is 1 March", 1900, 1, 29, { 1900, 2, 1 } },
        { "29 February of 2100 is 1 March", 2100, 1, 29, { 2100, 2, 1 } },
        { "fractions are truncated", 2000.7, 0.9, 2.5, { 2000, 0, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectCivil(dayStart(c.year, c.month, c.date), c.expected);
    }
    // Day numbers run on without a gap across the leap day.
    EXPECT_EQ(MakeDay(2000, 1, 29) + 1, MakeDay(2000, 2, 1));
    EXPECT_TRUE(std::isnan(MakeDay(kNaN, 0, 1)));
    EXPECT_TRUE(std::isnan(MakeDay(2000, kInf, 1)));
}

TEST(DateCalendarTest, LeapYears)
{
    // A century year is a leap year only when 400 divides it, so 1900 and 2100 are not, while 1600
    // and 2000 are.
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_FALSE(isLeapYear(2100));
    EXPECT_FALSE(isLeapYear(2001));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(1600));
    EXPECT_TRUE(isLeapYear(-4));
    // InLeapYear takes a time, not a year: 0 is an instant in 1970, whereas the year 0 would be a
    // leap year.
    EXPECT_FALSE(InLeapYear(0));
}

TEST(DateCalendarTest, MakeTimeAndTimeClip)
{
    // Hours are not wrapped at 24: 25 * 3600000 = 90000000.
    EXPECT_EQ(MakeTime(25, 0, 0, 0), 90000000.0);
    // Each part is truncated before it is scaled, so 1.9 hours counts as one hour and not as 1 h
    // 54 min.
    EXPECT_EQ(MakeTime(1.9, 1.9, 1.9, 1.9), 3600000.0 + 60000 + 1000 + 1);
    EXPECT_TRUE(std::isnan(MakeTime(0, kNaN, 0, 0)));
    EXPECT_TRUE(std::isnan(MakeDate(kInf, 0)));

    // Both bounds are themselves valid. One millisecond more is still exact in a double, so the
    // next check really tests the first value outside.
    EXPECT_EQ(TimeClip(8.64e15), 8.64e15);
    EXPECT_EQ(TimeClip(-8.64e15), -8.64e15);
    EXPECT_TRUE(std::isnan(TimeClip(8.64e15 + 1)));
    EXPECT_TRUE(std::isnan(TimeClip(kInf)));
    EXPECT_TRUE(std::isnan(TimeClip(kNaN)));
    EXPECT_EQ(TimeClip(1.9), 1.0);
    // Truncation goes towards zero; rounding down would give -2.
    EXPECT_EQ(TimeClip(-1.9), -1.0);
    const double zero = TimeClip(-0.0);
    EXPECT_EQ(zero, 0.0);
    // -0.0 == 0.0 holds, so only the sign bit can tell the two zeros apart.
    EXPECT_FALSE(std::signbit(zero)) << "-0 becomes +0";
}

TEST(DateCalendarTest, FieldsAroundTheEpochAndTheBounds)
{
    // t = 0: Thursday 1 January 1970 00:00:00.000 UTC.
    expectCivil(0, { 1970, 0, 1 });
    EXPECT_EQ(WeekDay(0), 4);
    EXPECT_EQ(HourFromTime(0), 0);
    // t = -1: Wednesday 31 December 1969 23:59:59.999.
    expectCivil(-1, { 1969, 11, 31 });
    // Times before the epoch must round down to their day: -1 belongs to day -1, a Wednesday (3,
    // with Sunday as 0). Truncating the division would put it on day 0.
    EXPECT_EQ(WeekDay(-1), 3);
    EXPECT_EQ(HourFromTime(-1), 23);
    EXPECT_EQ(MinFromTime(-1), 59);
    EXPECT_EQ(SecFromTime(-1), 59);
    EXPECT_EQ(msFromTime(-1), 999);
    // The exact first millisecond of day -1, where an off-by-one in the rounding would give
    // Tuesday.
    EXPECT_EQ(WeekDay(-kMsPerDay), 3);
    // The ends of the TimeClip range.
    expectCivil(8.64e15, { 275760, 8, 13 });
    expectCivil(-8.64e15, { -271821, 3, 20 });
    // Far beyond the bound the year is still some finite year.
    EXPECT_NE(YearFromTime(1e300), 0);
    EXPECT_NE(YearFromTime(-1e300), 0);
}

TEST(DateCalendarTest, ComponentsTakeTwoDigitYearsAsTwentiethCentury)
{
    ScopedTimeZone zone(kZoneUtc);
    struct Case {
        double year;
        int32_t expected;
    };
    // Years 0 to 99 mean 1900 to 1999, but so does -1 count from 1900, giving 1899; 100 is the
    // first year taken as it stands. 99.5 still falls under the rule and ends as 1999.
    const Case cases[]
        = { { 99, 1999 }, { 100, 100 }, { -1, 1899 }, { 99.5, 1999 }, { 0, 1900 }, { 2000, 2000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // The last argument chooses how the fields are read: true as UTC, false as local time.
        const DateValue utc = DateValue::fromComponents(c.year, 0, 1, 0, 0, 0, 0, true);
        EXPECT_EQ(YearFromTime(utc.time()), c.expected);
        const DateValue local = DateValue::fromComponents(c.year, 0, 1, 0, 0, 0, 0, false);
        EXPECT_EQ(local.time(), utc.time()) << "local is UTC in UTC";
    }
    EXPECT_TRUE(std::isnan(DateValue::fromComponents(kNaN, 0, 1, 0, 0, 0, 0, true).time()));
}

TEST(DateCalendarTest, TimezoneOffsetIsMinutesWestOfUtc)
{
    // Both instants are midnight UTC and do not depend on the zones set below.
    const double winter = dayStart(2021, 0, 15);
    const double summer = dayStart(2021, 6, 15);
    {
        ScopedTimeZone zone(kZoneIndia);
        // Field 16 is the offset in minutes, 12 the local hour and 13 the local minute. At
        // UTC+5:30 midnight UTC reads 05:30, and the offset is -(5 * 60 + 30).
        EXPECT_EQ(DateValue(winter).getField(16), -330.0) << "east of UTC is negative";
        EXPECT_EQ(DateValue(winter).getField(12), 5.0);
        EXPECT_EQ(DateValue(winter).getField(13), 30.0);
    }
    {
        ScopedTimeZone zone(kZonePacific);
        EXPECT_EQ(DateValue(winter).getField(16), 480.0);
        EXPECT_EQ(DateValue(summer).getField(16), 420.0);
        EXPECT_EQ(DateValue(summer).getField(12), 17.0) << "local hour of midnight UTC in summer";
        // Seven hours before midnight UTC on 15 July is 17:00 on the 14th, so the local date
        // (field 10) changes too.
        EXPECT_EQ(DateValue(summer).getField(10), 14.0);
    }
}

TEST(DateCalendarTest, GetFieldOfInvalidAndUnknownIndexes)
{
    const DateValue invalid(kNaN);
    // The range runs one past the known indexes at both ends: an invalid date gives NaN even
    // there, while a valid one gives 0.
    for (int32_t i = -1; i <= 18; ++i)
        EXPECT_TRUE(std::isnan(invalid.getField(i))) << i;
    const DateValue epoch(0.0);
    EXPECT_EQ(epoch.getField(18), 0.0);
    EXPECT_EQ(epoch.getField(-1), 0.0);
    EXPECT_EQ(DateValue(-1).getField(7), 999.0);
    EXPECT_EQ(DateValue(-kMsPerDay).getField(3), 3.0);
    EXPECT_EQ(DateValue(1234).getField(17), 1234.0);
}

// Summer time in the Pacific rules of 2021 begins on 14 March at 02:00
// local (10:00 UTC) and ends on 7 November at 02:00 local (09:00 UTC).
TEST(DateCalendarTest, LocalTimesAroundSummerTimeChanges)
{
    ScopedTimeZone zone(kZonePacific);
    // These are local midnights written as plain milliseconds, not instants; the table adds the
    // wall-clock hour to them.
    const double march14 = dayStart(2021, 2, 14);
    const double november7 = dayStart(2021, 10, 7);
    struct Case {
        const char* name;
        double local;
        double expectedUtc;
    };
    // Standard time adds 8 hours, summer time 7. The skipped 02:30 becomes 10:30 UTC, the same
    // instant as 03:30 in summer time. On 7 November 01:30 occurs at 08:30 and 09:30 UTC, and the
    // later one is chosen.
    const Case cases[] = {
        { "before the skipped hour", march14 + 1.5 * kMsPerHour, march14 + 9.5 * kMsPerHour },
        { "inside the skipped hour reads as standard time", march14 + 2.5 * kMsPerHour,
            march14 + 10.5 * kMsPerHour },
        { "after the skipped hour", march14 + 3.5 * kMsPerHour, march14 + 10.5 * kMsPerHour },
        { "midsummer", dayStart(2021, 6, 1) + 12 * kMsPerHour, dayStart(2021, 6, 1) + 19 * kMsPerHour },
        { "the repeated hour reads as its second occurrence", november7 + 1.5 * kMsPerHour,
            november7 + 9.5 * kMsPerHour },
        { "after the repeated hour", november7 + 3 * kMsPerHour, november7 + 11 * kMsPerHour },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTC(c.local), c.expectedUtc);
    }
    // The way back from 10:30 UTC gives 03:30, so a time in the skipped hour does not survive a
    // round trip.
    EXPECT_EQ(LocalTime(march14 + 10.5 * kMsPerHour), march14 + 3.5 * kMsPerHour);
}

TEST(DateCalendarTest, TimeFieldSetters)
{
    ScopedTimeZone zone(kZonePacific);
    const double noonUtc = dayStart(2021, 0, 15) + 12 * kMsPerHour; // 04:00 local
    DateValue d(noonUtc);
    d.setTimeFields(true, kNaN, 30, kNaN, kNaN);
    EXPECT_EQ(d.time(), noonUtc + 30 * kMsPerMinute);
    // The date now stands at 04:30 local; the minute not given is kept, and hour 25 carries into
    // the next day.
    d.setTimeFields(false, 25, kNaN, kNaN, kNaN); // 01:30 local the next day
    EXPECT_EQ(d.time(), dayStart(2021, 0, 16) + 9.5 * kMsPerHour);
    d.setTimeFields(false, kNaN, kNaN, kNaN, kNaN);
    EXPECT_EQ(d.time(), dayStart(2021, 0, 16) + 9.5 * kMsPerHour) << "no field given recomputes the same";
    // Infinity counts as a given value, unlike NaN, and so makes the date invalid.
    d.setTimeFields(true, kInf, kNaN, kNaN, kNaN);
    EXPECT_TRUE(std::isnan(d.time()));
    d.setTimeFields(true, 1, 2, 3, 4);
    EXPECT_TRUE(std::isnan(d.time())) << "an invalid date stays invalid";
}

TEST(DateCalendarTest, DateFieldSetters)
{
    ScopedTimeZone zone(kZonePacific);
    DateValue d(dayStart(2021, 0, 31) + 20 * kMsPerHour); // 31 Jan 12:00 local
    d.setDateFields(false, kNaN, 1, kNaN); // 31 February spills into March
    // February 2021 has 28 days, so day 31 is 3 March. That is before summer time begins, so local
    // noon is still 20:00 UTC.
    EXPECT_EQ(d.time(), dayStart(2021, 2, 3) + 20 * kMsPerHour);
    d.setDateFields(true, 2020, kNaN, kNaN);
    EXPECT_EQ(d.time(), dayStart(2020, 2, 3) + 20 * kMsPerHour);

    DateValue invalid(kNaN);
    invalid.setDateFields(false, kNaN, 0, 1);
    EXPECT_TRUE(std::isnan(invalid.time())) << "no year: stays invalid";
    // A year alone is enough to revive an invalid date; the other fields start from 1 January,
    // 00:00.
    invalid.setDateFields(false, 2000, kNaN, kNaN);
    EXPECT_EQ(invalid.time(), dayStart(2000, 0, 1) + 8 * kMsPerHour) << "local midnight, 1 January";

    DateValue far(0.0);
    far.setDateFields(true, 275761, kNaN, kNaN);
    EXPECT_TRUE(std::isnan(far.time())) << "beyond the bound";
}

TEST(DateCalendarTest, SetTimeClips)
{
    DateValue d(0.0);
    EXPECT_EQ(d.setTime(12.7), 12.0);
    EXPECT_TRUE(std::isnan(d.setTime(8.64e15 + 1)));
    EXPECT_TRUE(std::isnan(d.time()));
    // Unlike the field setters for the time of day, setTime replaces the whole value and so makes
    // an invalid date valid again.
    EXPECT_EQ(d.setTime(5), 5.0);
}

TEST(DateCalendarTest, DefaultRecordHoldsTheCurrentWholeMillisecond)
{
    const DateValue now;
    EXPECT_EQ(now.time(), std::trunc(now.time()));
    EXPECT_GT(now.time(), dayStart(2020, 0, 1));
}

} // namespace
} // namespace tvmplus::date_test
