// runtime/builtins/classes/DateValue.cpp: the record's construction, field
// reads and setters. The text forms are in DateText.cpp.
#include "runtime/builtins/classes/DateValue.h"

#include <cmath>

#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DoubleTests.h"
#include "runtime/gc/platform/WallClock.h"

namespace tvmplus {

using namespace calendar;

namespace {

bool given(double field)
{
    return !isNaNDouble(field);
}

// Field reads of one time value, UTC or local: index 0..7 of getField.
using FieldOfTime = int32_t (*)(double);
// getField relies on this order. Index 3 calls WeekDay on the UTC time, and index 11 calls the
// same slot (11 - 8 = 3) on the local time.
constexpr FieldOfTime kFieldsOfTime[8] = {
    YearFromTime,
    MonthFromTime,
    DateFromTime,
    WeekDay,
    HourFromTime,
    MinFromTime,
    SecFromTime,
    msFromTime,
};

} // namespace

DateValue::DateValue()
    : m_time(currentTimeMillisDouble())
{
}

DateValue DateValue::fromComponents(double year, double month, double date, double hours, double minutes,
    double seconds, double milliseconds, bool utc)
{
    // 99 becomes 1999 and -1 becomes 1899, while 100 stays the year 100. NaN fails the comparison
    // and carries on into the result.
    if (year < 100)
        year += 1900;
    double t = MakeDate(MakeDay(year, month, date), MakeTime(hours, minutes, seconds, milliseconds));
    if (!utc)
        t = UTC(t);
    return DateValue(t);
}

double DateValue::getField(int32_t index) const
{
    // This test must come before the table is used: the field functions return int32_t, which
    // cannot hold NaN.
    if (isNaNDouble(m_time))
        return NAN;
    if (index >= 0 && index < 8)
        return kFieldsOfTime[index](m_time);
    if (index >= 8 && index < 16)
        return kFieldsOfTime[index - 8](LocalTime(m_time));
    if (index == 16)
        return timezoneOffsetMinutes(m_time);
    if (index == 17)
        return m_time;
    return 0;
}

double DateValue::setTime(double time)
{
    m_time = TimeClip(time);
    return m_time;
}

void DateValue::setTimeFields(bool utc, double hours, double minutes, double seconds, double milliseconds)
{
    if (isNaNDouble(m_time))
        return; // Day(NaN) is NaN: an invalid date stays invalid
    const double t = utc ? m_time : LocalTime(m_time);
    if (!given(hours))
        hours = HourFromTime(t);
    if (!given(minutes))
        minutes = MinFromTime(t);
    if (!given(seconds))
        seconds = SecFromTime(t);
    if (!given(milliseconds))
        milliseconds = msFromTime(t);
    // Fields past their range carry over instead of failing: hours of 25 give 01:00 on the day
    // after Day(t).
    double r = MakeDate(Day(t), MakeTime(hours, minutes, seconds, milliseconds));
    if (!utc)
        r = UTC(r);
    m_time = TimeClip(r);
}

void DateValue::setDateFields(bool utc, double year, double month, double date)
{
    double t;
    if (isNaNDouble(m_time)) {
        if (!given(year))
            return;
        t = 0; // in both modes, not LocalTime(0)
    } else {
        t = utc ? m_time : LocalTime(m_time);
    }
    if (!given(year))
        year = YearFromTime(t);
    if (!given(month))
        month = MonthFromTime(t);
    if (!given(date))
        date = DateFromTime(t);
    // fmod keeps the sign of t, so a time before 1970 leaves a negative remainder. For t = -1 it
    // is -1, and adding a day gives 86399999, the last millisecond of the day before the epoch.
    double timeWithinDay = std::fmod(t, kMsPerDay);
    if (timeWithinDay < 0)
        timeWithinDay += kMsPerDay;
    // A date too large for the new month rolls forward: 31 January with only the month set to 1
    // (February) lands in early March. The time of day is carried over unchanged, in the same
    // mode, UTC or local, that t was read in.
    double r = MakeDate(MakeDay(year, month, date), timeWithinDay);
    if (!utc)
        r = UTC(r);
    m_time = TimeClip(r);
}

} // namespace tvmplus
