// platform/ios/player/CTTestClock.h
//
// CTTestClock: a clock that stands still until it is moved, for runs of the
// headless player whose frames must not depend on the machine's speed.
#pragma once

#include <cstdint>

class CTTestClock {
public:
    explicit CTTestClock(int32_t start = 1000)
        : m_now(start)
    {
    }
    int32_t now() const { return m_now; }
    void set(int32_t ms) { m_now = ms; }
    void advance(int32_t ms) { m_now = int32_t(uint32_t(m_now) + uint32_t(ms)); }

private:
    int32_t m_now;
};
