// media/stream/netstream/PublishClock.h
//
// PublishClock: the time base of a stream's outgoing message timestamps.
// Unanchored, its first reading is "now" and later ones advance with now;
// anchored to a base, it reads the base plus the elapsed milliseconds of
// its source less the offset. Re-anchoring keeps the current reading as
// the new start, so the timestamps a peer sees never jump when the
// stream's audio source changes. All arithmetic is unsigned 32-bit, so
// the readings wrap as the message timestamps do.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

class PublishClock {
public:
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;

    // elapsed: the milliseconds of the player that supplies a base
    // reading (the stream's connection's player).
    void setElapsedSource(std::function<uint32_t()> elapsed)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_elapsed = std::move(elapsed);
    }
    uint32_t timestamp(uint32_t now)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_base != kUnset)
            return m_base + (m_elapsed ? m_elapsed() : 0) - m_offset;
        if (m_firstReading == kUnset)
            m_firstReading = now;
        if (m_startReading == kUnset)
            m_startReading = now;
        return m_firstReading + now - m_startReading;
    }
    // Readings go on from reading without a jump.
    void reanchor(uint32_t reading)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_firstReading = reading;
        m_startReading = kUnset;
        m_base = kUnset;
    }
    void setBase(uint32_t base, uint32_t offset)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_base = base;
        m_offset = offset;
    }

private:
    std::recursive_mutex m_lock;
    uint32_t m_base = kUnset;
    uint32_t m_offset = 0;
    uint32_t m_firstReading = kUnset;
    uint32_t m_startReading = kUnset;
    std::function<uint32_t()> m_elapsed;
};
