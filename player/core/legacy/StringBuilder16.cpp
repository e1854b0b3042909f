// player/core/legacy/StringBuilder16.cpp
#include "player/core/legacy/StringBuilder16.h"

#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>
#include <limits>

// Collects UTF-16 units in one owned heap buffer that the append methods enlarge through reserve.
// Growth at least doubles a non-zero capacity, so repeated appends copy little; pointers from
// items() end with the next growth.
StringBuilder16::StringBuilder16(int32_t initialCapacity)
{
    reserve(initialCapacity);
}

StringBuilder16::~StringBuilder16()
{
    VHgc::systemFree(m_items);
}

// The copy moves m_count units whatever n is, so n must not be below the count.
void StringBuilder16::reserve(int64_t n)
{
    if (n < 0 || n > std::numeric_limits<int32_t>::max())
        VHgc::abortTooLargeAllocation();
    auto* items = static_cast<char16_t*>(
        VHgc::systemAlloc(size_t(n) * sizeof(char16_t) + (n == 0 ? 1 : 0), VHgc::kSystemAllocZero));
    if (m_count)
        std::memcpy(items, m_items, size_t(m_count) * sizeof(char16_t));
    VHgc::systemFree(m_items);
    m_items = items;
    m_capacity = int32_t(n);
}

void StringBuilder16::appendChar(char16_t unit)
{
    // Growth comes one unit early: with capacity 4 and count 3 the buffer becomes 8.
    if (m_count + 1 >= m_capacity)
        reserve(m_capacity == 0 ? 1 : int64_t(m_capacity) * 2);
    m_items[m_count++] = unit;
}

void StringBuilder16::appendChars(const char16_t* units, int32_t n)
{
    if (n <= 0)
        return;
    // Count 3, capacity 4 and ten new units reserve 10 + 8 = 18.
    if (int64_t(m_count) + n >= m_capacity)
        reserve(int64_t(n) + int64_t(m_capacity) * 2);
    std::memcpy(m_items + m_count, units, size_t(n) * sizeof(char16_t));
    m_count += n;
}

void StringBuilder16::appendString(const StringRep16* string)
{
    if (string)
        appendChars(string->getChars(), string->length());
}
