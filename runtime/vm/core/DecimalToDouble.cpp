// runtime/vm/core/DecimalToDouble.cpp
#include "runtime/vm/core/DecimalToDouble.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "runtime/vm/core/BigInteger.h"
#include "runtime/vm/core/MathUtils.h"

namespace tvmplus {

namespace {

constexpr uint64_t kHiddenBit = uint64_t(1) << 52;
constexpr int32_t kMinExponent = -1074; // of the subnormals and the smallest normals
constexpr int32_t kMaxExponent = 971; // of the largest binade

// A non-negative double as mantissa * 2^exponent with exponent >= -1074.
// Consecutive doubles are consecutive Binary values: at the top of a binade
// the mantissa wraps from 2^53 - 1 to 2^52 with the exponent raised, and
// (2^52, 972) stands for +Infinity, one past the largest double.
struct Binary {
    uint64_t mantissa;
    int32_t exponent;
};

Binary toBinary(double x)
{
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int32_t biased = int32_t(bits >> 52);
    const uint64_t fraction = bits & (kHiddenBit - 1);
    if (biased == 0)
        return { fraction, kMinExponent };
    return { fraction | kHiddenBit, biased - 1075 };
}

Binary nextUp(Binary b)
{
    if (++b.mantissa == kHiddenBit << 1) {
        b.mantissa = kHiddenBit;
        ++b.exponent;
    }
    return b;
}

Binary nextDown(Binary b) // b.mantissa > 0
{
    if (b.mantissa == kHiddenBit && b.exponent > kMinExponent) {
        b.mantissa = (kHiddenBit << 1) - 1;
        --b.exponent;
        return b;
    }
    --b.mantissa;
    return b;
}

// The exact value to place: scaled / divisor, where divisor is 10^-exponent
// for negative decimal exponents and 1 otherwise.
struct ExactValue {
    BigInteger scaled;
    BigInteger divisor;
};

// Sign of value - (a + b) / 2, a and b adjacent doubles.
int compareWithHalfway(const ExactValue& value, Binary a, Binary b)
{
    const int32_t low = a.exponent < b.exponent ? a.exponent : b.exponent;
    // (a + b) / 2 = halfSum * 2^(low - 1); the exponents differ by at most 1.
    const uint64_t halfSum = (a.mantissa << (a.exponent - low)) + (b.mantissa << (b.exponent - low));
    BigInteger left = value.scaled;
    BigInteger right = value.divisor;
    right.multiply(BigInteger::fromUint64(halfSum));
    const int32_t power = low - 1;
    if (power >= 0)
        right.shiftLeft(power);
    else
        left.shiftLeft(-power);
    return BigInteger::compare(left, right);
}

double toDouble(Binary b)
{
    if (b.exponent > kMaxExponent)
        return std::numeric_limits<double>::infinity();
    return std::ldexp(double(b.mantissa), b.exponent); // exact
}

// A first guess within a few units in the last place: the leading 19 digits
// in extended precision, times the power of ten.
double estimate(const uint8_t* digits, int32_t count, int32_t exponent)
{
    const int32_t used = count < 19 ? count : 19;
    uint64_t leading = 0;
    for (int32_t i = 0; i < used; ++i)
        leading = leading * 10 + digits[i];
    const long double guess
        = (long double)leading * std::pow(10.0L, (long double)(exponent + (count - used)));
    // Convert only values in range: an out-of-range conversion is undefined.
    if (!(guess <= (long double)DBL_MAX))
        return DBL_MAX;
    return double(guess);
}

} // namespace

double decimalToDouble(const uint8_t* digits, int32_t count, int64_t exponent)
{
    // Leading and trailing zeros carry no precision.
    while (count > 0 && digits[0] == 0) {
        ++digits;
        --count;
    }
    while (count > 0 && digits[count - 1] == 0) {
        --count;
        ++exponent;
    }
    if (count == 0)
        return 0;

    // Fast path: an integer below 10^15 is exact, and so is 10^|exponent|
    // up to 10^22, so one multiplication or division rounds correctly.
    if (count <= 15 && exponent >= -22 && exponent <= 22) {
        double value = 0;
        for (int32_t i = 0; i < count; ++i)
            value = value * 10 + digits[i];
        return exponent >= 0 ? value * math::kPowersOfTen[exponent] : value / math::kPowersOfTen[-exponent];
    }

    // 10^(magnitude - 1) <= value < 10^magnitude.
    const int64_t magnitude = count + exponent;
    if (magnitude >= 310) // at least 10^309: beyond the largest double's rounding range
        return std::numeric_limits<double>::infinity();
    if (magnitude <= -324) // below 10^-324, under half the smallest subnormal
        return 0;
    const int32_t decimalExponent = int32_t(exponent); // now within [-1105, 310]

    ExactValue value;
    for (int32_t i = 0; i < count;) {
        // Nine digits at a time into one multiply-add.
        uint32_t chunk = 0;
        uint32_t factor = 1;
        for (int32_t j = 0; j < 9 && i < count; ++j, ++i) {
            chunk = chunk * 10 + digits[i];
            factor *= 10;
        }
        value.scaled.multiplyAdd(factor, chunk);
    }
    value.divisor = BigInteger::fromUint64(1);
    if (decimalExponent >= 0)
        value.scaled.multiplyByPowerOfTen(decimalExponent);
    else
        value.divisor.multiplyByPowerOfTen(-decimalExponent);

    // Walk from the estimate to the double whose rounding interval holds the
    // value. A value exactly halfway goes to the even mantissa.
    Binary candidate = toBinary(estimate(digits, count, decimalExponent));
    for (;;) {
        if (candidate.exponent > kMaxExponent)
            return toDouble(candidate); // rounded past the largest double
        const Binary up = nextUp(candidate);
        const int above = compareWithHalfway(value, candidate, up);
        if (above > 0) {
            candidate = up;
            continue;
        }
        if (above == 0)
            return toDouble((candidate.mantissa & 1) ? up : candidate);
        if (candidate.mantissa == 0)
            return 0; // nothing below zero to move to
        const Binary down = nextDown(candidate);
        const int below = compareWithHalfway(value, down, candidate);
        if (below < 0) {
            candidate = down;
            continue;
        }
        if (below == 0)
            return toDouble((candidate.mantissa & 1) ? down : candidate);
        return toDouble(candidate);
    }
}

} // namespace tvmplus
