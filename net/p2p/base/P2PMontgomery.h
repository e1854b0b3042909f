// net/p2p/base/P2PMontgomery.h
//
// P2PMontgomery: modular exponentiation for P2PBigNumber in Montgomery
// form with 64-bit limbs and a sliding window whose width grows with the
// exponent (1 bit up to 23-bit exponents, then 3, 4, 5 and 6).
//
// Works for one odd modulus n of k limbs: R = 2^(64k), n' = -n^-1 mod 2^64
// from the lowest limb by Newton's iteration, and R^2 mod n by division.
#pragma once

#include "net/p2p/base/P2PLimbs.h"

#include <cstdint>

namespace p2p {

class P2PBigNumber;

class P2PMontgomery {
public:
    // out = a^e mod n, for an odd positive n and e >= 0 (a negative e is
    // bad input). Answers a P2PBigNumber result code.
    static int power(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& e, const P2PBigNumber& n);

    static int windowBits(uint32_t exponentBits);

private:
    P2PMontgomery(const uint64_t* modulus, int32_t limbs);

    bool ok() const { return m_work.ok(); }
    // out = x y / R mod n; out may be x or y.
    void multiply(const uint64_t* x, const uint64_t* y, uint64_t* out);

    const uint64_t* m_modulus;
    int32_t m_limbs;
    uint64_t m_inverse;
    limbs::Scratch m_work;
};

} // namespace p2p
