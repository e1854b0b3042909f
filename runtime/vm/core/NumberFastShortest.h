// runtime/vm/core/NumberFastShortest.h
//
// ShortestDigits: the shortest-form digits of a double found by a direct
// search in 64-bit integers instead of the exact generator D2A, for the
// cases where the two provably give the same digits.
//
// The search. For v = c * 2^q it takes k = floor(log10 v) (one less when c
// is the smallest mantissa, whose lower neighbour is nearer), and computes
// 4 * v * 10^-k and the two bounds of the rounding interval, half-way to
// each neighbour, scaled alike, from a 126-bit upper bound of 10^-k
// (generated table) rounded to odd: these keep enough bits to decide every
// comparison below exactly. It then tries one digit less first: when just one
// of the two multiples of ten around v lies in the interval, that one is the
// answer; else the same with the two integers around v at full length; when
// both lie in the interval the nearer wins (a tie goes to the even one).
// Interval bounds are included exactly when c is even (reading rounds ties
// to even).
//
// Why the digits are D2A's. Both look for the fewest digits in the same
// interval, and at that length n the only candidates are F, the value cut to
// n digits, and C = F + one unit in the last place; both pick the one of them
// that is in the interval, and when both are, the nearer one. So they can
// differ only when the value lies exactly half-way between F and C: D2A then
// rounds up to C, the search to the even one of the two.
//
// fastShortestDigits therefore refuses, and the caller runs D2A, when:
//  - the value is exactly half-way between the returned digits and one unit
//    more or less in their last place (tested exactly in integers);
//  - the value is subnormal or the smallest normal double: D2A treats those
//    as 53-bit numbers, with neighbour distances that are not their own, so
//    it writes more digits than the shortest form needs.
// Everywhere else the digits, their count and the exponent are D2A's.
#pragma once

#include <cstdint>

namespace tvmplus {

// A digit sequence read the way D2A is read by the text forms: exponent(),
// then nextDigit() until finished().
class ShortestDigits {
public:
    static constexpr int32_t kMaxDigits = 17; // a double's shortest form never needs more

    // The decimal exponent k: value = 0.d1 d2 d3... * 10^k.
    int32_t exponent() const { return m_k; }
    bool finished() const { return m_next >= m_count; }
    // The next digit 0..9, or -1 once every digit has been given.
    int32_t nextDigit() { return m_next < m_count ? m_digits[m_next++] - '0' : -1; }

    // The digits at once, for writers that copy them.
    const char* digitChars() const { return m_digits; }
    int32_t digitCount() const { return m_count; }

private:
    friend bool fastShortestDigits(double value, ShortestDigits& out);

    // Writes value in decimal, two digits a step, so that it ends just before
    // `end` (at most 20 characters); returns where it starts.
    char* writeDecimalBackwards(uint64_t value, char* end);

    char m_digits[kMaxDigits]; // '0' to '9'
    int32_t m_count = 0; // 1..kMaxDigits, no trailing zero
    int32_t m_next = 0;
    int32_t m_k = 0;
};

// value: finite and > 0. Fills `out` with D2A's shortest-form digits and
// returns true, or returns false where the digits might differ (above).
bool fastShortestDigits(double value, ShortestDigits& out);

// Writes value in decimal, two digits a step, so that it ends just before
// `end` (at most 20 characters); returns where it starts.
char* writeDecimalBackwards(uint64_t value, char* end);

} // namespace tvmplus
