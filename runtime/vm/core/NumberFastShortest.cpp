// runtime/vm/core/NumberFastShortest.cpp
#include "runtime/vm/core/NumberFastShortest.h"

#include "gen/number/PowersOfTen.h"

#include <array>
#include <bit>
#include <cstring>

namespace tvmplus {

namespace {

constexpr uint64_t kHiddenBit = uint64_t(1) << 52;

// 5^0 to 5^27, the largest power of five in 64 bits.
constexpr int32_t kMaxPowerOfFive = 27;
constexpr uint64_t kPowersOfFive[kMaxPowerOfFive + 1] = {
    1ull,
    5ull,
    25ull,
    125ull,
    625ull,
    3125ull,
    15625ull,
    78125ull,
    390625ull,
    1953125ull,
    9765625ull,
    48828125ull,
    244140625ull,
    1220703125ull,
    6103515625ull,
    30517578125ull,
    152587890625ull,
    762939453125ull,
    3814697265625ull,
    19073486328125ull,
    95367431640625ull,
    476837158203125ull,
    2384185791015625ull,
    11920928955078125ull,
    59604644775390625ull,
    298023223876953125ull,
    1490116119384765625ull,
    7450580596923828125ull,
};

// Whether odd * 2^q (odd an odd integer below 2^53) equals
// (10 * digits - 5) * 10^q or (10 * digits + 5) * 10^q: a value exactly
// half-way between the digits and their neighbour one unit below or above.
//
// Both midpoints are m * 10^q with m odd (it ends in 5), so their power of
// two is exactly 2^q: a value with another power of two is no midpoint, and
// the caller tests that first. What remains is
// m * 5^q = odd for q >= 0, or m = odd * 5^-q for q < 0. With m >= 5 and
// odd < 2^53 the first needs q <= 21; with m <= 10^18 + 5 < 5^26 the second
// needs -q <= 25, so the power table covers every equality.
bool isHalfwayBeside(uint64_t digits, int32_t q, uint64_t odd)
{
    if (q > kMaxPowerOfFive || q < -kMaxPowerOfFive)
        return false;
    const uint64_t midpoints[2] = { digits * 10 - 5, digits * 10 + 5 }; // digits < 10^17
    for (uint64_t m : midpoints) {
        if (q >= 0) {
            const uint64_t power = kPowersOfFive[q];
            if (odd % power == 0 && odd / power == m)
                return true;
        } else {
            uint64_t scaled = 0;
            if (!__builtin_mul_overflow(odd, kPowersOfFive[-q], &scaled) && scaled == m)
                return true;
        }
    }
    return false;
}

int32_t floorLog10Pow2(int32_t q)
{
    return int32_t((int64_t(q) * 661971961083) >> 41);
}
int32_t floorLog10ThreeQuartersPow2(int32_t q)
{
    return int32_t((int64_t(q) * 661971961083 - 274743187321) >> 41);
}
int32_t floorLog2Pow10(int32_t e)
{
    return int32_t((int64_t(e) * 913124641741) >> 38);
}

uint64_t multiplyHigh(uint64_t a, uint64_t b)
{
    return uint64_t((static_cast<unsigned __int128>(a) * b) >> 64);
}

// g * scaled / 2^127 rounded to odd (g = high * 2^63 + low; scaled < 2^63):
// the integer part, its lowest bit set when a fraction was cut off, so that
// comparisons with multiples of four stay exact.
uint64_t scaleRoundToOdd(const powers_of_ten::Entry& g, uint64_t scaled)
{
    constexpr uint64_t kLow63 = (uint64_t(1) << 63) - 1;
    const uint64_t lowPart = multiplyHigh(g.low, scaled);
    const unsigned __int128 highProduct = static_cast<unsigned __int128>(g.high) * scaled;
    const uint64_t middle = (uint64_t(highProduct) >> 1) + lowPart;
    const uint64_t integer = uint64_t(highProduct >> 64) + (middle >> 63);
    return integer | (((middle & kLow63) + kLow63) >> 63);
}

// "00" to "99".
constexpr std::array<char, 200> kTwoDigits = [] {
    std::array<char, 200> table {};
    for (int32_t i = 0; i < 100; ++i) {
        table[size_t(2 * i)] = char('0' + i / 10);
        table[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return table;
}();

} // namespace

char* writeDecimalBackwards(uint64_t value, char* end)
{
    while (value >= 100) {
        const uint64_t pair = value % 100;
        value /= 100;
        end -= 2;
        std::memcpy(end, &kTwoDigits[size_t(2 * pair)], 2);
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, &kTwoDigits[size_t(2 * value)], 2);
    } else {
        *--end = char('0' + value);
    }
    return end;
}

bool fastShortestDigits(double value, ShortestDigits& out)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int32_t biased = int32_t(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & (kHiddenBit - 1);
    // Subnormals and the smallest normal: D2A's neighbour distances are not
    // theirs (see the header).
    if (biased == 0 || (biased == 1 && fraction == 0))
        return false;

    // value = c * 2^q. Everything below is scaled by 4 so that the bounds,
    // half-way to each neighbour, are integers: 4c - 2 and 4c + 2, or 4c - 1
    // below when c is the smallest mantissa (the lower neighbour is nearer).
    const uint64_t c = fraction | kHiddenBit;
    const int32_t q = biased - 1075;
    const uint64_t boundsExcluded = c & 1; // reading rounds ties to even
    const uint64_t scaledValue = c << 2;
    const uint64_t scaledUpper = scaledValue + 2;
    const bool regular = fraction != 0;
    const uint64_t scaledLower = regular ? scaledValue - 2 : scaledValue - 1;
    const int32_t k = regular ? floorLog10Pow2(q) : floorLog10ThreeQuartersPow2(q);
    const int32_t shift = q + floorLog2Pow10(-k) + 2; // 1..4: keeps the products below 2^63
    const powers_of_ten::Entry& power = powers_of_ten::kTable[k - powers_of_ten::kMinK];
    // 4 * value * 10^-k and the bounds, rounded to odd.
    const uint64_t valueTimesFour = scaleRoundToOdd(power, scaledValue << shift);
    const uint64_t lowerTimesFour = scaleRoundToOdd(power, scaledLower << shift);
    const uint64_t upperTimesFour = scaleRoundToOdd(power, scaledUpper << shift);

    const uint64_t below = valueTimesFour >> 2; // value * 10^-k cut to an integer
    uint64_t digits = 0;
    bool chosen = false;
    // One digit less: a multiple of ten, when just one of the two around the
    // value is inside the interval.
    if (below >= 100) {
        const uint64_t lowerTen = below / 10 * 10;
        const uint64_t upperTen = lowerTen + 10;
        const bool lowerInside = lowerTimesFour + boundsExcluded <= lowerTen << 2;
        const bool upperInside = (upperTen << 2) + boundsExcluded <= upperTimesFour;
        if (lowerInside != upperInside) {
            digits = lowerInside ? lowerTen : upperTen;
            chosen = true;
        }
    }
    if (!chosen) {
        const uint64_t above = below + 1;
        const bool lowerInside = lowerTimesFour + boundsExcluded <= below << 2;
        const bool upperInside = (above << 2) + boundsExcluded <= upperTimesFour;
        if (lowerInside != upperInside) {
            digits = lowerInside ? below : above;
        } else {
            // Both inside: the nearer; a tie (refused below) goes to the even.
            const int64_t fromMiddle = int64_t(valueTimesFour - ((below + above) << 1));
            digits = fromMiddle < 0 || (fromMiddle == 0 && (below & 1) == 0) ? below : above;
        }
    }

    // value = digits * 10^exponent10, then without trailing zeros.
    // Four zeros at a step, then two, then one: a round value (a price, a
    // count) would otherwise take a division per zero.
    int32_t exponent10 = k;
    while (digits % 10000 == 0) {
        digits /= 10000;
        exponent10 += 4;
    }
    if (digits % 100 == 0) {
        digits /= 100;
        exponent10 += 2;
    }
    if (digits % 10 == 0) {
        digits /= 10;
        ++exponent10;
    }
    char buffer[24];
    char* const end = buffer + sizeof(buffer);
    const char* const first = writeDecimalBackwards(digits, end);
    const int32_t count = int32_t(end - first);
    if (count > ShortestDigits::kMaxDigits)
        return false; // cannot happen: no double needs more digits

    // The one place where D2A may choose the other candidate: an exact tie.
    // The value is odd * 2^binaryExponent; the half unit of the last digit is
    // at 10^(exponent10 - 1).
    const int32_t trailingZeros = __builtin_ctzll(c);
    const uint64_t odd = c >> trailingZeros;
    const int32_t binaryExponent = q + trailingZeros;
    if (binaryExponent == exponent10 - 1 && isHalfwayBeside(digits, exponent10 - 1, odd))
        return false;

    std::memcpy(out.m_digits, first, size_t(count));
    out.m_count = count;
    out.m_next = 0;
    out.m_k = exponent10 + count;
    return true;
}

} // namespace tvmplus
