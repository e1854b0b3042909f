// net/p2p/base/P2PDictionary.h
//
// P2PDictionary: a unique sorted set of key/value pairs, ordered by the
// comparator over their keys; setting an existing key replaces (and
// releases) its pair.
#pragma once

#include "net/p2p/base/P2PUniqueSortedSet.h"

namespace p2p {

class P2PPair;

class P2PDictionary : public P2PUniqueSortedSet {
public:
    using PairFunction = int (*)(const void* key, P2PObject* value, void* userData);
    using SafePairFunction = bool (*)(const void* key, P2PObject* value, void* userData);

    P2PDictionary(P2PComparator::Function less, P2PComparator::Function equal)
        : P2PUniqueSortedSet(less, equal, p2pRetainItem, p2pReleaseItem)
    {
    }

    // A pair's key is its first member.
    const void* keyOf(const void* item) const override;
    // A new pair (count 1) of the key and the value.
    virtual P2PObject* makePair(const void* key, P2PObject* value);

    P2PObject* get(const void* key) const;
    // Note the order, value first. 1, or 0 when node storage fails.
    int set(P2PObject* value, const void* key);
    using P2PSortedSet::remove;

    // In key order while the result's bit 0 is set; answers the last result.
    int forEach(PairFunction function, void* userData) const;
    // Over a snapshot, stopping at the first false.
    void forEachSafely(SafePairFunction function, void* userData) const;

protected:
    // The value an item holds (a pair's second member).
    virtual P2PObject* valueOf(const void* item) const;
};

} // namespace p2p
