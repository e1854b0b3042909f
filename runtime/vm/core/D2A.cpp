// runtime/vm/core/D2A.cpp
#include "runtime/vm/core/D2A.h"

#include <cmath>

namespace tvmplus {

D2A::D2A(double value, bool fixedMode, int32_t precision)
{
    // 1. Mantissa and exponent; zero keeps f = 0 and one "bit".
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    m_f = uint64_t(std::ldexp(mantissa, 53));
    m_e = exponent - 53;
    m_nbits = m_f ? 64 - __builtin_clzll(m_f) : 1;

    // 2. Shortest mode accepts a boundary digit string only for an even
    //    mantissa, the one that reading rounds to on a tie.
    m_lowOk = m_highOk = fixedMode || (m_f & 1) == 0;

    // 3. Exact starting values. At a power of two (f = 2^52) the lower
    //    neighbour is half as far as the upper one, hence the extra factor 2.
    const bool boundary = m_f == (uint64_t(1) << 52);
    if (m_e >= 0) {
        m_r = BigInteger::fromUint64(m_f);
        m_r.shiftLeft(m_e + (boundary ? 2 : 1));
        m_s = BigInteger::fromUint64(boundary ? 4 : 2);
        m_mPlus = BigInteger::fromUint64(1);
        m_mPlus.shiftLeft(m_e + (boundary ? 1 : 0));
        m_mMinus = BigInteger::fromUint64(1);
        m_mMinus.shiftLeft(m_e);
    } else {
        m_r = BigInteger::fromUint64(m_f << (boundary ? 2 : 1));
        m_s = BigInteger::fromUint64(1);
        m_s.shiftLeft((boundary ? 2 : 1) - m_e);
        m_mPlus = BigInteger::fromUint64(boundary ? 2 : 1);
        m_mMinus = BigInteger::fromUint64(1);
    }

    // 4. Fixed mode: shrink the stopping distances by 10^precision.
    if (fixedMode && precision > 0) {
        const BigInteger scale = bigPowerOfTen(precision);
        m_r.multiply(scale);
        m_s.multiply(scale);
    }

    // 5. Estimate k from the binary exponent; it is exact or one too low.
    m_k = int32_t(std::ceil((m_e + m_nbits - 1) * 0.3010299956639812 - 1e-10));
    if (m_k >= 0) {
        m_s.multiply(bigPowerOfTen(m_k));
    } else {
        const BigInteger scale = bigPowerOfTen(-m_k);
        m_r.multiply(scale);
        m_mPlus.multiply(scale);
        m_mMinus.multiply(scale);
    }

    // 6. Correct a low estimate; otherwise scale up for the first digit.
    if (reachesHigh()) {
        ++m_k;
    } else {
        m_r.multiplyAdd(10, 0);
        m_mPlus.multiplyAdd(10, 0);
        m_mMinus.multiplyAdd(10, 0);
    }
}

bool D2A::reachesHigh() const
{
    BigInteger sum = m_r;
    sum.add(m_mPlus);
    const int order = BigInteger::compare(sum, m_s);
    return m_highOk ? order >= 0 : order > 0;
}

int32_t D2A::nextDigit()
{
    if (m_finished)
        return -1;
    const int32_t quotient = int32_t(m_r.divideSmallQuotient(m_s));
    const int lowOrder = BigInteger::compare(m_r, m_mMinus);
    const bool low = m_lowOk ? lowOrder <= 0 : lowOrder < 0;
    const bool high = reachesHigh();
    if (low && high) {
        // Both neighbours' bounds reached: round the last digit by the
        // remainder, up on exactly half.
        m_finished = true;
        BigInteger twice = m_r;
        twice.shiftLeft(1);
        return BigInteger::compare(twice, m_s) >= 0 ? quotient + 1 : quotient;
    }
    if (low) {
        m_finished = true;
        return quotient;
    }
    if (high) {
        m_finished = true;
        return quotient + 1;
    }
    m_r.multiplyAdd(10, 0);
    m_mPlus.multiplyAdd(10, 0);
    m_mMinus.multiplyAdd(10, 0);
    return quotient;
}

} // namespace tvmplus
