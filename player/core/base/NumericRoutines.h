// player/core/base/NumericRoutines.h
//
// Small routines on doubles and integer ranges shared across the runtime.
#pragma once

#include <cstdint>

// The quiet NaN with the bit pattern 0x7FFFFFFFFFFFFFFF.
double nanValue();
double positiveInfinity();
// 1 for +infinity, -1 for -infinity, 0 otherwise.
int infinitySignOfDouble(double x);
bool isNaNValue(double x);
// False when either is NaN, or when only one is infinite, or for infinities
// of different signs; otherwise a == b.
bool doublesEqual(double a, double b);
// nanValue() when b is 0, else fmod(a, b).
double fmodOrNaN(double a, double b);
double truncateToInteger(double x); // towards zero
double roundHalfUp(double x); // floor(x + 0.5)

// Stores value clamped to 0..2^31-1; true when it was outside (negative, or
// above 0x7FFFFFFF compared unsigned).
bool clampToInt32(int64_t value, int32_t* out);
// Stores value clamped to 0..2^32-1; true when it was above 0xFFFFFFFF
// compared unsigned, negative values included.
bool clampToUint32(int64_t value, uint32_t* out);

// The smallest power of two that is at least 2 and not below n.
uint64_t nextPowerOfTwoAtLeast(uint32_t n);
