// player/core/RunningAverage.h
//
// RunningAverage: the sum of the last eight timing samples. Index 8 means
// empty; the first sample fills all eight values. Samples above the cap,
// compared unsigned (so negative ones too), are ignored when a cap is given.
#pragma once

#include <cstdint>

class RunningAverage {
public:
    void add(uint32_t sample, uint32_t cap);
    uint32_t sum() const { return m_sum; }
    int32_t index() const { return m_index; }
    bool isEmpty() const { return m_index == 8; }
    void clear() { *this = RunningAverage(); }

private:
    uint32_t m_sum = 0;
    int32_t m_index = 8;
    uint32_t m_values[8] = {};
};
