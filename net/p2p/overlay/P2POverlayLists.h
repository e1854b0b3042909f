// net/p2p/overlay/P2POverlayLists.h: the small list moves the overlay's
// tables share (a value taken out, moved to either end) and the way every
// holder lets a flow go: closed, its later events without a context.
#pragma once

#include <algorithm>
#include <vector>

namespace p2p {

template <typename T> bool p2pEraseValue(std::vector<T*>& list, T* value)
{
    auto at = std::find(list.begin(), list.end(), value);
    if (at == list.end())
        return false;
    list.erase(at);
    return true;
}

template <typename T> void p2pMoveToEnd(std::vector<T*>& list, T* value)
{
    p2pEraseValue(list, value);
    list.push_back(value);
}

template <typename T> void p2pMoveToFront(std::vector<T*>& list, T* value)
{
    p2pEraseValue(list, value);
    list.insert(list.begin(), value);
}

template <typename Flow> void p2pDropFlow(Flow** flow)
{
    if (!*flow)
        return;
    Flow* held = *flow;
    *flow = nullptr;
    held->setUserContext(nullptr);
    held->close();
    held->release();
}

} // namespace p2p
