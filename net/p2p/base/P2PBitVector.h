// net/p2p/base/P2PBitVector.h
//
// P2PBitVector: a resizable set of bits. Bit i is the bit of value
// 2^(i mod 8) in byte i / 8 (least significant first).
//
// Invariants:
//  1. bits holds ceil(bit count / 8) bytes from the library's hooks (null
//     while that is 0 and nothing was ever allocated).
//  2. The bits above the bit count in the last byte are 0.
//  3. A failed operation answers 0 and keeps the old state.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PBitVector : public P2PObject {
public:
    // Both abort the process when storage fails; the second also when the
    // source is null with a non-zero count.
    explicit P2PBitVector(uint64_t bitCount);
    P2PBitVector(const void* bytes, uint32_t count);
    ~P2PBitVector() override;

    // As the second constructor, answering 0 instead of aborting.
    int assignBytes(const void* bytes, uint32_t count);
    int setBitCount(uint64_t bitCount);

    uint64_t bitCount() const { return m_bitCount; }
    uint64_t byteCount() const { return bytesFor(m_bitCount); }
    uint8_t* bits() const { return m_bits; }

    int setBit(bool value, uint64_t index);
    bool testBit(uint64_t index) const;

private:
    static uint64_t bytesFor(uint64_t bitCount) { return bitCount / 8 + (bitCount % 8 ? 1 : 0); }

    uint8_t* m_bits = nullptr;
    uint64_t m_bitCount = 0;
};

} // namespace p2p
