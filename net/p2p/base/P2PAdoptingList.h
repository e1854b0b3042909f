// net/p2p/base/P2PAdoptingList.h
//
// P2PAdoptingList: a P2PList that takes over the caller's reference to each
// item it is given (no retain) and releases the item when it leaves.
#pragma once

#include "net/p2p/base/P2PList.h"

namespace p2p {

class P2PAdoptingList : public P2PList {
public:
    P2PAdoptingList()
        : P2PList(nullptr, p2pReleaseItem)
    {
    }

    // Appends a non-null item and answers it; null for a null item or when
    // the append fails (the caller keeps its reference then).
    P2PObject* appendAndAdopt(P2PObject* item) { return item && append(item) >= 0 ? item : nullptr; }
};

} // namespace p2p
