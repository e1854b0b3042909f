// runtime/vm/core/D2AWide.cpp
#include "runtime/vm/core/D2AWide.h"

#include <cmath>

namespace tvmplus {

namespace {

using Wide = unsigned __int128;

// 10^0 to 10^38, the powers of ten below 2^128.
struct PowersOfTen {
    Wide values[39];
    constexpr PowersOfTen() : values{}
    {
        Wide power = 1;
        for (Wide& value : values) {
            value = power;
            power *= 10;
        }
    }
};
constexpr PowersOfTen kPowersOfTen;

// a *= 10^exponent; false on overflow.
bool multiplyByPowerOfTen(Wide& a, int32_t exponent)
{
    if (exponent < 0 || exponent > 38)
        return false;
    return !__builtin_mul_overflow(a, kPowersOfTen.values[exponent], &a);
}

// a <<= bits; false on overflow.
bool shiftLeft(Wide& a, int32_t bits)
{
    if (bits >= 128)
        return a == 0;
    if (bits > 0 && (a >> (128 - bits)) != 0)
        return false;
    a <<= bits;
    return true;
}

constexpr Wide kLargestDivisor = Wide(1) << 121;

} // namespace

bool D2AWide::create(double value, bool fixedMode, int32_t precision, D2AWide& out)
{
    // The steps and their order are D2A's constructor's.
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    const uint64_t f = uint64_t(std::ldexp(mantissa, 53));
    const int32_t e = exponent - 53;
    const int32_t nbits = f ? 64 - __builtin_clzll(f) : 1;
    out.m_lowOk = out.m_highOk = fixedMode || (f & 1) == 0;

    const bool boundary = f == (uint64_t(1) << 52);
    Wide& r = out.m_r;
    Wide& s = out.m_s;
    Wide& mPlus = out.m_mPlus;
    Wide& mMinus = out.m_mMinus;
    if (e >= 0) {
        r = f;
        s = boundary ? 4 : 2;
        mPlus = 1;
        mMinus = 1;
        if (!shiftLeft(r, e + (boundary ? 2 : 1)) || !shiftLeft(mPlus, e + (boundary ? 1 : 0)) ||
            !shiftLeft(mMinus, e))
            return false;
    } else {
        r = Wide(f) << (boundary ? 2 : 1);
        s = 1;
        mPlus = boundary ? 2 : 1;
        mMinus = 1;
        if (!shiftLeft(s, (boundary ? 2 : 1) - e))
            return false;
    }
    if (fixedMode && precision > 0) {
        if (!multiplyByPowerOfTen(r, precision) || !multiplyByPowerOfTen(s, precision))
            return false;
    }
    out.m_k = int32_t(std::ceil((e + nbits - 1) * 0.3010299956639812 - 1e-10));
    if (out.m_k >= 0) {
        if (!multiplyByPowerOfTen(s, out.m_k))
            return false;
    } else if (!multiplyByPowerOfTen(r, -out.m_k) || !multiplyByPowerOfTen(mPlus, -out.m_k) ||
               !multiplyByPowerOfTen(mMinus, -out.m_k)) {
        return false;
    }
    if (s >= kLargestDivisor || r >= 10 * s)
        return false;
    if (out.reachesHigh()) {
        ++out.m_k;
    } else {
        r *= 10;
        mPlus *= 10;
        mMinus *= 10;
    }
    out.m_finished = false;
    return true;
}

int32_t D2AWide::nextDigit()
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
