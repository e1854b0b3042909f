// runtime/builtins/classes/DateCalendar.cpp
#include "runtime/builtins/classes/DateCalendar.h"

#include <cmath>

#include "runtime/builtins/classes/DoubleTests.h"
#include "runtime/gc/platform/WallClock.h"
#include "runtime/vm/core/MathUtils.h"

namespace tvmplus::calendar {

namespace {

bool isFinite(double x)
{
    return !isNaNDouble(x) && infinitySign(x) == 0;
}

// Truncation toward zero into 32 bits, saturating at the ends (NaN gives 0).
// Only years of dates far beyond the TimeClip bound ever reach the ends, and
// a saturated year keeps such a date beyond the bound, so it stays invalid.
int32_t saturateToInt32(double x)
{
    if (isNaNDouble(x))
        return 0;
    if (x <= -2147483648.0)
        return INT32_MIN;
    if (x >= 2147483647.0)
        return INT32_MAX;
    return int32_t(x);
}

// x mod m: fmod, plus m when negative, truncated to 32 bits.
int32_t modulo(double x, double m)
{
    double r = std::fmod(x, m);
    if (r < 0)
        r += m;
    return saturateToInt32(r);
}

const uint16_t* monthStartsOf(int64_t year)
{
    return kMonthStart[isLeapYear(int32_t(year)) ? 1 : 0];
}

// Day of t within its year (0..365).
int32_t dayWithinYear(double t, int32_t year)
{
    return saturateToInt32(Day(t) - DayFromYear(year));
}

// Index of the month holding day w of a year with the given month starts.
int32_t monthOfDay(int32_t w, const uint16_t* starts)
{
    for (int32_t i = 0; i < 11; ++i)
        if (w < starts[i + 1])
            return i;
    return 11;
}

} // namespace

bool isLeapYear(int32_t year)
{
    if (year % 4 != 0)
        return false;
    if (year % 100 == 0 && year % 400 != 0)
        return false;
    return true;
}

double Day(double t)
{
    return std::floor(t / kMsPerDay);
}

double DayFromYear(double y)
{
    return 365.0 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100)
        + std::floor((y - 1601) / 400);
}

double TimeFromYear(double y)
{
    return DayFromYear(y) * kMsPerDay;
}

int32_t YearFromTime(double t)
{
    const double d = Day(t);
    // The bounds come from years of 366 and 365 days; kept in 64 bits so the
    // search's mid + 1 cannot overflow.
    int64_t low;
    int64_t high;
    if (t >= 0) {
        low = int64_t(saturateToInt32(std::floor(d / 366))) + 1970;
        high = int64_t(saturateToInt32(std::ceil(d / 365))) + 1970;
    } else {
        low = int64_t(saturateToInt32(std::floor(d / 365))) + 1970;
        high = int64_t(saturateToInt32(std::ceil(d / 366))) + 1970;
    }
    while (low < high) {
        const int64_t mid = (low + high) / 2;
        if (TimeFromYear(double(mid)) <= t) {
            low = mid + 1;
            if (TimeFromYear(double(mid + 1)) > t)
                return saturateToInt32(double(mid));
        } else {
            high = mid - 1;
        }
    }
    return saturateToInt32(double(low));
}

bool InLeapYear(double t)
{
    return isLeapYear(YearFromTime(t));
}

int32_t MonthFromTime(double t)
{
    const int32_t year = YearFromTime(t);
    return monthOfDay(dayWithinYear(t, year), monthStartsOf(year));
}

int32_t DateFromTime(double t)
{
    const int32_t year = YearFromTime(t);
    const uint16_t* starts = monthStartsOf(year);
    const int32_t w = dayWithinYear(t, year);
    // 64-bit: w saturates only for times far beyond the TimeClip bound.
    return saturateToInt32(double(int64_t(w) - starts[monthOfDay(w, starts)] + 1));
}

int32_t WeekDay(double t)
{
    return modulo(Day(t) + kEpochWeekDay, 7);
}

int32_t HourFromTime(double t)
{
    return modulo(std::floor((t + 0.5) / kMsPerHour), 24);
}

int32_t MinFromTime(double t)
{
    return modulo(std::floor(t / kMsPerMinute), 60);
}

int32_t SecFromTime(double t)
{
    return modulo(std::floor(t / kMsPerSecond), 60);
}

int32_t msFromTime(double t)
{
    return modulo(t, kMsPerSecond);
}

double MakeTime(double hour, double min, double sec, double ms)
{
    if (!isFinite(hour) || !isFinite(min) || !isFinite(sec) || !isFinite(ms))
        return NAN;
    return math::toInteger(hour) * kMsPerHour + math::toInteger(min) * kMsPerMinute
        + math::toInteger(sec) * kMsPerSecond + math::toInteger(ms);
}

double MakeDay(double year, double month, double date)
{
    if (!isFinite(year) || !isFinite(month) || !isFinite(date))
        return NAN;
    year = math::toInteger(year);
    month = math::toInteger(month);
    date = math::toInteger(date);
    double mn = std::fmod(month, 12);
    if (mn < 0)
        mn += 12;
    const int32_t monthIndex = saturateToInt32(std::floor(mn));
    const int32_t ym = saturateToInt32(year + std::floor(month / 12));
    return DayFromYear(ym) + monthStartsOf(ym)[monthIndex] + date - 1;
}

double MakeDate(double day, double time)
{
    if (!isFinite(day) || !isFinite(time))
        return NAN;
    return math::toInteger(day) * kMsPerDay + math::toInteger(time);
}

double TimeClip(double t)
{
    if (!isFinite(t) || std::fabs(t) > kMaxTimeValue)
        return NAN;
    return math::toInteger(t) + (+0.0);
}

double LocalTZA()
{
    return localTimeZoneOffsetMillis();
}

double DaylightSavingTA(double t)
{
    return daylightSavingAdjustMillis(t);
}

double LocalTime(double t)
{
    return (t + LocalTZA()) + DaylightSavingTA(t);
}

double UTC(double t)
{
    const double z = LocalTZA();
    const double u = t - z;
    const double d = DaylightSavingTA(u);
    if (d == 0)
        return u;
    if (DaylightSavingTA(u - kMsPerHour) != 0)
        return t - z - d;
    // The hour before u is standard time: t lies in the skipped hour (or just
    // after the switch), and reads as standard time.
    return t + kMsPerHour - z - d;
}

double timezoneOffsetMinutes(double t)
{
    if (isNaNDouble(t))
        return NAN;
    return (t - (LocalTZA() + t + DaylightSavingTA(t))) / kMsPerMinute;
}

} // namespace tvmplus::calendar
