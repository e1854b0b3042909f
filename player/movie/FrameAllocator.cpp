// player/movie/FrameAllocator.cpp
#include "player/movie/FrameAllocator.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstring>

// Serves one frame's allocations by moving an offset through a linked list of chunks. alloc() cuts
// from the current chunk, and allocSlow() steps to the next chunk or links in a new one. reset()
// only rewinds, so memory given out before it is handed out again afterwards.
static_assert(sizeof(size_t) * 2 % 8 == 0, "chunk bytes stay 8-aligned");

FrameAllocator::FrameAllocator(size_t chunkSize)
    : m_chunkSize(std::max<size_t>(chunkSize, 8))
{
}

FrameAllocator::~FrameAllocator()
{
    for (Chunk* chunk = m_first; chunk;) {
        Chunk* next = chunk->next;
        VHgc::systemFree(chunk);
        chunk = next;
    }
}

void* FrameAllocator::alloc(size_t size, bool zero)
{
    if (size > 0xFFFFFFFEu)
        VHgc::abortTooLargeAllocation();
    // Rounds up to a multiple of 8, so 13 becomes 20 & ~7 = 16 and the next request starts aligned
    // too.
    const size_t padded = (size + 7) & ~size_t(7);
    void* memory;
    // The current chunk serves while the request stays strictly below its end.
    if (m_current && m_used + padded < m_current->size) {
        memory = bytesOf(m_current) + m_used;
        m_used += padded;
    } else {
        // An exact fit also comes here: with 56 of 64 bytes used, a request for 8 asks 64 < 64,
        // which is false.
        memory = allocSlow(padded);
    }
    if (zero)
        std::memset(memory, 0, padded);
    return memory;
}

void* FrameAllocator::allocSlow(size_t padded)
{
    // After reset() there is no current chunk, so the walk starts again at the head of the list.
    Chunk* next = m_current ? m_current->next : m_first;
    // A kept chunk too small for this request stays for later frames; a new
    // one goes in before it.
    if (!next || next->size < padded) {
        const size_t size = std::max(m_chunkSize, padded);
        auto* chunk = static_cast<Chunk*>(VHgc::systemAlloc(sizeof(Chunk) + size));
        chunk->size = size;
        chunk->next = next;
        if (m_current)
            m_current->next = chunk;
        else
            m_first = chunk;
        next = chunk;
    }
    m_current = next;
    m_used = padded;
    return bytesOf(next);
}

void FrameAllocator::reset()
{
    m_current = nullptr;
    m_used = 0;
}

size_t FrameAllocator::chunkCount() const
{
    size_t count = 0;
    for (Chunk* chunk = m_first; chunk; chunk = chunk->next)
        ++count;
    return count;
}
