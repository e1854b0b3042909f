// platform/ios/ElapsedMillis.cpp
#include "platform/ios/ElapsedMillis.h"

#include <chrono>

int32_t getElapsedMillis()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return int32_t(uint64_t(micros / 1000) & 0x7fffffffu);
}
