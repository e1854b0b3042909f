// runtime/vm/core/MathUtils.cpp
#include "runtime/vm/core/MathUtils.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tvmplus::math {

// The NaN that the power function answers: a fixed bit pattern, so that code
// which stores doubles as bytes sees the same bytes on every machine.
static const double kPowNaN = std::bit_cast<double>(uint64_t(0x7FFFFFFFE0000000));

static constexpr char kDigitChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

char* integerToDigits(int64_t value, char* buffer, int32_t& length, int32_t radix, bool unsignedMode)
{
    if (radix < 2 || radix > 36 || buffer == nullptr || length < 2)
        return nullptr;
    const bool negative = !unsignedMode && value < 0;
    // The magnitude in unsigned arithmetic: negating INT64_MIN as a signed
    // value would overflow.
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    int32_t position = length - 1;
    buffer[position] = '\0';
    do {
        if (position == 0)
            return nullptr; // no room for the next digit
        buffer[--position] = kDigitChars[magnitude % uint32_t(radix)];
        magnitude /= uint32_t(radix);
    } while (magnitude != 0);
    if (negative && position > 0)
        buffer[--position] = '-';
    length = length - 1 - position;
    return buffer + position;
}

// True when y is finite and equals a 32-bit signed integer, which is then
// stored in n. The range test comes first so that the cast is defined.
static bool asInt32(double y, int32_t& n)
{
    if (!(y >= -2147483648.0 && y <= 2147483647.0) || y != std::trunc(y))
        return false;
    n = int32_t(y);
    return true;
}

// An integral y (any magnitude) that is odd. Above 2^53 every double is even.
static bool isOddIntegral(double y)
{
    return std::isfinite(y) && y == std::trunc(y) && std::fmod(y, 2.0) != 0;
}

double pow(double x, double y)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (std::isnan(y))
        return kPowNaN;
    if (y == 0)
        return 1;
    if (std::isnan(x))
        return kPowNaN;

    int32_t n = 0;
    if (asInt32(y, n)) {
        if (std::isinf(x)) {
            const bool oddNegativeBase = x < 0 && (n & 1);
            if (n < 0)
                return oddNegativeBase ? -0.0 : 0.0;
            return oddNegativeBase ? -kInfinity : kInfinity;
        }
        // Exponentiation by squaring over |n|, lowest bit first. The
        // magnitude is taken in unsigned arithmetic: -INT32_MIN overflows.
        uint32_t bits = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
        double base = x;
        double result = 1;
        if (n > 0) {
            for (; bits; bits >>= 1, base *= base) {
                if (bits & 1)
                    result *= base;
            }
            return result;
        }
        for (; bits; bits >>= 1, base *= base) {
            if (bits & 1) {
                result /= base;
                // The reciprocal walk underflowed before the true result
                // does (x^-1074 and the like): the C library is exact there.
                if (result == 0 && base != 0)
                    return std::pow(x, y);
            }
        }
        return result;
    }

    if (std::isinf(y)) {
        const double magnitude = std::fabs(x);
        if (magnitude == 1)
            return kPowNaN;
        if (y > 0)
            return magnitude > 1 ? kInfinity : 0.0;
        return magnitude > 1 ? 0.0 : kInfinity;
    }
    if (std::isinf(x)) {
        const bool oddNegativeBase = x < 0 && isOddIntegral(y);
        if (y < 0)
            return oddNegativeBase ? -0.0 : 0.0;
        return oddNegativeBase ? -kInfinity : kInfinity;
    }
    if (x < 0) {
        if (y != std::trunc(y))
            return kPowNaN;
        const double magnitudePower = pow(-x, y);
        return isOddIntegral(y) ? -magnitudePower : magnitudePower;
    }
    if (x == 0) {
        const bool negativeZero = std::signbit(x) && isOddIntegral(y);
        if (y < 0)
            return negativeZero ? -kInfinity : kInfinity;
        return negativeZero ? -0.0 : 0.0;
    }
    return std::pow(x, y);
}

double toInteger(double x)
{
    if (std::isnan(x))
        return 0;
    return std::trunc(x);
}

uint64_t nextPowerOfTwo(uint32_t n)
{
    uint64_t power = 2;
    while (power < n)
        power <<= 1;
    return power;
}

} // namespace tvmplus::math
