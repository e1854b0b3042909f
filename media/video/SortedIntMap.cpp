// media/video/SortedIntMap.cpp: the sorted integer map.
#include "media/video/SortedIntMap.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

namespace {

// Takes 64 bits so that grow can pass a doubled capacity before it is narrowed.
void checkCapacity(int64_t capacity)
{
    if (capacity < 0 || capacity >= SortedIntMap::kCapacityLimit)
        VHgc::abortTooLargeAllocation();
}

} // namespace

void SortedIntMap::init(int32_t capacity)
{
    checkCapacity(capacity);
    m_capacity = capacity;
    m_count = 0;
    // With no arrays, count equals capacity at 0, so the first put calls grow, which makes room
    // for 4.
    if (capacity == 0)
        return;
    m_keys = static_cast<int32_t*>(VHgc::systemAlloc(size_t(capacity) * sizeof(int32_t)));
    m_values = static_cast<void**>(VHgc::systemAlloc(size_t(capacity) * sizeof(void*)));
}

SortedIntMap::~SortedIntMap()
{
    if (m_keys)
        VHgc::systemFree(m_keys);
    if (m_values)
        VHgc::systemFree(m_values);
    m_keys = nullptr;
    m_values = nullptr;
    m_capacity = 0;
    m_count = 0;
}

// Adds capacity only; count and order stay, so an index found before the call is still right after
// it. Each old array is freed only once its elements are copied. Doubling from 2^28 reaches the
// limit and aborts.
void SortedIntMap::grow()
{
    // Doubling in 64 bits, so that a capacity near the limit cannot wrap
    // past the check.
    const int64_t next = m_capacity == 0 ? 4 : int64_t(m_capacity) * 2;
    checkCapacity(next);
    m_capacity = int32_t(next);
    auto* keys = static_cast<int32_t*>(VHgc::systemAlloc(size_t(next) * sizeof(int32_t)));
    if (m_count)
        std::memcpy(keys, m_keys, size_t(m_count) * sizeof(int32_t));
    if (m_keys)
        VHgc::systemFree(m_keys);
    m_keys = keys;
    auto* values = static_cast<void**>(VHgc::systemAlloc(size_t(next) * sizeof(void*)));
    if (m_count)
        std::memcpy(values, m_values, size_t(m_count) * sizeof(void*));
    if (m_values)
        VHgc::systemFree(m_values);
    m_values = values;
}

// Everything below lo is smaller than key and everything above hi is greater, so when they cross
// lo is the insertion point. In 10, 20, 30 a search for 25 tries 20, then 30, and answers 2. An
// empty map answers 0.
int32_t SortedIntMap::search(int32_t key, bool* found) const
{
    int32_t lo = 0;
    int32_t hi = m_count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (m_keys[mid] < key)
            lo = mid + 1;
        else if (m_keys[mid] > key)
            hi = mid - 1;
        else {
            *found = true;
            return mid;
        }
    }
    *found = false;
    return lo;
}

void* SortedIntMap::put(int32_t key, void* value)
{
    // Keys arriving in ascending order append without a search.
    if (m_count == 0 || m_keys[m_count - 1] < key) {
        if (m_count == m_capacity)
            grow();
        m_keys[m_count] = key;
        m_values[m_count] = value;
        ++m_count;
        return nullptr;
    }
    bool found = false;
    const int32_t at = search(key, &found);
    // A replacement needs no room, so it comes before the capacity check and cannot cause growth.
    if (found) {
        void* old = m_values[at];
        m_values[at] = value;
        return old;
    }
    if (m_count == m_capacity)
        grow();
    // The tail moves up one place in both arrays, keeping each value beside its key; source and
    // target overlap, hence memmove.
    std::memmove(m_keys + at + 1, m_keys + at, size_t(m_count - at) * sizeof(int32_t));
    std::memmove(m_values + at + 1, m_values + at, size_t(m_count - at) * sizeof(void*));
    m_keys[at] = key;
    m_values[at] = value;
    ++m_count;
    return nullptr;
}

bool SortedIntMap::contains(int32_t key) const
{
    bool found = false;
    search(key, &found);
    return found;
}

int32_t SortedIntMap::floorIndex(int32_t key) const
{
    bool found = false;
    const int32_t at = search(key, &found);
    // The key before the insertion point is the greatest smaller one: in 10, 20, 30, key 25 gives
    // 2 - 1 = 1 and key 5 gives 0 - 1 = -1.
    return found ? at : at - 1;
}

int32_t SortedIntMap::ceilIndex(int32_t key) const
{
    bool found = false;
    return search(key, &found);
}

void* SortedIntMap::valueAt(int32_t index) const
{
    return index >= 0 && index < m_count ? m_values[index] : nullptr;
}

int32_t SortedIntMap::keyAt(int32_t index) const
{
    return index >= 0 && index < m_count ? m_keys[index] : -1;
}
