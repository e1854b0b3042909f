// runtime/workers/player/ChannelItemQueue.cpp
#include "runtime/workers/player/ChannelItemQueue.h"

#include <stdexcept>

namespace tvmplus {

ChannelItemQueue::ChannelItemQueue()
    : m_slots(kInitialCapacity)
{
}

uint32_t ChannelItemQueue::count() const
{
    if (!m_nonEmpty)
        return 0;
    // Equal indexes fall through to the wrapped case and give the full capacity. With 16 slots,
    // read 14 and write 3, the count is 3 + 16 - 14 = 5.
    if (m_write > m_read)
        return m_write - m_read;
    return m_write + capacity() - m_read;
}

void ChannelItemQueue::grow()
{
    // The limit is tested before any item moves, so a throw leaves the ring as it was.
    const uint64_t larger = uint64_t(capacity()) + kGrowth;
    if (larger > kMaxCapacity)
        throw std::length_error("message channel queue is full");
    std::vector<std::unique_ptr<TransferItem>> slots(larger);
    const uint32_t n = count();
    // Indexes wrap at the old capacity, so m_slots is replaced only afterwards. A full ring of 16
    // with read 5 moves slots 5 to 15 to 0 to 10, and slots 0 to 4 to 11 to 15; write becomes 16.
    for (uint32_t i = 0; i < n; ++i)
        slots[i] = std::move(m_slots[(m_read + i) % capacity()]);
    m_slots = std::move(slots);
    m_read = 0;
    m_write = n;
}

void ChannelItemQueue::enqueue(std::unique_ptr<TransferItem> item)
{
    if (m_nonEmpty && m_write == m_read)
        grow();
    m_slots[m_write] = std::move(item);
    m_write = (m_write + 1) % capacity();
    m_nonEmpty = true;
}

bool ChannelItemQueue::dequeue(std::unique_ptr<TransferItem>& item)
{
    if (!m_nonEmpty)
        return false;
    item = std::move(m_slots[m_read]);
    m_read = (m_read + 1) % capacity();
    // Indexes that meet after a removal mean empty; after an insertion they mean full.
    m_nonEmpty = m_read != m_write;
    return true;
}

} // namespace tvmplus
