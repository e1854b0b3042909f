// net/p2p/base/P2PMontgomery.cpp
#include "net/p2p/base/P2PMontgomery.h"

#include "net/p2p/base/P2PBigNumber.h"

#include <cstring>

namespace p2p {

namespace {

using Wide = unsigned __int128;

// -n^-1 mod 2^64 for odd n: n is its own inverse to 3 bits, and each step
// x = x (2 - n x) doubles the bits that are right.
uint64_t negatedInverse(uint64_t n)
{
    uint64_t x = n;
    for (int i = 0; i < 5; ++i)
        x *= 2 - n * x;
    return uint64_t(0) - x;
}

// One Montgomery product t = x y / R mod n over k limbs (t has k + 2),
// interleaving the multiplication and the reduction limb by limb: after
// x[i] y is added, m n with m = t[0] n' makes the lowest limb zero, and the
// sum moves down one limb as it is written. With the limb count fixed at
// compile time (16 and 32: the 1024- and 2048-bit groups) the inner loops
// unroll fully and the carries stay in registers; other counts run the same
// loops unrolled in part. t is the field's own scratch and never an operand,
// which is what lets its limbs stay in registers across the stores.
template <int kFixed>
void multiplyReduce(uint64_t* __restrict t, const uint64_t* x, const uint64_t* y, const uint64_t* n,
    uint64_t inverse, int32_t count)
{
    const int32_t k = kFixed ? kFixed : count;
    memset(t, 0, size_t(k + 2) * sizeof(uint64_t));
    for (int32_t i = 0; i < k; ++i) {
        const uint64_t xi = x[i];
        uint64_t carry = 0;
#pragma GCC unroll 32
        for (int32_t j = 0; j < k; ++j) {
            const Wide product = Wide(xi) * y[j] + t[j] + carry;
            t[j] = uint64_t(product);
            carry = uint64_t(product >> 64);
        }
        Wide top = Wide(t[k]) + carry;
        t[k] = uint64_t(top);
        t[k + 1] = uint64_t(top >> 64);
        const uint64_t m = t[0] * inverse;
        carry = uint64_t((Wide(m) * n[0] + t[0]) >> 64);
#pragma GCC unroll 32
        for (int32_t j = 1; j < k; ++j) {
            const Wide product = Wide(m) * n[j] + t[j] + carry;
            t[j - 1] = uint64_t(product);
            carry = uint64_t(product >> 64);
        }
        top = Wide(t[k]) + carry;
        t[k - 1] = uint64_t(top);
        t[k] = t[k + 1] + uint64_t(top >> 64);
    }
}

} // namespace

int P2PMontgomery::windowBits(uint32_t exponentBits)
{
    if (exponentBits <= 23)
        return 1;
    if (exponentBits <= 79)
        return 3;
    if (exponentBits <= 239)
        return 4;
    if (exponentBits <= 671)
        return 5;
    return 6;
}

P2PMontgomery::P2PMontgomery(const uint64_t* modulus, int32_t limbs)
    : m_modulus(modulus)
    , m_limbs(limbs)
    , m_inverse(negatedInverse(modulus[0]))
    , m_work(limbs + 2)
{
}

void P2PMontgomery::multiply(const uint64_t* x, const uint64_t* y, uint64_t* out)
{
    uint64_t* t = m_work.data();
    const int32_t k = m_limbs;
    if (k == 32)
        multiplyReduce<32>(t, x, y, m_modulus, m_inverse, k);
    else if (k == 16)
        multiplyReduce<16>(t, x, y, m_modulus, m_inverse, k);
    else
        multiplyReduce<0>(t, x, y, m_modulus, m_inverse, k);
    // Below 2n: one subtraction at most.
    if (t[k] || limbs::compare(t, m_modulus, k) >= 0)
        limbs::subtract(t, m_modulus, k);
    memcpy(out, t, size_t(k) * sizeof(uint64_t));
}

int P2PMontgomery::power(
    P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& e, const P2PBigNumber& n)
{
    const int32_t k = n.usedLimbs();
    if (!k || n.isNegative() || !(n.limb(0) & 1) || e.isNegative())
        return P2PBigNumber::kBadInput;
    const uint32_t exponentBits = e.bitLength();
    const int w = windowBits(exponentBits);
    const int32_t entries = w > 1 ? 1 + (1 << (w - 1)) : 1;

    P2PMontgomery field(n.limbs(), k);
    limbs::Scratch base(k);
    limbs::Scratch squared(k); // R^2 mod n
    limbs::Scratch result(k);
    limbs::Scratch table(entries * k);
    limbs::Scratch power(2 * k + 1); // 2^(128k) before its reduction
    if (!field.ok() || !base.ok() || !squared.ok() || !result.ok() || !table.ok() || !power.ok())
        return P2PBigNumber::kNoStorage;

    power[2 * k] = 1;
    if (!limbs::remainder(power.data(), 2 * k + 1, n.limbs(), k, squared.data()))
        return P2PBigNumber::kNoStorage;
    // a brought below n (negatives counted back from n).
    {
        P2PBigNumber reduced;
        if (const int code = P2PBigNumber::remainder(reduced, a, n))
            return code;
        memcpy(base.data(), reduced.limbs(), size_t(k) * sizeof(uint64_t));
    }
    uint64_t* aR = table.data();
    field.multiply(base.data(), squared.data(), aR);
    // The Montgomery one: R mod n = R^2 / R.
    limbs::Scratch one(k);
    if (!one.ok())
        return P2PBigNumber::kNoStorage;
    one[0] = 1;
    field.multiply(squared.data(), one.data(), result.data());
    if (w > 1) {
        // Entries 1.. hold a^(2^(w-1)) to a^(2^w - 1).
        uint64_t* first = table.data() + k;
        memcpy(first, aR, size_t(k) * sizeof(uint64_t));
        for (int i = 1; i < w; ++i)
            field.multiply(first, first, first);
        for (int32_t i = 2; i < entries; ++i)
            field.multiply(table.data() + (i - 1) * k, aR, table.data() + i * k);
    }

    for (int64_t bit = int64_t(exponentBits) - 1; bit >= 0;) {
        if (!e.bit(uint32_t(bit))) {
            field.multiply(result.data(), result.data(), result.data());
            --bit;
            continue;
        }
        if (bit + 1 < w) {
            // The exponent ends inside a window: its bits one at a time.
            for (; bit >= 0; --bit) {
                field.multiply(result.data(), result.data(), result.data());
                if (e.bit(uint32_t(bit)))
                    field.multiply(result.data(), aR, result.data());
            }
            break;
        }
        uint32_t window = 0;
        for (int i = 0; i < w; ++i) {
            window = window << 1 | uint32_t(e.bit(uint32_t(bit - i)));
            field.multiply(result.data(), result.data(), result.data());
        }
        const uint64_t* entry = w > 1 ? table.data() + (1 + window - (1u << (w - 1))) * k : aR;
        field.multiply(result.data(), entry, result.data());
        bit -= w;
    }
    // Out of Montgomery form.
    field.multiply(result.data(), one.data(), result.data());
    return out.assignLimbs(result.data(), k);
}

} // namespace p2p
