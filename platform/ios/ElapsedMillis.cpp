// platform/ios/ElapsedMillis.cpp
#include "platform/ios/ElapsedMillis.h"

#include "platform/ios/ProcessorCount.h"

#include <atomic>
#include <cmath>
#include <ctime>
#include <sys/resource.h>

namespace {

std::atomic<uint64_t> g_elapsedStart { 0 };

bool localTime(double time, struct tm& out)
{
    const time_t seconds = time_t(std::floor(time / 1000));
    return localtime_r(&seconds, &out) != nullptr;
}

} // namespace

uint64_t getMicroseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

void initElapsedClock()
{
    uint64_t unset = 0;
    g_elapsedStart.compare_exchange_strong(unset, getMicroseconds());
}

int32_t getElapsedMillis()
{
    double millis = double(getMicroseconds() - g_elapsedStart.load()) * 0.001;
    while (millis >= 2147483648.0)
        millis -= 2147483648.0;
    return int32_t(std::lrint(millis) & 0x7FFFFFFF);
}

double getCurrentTimeMillis()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double getDaylightSavingMillis(double time)
{
    struct tm local;
    return localTime(time, local) && local.tm_isdst > 0 ? 3600000.0 : 0.0;
}

double getTimezoneOffsetMillis(double time)
{
    struct tm local;
    if (!localTime(time, local))
        return 0;
    return double(local.tm_gmtoff) * 1000.0 - getDaylightSavingMillis(time);
}

std::string fourCharCodeToString(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char byte = char(code >> shift);
        if (!byte)
            break;
        text.push_back(byte);
    }
    return text;
}

double getCpuTimePerProcessor()
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    const double micros = double(usage.ru_utime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec)
        + double(usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_stime.tv_usec);
    return micros * (1e-6 / processorCount());
}

int platformModeHook(int mode)
{
    return mode;
}
