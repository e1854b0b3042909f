// runtime/gc/platform/WallClock.cpp
#include "runtime/gc/platform/WallClock.h"

#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace tvmplus {

int64_t currentTimeMillis()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return int64_t(now.tv_sec) * 1000 + int64_t(now.tv_usec) / 1000;
}

double currentTimeMillisDouble()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return std::trunc((double(now.tv_usec) / 1e6 + double(now.tv_sec)) * 1000.0);
}

double localTimeZoneOffsetMillis()
{
    const time_t now = time(nullptr);
    tm local;
    tm utc;
    if (!localtime_r(&now, &local) || !gmtime_r(&now, &utc))
        return 0;
    // mktime reads both as local time. The local form keeps its own
    // daylight-saving mark and gives back now; the UTC form (mark 0) is read
    // as standard time. The difference is the standard offset, in summer too.
    return double(mktime(&local) - mktime(&utc)) * 1000.0;
}

double daylightSavingAdjustMillis(double timeMillis)
{
    // Only instants that time_t can hold are broken down; the comparison is
    // false for NaN, so it falls out here too.
    constexpr double kLimit = 9.2e18;
    const double seconds = std::trunc(timeMillis / 1000.0);
    if (!(seconds > -kLimit && seconds < kLimit))
        return 0;
    const time_t when = time_t(seconds);
    tm local;
    if (!localtime_r(&when, &local))
        return 0;
    return local.tm_isdst > 0 ? 3600000.0 : 0.0;
}

} // namespace tvmplus
