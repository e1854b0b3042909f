// net/p2p/group/P2PIpMulticastStats.h
//
// P2PIpMulticastStats: what reached one stream of a group by the local
// network's IP multicast rather than over a link: fragments, their bytes,
// and the bytes' rate over a 5000 ms window. The group makes one when it
// binds a stream; the server hears the counts in its statistics report and
// the host reads all three in the stream's multicast information.
#pragma once

#include "net/p2p/P2PFlow.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PIpMulticastStats : public P2PObject {
public:
    explicit P2PIpMulticastStats(uint64_t now)
        : meter(now, 5000)
    {
    }
    // A fragment of length bytes arrived at now.
    void add(uint32_t length, uint64_t now)
    {
        fragments += 1;
        bytes += length;
        meter.add(length, now);
    }

    P2PRateMeter meter;
    uint64_t fragments = 0;
    uint64_t bytes = 0;
};

} // namespace p2p
