// render/gpu/device/display/TextureSizes.h
//
// The texture sizes of the GL surfaces and video textures: a side raised
// to a power of two for devices with limited non-power-of-two textures,
// then to a multiple of 32.
#pragma once

#include <cstdint>

inline int32_t nextPowerOfTwo(int32_t value)
{
    int32_t p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

inline int32_t roundUpTo32(int32_t value)
{
    return int32_t((int64_t(value) + 31) & ~int64_t(31));
}

inline int32_t textureSide(int32_t side, bool limitedNPOT)
{
    return roundUpTo32(limitedNPOT ? nextPowerOfTwo(side) : side);
}
