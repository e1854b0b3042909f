// runtime/vm/core/NumberFastShortest.cpp
#include "runtime/vm/core/NumberFastShortest.h"

#include <bit>
#include <charconv>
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
bool isHalfwayBeside(const char* digitChars, int32_t count, int32_t q, uint64_t odd)
{
    if (q > kMaxPowerOfFive || q < -kMaxPowerOfFive)
        return false;
    uint64_t digits = 0; // below 10^17
    for (int32_t i = 0; i < count; ++i)
        digits = digits * 10 + uint64_t(digitChars[i] - '0');
    const uint64_t midpoints[2] = { digits * 10 - 5, digits * 10 + 5 };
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

} // namespace

bool fastShortestDigits(double value, ShortestDigits& out)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int32_t biased = int32_t(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & (kHiddenBit - 1);
    // Subnormals and the smallest normal: D2A's neighbour distances are not
    // theirs (see the header).
    if (biased == 0 || (biased == 1 && fraction == 0))
        return false;

    // "d.ddde+XX" or "de-XX": the shortest digits, nearest, ties to even.
    char buffer[32];
    const std::to_chars_result written
        = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    if (written.ec != std::errc())
        return false; // cannot happen: 24 characters are the most a double needs
    // The digits are the first character and those between the point and
    // the 'e'; the exponent ("e+XX", "e-XXX") is at most 5 characters.
    const char* const end = written.ptr;
    const char* e = end - 1;
    while (e > buffer && *e != 'e')
        --e;
    const int32_t count = e - buffer == 1 ? 1 : int32_t(e - buffer) - 1;
    if (*e != 'e' || count > ShortestDigits::kMaxDigits)
        return false; // cannot happen: no double needs more digits
    out.m_digits[0] = buffer[0];
    std::memcpy(out.m_digits + 1, buffer + 2, size_t(count - 1));

    int32_t exponent = 0; // of the first digit: value = d.ddd * 10^exponent
    for (const char* p = e + 2; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (e[1] == '-')
        exponent = -exponent;

    // The one place where D2A may choose the other candidate: an exact tie.
    // The value is odd * 2^binaryExponent; the half unit of the last digit is
    // at 10^(exponent - count).
    const uint64_t mantissa = fraction | kHiddenBit;
    const int32_t trailingZeros = __builtin_ctzll(mantissa);
    const uint64_t odd = mantissa >> trailingZeros;
    const int32_t binaryExponent = biased - 1075 + trailingZeros;
    if (binaryExponent == exponent - count && isHalfwayBeside(out.m_digits, count, exponent - count, odd))
        return false;

    out.m_count = count;
    out.m_next = 0;
    out.m_k = exponent + 1;
    return true;
}

} // namespace tvmplus
