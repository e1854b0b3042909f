// net/p2p/base/P2PRange.h
//
// P2PRange: the closed range [low, high] of unsigned 64-bit values, low <=
// high; P2PCountedRange adds how many times each of its values was added.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PRange : public P2PObject {
public:
    P2PRange(uint64_t low, uint64_t high)
        : m_low(low)
        , m_high(high)
    {
    }

    uint64_t low() const { return m_low; }
    uint64_t high() const { return m_high; }
    void setLow(uint64_t low) { m_low = low; }
    void setHigh(uint64_t high) { m_high = high; }

    // Takes in [a, b]; an empty range (b < a) changes nothing.
    void widen(uint64_t a, uint64_t b);
    // Overlapping or adjacent to [a, b] (the ends saturate, so nothing wraps).
    bool touches(uint64_t a, uint64_t b) const;

private:
    uint64_t m_low;
    uint64_t m_high;
};

class P2PCountedRange : public P2PRange {
public:
    P2PCountedRange(uint64_t low, uint64_t high, int32_t count)
        : P2PRange(low, high)
        , m_count(count)
    {
    }

    int32_t count() const { return m_count; }
    // Wraps as a 32-bit count would, without overflowing a signed integer.
    void addOne() { m_count = int32_t(uint32_t(m_count) + 1u); }

private:
    int32_t m_count;
};

} // namespace p2p
