// runtime/vm/core/D2AWide.h
//
// D2AWide: the digit generator D2A (D2A.h) in 128-bit integers instead of
// BigIntegers, for the values where every quantity of the generator fits
// them. It runs the same steps on the same exact integers, so it gives the
// same exponent and the same digits, character for character; it only
// refuses (create returns false) where a quantity could outgrow 128 bits,
// and the caller then runs D2A.
//
// Bounds: after construction r < 100 s, and while digits are produced
// r < 10 s, mMinus <= mPlus < 10 s (the generator stops once r + mPlus
// reaches s), so every sum and product stays below 20 s. create accepts only
// s < 2^121; every step of the construction checks its product.
#pragma once

#include <cstdint>

namespace tvmplus {

class D2AWide {
public:
    // value: finite and >= 0; precision as for D2A. False when the value
    // needs more than 128 bits (the caller uses D2A).
    static bool create(double value, bool fixedMode, int32_t precision, D2AWide& out);

    int32_t exponent() const { return m_k; }
    bool finished() const { return m_finished; }
    // Inline: the text forms call it once per digit.
    int32_t nextDigit();

private:
    using Wide = unsigned __int128;

    bool reachesHigh() const { return m_highOk ? m_r + m_mPlus >= m_s : m_r + m_mPlus > m_s; }

    Wide m_r = 0;
    Wide m_s = 0;
    Wide m_mPlus = 0;
    Wide m_mMinus = 0;
    int32_t m_k = 0;
    bool m_finished = false;
    bool m_lowOk = false;
    bool m_highOk = false;
};

inline int32_t D2AWide::nextDigit()
{
    if (m_finished)
        return -1;
    int32_t quotient = 0;
    while (m_r >= m_s) {
        m_r -= m_s;
        ++quotient;
    }
    const bool low = m_lowOk ? m_r <= m_mMinus : m_r < m_mMinus;
    const bool high = reachesHigh();
    if (low && high) {
        m_finished = true;
        return 2 * m_r >= m_s ? quotient + 1 : quotient;
    }
    if (low) {
        m_finished = true;
        return quotient;
    }
    if (high) {
        m_finished = true;
        return quotient + 1;
    }
    m_r *= 10;
    m_mPlus *= 10;
    m_mMinus *= 10;
    return quotient;
}

} // namespace tvmplus
