// player/core/base/ArrayList.cpp
#include "player/core/base/ArrayList.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstring>

ArrayList::ArrayList()
{
    reserve(16);
}

ArrayList::~ArrayList()
{
    VHgc::systemFree(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void ArrayList::reserve(int32_t n)
{
    if (m_capacity >= n)
        return;
    // From 16 this gives 28 + 8 = 36, rounded down to 32, and from 32 it gives 64. From 0 it gives
    // only 8, so the constructor's request for 16 wins.
    const int64_t grown = ((int64_t(m_capacity) * 7 >> 2) + 8) & ~int64_t(7);
    const int64_t newCapacity = std::max<int64_t>(n, grown);
    // The byte limit also keeps newCapacity within int32_t for the narrowing below.
    if (newCapacity < 0 || uint64_t(newCapacity) * sizeof(void*) > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    void** items = static_cast<void**>(VHgc::systemAlloc(size_t(newCapacity) * sizeof(void*)));
    // On the constructor's call m_items is still null, which memcpy must not be given even for
    // zero bytes.
    if (m_count)
        std::memcpy(items, m_items, size_t(m_count) * sizeof(void*));
    VHgc::systemFree(m_items);
    m_items = items;
    m_capacity = int32_t(newCapacity);
}

// A stored null reads the same as a bad index; compare with count() to tell them apart.
void* ArrayList::get(int32_t index) const
{
    return index >= 0 && index < m_count ? m_items[index] : nullptr;
}

int32_t ArrayList::indexOf(const void* item) const
{
    // Stops at m_count, since slots beyond it may hold stale pointers; of duplicates, the lowest
    // index wins.
    for (int32_t i = 0; i < m_count; ++i)
        if (m_items[i] == item)
            return i;
    return -1;
}

void* ArrayList::set(int32_t index, void* item)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    void* old = m_items[index];
    m_items[index] = item;
    return old;
}

bool ArrayList::insertAt(int32_t index, void* item)
{
    // index == m_count is allowed and is how append adds at the end.
    if (index < 0 || index > m_count)
        return false;
    // Checked first because m_count + 1 would overflow in the next call.
    if (m_count == INT32_MAX)
        VHgc::abortTooLargeAllocation();
    reserve(m_count + 1);
    // Must follow reserve, which may replace m_items. The ranges overlap, hence memmove.
    std::memmove(m_items + index + 1, m_items + index, size_t(m_count - index) * sizeof(void*));
    m_items[index] = item;
    ++m_count;
    return true;
}

int32_t ArrayList::append(void* item)
{
    const int32_t index = m_count;
    return insertAt(index, item) ? index : -1;
}

void* ArrayList::removeAt(int32_t index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    void* item = m_items[index];
    // With 5 items, removing index 1 moves 3 pointers down. Capacity stays as it was.
    std::memmove(m_items + index, m_items + index + 1, size_t(m_count - index - 1) * sizeof(void*));
    --m_count;
    return item;
}
