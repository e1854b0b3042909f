// platform/ios/sensors/WholeMilliseconds.h
//
// The motion service takes update intervals in whole milliseconds: a
// source's interval truncated, 0 for none or a negative one, saturated at
// the largest unsigned value.
#pragma once

#include <cstdint>

inline uint32_t wholeMilliseconds(double milliseconds)
{
    if (!(milliseconds > 0))
        return 0;
    return milliseconds >= 4294967295.0 ? 4294967295u : uint32_t(milliseconds);
}
