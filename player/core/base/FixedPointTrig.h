// player/core/base/FixedPointTrig.h
//
// Integer-only sine, cosine and arctangent on angles in degrees, for the
// renderers' rotations and gradients. Angles have F fraction bits, sines R
// (every caller uses 16 and 16). Sine and cosine read a quarter-degree table
// of sin x 2^31 and interpolate between neighbours; the arctangent is a
// ten-term polynomial in 25 fraction bits.
#pragma once

#include <cstdint>

int32_t sinFixed(int32_t angle, int fractionBits, int resultBits);
int32_t cosFixed(int32_t angle, int fractionBits, int resultBits);
// Degrees with fractionBits fraction bits; ratioBits are the fraction bits
// of the intermediate ratio y / x (callers use 16).
int32_t atan2Fixed(int32_t y, int32_t x, int ratioBits, int fractionBits);
