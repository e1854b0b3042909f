// net/p2p/base/P2PRingPosition.h
//
// P2PRingPosition: a place on the group overlay's ring of 2^256 positions
// (a 256-bit digest read as an unsigned number). Peers and keys are routed
// by distance along the ring, so every operation wraps at 2^256.
//
// Words: eight 32-bit words, word 0 the most significant. The 32-byte form
// is the same number big-endian, the first byte the most significant.
//
// Operands and results may be the same object.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PRingPosition : public P2PObject {
public:
    static constexpr int kWords = 8;
    static constexpr int kBytes = 32;

    P2PRingPosition() = default;
    P2PRingPosition(const P2PRingPosition& other);
    P2PRingPosition& operator=(const P2PRingPosition& other);

    void setZero();
    void setOne();
    // 2^255: the point opposite zero.
    void setHalf();
    // 2^256 - 1.
    void setMaximum();

    void fromBytes(const uint8_t bytes[kBytes]);
    void toBytes(uint8_t out[kBytes]) const;

    uint32_t word(int index) const { return m_words[index]; }

    static void add(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition& out);
    static void negate(const P2PRingPosition& a, P2PRingPosition& out);
    static void subtract(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition& out);
    static void halve(const P2PRingPosition& a, P2PRingPosition& out);
    static bool less(const P2PRingPosition& a, const P2PRingPosition& b);
    static bool equal(const P2PRingPosition& a, const P2PRingPosition& b);
    static bool notEqual(const P2PRingPosition& a, const P2PRingPosition& b) { return !equal(a, b); }
    static bool isZero(const P2PRingPosition& a);
    // The shorter way along the ring between a and b, at most 2^255.
    static void distance(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition& out);
    // Whether r lies on the arc running upward from p to q, both ends in.
    static bool withinArc(const P2PRingPosition& p, const P2PRingPosition& q, const P2PRingPosition& r);
    // a / 2^256, in [0, 1).
    static double toFraction(const P2PRingPosition& a);
    // x <= 0 gives zero and x >= 1 the maximum.
    static void fromFraction(double x, P2PRingPosition& out);

private:
    uint32_t m_words[kWords] = {};
};

} // namespace p2p
