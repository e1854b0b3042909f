// net/p2p/base/P2PWeightedList.cpp
#include "net/p2p/base/P2PWeightedList.h"

namespace p2p {

// Moves the total along with each successful insert and each removal; an item's weight must stay
// constant while it is listed.
int32_t P2PWeightedList::insert(void* item, int32_t h, bool after)
{
    const int32_t handle = P2PList::insert(item, h, after);
    if (handle >= 0)
        m_total += uint32_t(m_weight(item));
    return handle;
}

int P2PWeightedList::remove(int32_t h)
{
    // Weighed before the base class removes it, while the handle still leads to the item.
    if (h >= 2 && isValidHandle(h))
        m_total -= uint32_t(m_weight(itemAt(h)));
    return P2PList::remove(h);
}

} // namespace p2p
