// platform/ios/services/GrowableArray.cpp
#include "platform/ios/services/GrowableArray.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

namespace tvmplus {

namespace {

constexpr uint32_t kFirstCapacity = 8;
// Doubling past this would overflow the 32-bit capacity.
constexpr uint32_t kMostCapacity = 0x40000000u;

} // namespace

void GrowableArray::freeAll()
{
    m_count = 0;
    if (m_items)
        VHgc::systemFree(m_items);
    m_items = nullptr;
    m_capacity = 0;
}

void GrowableArray::append(uint32_t item)
{
    if (m_count == m_capacity) {
        if (m_capacity >= kMostCapacity)
            VHgc::abortTooLargeAllocation();
        const uint32_t capacity = m_capacity ? m_capacity * 2 : kFirstCapacity;
        auto* items = static_cast<uint32_t*>(VHgc::systemAlloc(size_t(capacity) * sizeof(uint32_t)));
        if (m_count)
            std::memcpy(items, m_items, size_t(m_count) * sizeof(uint32_t));
        if (m_items)
            VHgc::systemFree(m_items);
        m_items = items;
        m_capacity = capacity;
    }
    m_items[m_count++] = item;
}

} // namespace tvmplus
