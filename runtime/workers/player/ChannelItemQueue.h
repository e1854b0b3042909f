// runtime/workers/player/ChannelItemQueue.h
//
// ChannelItemQueue: the values waiting in a message channel, in arrival
// order. A ring of slots; a full ring grows by 16 slots and the values move
// to the front of the new ring in arrival order. A slot may hold no item:
// undefined travels as an empty slot.
//
// Invariant: read == write means empty while m_nonEmpty is clear and full
// while it is set.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/workers/TransferItem.h"

namespace tvmplus {

class ChannelItemQueue {
public:
    static constexpr uint32_t kInitialCapacity = 16;
    static constexpr uint32_t kGrowth = 16;
    // Slot counts stay within 29 bits.
    static constexpr uint32_t kMaxCapacity = (1u << 29) - 1;

    ChannelItemQueue();

    // Throws std::length_error when the ring cannot grow any further.
    void enqueue(std::unique_ptr<TransferItem> item);
    // False when empty; item then stays untouched.
    bool dequeue(std::unique_ptr<TransferItem>& item);
    uint32_t count() const;
    bool empty() const { return !m_nonEmpty; }
    uint32_t capacity() const { return uint32_t(m_slots.size()); }

private:
    void grow();

    std::vector<std::unique_ptr<TransferItem>> m_slots;
    uint32_t m_write = 0;
    uint32_t m_read = 0;
    bool m_nonEmpty = false;
};

} // namespace tvmplus
