// net/p2p/base/P2PCountedRangeSet.h
//
// P2PCountedRangeSet: counts how many times each unsigned 64-bit value was
// added (how often a fragment was sent), keeping the values in ranges of
// one count each.
//
// Invariants:
//  1. The ranges are ascending and disjoint; neighbours may be adjacent
//     (they differ in count, or were added apart).
//  2. Every value of a range was added exactly its count times.
//  3. The list holds one reference to each range.
#pragma once

#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PRange.h"

#include <cstdint>

namespace p2p {

class P2PRangeSet;

class P2PCountedRangeSet : public P2PObject {
public:
    P2PCountedRangeSet();

    // Adds one to the count of every value in [low, high]; ignored when
    // high < low.
    void addRange(uint64_t low, uint64_t high);
    // addRange for every range of other; nothing for null.
    void addAll(const P2PRangeSet* other);
    void clear() { m_ranges.clear(); }

    // Appends to output, in ascending order, P2PCountedRanges that cover the
    // ranges of ranges exactly: each overlap with a counted range carries
    // its count, the values counted nowhere 0. The list keeps them by its own
    // callbacks: one that retains nothing adopts them.
    void countsOf(const P2PRangeSet* ranges, P2PList* output) const;
    static int32_t countOf(const P2PCountedRange* range) { return range->count(); }

    const P2PList& ranges() const { return m_ranges; }

private:
    P2PCountedRange* rangeAt(int32_t h) const
    {
        return static_cast<P2PCountedRange*>(static_cast<P2PObject*>(m_ranges.itemAt(h)));
    }
    void insertRange(uint64_t low, uint64_t high, int32_t count, int32_t h, bool after);

    P2PList m_ranges;
};

} // namespace p2p
