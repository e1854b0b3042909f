// net/p2p/base/P2PMinStdRandom.h
//
// P2PMinStdRandom: the small deterministic generator of the library's
// non-secret choices (skip-list node levels, randomised choices of the
// session and group code); each user embeds its own. Never key material:
// that comes from P2PRandomSource.
//
// The minimal-standard generator: state = state x 16807 mod (2^31 - 1),
// worked out without division. Seeded with a value from 1 to 2^31 - 2 it
// never answers 0 nor more than 2^31 - 2.
#pragma once

#include "net/p2p/base/P2PLevelSource.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PMinStdRandom : public P2PObject, public P2PLevelSource {
public:
    // Seeded with the object's own address, so that embedded generators
    // differ without asking the system.
    P2PMinStdRandom();

    void setSeed(uint32_t value) { m_state = value; }
    uint32_t next() override;
    static constexpr uint32_t maximum() { return 0x7fffffff; }

private:
    uint32_t m_state;
};

} // namespace p2p
