// net/p2p/base/P2PRange.cpp
#include "net/p2p/base/P2PRange.h"

namespace p2p {

// Grows a closed range and tests whether it meets another; widening [1, 2] by [8, 9] gives [1, 9],
// gap included.
void P2PRange::widen(uint64_t a, uint64_t b)
{
    if (b < a)
        return;
    if (a < m_low)
        m_low = a;
    if (b > m_high)
        m_high = b;
}

bool P2PRange::touches(uint64_t a, uint64_t b) const
{
    // [5, 9] touches [10, 12] because 9 + 1 reaches 10, but not [11, 12].
    const uint64_t afterHigh = m_high == UINT64_MAX ? UINT64_MAX : m_high + 1;
    const uint64_t beforeLow = m_low == 0 ? 0 : m_low - 1;
    return afterHigh >= a && b >= beforeLow;
}

} // namespace p2p
