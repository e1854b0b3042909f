// tools/telemetry/TelemetryMetrics.h
//
// TelemetryMetrics: the player's metrics that a profiler reads as running
// values (resource counts and sizes, say). Each is sent under its name only
// when it differs from the value last sent under its metric id, so a
// per-frame report costs the stream nothing while nothing changes. A value
// the stream could not take (the session not enabled) counts as unsent.
#pragma once

#include <cstdint>
#include <vector>

class Telemetry;

class TelemetryMetrics {
public:
    explicit TelemetryMetrics(Telemetry& session)
        : m_session(session)
    {
    }

    Telemetry& session() const { return m_session; }
    void writeIfChanged(uint32_t id, const char* name, uint64_t value);

private:
    struct Sent {
        bool sent = false;
        uint64_t value = 0;
    };
    Telemetry& m_session;
    std::vector<Sent> m_sent; // by metric id
};
