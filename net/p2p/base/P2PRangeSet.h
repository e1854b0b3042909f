// net/p2p/base/P2PRangeSet.h
//
// P2PRangeSet: a set of unsigned 64-bit values (sequence numbers received,
// acknowledged, lost or sent) kept as closed ranges, in the form in which
// acknowledgements describe what arrived.
//
// Invariants:
//  1. The ranges are ascending and disjoint, and no two are adjacent (a
//     range ending at v is never followed by one starting at v + 1).
//  2. The list holds one reference to each range.
#pragma once

#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PRange.h"

#include <cstdint>

namespace p2p {

class P2PRangeSet : public P2PObject {
public:
    using RangeFunction = int (*)(uint64_t low, uint64_t high, void* userData);
    using ValueFunction = int (*)(uint64_t value, void* userData);

    P2PRangeSet();

    void add(uint64_t value) { addRange(value, value); }
    // Ignored when high < low.
    void addRange(uint64_t low, uint64_t high);
    void remove(uint64_t value) { removeRange(value, value); }
    void removeRange(uint64_t low, uint64_t high);
    bool contains(uint64_t value) const;

    // Nothing for a null set or the set itself.
    void addAll(const P2PRangeSet* other);
    // Subtracting the set from itself empties it; a null set changes nothing.
    void subtract(const P2PRangeSet* other);
    // Adds every value not in other (a null set counts as empty).
    void addComplement(const P2PRangeSet* other);
    // Keeps only the values also in other (a null set counts as empty).
    void intersect(const P2PRangeSet* other);
    void clear() { m_ranges.clear(); }

    // 0 when empty.
    uint64_t lowestValue() const;
    uint64_t highestValue() const;
    P2PRange* firstRange() const
    {
        return static_cast<P2PRange*>(static_cast<P2PObject*>(m_ranges.firstItem()));
    }
    P2PRange* lastRange() const
    {
        return static_cast<P2PRange*>(static_cast<P2PObject*>(m_ranges.lastItem()));
    }
    bool isEmpty() const { return m_ranges.count() == 0; }
    uint32_t rangeCount() const { return m_ranges.count(); }
    // The number of values; 2^64 - 1 for the whole range, whose count does
    // not fit.
    uint64_t valueCount() const;
    const P2PList& ranges() const { return m_ranges; }

    // Ascending, while the function answers non-zero; answers the last
    // result (1 when empty).
    int forEachRange(RangeFunction function, void* userData) const;
    // Every value ascending while bit 0 of the result is set; 1, or 0 when
    // stopped. A range ending at 2^64 - 1 ends there.
    int forEachValue(ValueFunction function, void* userData) const;

private:
    P2PRange* rangeAt(int32_t h) const
    {
        return static_cast<P2PRange*>(static_cast<P2PObject*>(m_ranges.itemAt(h)));
    }
    void insertRange(uint64_t low, uint64_t high, int32_t h, bool after);

    P2PList m_ranges;
};

} // namespace p2p
