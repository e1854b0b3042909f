// tools/telemetry/TelemetryClock.h: the monotonic clock the stream and its
// socket measure time with, in microseconds.
#pragma once

#include <chrono>
#include <cstdint>

inline uint64_t telemetryMonotonicMicros()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
