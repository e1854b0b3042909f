// player/core/base/NumericRoutines.cpp
#include "player/core/base/NumericRoutines.h"

#include <bit>
#include <cmath>
#include <limits>

double nanValue()
{
    return std::bit_cast<double>(uint64_t(0x7FFFFFFFFFFFFFFF));
}

double positiveInfinity()
{
    return std::numeric_limits<double>::infinity();
}

int infinitySignOfDouble(double x)
{
    if (!std::isinf(x))
        return 0;
    return x > 0 ? 1 : -1;
}

bool isNaNValue(double x)
{
    return std::isnan(x);
}

bool doublesEqual(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    if (infinitySignOfDouble(a) != infinitySignOfDouble(b))
        return false;
    return a == b;
}

double fmodOrNaN(double a, double b)
{
    return b == 0 ? nanValue() : std::fmod(a, b);
}

double truncateToInteger(double x)
{
    return x < 0 ? -std::floor(-x) : std::floor(x);
}

double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

bool clampToInt32(int64_t value, int32_t* out)
{
    if (value < 0) {
        *out = 0;
        return true;
    }
    if (uint64_t(value) > 0x7FFFFFFFu) {
        *out = INT32_MAX;
        return true;
    }
    *out = int32_t(value);
    return false;
}

bool clampToUint32(int64_t value, uint32_t* out)
{
    if (value < 0) {
        *out = 0;
        return true;
    }
    if (uint64_t(value) > 0xFFFFFFFFu) {
        *out = UINT32_MAX;
        return true;
    }
    *out = uint32_t(value);
    return false;
}

uint64_t nextPowerOfTwoAtLeast(uint32_t n)
{
    return n <= 2 ? 2 : std::bit_ceil(uint64_t(n));
}
