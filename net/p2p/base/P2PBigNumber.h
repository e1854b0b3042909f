// net/p2p/base/P2PBigNumber.h
//
// P2PBigNumber: the small signed multi-precision integer under the
// library's Diffie-Hellman. A plain value (not reference counted): a sign,
// the number of 64-bit limbs allocated and the limbs, least significant
// first, in zero-filled storage from the library's calloc hook.
//
// Operations answer a result code, 0 for success; a failed operation
// leaves its output as it was. Outputs may be the same number as inputs.
// Storage given back is wiped first: these numbers hold private keys.
//
// A number is zero, or its sign is 1 or -1; a freshly initialised one has
// sign 0 (positive) and no limbs, and takes sign 1 when it first gets
// storage. Limbs above the value are zero.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace p2p {

class P2PBigNumber {
public:
    enum Result {
        kOk = 0,
        kNoStorage = 1,
        kBadInput = 4,
        kBufferTooSmall = 6,
        kNegativeResult = 8,
        kDivisionByZero = 10,
    };
    // Far above any prime the protocol uses (2048 bits are 32 limbs); a
    // request above it is refused as storage that cannot be had.
    static constexpr int32_t kMaxLimbs = 1 << 14;

    P2PBigNumber() = default;
    P2PBigNumber(const P2PBigNumber&) = delete;
    P2PBigNumber& operator=(const P2PBigNumber&) = delete;
    ~P2PBigNumber() { free(); }

    static void initialise(std::initializer_list<P2PBigNumber*> numbers);
    static void free(std::initializer_list<P2PBigNumber*> numbers);
    void free();

    int grow(int32_t limbs);
    int setInteger(int64_t value);
    int readBytes(const uint8_t* bytes, uint32_t count);
    // Right-aligned big-endian bytes in a zeroed buffer of *length bytes;
    // kBufferTooSmall with the needed length in *length when it is shorter.
    int writeBytes(uint8_t* buffer, uint32_t* length) const;
    uint32_t bitLength() const;
    bool isZero() const { return usedLimbs() == 0; }
    bool isNegative() const { return m_sign < 0 && !isZero(); }
    int32_t limbCount() const { return m_limbCount; }
    // The significant limbs: the limb count less the zero limbs on top.
    int32_t usedLimbs() const;
    uint64_t limb(int32_t index) const { return index < m_limbCount ? m_limbs[index] : 0; }
    bool bit(uint32_t index) const { return limb(int32_t(index / 64)) >> (index % 64) & 1; }

    int copy(const P2PBigNumber& from);
    // -1, 0 or 1.
    static int compare(const P2PBigNumber& a, const P2PBigNumber& b);
    static int compareMagnitudes(const P2PBigNumber& a, const P2PBigNumber& b);
    static int add(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b);
    static int subtract(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b);
    // |a| + |b|, and |a| - |b| (kNegativeResult when |a| < |b|): positive.
    static int addMagnitudes(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b);
    static int subtractMagnitudes(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b);
    static int multiplyByInteger(P2PBigNumber& out, const P2PBigNumber& a, uint64_t factor);
    static int shiftLeft(P2PBigNumber& out, const P2PBigNumber& a, uint32_t bits);
    static int shiftRight(P2PBigNumber& out, const P2PBigNumber& a, uint32_t bits);
    // a mod |b| in [0, |b|).
    static int remainder(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b);
    // a^e mod n for an odd positive n (kBadInput otherwise) and e >= 0.
    static int exponentiateModulo(
        P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& e, const P2PBigNumber& n);

    // The limbs of a number that already has storage, for the algorithms.
    uint64_t* limbs() { return m_limbs; }
    const uint64_t* limbs() const { return m_limbs; }
    // Sets the magnitude from limbs (count may be 0) and the sign to 1.
    int assignLimbs(const uint64_t* limbs, int32_t count);

private:
    // a + b with b taken to have the sign signB.
    static int addSigned(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b, int signB);

    int32_t m_sign = 0;
    int32_t m_limbCount = 0;
    uint64_t* m_limbs = nullptr;
};

} // namespace p2p
