// net/p2p/base/P2PUniqueSortedSet.h
//
// P2PUniqueSortedSet: a sorted set in which an inserted item replaces a
// stored item with an equal key.
#pragma once

#include "net/p2p/base/P2PSortedSet.h"

namespace p2p {

class P2PUniqueSortedSet : public P2PSortedSet {
public:
    P2PUniqueSortedSet(P2PComparator::Function less, P2PComparator::Function equal, P2PItemCallback retain,
        P2PItemCallback release)
        : P2PSortedSet(less, equal, retain, release, true)
    {
    }
};

} // namespace p2p
