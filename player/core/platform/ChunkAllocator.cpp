// player/core/platform/ChunkAllocator.cpp: the chunked element pools.
#include "player/core/platform/ChunkAllocator.h"

#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

ChunkAllocator::ChunkAllocator(uint32_t elementSize, uint32_t initialValue, uint32_t tableCapacity)
    : m_elementSize(elementSize ? elementSize : 1)
    , m_value(initialValue)
    , m_capacity(tableCapacity)
{
    // The largest capacity accepted is 536870911, which is also where growTable stops.
    if (tableCapacity >= kMaxTableEntries)
        VHgc::abortTooLargeAllocation();
    // Zeroed entries mark chunks not made yet. A capacity of 0 still gets one entry of memory, so
    // null here means failure.
    m_table = static_cast<void**>(std::calloc(tableCapacity ? tableCapacity : 1, sizeof(void*)));
    if (!m_table)
        VHgc::abortTooLargeAllocation();
}

ChunkAllocator::~ChunkAllocator()
{
    for (uint32_t i = 0; i < m_capacity && m_table[i]; ++i)
        std::free(m_table[i]);
    std::free(m_table);
}

void* ChunkAllocator::allocate()
{
    // With the cursor at 129, next is 130: chunk 2, element 2 within it.
    const uint64_t next = uint64_t(m_cursor + 1);
    const uint64_t chunk = next / kElementsPerChunk;
    // The cursor moves one element at a time, so chunk is at most equal to the capacity and one
    // growth is enough. On failure the cursor stays put.
    if (chunk >= m_capacity && !growTable())
        return nullptr;
    const uint64_t chunkBytes = uint64_t(m_elementSize) * kElementsPerChunk;
    if (!m_table[chunk]) {
        m_table[chunk] = std::malloc(size_t(chunkBytes));
        if (!m_table[chunk])
            VHgc::abortTooLargeAllocation();
    }
    m_cursor = int64_t(next);
    char* element = static_cast<char*>(m_table[chunk]) + (next % kElementsPerChunk) * m_elementSize;
    // Needed for fresh memory from malloc and for chunks reused after reset.
    std::memset(element, 0, m_elementSize);
    return element;
}

bool ChunkAllocator::growTable()
{
    const uint64_t limit = kMaxTableEntries - 1;
    if (m_capacity >= limit)
        return false;
    // Doubling 4 gives 8, and 0 becomes 1; 268435456 would reach 536870912 and is cut to
    // 536870911.
    const uint32_t grown = uint32_t(std::min<uint64_t>(m_capacity ? uint64_t(m_capacity) * 2 : 1, limit));
    auto* table = static_cast<void**>(std::realloc(m_table, size_t(grown) * sizeof(void*)));
    if (!table)
        VHgc::abortTooLargeAllocation();
    // The new tail must be null, since allocate, chunkCount and the destructor all take null as
    // "no chunk".
    std::memset(table + m_capacity, 0, size_t(grown - m_capacity) * sizeof(void*));
    m_table = table;
    m_capacity = grown;
    return true;
}

uint32_t ChunkAllocator::chunkCount() const
{
    uint32_t count = 0;
    while (count < m_capacity && m_table[count])
        ++count;
    return count;
}
