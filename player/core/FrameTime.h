// player/core/FrameTime.h
//
// The frame driver's conversions of millisecond doubles (frame intervals,
// the frame grid) to integer milliseconds: NaN gives 0 and values outside
// the 32-bit range are clamped to it, so no conversion is undefined.
#pragma once

#include <cmath>
#include <cstdint>

inline double clampToInt32Range(double value)
{
    if (std::isnan(value))
        return 0;
    if (value > 2147483647.0)
        return 2147483647.0;
    if (value < -2147483648.0)
        return -2147483648.0;
    return value;
}

// Rounded to the nearest, ties to even (the rounding of lrint).
inline int32_t roundToMs(double value)
{
    return int32_t(std::nearbyint(clampToInt32Range(value)));
}

// Truncated toward zero.
inline int32_t truncToMs(double value)
{
    return int32_t(std::trunc(clampToInt32Range(value)));
}
