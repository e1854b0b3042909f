// media/stream/netstream/BandwidthMeter.h
//
// BandwidthMeter: a ring of timestamped byte samples from which a stream's
// receive and playback rates are computed. Received bytes and the server's
// buffer-empty (31) and buffer-ready (32) events go in with the player's
// clock as their time; played samples go in the playback form, with their
// media timestamp as the time, into the first 256 entries only.
//
// The meter keeps no lock: the stream adds received samples under its QoS
// lock and reads on the script thread. Without a connection (whose player
// gives the clock) nothing is recorded and every rate is 0.
#pragma once

#include <cstdint>

class NetConnection;

class BandwidthMeter {
public:
    static constexpr uint32_t kRingSize = 512;
    static constexpr uint32_t kPlaybackRingSize = 256;
    static constexpr uint16_t kBufferEmpty = 31;
    static constexpr uint16_t kBufferReady = 32;

    struct Entry {
        uint32_t time = 0; // 0: empty
        uint64_t bytes = 0;
        uint16_t code = 0; // 0: data, else an event code
    };

    void setConnection(NetConnection* connection) { m_connection = connection; }
    NetConnection* connection() const { return m_connection; }

    // Back to the initial state, in place; the connection stays.
    void reset()
    {
        m_count = 0;
        m_total = 0;
        m_lowestTime = UINT32_MAX;
        m_highestTime = 0;
        m_firstTime = -1;
        m_cpuTotal = 0;
        m_sampleCount = 0;
        for (Entry& entry : m_ring)
            entry = Entry {};
        m_lastKind = 0;
    }
    void addBytes(uint64_t bytes, uint32_t kind);
    void addEvent(uint16_t code);
    void addPlayback(uint64_t bytes, uint32_t mediaTime, uint32_t kind);

    // Bytes per second over the last two seconds.
    double currentRate() const;
    // Bytes per second over the whole ring, less the server's buffering
    // pauses.
    double maxRate() const;
    // Bytes per second of media time over the playback samples.
    double playbackRate() const;

    double total() const { return m_total; }
    uint32_t count() const { return m_count; }
    uint32_t sampleCount() const { return m_sampleCount; }
    uint32_t lastKind() const { return m_lastKind; }
    uint32_t lowestTime() const { return m_lowestTime; }
    uint32_t highestTime() const { return m_highestTime; }
    int64_t firstTime() const { return m_firstTime; }
    double cpuTotal() const { return m_cpuTotal; }
    const Entry& entry(uint32_t index) const { return m_ring[index % kRingSize]; }

private:
    uint32_t now() const;

    uint32_t m_count = 0;
    double m_total = 0;
    uint32_t m_lowestTime = UINT32_MAX;
    uint32_t m_highestTime = 0;
    int64_t m_firstTime = -1;
    double m_cpuTotal = 0;
    uint32_t m_sampleCount = 0;
    Entry m_ring[kRingSize];
    uint32_t m_lastKind = 0;
    NetConnection* m_connection = nullptr;
};
