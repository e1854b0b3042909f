// player/core/platform/ChunkAllocator.h
//
// ChunkAllocator: a pool of equal-sized elements handed out from chunks,
// the record behind the rasteriser's per-band allocators (runs, active
// edges, temporary items). Its chunk table holds capacity chunk pointers;
// chunks are made on demand, in table order, so the used entries form a
// prefix of the table and destruction frees them up to the first empty
// entry, then the table. A full table doubles (the chunks stay where they
// are, so no element moves), up to the entry limit: a paint that needs
// more elements than the first table holds loses none of them.
//
// A table of 536870912 entries or more is refused with the allocation-limit
// abort, before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

class ChunkAllocator {
public:
    static constexpr uint32_t kMaxTableEntries = 536870912u;
    static constexpr uint32_t kElementsPerChunk = 64;

    // elementSize bytes per element (at least 1); initialValue is the
    // record's second word, kept for the allocator's owner.
    ChunkAllocator(uint32_t elementSize, uint32_t initialValue, uint32_t tableCapacity);
    ~ChunkAllocator();
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;

    // A zeroed element; null only once a table at the entry limit holds
    // full chunks everywhere.
    void* allocate();
    // Forgets every element; the chunks stay for reuse.
    void reset() { m_cursor = -1; }

    uint32_t elementSize() const { return m_elementSize; }
    uint32_t value() const { return m_value; }
    uint32_t tableCapacity() const { return m_capacity; }
    // Chunks made so far.
    uint32_t chunkCount() const;

private:
    // Doubles the table, keeping its chunks; false at the entry limit.
    bool growTable();

    uint32_t m_elementSize;
    uint32_t m_value;
    // Elements handed out, minus one (-1: none).
    int64_t m_cursor = -1;
    uint32_t m_capacity;
    void** m_table;
};
