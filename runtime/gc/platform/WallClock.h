// runtime/gc/platform/WallClock.h
//
// Wall-clock time and the local time zone, for the script Date class and the
// player's timers.
#pragma once

#include <cstdint>

namespace tvmplus {

// Milliseconds since 1970-01-01 UTC: seconds x 1000 + microseconds / 1000.
int64_t currentTimeMillis();

// The same instant as a double, the fraction of a millisecond dropped.
double currentTimeMillisDouble();

// Offset of local standard time from UTC now, in milliseconds (east is
// positive): mktime(local now) - mktime(UTC now), times 1000.
double localTimeZoneOffsetMillis();

// 3600000 when daylight saving is in force at the given instant (ms since
// the epoch, truncated to whole seconds) in the local zone, else 0. Also 0
// for an instant that cannot be broken down (NaN, out of range).
double daylightSavingAdjustMillis(double timeMillis);

} // namespace tvmplus
