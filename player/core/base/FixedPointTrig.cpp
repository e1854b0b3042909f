// player/core/base/FixedPointTrig.cpp
#include "player/core/base/FixedPointTrig.h"

#include <array>
#include <cmath>

namespace {

// Entry i is round(sin(i/4 degrees) x 2^31) for i = 0..360; entry 361
// mirrors 359, so that the lookup at exactly 90 degrees reads a neighbour.
using SineTable = std::array<uint32_t, 362>;

const SineTable& sineTable()
{
    static const SineTable table = [] {
        SineTable t {};
        const double pi = std::acos(-1.0);
        for (int i = 0; i <= 360; ++i)
            t[size_t(i)] = uint32_t(std::llround(std::sin(i / 4.0 * pi / 180.0) * 2147483648.0));
        t[361] = t[359];
        return t;
    }();
    return table;
}

// sin(x) for x in [0, 90 degrees], rounded from 31 to resultBits fraction
// bits. Interpolates linearly between the quarter-degree neighbours.
int32_t sinTableLookup(int64_t x, int fractionBits, int resultBits)
{
    const int stepShift = fractionBits - 2; // fraction bits of a quarter-degree step
    const int64_t index = (stepShift >= 0 ? x >> stepShift : x << -stepShift) & 0x1FF;
    const int64_t rest = stepShift >= 0 ? x - (index << stepShift) : 0;
    const SineTable& table = sineTable();
    const int64_t lo = table[size_t(index)], hi = table[size_t(index) + 1];
    int64_t value = lo;
    if (stepShift > 0) {
        const int64_t difference = hi > lo ? hi - lo : lo - hi;
        const int64_t moved = (rest * difference + (int64_t(1) << (stepShift - 1))) >> stepShift;
        value = hi > lo ? lo + moved : lo - moved;
    }
    return int32_t((uint32_t(value) + (uint32_t(1) << (30 - resultBits))) >> (31 - resultBits));
}

int64_t normaliseAngle(int64_t a, int64_t full)
{
    if (a >= full)
        return a % full;
    if (a < 0)
        return a + full * (-a / full + 1);
    return a;
}

// 90 and 180 degrees in fractionBits bits, from their 20-bit forms.
int64_t degreesFrom20Bits(int64_t value20, int fractionBits)
{
    if (fractionBits >= 20)
        return value20 << (fractionBits - 20);
    return (value20 + (int64_t(1) << (19 - fractionBits))) >> (20 - fractionBits);
}

// q / 2, halves away from zero, saturated to 32 bits.
int64_t halveRoundingAway(int64_t q)
{
    const int64_t t = (q + (q >= 0 ? 1 : -1)) / 2;
    if (t > INT32_MAX)
        return INT32_MAX;
    if (t < INT32_MIN)
        return INT32_MIN;
    return t;
}

// arctan(v) in degrees: Newton form in 25 fraction bits, 32-bit accumulator.
int64_t atanPolynomial(int64_t v, int ratioBits, int fractionBits)
{
    static constexpr int32_t kKnots[10]
        = { 0, 3355, 16777, 33554, 335544, 3355443, 10066329, 16777216, 23488102, 30198988 };
    static constexpr int32_t kCoefficients[10] = { 0, 1922527331, -384492, -640841711, 4459892, 381432251,
        -104783335, -174281885, 172290461, -51671014 };
    const int64_t s = ratioBits <= 25 ? v << (25 - ratioBits) : v >> (ratioBits - 25);
    int32_t acc = -30088283;
    for (int k = 9; k >= 0; --k) {
        const int64_t product = (s - kKnots[k]) * int64_t(acc);
        acc = int32_t(uint32_t(int64_t(kCoefficients[k]) + ((product + (int64_t(1) << 24)) >> 25)));
    }
    if (fractionBits >= 25)
        return int64_t(acc) << (fractionBits - 25);
    return (int64_t(acc) + (int64_t(1) << (24 - fractionBits))) >> (25 - fractionBits);
}

} // namespace

int32_t sinFixed(int32_t angle, int fractionBits, int resultBits)
{
    const int64_t full = int64_t(360) << fractionBits, half = int64_t(180) << fractionBits;
    const int64_t quarter = int64_t(90) << fractionBits;
    const int64_t a = normaliseAngle(angle, full);
    const int64_t f = a < half ? a : a - half;
    const int64_t x = f > quarter ? half - f : f;
    const int32_t s = sinTableLookup(x, fractionBits, resultBits);
    return a < half ? s : -s;
}

int32_t cosFixed(int32_t angle, int fractionBits, int resultBits)
{
    const int64_t full = int64_t(360) << fractionBits, quarter = int64_t(90) << fractionBits;
    const int64_t threeQuarters = int64_t(270) << fractionBits;
    const int64_t a = normaliseAngle(angle, full);
    if (a >= threeQuarters)
        return sinTableLookup(a - threeQuarters, fractionBits, resultBits);
    if (a < quarter)
        return sinTableLookup(quarter - a, fractionBits, resultBits);
    const int64_t x = a - quarter <= quarter ? a - quarter : threeQuarters - a;
    return -sinTableLookup(x, fractionBits, resultBits);
}

int32_t atan2Fixed(int32_t y, int32_t x, int ratioBits, int fractionBits)
{
    // 1. The right and straight angles in the result's fixed-point form.
    const int64_t q90 = degreesFrom20Bits(0x5A00000, fractionBits);
    const int64_t q180 = degreesFrom20Bits(0xB400000, fractionBits);
    // 2. Answer the axis directions without the polynomial.
    if (x == 0)
        return int32_t(y < 0 ? -q90 : q90);
    // The polynomial is 0 at 0: an unrotated axis (most placements' matrices)
    // needs no evaluation.
    if (y == 0)
        return int32_t(x < 0 ? q180 : 0);
    // 3. The ratio's magnitude and sign, rounded and kept within 32 bits.
    int64_t h = 0;
    bool negative = false;
    if (y != 0) {
        const int64_t t = halveRoundingAway((int64_t(y) << (ratioBits + 1)) / x);
        negative = t < 0;
        h = t == INT32_MIN ? INT32_MAX : (t < 0 ? -t : t);
    }
    // 4. Above 1, take the angle from the inverse ratio's complement.
    const int64_t one = int64_t(1) << ratioBits;
    int64_t angle;
    if (h > one) {
        const int64_t u = halveRoundingAway((one << (ratioBits + 1)) / h);
        angle = q90 - atanPolynomial(u, ratioBits, fractionBits);
    } else {
        angle = atanPolynomial(h, ratioBits, fractionBits);
    }
    // 5. Put the sign back and move the angle into the quadrant of x.
    int64_t result = negative ? -angle : angle;
    if (x < 0)
        result += y >= 0 ? q180 : -q180;
    return int32_t(result);
}
