// runtime/vm/core/D2A.h
//
// D2A: the exact free-format digit generator behind every double-to-decimal
// conversion of the VM. (The shortest form takes its digits from the
// standard library instead wherever those are provably the same as this
// generator's: NumberFastShortest.h.)
//
// The value (finite, >= 0) is f * 2^e with f its 53-bit integer mantissa. The
// generator keeps r / s = the part of the value not yet written, scaled so
// that the next digit is floor(r / s), and mPlus / mMinus = the distances to
// the upper and lower neighbouring doubles on the same scale. It stops as
// soon as the digits written so far, or those plus one in the last place,
// read back as the value: the shortest such string, whose last digit may be
// one unit from the nearest shortest string when the remainder is exactly
// half (637637799964508.25 gives ...508.3).
//
// Subnormal numbers are normalised like any other (53 significant bits), so
// their neighbour distances are those of a normal number and their digits
// run on further than their own precision needs: 5e-324 gives
// 4.9406564584124654e-324.
//
// Fixed mode (the toFixed, toPrecision and toExponential forms) multiplies r
// and s, but not the distances, by 10^precision: the generator then runs on
// for about `precision` digits more than the shortest form, and the caller
// takes and rounds as many digits as it needs. Fixed mode also accepts digit
// strings that equal a rounding boundary (lowOk and highOk), where the
// shortest form accepts them only for an even mantissa (ties to even on
// reading).
#pragma once

#include <cstdint>

#include "runtime/vm/core/BigInteger.h"

namespace tvmplus {

class D2A {
public:
    // value: finite and >= 0. precision: >= 0, used only in fixed mode.
    D2A(double value, bool fixedMode, int32_t precision);

    // The decimal exponent k: value = 0.d1 d2 d3... * 10^k.
    int32_t exponent() const { return m_k; }
    bool finished() const { return m_finished; }
    // The next digit 0..9, or -1 once the generator has finished.
    int32_t nextDigit();

private:
    bool reachesHigh() const; // r + mPlus at (highOk) or above s

    int32_t m_e; // value = m_f * 2^m_e
    uint64_t m_f; // 53-bit mantissa (0 for zero)
    int32_t m_nbits; // significant bits of m_f: 53, or 1 for zero
    int32_t m_k;
    bool m_finished = false;
    bool m_lowOk;
    bool m_highOk;
    BigInteger m_r;
    BigInteger m_s;
    BigInteger m_mPlus;
    BigInteger m_mMinus;
};

} // namespace tvmplus
