// legacy/objects/LegacyDateCalendar.cpp
#include "legacy/objects/LegacyDateCalendar.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace legacydate {

namespace {

// Converts between calendar fields and times in milliseconds since the start of 1970, and formats
// such a time as text. The field readers take a time as it stands, so local fields need localTime
// first, as formatLegacyDate does. In the other direction makeDate joins makeDay and makeTime
// without any zone, and localToUtc removes the zone from a local result. The zone comes from the
// platform on each call and is not cached.
constexpr double kMsPerHour = 3600000.0;
constexpr double kDaylightSaving = 3600000.0;

// The second row is for leap years. The thirteenth entry, the year's length, lets daysInMonth
// subtract neighbours for December too.
constexpr int32_t kMonthStarts[2][13] = {
    { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
    { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 },
};

constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr char kDayNames[] = "SunMonTueWedThuFriSat";

double posmod(double a, double n)
{
    // fmod keeps the sign of its first argument, so -1 modulo 24 is moved up to 23. Times before
    // 1970 rely on this.
    const double r = std::fmod(a, n);
    return r < 0 ? r + n : r;
}

double toInteger(double value)
{
    return std::isnan(value) ? 0.0 : std::trunc(value);
}

// The platform's zone at an instant: seconds east of UTC times 1000, and
// whether daylight saving is in force. An instant the platform cannot
// break down counts as UTC.
struct Zone {
    double offset = 0;
    bool daylight = false;
};

Zone zoneAt(double t)
{
    Zone zone;
    if (!std::isfinite(t))
        return zone;
    const double seconds = std::floor(t / 1000.0);
    // Checked before the cast, since converting a double outside the integer's range is undefined.
    if (seconds < -6.7e13 || seconds > 6.7e13)
        return zone;
    const time_t when = time_t(seconds);
    struct tm parts { };
    if (!localtime_r(&when, &parts))
        return zone;
    // This offset already includes daylight saving when it is in force.
    zone.offset = double(parts.tm_gmtoff) * 1000.0;
    zone.daylight = parts.tm_isdst > 0;
    return zone;
}

double daylightSaving(const Zone& zone)
{
    return zone.daylight ? kDaylightSaving : 0.0;
}

int32_t dayInYear(double t, int32_t* year)
{
    *year = yearFromTime(t);
    // Zero-based: 1 January is day 0.
    return int32_t(std::floor(t / kMsPerDay) - dayFromYear(*year));
}

} // namespace

bool isLeapYear(double year)
{
    return (std::fmod(year, 4) == 0 && std::fmod(year, 100) != 0) || std::fmod(year, 400) == 0;
}

double dayFromYear(double y)
{
    // The floor terms count leap days relative to 1970: 1973 gives 1095 + 1 = 1096, and 1968 gives
    // -730 - 1 = -731.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100)
        + std::floor((y - 1601) / 400);
}

int32_t yearFromTime(double t)
{
    // An estimate from the mean year length, then corrected to the year
    // whose first day is not after t.
    const double day = std::floor(t / kMsPerDay);
    double year = std::floor(day / 365.2425) + 1970;
    while (dayFromYear(year) > day)
        --year;
    while (dayFromYear(year + 1) <= day)
        ++year;
    return int32_t(year);
}

int32_t monthFromTime(double t)
{
    int32_t year = 0;
    const int32_t day = dayInYear(t, &year);
    const int32_t* starts = kMonthStarts[isLeapYear(year)];
    for (int32_t month = 0; month < 11; ++month)
        if (day < starts[month + 1])
            return month;
    return 11;
}

int32_t dateFromTime(double t)
{
    int32_t year = 0;
    const int32_t day = dayInYear(t, &year);
    // Day 59 is 1 March in a common year (59 - 59 + 1) but 29 February in a leap year (59 - 31 +
    // 1).
    return day - kMonthStarts[isLeapYear(year)][monthFromTime(t)] + 1;
}

int32_t daysInMonth(double year, int32_t month)
{
    const int32_t* starts = kMonthStarts[isLeapYear(year)];
    return starts[month + 1] - starts[month];
}

int32_t hoursOf(double t)
{
    return int32_t(posmod(std::floor((t + 0.5) / kMsPerHour), 24));
}

int32_t minutesOf(double t)
{
    return int32_t(posmod(std::floor(t / 60000.0), 60));
}

int32_t secondsOf(double t)
{
    return int32_t(posmod(std::floor(t / 1000.0), 60));
}

int32_t millisecondsOf(double t)
{
    return int32_t(std::trunc(posmod(t, 1000)));
}

int32_t weekdayOf(double t)
{
    // Day 0 was a Thursday, number 4 when Sunday is 0.
    return int32_t(posmod(std::floor(t / kMsPerDay) + 4, 7));
}

double makeTime(double hours, double minutes, double seconds, double milliseconds)
{
    // Parts are not limited to their usual ranges: 90 minutes simply adds 5400000.
    return std::trunc(hours) * kMsPerHour + std::trunc(minutes) * 60000.0 + std::trunc(seconds) * 1000.0
        + std::trunc(milliseconds);
}

double makeDay(double y, double m, double d)
{
    y = std::trunc(y);
    m = std::trunc(m);
    d = std::trunc(d);
    const double month = std::trunc(posmod(m, 12));
    // A NaN or infinite month ends up as NaN and must leave here, before it could index the table.
    if (!(month >= 0 && month <= 11))
        return std::nan("");
    // Months outside 0 to 11 carry into the year: month 14 of 2020 is March 2021, and month -1 is
    // December 2019.
    const double year = std::trunc(y + std::floor(m / 12));
    return dayFromYear(year) + kMonthStarts[isLeapYear(year)][int(month)] + d - 1;
}

double makeDate(
    double year, double month, double date, double hours, double minutes, double seconds, double milliseconds)
{
    // Negative years are shifted as well: 99 becomes 1999 and -1 becomes 1899.
    if (year < 100)
        year += 1900;
    return makeDay(year, month, date) * kMsPerDay + makeTime(hours, minutes, seconds, milliseconds);
}

double localTime(double t)
{
    return t + zoneAt(t).offset;
}

double localToUtc(double local)
{
    const Zone atLocal = zoneAt(local);
    // The zone is first looked up as if the local time were UTC, and only its standard part is
    // used. Daylight saving is then decided at the resulting instant. With a standard offset of
    // one hour and daylight saving in force, 12:00 becomes 11:00, then 10:00 UTC.
    const double standard = local - (atLocal.offset - daylightSaving(atLocal));
    return standard - daylightSaving(zoneAt(standard));
}

double legacyTimezoneOffsetMinutes(double t)
{
    // The sign is opposite to the zone's offset: one hour east of UTC gives -60.
    return (t - localTime(t)) / 60000.0;
}

double timeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
        return std::nan("");
    // Adding 0.0 turns the negative zero left by truncating -0.5 into plain zero.
    return toInteger(t) + 0.0;
}

std::string formatLegacyDate(double t)
{
    if (std::isnan(t))
        return "Invalid Date";
    const double b = localTime(t);
    const int32_t month = monthFromTime(b);
    const int32_t weekday = weekdayOf(b);
    if (month < 0 || month > 11 || weekday < 0 || weekday > 6)
        return "Invalid Date";
    // The sign is printed separately, so the digits come from the magnitude: -90 minutes prints as
    // -0130.
    const int32_t offset = int32_t((b - t) / 60000.0);
    const int32_t magnitude = offset < 0 ? -offset : offset;
    char text[96];
    // Each name is three letters cut from a packed string: weekday 4 starts at position 12, "Thu".
    std::snprintf(text, sizeof text, "%.3s %.3s %d %02d:%02d:%02d GMT%c%02d%02d %d", kDayNames + 3 * weekday,
        kMonthNames + 3 * month, dateFromTime(b), hoursOf(b), minutesOf(b), secondsOf(b),
        offset >= 0 ? '+' : '-', magnitude / 60, magnitude % 60, yearFromTime(b));
    return text;
}

} // namespace legacydate
