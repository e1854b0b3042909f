// player/core/RunningAverage.cpp
#include "player/core/RunningAverage.h"

void RunningAverage::add(uint32_t sample, uint32_t cap)
{
    if (cap != 0 && sample > cap)
        return;
    if (m_index == 8) {
        for (uint32_t& value : m_values)
            value = sample;
        m_sum = sample * 8u;
        m_index = 0;
        return;
    }
    // The oldest sample leaves the sum as the new one takes its slot: a first sample of 10 gives
    // 80, and 18 after it gives 88.
    m_sum -= m_values[m_index];
    m_values[m_index] = sample;
    m_sum += sample;
    m_index = (m_index + 1) % 8;
}
