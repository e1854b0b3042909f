// player/core/platform/GrowablePointerVector.cpp: the growable pointer
// array and the search of sorted integers.
#include "player/core/platform/GrowablePointerVector.h"

#include "runtime/gc/FatalErrors.h"

#include <cstdlib>
#include <cstring>

GrowablePointerVector::GrowablePointerVector(void** data, uint32_t count)
    : m_data(data)
    , m_count(count)
    , m_capacity(count)
{
}

GrowablePointerVector::~GrowablePointerVector()
{
    if (m_ownsData)
        std::free(m_data);
}

void GrowablePointerVector::grow(uint32_t n)
{
    if (n <= m_capacity)
        return;
    uint64_t capacity = n;
    if (m_capacity != 0) {
        const uint64_t step = 2 * uint64_t(m_capacity);
        capacity = step * (n / step + 1);
    }
    if (capacity * sizeof(void*) > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    auto** data = static_cast<void**>(std::malloc(size_t(capacity) * sizeof(void*)));
    if (!data)
        VHgc::abortTooLargeAllocation();
    if (m_count)
        std::memcpy(data, m_data, m_count * sizeof(void*));
    if (m_ownsData)
        std::free(m_data);
    m_data = data;
    m_capacity = uint32_t(capacity);
    m_ownsData = true;
}

void GrowablePointerVector::append(void* pointer)
{
    grow(m_count + 1);
    m_data[m_count++] = pointer;
}

int32_t searchSortedInts(const int32_t* list, uint32_t length, int32_t value)
{
    uint32_t low = 0;
    uint32_t high = length;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (list[middle] == value)
            return int32_t(middle);
        if (list[middle] < value)
            low = middle + 1;
        else
            high = middle;
    }
    return ~int32_t(low);
}
