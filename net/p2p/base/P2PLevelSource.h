// net/p2p/base/P2PLevelSource.h
//
// P2PLevelSource: where a sorted set draws its node levels from. The set
// asks only for numbers from 0 to 2^31 - 1; it raises a node's level while
// a draw falls in the lowest third, so the levels follow a geometric
// distribution of ratio one third.
#pragma once

#include <cstdint>

namespace p2p {

class P2PLevelSource {
public:
    static constexpr uint32_t kMaximum = 0x7fffffff;

    virtual ~P2PLevelSource() = default;
    // A value from 0 to kMaximum.
    virtual uint32_t next() = 0;
};

} // namespace p2p
