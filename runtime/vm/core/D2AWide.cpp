// runtime/vm/core/D2AWide.cpp
#include "runtime/vm/core/D2AWide.h"

#include <bit>

namespace tvmplus {

namespace {

using Wide = unsigned __int128;

// 10^0 to 10^38, the powers of ten below 2^128.
struct PowersOfTen {
    Wide values[39];
    constexpr PowersOfTen()
        : values {}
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
    // The steps and their order are D2A's constructor's. The mantissa and
    // exponent are read from the bits (D2A's frexp gives the same for normal
    // numbers); zero and subnormals are left to D2A.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int32_t biased = int32_t(bits >> 52) & 0x7FF;
    if (biased == 0 || biased == 0x7FF)
        return false;
    const uint64_t f = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int32_t e = biased - 1075;
    const int32_t nbits = 53;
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
        if (!shiftLeft(r, e + (boundary ? 2 : 1)) || !shiftLeft(mPlus, e + (boundary ? 1 : 0))
            || !shiftLeft(mMinus, e))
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
    // D2A's estimate, ceil without the library call (|estimate| < 400).
    const double estimate = (e + nbits - 1) * 0.3010299956639812 - 1e-10;
    out.m_k = int32_t(estimate);
    if (estimate > double(out.m_k))
        ++out.m_k;
    if (out.m_k >= 0) {
        if (!multiplyByPowerOfTen(s, out.m_k))
            return false;
    } else if (!multiplyByPowerOfTen(r, -out.m_k) || !multiplyByPowerOfTen(mPlus, -out.m_k)
        || !multiplyByPowerOfTen(mMinus, -out.m_k)) {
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

} // namespace tvmplus
