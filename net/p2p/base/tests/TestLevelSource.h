// net/p2p/base/tests/TestLevelSource.h: level sources for the sorted-set
// tests: a seeded generator, and one that always raises the level.
#pragma once

#include "net/p2p/base/P2PLevelSource.h"

#include <cstdint>

namespace p2p {

class SeededLevelSource : public P2PLevelSource {
public:
    explicit SeededLevelSource(uint64_t seed)
        : m_state(seed | 1)
    {
    }
    uint32_t next() override
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return uint32_t(m_state >> 33);
    }

private:
    uint64_t m_state;
};

class AlwaysRaisingLevelSource : public P2PLevelSource {
public:
    uint32_t next() override { return 0; }
};

} // namespace p2p
