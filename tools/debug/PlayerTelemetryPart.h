// tools/debug/PlayerTelemetryPart.h
//
// PlayerTelemetryPart: the player's telemetry. Where telemetry is sent is
// read from the telemetry configuration when a player with the platform
// globals is made (an empty address means telemetry is off); with an address
// the part holds the stream to that host over its socket transport, the
// player's metrics on the stream, and the sink that movies' telemetry tags
// go to. The frame driver pumps the stream once a tick; cleanup closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace telemetry {
class PlayerTelemetry;
class PlayerTelemetryHost;
} // namespace telemetry

class CorePlayer;
class SocketTransport;
class Telemetry;
class TelemetryMetrics;
class TelemetrySink; // player/core/TelemetrySink.h

class PlayerTelemetryPart {
public:
    explicit PlayerTelemetryPart(CorePlayer& player);
    ~PlayerTelemetryPart();
    PlayerTelemetryPart(const PlayerTelemetryPart&) = delete;
    PlayerTelemetryPart& operator=(const PlayerTelemetryPart&) = delete;

    const std::string& telemetryAddress() const { return m_telemetryAddress; }
    int32_t telemetryPort() const { return m_telemetryPort; }
    TelemetrySink* telemetrySink() const { return m_telemetrySink; }
    void setTelemetrySink(TelemetrySink* sink) { m_telemetrySink = sink; }
    // The stream to the configured host, null without an address (or once
    // the player has shut it down).
    Telemetry* telemetryStream() const { return m_telemetry.get(); }
    // The player's metrics on that stream (null without one).
    telemetry::PlayerTelemetry* playerTelemetry() const { return m_playerTelemetry.get(); }
    // The running values on that stream that are sent only when they
    // change (a Context3D's resource figures); null without a stream.
    TelemetryMetrics* telemetryMetrics() const { return m_telemetryMetrics.get(); }

    // Reads the configuration through the player's file manager and, with an
    // address, opens the stream; the player's collector reports to it unless
    // it already reports to another player's.
    void setupTelemetry();
    // Pumps the stream's socket and lets the stream read the host's
    // commands and flush (the frame driver's ".tlm.doplay").
    void tickTelemetry();
    // The stream goes before the transport it writes to (cleanup step 6).
    void teardownTelemetry();

private:
    CorePlayer& m_player;
    std::string m_telemetryAddress;
    int32_t m_telemetryPort = 0;
    TelemetrySink* m_telemetrySink = nullptr;
    // Declared in this order so that the stream, which writes to the
    // transport and is the collector's session, goes first.
    std::unique_ptr<SocketTransport> m_telemetryTransport;
    std::unique_ptr<Telemetry> m_telemetry;
    std::unique_ptr<TelemetryMetrics> m_telemetryMetrics;
    std::unique_ptr<TelemetrySink> m_streamSink;
    std::unique_ptr<telemetry::PlayerTelemetryHost> m_telemetryHost;
    std::unique_ptr<telemetry::PlayerTelemetry> m_playerTelemetry;
};
