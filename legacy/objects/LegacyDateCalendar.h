// legacy/objects/LegacyDateCalendar.h
//
// The calendar arithmetic of the older script generation's Date: the
// proleptic Gregorian calendar on doubles (milliseconds since 1970 UTC),
// with the local zone and daylight saving of the platform at each instant
// (localtime_r). The conversion from local time back to UTC subtracts the
// standard offset at the local value, then daylight saving at that result.
#pragma once

#include <cstdint>
#include <string>

namespace legacydate {

constexpr double kMsPerDay = 86400000.0;

double dayFromYear(double year);
// Year, month (0..11) and date (1..31) of a time value.
int32_t yearFromTime(double t);
int32_t monthFromTime(double t);
int32_t dateFromTime(double t);
// posmod of floor((t + 0.5) / ms per hour), so that half a millisecond
// before the hour already reads the next one.
int32_t hoursOf(double t);
int32_t minutesOf(double t);
int32_t secondsOf(double t);
int32_t millisecondsOf(double t);
int32_t weekdayOf(double t);
bool isLeapYear(double year);
// Days of month (0..11) in year.
int32_t daysInMonth(double year, int32_t month);

double makeTime(double hours, double minutes, double seconds, double milliseconds);
// NaN for a month that is not finite.
double makeDay(double year, double month, double date);
// Years below 100 (negative ones too) are 1900 later.
double makeDate(double year, double month, double date, double hours, double minutes, double seconds,
    double milliseconds);

double localTime(double t);
double localToUtc(double local);
// UTC minus local time at t, in minutes (negative east of Greenwich).
double legacyTimezoneOffsetMinutes(double t);
// NaN, an infinity or a magnitude above 8.64e15 gives NaN; otherwise the
// integer toward zero, -0 made +0.
double timeClip(double t);

// "Thu Jan 1 05:30:00 GMT+0530 1970" in local time, or "Invalid Date".
std::string formatLegacyDate(double t);

} // namespace legacydate
