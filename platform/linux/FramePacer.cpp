// platform/linux/FramePacer.cpp
#include "platform/linux/FramePacer.h"

#include <algorithm>
#include <cmath>

// Keeps a single due time that ran moves forward; wait rounds the remainder up, so 33.3 ms gives
// 34.
uint64_t FramePacer::wait(uint64_t now) const
{
    if (!m_started || double(now) >= m_due)
        return 0;
    return uint64_t(std::ceil(m_due - double(now)));
}

void FramePacer::ran(uint64_t now, double interval)
{
    // A NaN interval is no interval.
    const double step = std::isnan(interval) ? 1000.0 / 12 : std::clamp(interval, 1.0, 60000.0);
    const double at = double(now);
    // A lag shorter than one step keeps the old due time, which shortens the next wait.
    if (!m_started || at - m_due >= step)
        m_due = at;
    m_started = true;
    m_due += step;
}
