// net/p2p/overlay/P2POverlayRing.cpp
#include "net/p2p/overlay/P2POverlayRing.h"

#include "net/p2p/base/P2PCountedRangeSet.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PRangeSet.h"

#include <algorithm>
#include <numeric>

namespace p2p {

// Does the position arithmetic and the choices of an overlay on plain values, with no state kept
// between calls. p2pClockwise gives the modular difference on which the coverage and the member
// estimate build. The arc that p2pCoverage yields has the form p2pRouteChoice takes as start and
// end. Coverage and estimate read neighbours by their place in the ring, so the caller must pass
// it sorted clockwise from own.
void p2pClockwise(const P2PRingPosition& a, const P2PRingPosition& b, P2PRingPosition* out)
{
    P2PRingPosition::subtract(b, a, *out);
}

void p2pCoverage(const P2PRingPosition& own, bool nearestMode, const std::vector<P2PRingEntry>& ring,
    P2PRingPosition* start, P2PRingPosition* end)
{
    if (!nearestMode) {
        *start = own;
        *end = own;
        return;
    }
    // In ring order the first nearest-mode entry is the closest clockwise and the last is the
    // closest the other way. A single such entry fills both roles: own at 0 and a neighbour at 0.5
    // give the arc from 0.75 to 0.25.
    const P2PRingEntry* first = nullptr;
    const P2PRingEntry* last = nullptr;
    for (const P2PRingEntry& entry : ring) {
        if (!entry.nearest)
            continue;
        if (!first)
            first = &entry;
        last = &entry;
    }
    P2PRingPosition half;
    half.setHalf();
    if (!first) {
        P2PRingPosition one;
        one.setOne();
        // The end lies one position before the start, so the arc takes in the full ring. Equal
        // ends would cover one position, as in exact mode.
        P2PRingPosition::add(own, half, *start);
        P2PRingPosition::subtract(*start, one, *end);
        return;
    }
    P2PRingPosition gap, halfGap;
    p2pClockwise(last->address, own, &gap);
    P2PRingPosition::halve(gap, halfGap);
    P2PRingPosition::subtract(own, halfGap, *start);
    p2pClockwise(own, first->address, &gap);
    P2PRingPosition::halve(gap, halfGap);
    P2PRingPosition::add(own, halfGap, *end);
}

double p2pEstimatedMembers(const std::vector<P2PRingEntry>& ring)
{
    const size_t n = ring.size();
    if (n <= 3)
        return double(n + 1);
    // This arc passes through own and spans four gaps between members, so 4 / f such gaps fill the
    // ring. A zero arc would divide by zero and falls back to n + 1.
    P2PRingPosition arc;
    p2pClockwise(ring[n - 2].address, ring[1].address, &arc);
    const double f = P2PRingPosition::toFraction(arc);
    return f == 0 ? double(n + 1) : 4 / f + 1;
}

int32_t p2pRouteChoice(const P2PRingPosition& own, bool nearestMode, const std::vector<P2PRingEntry>& ring,
    const P2PRingPosition& target, const P2PRingPosition& start, const P2PRingPosition& end)
{
    P2PRingPosition best;
    best.setMaximum();
    bool here = false;
    if (P2PRingPosition::withinArc(start, end, target)
        && (nearestMode || P2PRingPosition::equal(target, own))) {
        // Own competes with its distance, so a tie with a nearest-mode neighbour stays here.
        P2PRingPosition::distance(target, own, best);
        here = true;
    }
    int32_t choice = kP2PRouteNone;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (!P2PRingPosition::withinArc(start, end, ring[i].address))
            continue;
        P2PRingPosition d;
        P2PRingPosition::distance(target, ring[i].address, d);
        // A neighbour in exact mode takes only what is addressed to it.
        if ((ring[i].nearest && P2PRingPosition::less(d, best)) || P2PRingPosition::isZero(d)) {
            choice = int32_t(i);
            best = d;
        }
    }
    if (choice >= 0)
        return choice;
    return here ? kP2PRouteHere : kP2PRouteNone;
}

std::vector<size_t> p2pServingSelection(const std::vector<double>& rates, const std::vector<uint32_t>& draws,
    uint32_t rateCount, uint32_t randomCount)
{
    std::vector<size_t> order(rates.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Only indices are sorted, so draws needs an entry for each rate.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rates[a] < rates[b]; });
    const size_t taken = std::min<size_t>(rateCount, order.size());
    std::vector<size_t> chosen(order.begin(), order.begin() + ptrdiff_t(taken));
    std::vector<size_t> rest(order.begin() + ptrdiff_t(taken), order.end());
    std::stable_sort(rest.begin(), rest.end(), [&](size_t a, size_t b) { return draws[a] < draws[b]; });
    for (size_t i = 0; i < rest.size() && i < randomCount; ++i)
        chosen.push_back(rest[i]);
    return chosen;
}

uint64_t p2pRarestFirst(const P2PCountedRangeSet& holders, const P2PRangeSet& candidates)
{
    P2PList counted(p2pRetainItem, p2pReleaseItem);
    holders.countsOf(&candidates, &counted);
    // While best is -1 no range has been counted, and the lowest candidate is the answer.
    int32_t best = -1;
    uint64_t index = candidates.lowestValue();
    for (int32_t h = counted.nextHandle(0); h > 0; h = counted.nextHandle(h)) {
        const P2PCountedRange* range
            = static_cast<const P2PCountedRange*>(static_cast<P2PObject*>(counted.itemAt(h)));
        if (best < 0 || range->count() < best) {
            best = range->count();
            index = range->low();
        }
    }
    return index;
}

} // namespace p2p
