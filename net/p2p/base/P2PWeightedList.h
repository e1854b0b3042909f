// net/p2p/base/P2PWeightedList.h
//
// P2PWeightedList: a P2PList that keeps the running total of its items'
// weights (a send queue's bytes): an insert adds the item's weight once it
// succeeded, a remove subtracts it before the item leaves.
#pragma once

#include "net/p2p/base/P2PList.h"

#include <cstdint>

namespace p2p {

class P2PWeightedList : public P2PList {
public:
    using WeightFunction = int32_t (*)(const void* item);

    P2PWeightedList(
        WeightFunction weight, P2PItemCallback retain = nullptr, P2PItemCallback release = nullptr)
        : P2PList(retain, release)
        , m_weight(weight)
    {
    }
    // The items leave through this class's remove, so the total follows.
    ~P2PWeightedList() override { clear(); }

    int32_t insert(void* item, int32_t h, bool after) override;
    int remove(int32_t h) override;

    int32_t totalWeight() const { return int32_t(m_total); }

private:
    WeightFunction m_weight;
    uint32_t m_total = 0; // wraps as a signed 32-bit total would, without overflow
};

} // namespace p2p
