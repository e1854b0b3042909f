// player/core/TelemetrySink.h
//
// Where a movie's telemetry tags go (CorePlayer::telemetrySink).
#pragma once

#include <cstdint>

// Active telemetry as movies' tags reach it (metrics with a text, the
// request for detailed metrics with a 32-byte password hash or none);
// null while no telemetry session runs.
class TelemetrySink {
public:
    virtual ~TelemetrySink() = default;
    virtual void metric(const char* name, const char* text) = 0;
    virtual void enableDetailedMetrics(const uint8_t* passwordHash) = 0;
};
