// net/p2p/base/P2PMinStdRandom.cpp
#include "net/p2p/base/P2PMinStdRandom.h"

namespace p2p {

P2PMinStdRandom::P2PMinStdRandom()
    : m_state(uint32_t(uintptr_t(this)))
{
}

uint32_t P2PMinStdRandom::next()
{
    // 2^31 = 1 modulo 2^31 - 1: the high bits of the product fold back onto
    // the low ones.
    const uint32_t low = m_state & 0xffff;
    const uint32_t product = (m_state >> 16) * 16807u;
    uint32_t x = low * 16807u + ((product & 0x7fff) << 16) + (product >> 15);
    if (x >= 0x80000000u)
        x -= 0x7fffffffu;
    m_state = x;
    return x;
}

} // namespace p2p
