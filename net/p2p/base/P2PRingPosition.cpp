// net/p2p/base/P2PRingPosition.cpp
#include "net/p2p/base/P2PRingPosition.h"

#include "net/p2p/base/P2PByteOrder.h"

#include <cmath>

namespace p2p {

P2PRingPosition::P2PRingPosition(const P2PRingPosition& other)
    : P2PObject()
{
    *this = other;
}

P2PRingPosition& P2PRingPosition::operator=(const P2PRingPosition& other)
{
    for (int i = 0; i < kWords; ++i)
        m_words[i] = other.m_words[i];
    return *this;
}

void P2PRingPosition::setZero()
{
    for (uint32_t& word : m_words)
        word = 0;
}

void P2PRingPosition::setOne()
{
    setZero();
    m_words[kWords - 1] = 1;
}

void P2PRingPosition::setHalf()
{
    setZero();
    m_words[0] = 0x80000000u;
}

void P2PRingPosition::setMaximum()
{
    for (uint32_t& word : m_words)
        word = 0xffffffffu;
}

void P2PRingPosition::fromBytes(const uint8_t bytes[kBytes])
{
    for (int k = 0; k < kWords; ++k)
        m_words[k] = p2pReadBigEndian32(bytes + 4 * k);
}

void P2PRingPosition::toBytes(uint8_t out[kBytes]) const
{
    for (int k = 0; k < kWords; ++k)
        p2pWriteBigEndian32(m_words[k], out + 4 * k);
}

void P2PRingPosition::add(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition& out)
{
    bool carry = false;
    for (int i = kWords - 1; i >= 0; --i) {
        const uint32_t x = a.m_words[i];
        const uint32_t sum = x + b.m_words[i] + (carry ? 1u : 0u);
        carry = carry ? sum <= x : sum < x;
        out.m_words[i] = sum;
    }
}

void P2PRingPosition::negate(const P2PRingPosition& a, P2PRingPosition& out)
{
    P2PRingPosition complement;
    for (int i = 0; i < kWords; ++i)
        complement.m_words[i] = ~a.m_words[i];
    P2PRingPosition one;
    one.setOne();
    add(complement, one, out);
}

void P2PRingPosition::subtract(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition& out)
{
    P2PRingPosition negated;
    negate(b, negated);
    add(a, negated, out);
}

void P2PRingPosition::halve(const P2PRingPosition& a, P2PRingPosition& out)
{
    uint32_t carried = 0;
    for (int i = 0; i < kWords; ++i) {
        const uint32_t word = a.m_words[i];
        out.m_words[i] = word >> 1 | carried;
        carried = word << 31;
    }
}

bool P2PRingPosition::less(const P2PRingPosition& a, const P2PRingPosition& b)
{
    for (int i = 0; i < kWords; ++i) {
        if (a.m_words[i] != b.m_words[i])
            return a.m_words[i] < b.m_words[i];
    }
    return false;
}

bool P2PRingPosition::equal(const P2PRingPosition& a, const P2PRingPosition& b)
{
    for (int i = 0; i < kWords; ++i) {
        if (a.m_words[i] != b.m_words[i])
            return false;
    }
    return true;
}

bool P2PRingPosition::isZero(const P2PRingPosition& a)
{
    for (uint32_t word : a.m_words) {
        if (word)
            return false;
    }
    return true;
}

void P2PRingPosition::distance(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition& out)
{
    subtract(a, b, out);
    if (out.m_words[0] & 0x80000000u)
        negate(out, out);
}

bool P2PRingPosition::withinArc(const P2PRingPosition& p, const P2PRingPosition& q, const P2PRingPosition& r)
{
    P2PRingPosition toR;
    P2PRingPosition toQ;
    subtract(r, p, toR);
    subtract(q, p, toQ);
    return !less(toQ, toR);
}

double P2PRingPosition::toFraction(const P2PRingPosition& a)
{
    double fraction = 0;
    for (int i = kWords - 1; i >= 0; --i)
        fraction = std::ldexp(fraction + a.m_words[i], -32);
    return fraction;
}

void P2PRingPosition::fromFraction(double x, P2PRingPosition& out)
{
    if (!(x > 0)) {
        out.setZero();
        return;
    }
    if (x >= 1) {
        out.setMaximum();
        return;
    }
    for (int i = 0; i < kWords; ++i) {
        const double scaled = std::ldexp(x, 32);
        const double word = std::floor(scaled);
        out.m_words[i] = uint32_t(word);
        x = scaled - word;
    }
}

} // namespace p2p
