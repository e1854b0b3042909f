// runtime/builtins/classes/DateCalendar.h
//
// The calendar arithmetic of time values: milliseconds since 1970-01-01 UTC
// held in a double, integral, within +-8.64e15 (TimeClip), or NaN for an
// invalid date. The functions carry the names of the standard's abstract
// operations. None raises: NaN and infinities come back as NaN (or, for the
// integer-valued field functions, are never passed: callers test for NaN
// first).
//
// Local time comes from the platform afresh at every use: LocalTZA is the
// standard offset of the present moment, applied to every date, past or
// future; DaylightSavingTA asks whether summer time is in force at an instant
// and is then exactly one hour.
#pragma once

#include <cstdint>

namespace tvmplus::calendar {

inline constexpr double kMsPerDay = 86400000.0;
inline constexpr double kMsPerHour = 3600000.0;
inline constexpr double kMsPerMinute = 60000.0;
inline constexpr double kMsPerSecond = 1000.0;
inline constexpr double kMaxTimeValue = 8.64e15;
inline constexpr int32_t kEpochWeekDay = 4; // 1 January 1970 was a Thursday

// Day within the year on which each month starts; the thirteenth entry is the
// length of the year. Row 1 is for leap years.
inline constexpr uint16_t kMonthStart[2][13] = {
    { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
    { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 },
};

// Leap-year test on the 32-bit year.
bool isLeapYear(int32_t year);

double Day(double t);
double DayFromYear(double year);
double TimeFromYear(double year);

// The largest year y with TimeFromYear(y) <= t, by binary search between
// bounds from 366- and 365-day years. t must not be NaN.
int32_t YearFromTime(double t);
bool InLeapYear(double t);
int32_t MonthFromTime(double t); // 0..11
int32_t DateFromTime(double t); // 1..31
int32_t WeekDay(double t); // 0..6, 0 is Sunday
int32_t HourFromTime(double t); // floor((t + 0.5) / ms per hour) mod 24
int32_t MinFromTime(double t);
int32_t SecFromTime(double t);
int32_t msFromTime(double t);

double MakeTime(double hour, double min, double sec, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
double TimeClip(double t);

double LocalTZA();
double DaylightSavingTA(double t);
double LocalTime(double t);
// The UTC instant of a local time. A local clock time in the hour skipped
// when summer time begins reads as standard time (one hour later on the wall
// clock); one in the repeated hour when it ends reads as its second
// occurrence.
double UTC(double t);
// Minutes west of UTC at t (negative east of UTC); NaN for NaN.
double timezoneOffsetMinutes(double t);

} // namespace tvmplus::calendar
