// net/p2p/overlay/P2POverlayRing.h
//
// The ring arithmetic of an overlay, apart from its tables: the part of the
// ring this node covers, the member-count estimate, the routing choice,
// the connection back-off and the choice of neighbours that may request
// objects. Positions are 256-bit; cw(a, b) is (b - a) mod 2^256.
#pragma once

#include "net/p2p/base/P2PRingPosition.h"

#include <cstdint>
#include <vector>

namespace p2p {

struct P2PRingEntry {
    P2PRingPosition address;
    bool nearest = false;
};

// The clockwise distance from a to b.
void p2pClockwise(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition* out);

// ring: the connected neighbours in ring order from own. Exact mode covers
// own alone; nearest mode reaches half way to the nearest nearest-mode
// neighbour on each side, the whole ring from half way round without one.
void p2pCoverage(const P2PRingPosition& own, bool nearestMode, const std::vector<P2PRingEntry>& ring,
    P2PRingPosition* start, P2PRingPosition* end);

// n + 1 for up to 3 neighbours; else 4 / f + 1, f the fraction of the ring
// from the second-last neighbour round to the second.
double p2pEstimatedMembers(const std::vector<P2PRingEntry>& ring);

// The neighbour (its index in ring) a message for target within the arc
// from start to end goes to; kDeliverHere, or kNoRoute.
enum : int32_t { kP2PRouteHere = -1, kP2PRouteNone = -2 };
int32_t p2pRouteChoice(const P2PRingPosition& own, bool nearestMode, const std::vector<P2PRingEntry>& ring,
    const P2PRingPosition& target, const P2PRingPosition& start, const P2PRingPosition& end);

// Seconds to wait after a failed attempt, doubling up to 900; a
// connection resets it to 64.
constexpr uint32_t kP2PFirstBackOff = 64;
constexpr uint32_t kP2PMaxBackOff = 900;
inline uint32_t p2pNextBackOff(uint32_t backOff)
{
    return backOff * 2 < kP2PMaxBackOff ? backOff * 2 : kP2PMaxBackOff;
}

// The serving selection: the rateCount candidates of the lowest rate
// (stable among equals), then randomCount of the rest by the smallest
// random draw. Answers the chosen indices.
std::vector<size_t> p2pServingSelection(const std::vector<double>& rates, const std::vector<uint32_t>& draws,
    uint32_t rateCount = 3, uint32_t randomCount = 1);

class P2PCountedRangeSet;
class P2PRangeSet;

// Rarest first: among the candidate ranges counted by how many neighbours
// hold them, the start of the first range of the smallest count.
uint64_t p2pRarestFirst(const P2PCountedRangeSet& holders, const P2PRangeSet& candidates);

} // namespace p2p
