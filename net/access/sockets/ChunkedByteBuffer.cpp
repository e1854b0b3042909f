// net/access/sockets/ChunkedByteBuffer.cpp
#include "net/access/sockets/ChunkedByteBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {
// Implements a byte queue as a linked list of chunks with two positions counted from the head
// chunk. Writing grows the list at the tail when room runs out, and reading or skipping advances
// the read position and then rotates used-up head chunks to the tail, lowering both positions by
// the same amount. The process-wide counter changes only where chunks are allocated or freed, so
// recycling leaves it alone. It is atomic, but the buffers themselves take no lock.
std::atomic<uint64_t> g_liveChunkBytes { 0 };
}

uint64_t ChunkedByteBuffer::liveChunkBytes()
{
    return g_liveChunkBytes.load(std::memory_order_relaxed);
}

ChunkedByteBuffer::~ChunkedByteBuffer()
{
    freeChunks();
}

// Leaves the positions alone, so a caller that goes on using the buffer must zero them, as reset
// does.
void ChunkedByteBuffer::freeChunks()
{
    for (Chunk* chunk = m_head; chunk;) {
        Chunk* next = chunk->next;
        g_liveChunkBytes.fetch_sub(chunk->size, std::memory_order_relaxed);
        ::operator delete(chunk);
        chunk = next;
    }
    m_head = m_tail = nullptr;
    m_capacity = 0;
}

bool ChunkedByteBuffer::grow(uint32_t count)
{
    // The sum is taken in 64 bits so it cannot wrap. The maximum limits only the doubling: a
    // larger base still wins, so a write that needs the room gets it.
    const uint64_t base = std::max<uint64_t>(uint64_t(m_capacity) + count, kMinimumGrowth);
    const uint64_t doubled = (m_maximum == -1 || uint64_t(m_capacity) * 2 < uint64_t(m_maximum))
        ? uint64_t(m_capacity) * 2
        : m_maximum;
    const uint64_t target = std::max(base, doubled);
    // Positions are 32-bit: a buffer never holds 4 GiB.
    if (target > UINT32_MAX - kChunkStep)
        return false;
    // Rounding up makes one chunk enough. With capacity 65524 and count 100, target is 131048,
    // wanted is 65536, and the new chunk's 65524 data bytes reach the target exactly.
    while (m_capacity < target) {
        const uint64_t wanted = target - m_capacity + kChunkHeader;
        const uint64_t allocation = (wanted + kChunkStep - 1) / kChunkStep * kChunkStep;
        auto* chunk = static_cast<Chunk*>(::operator new(size_t(allocation), std::nothrow));
        if (!chunk)
            return false;
        chunk->next = nullptr;
        chunk->size = uint32_t(allocation - kChunkHeader);
        if (m_tail)
            m_tail->next = chunk;
        else
            m_head = chunk;
        m_tail = chunk;
        m_capacity += chunk->size;
        g_liveChunkBytes.fetch_add(chunk->size, std::memory_order_relaxed);
    }
    return true;
}

bool ChunkedByteBuffer::write(const uint8_t* bytes, uint32_t count)
{
    if (count == 0)
        return true;
    // An exact fit grows too, so the walk below finds a chunk even when the write position stands
    // at the old capacity.
    if (uint64_t(m_writePosition) + count >= m_capacity && !grow(count))
        return false;
    // Find the chunk holding the write position, then copy across chunk ends.
    Chunk* chunk = m_head;
    uint32_t offset = m_writePosition;
    while (offset >= chunk->size) {
        offset -= chunk->size;
        chunk = chunk->next;
    }
    uint32_t left = count;
    while (left) {
        const uint32_t part = std::min(left, chunk->size - offset);
        std::memcpy(chunk->data() + offset, bytes, part);
        bytes += part;
        left -= part;
        offset = 0;
        chunk = chunk->next;
    }
    m_writePosition += count;
    return true;
}

// Asking for more than is held copies only what there is, and the caller is not told.
void ChunkedByteBuffer::read(uint8_t* destination, uint32_t count, bool peek)
{
    count = std::min(count, available());
    Chunk* chunk = m_head;
    uint32_t offset = m_readPosition;
    while (chunk && offset >= chunk->size) {
        offset -= chunk->size;
        chunk = chunk->next;
    }
    uint32_t left = count;
    while (left && chunk) {
        const uint32_t part = std::min(left, chunk->size - offset);
        std::memcpy(destination, chunk->data() + offset, part);
        destination += part;
        left -= part;
        offset = 0;
        chunk = chunk->next;
    }
    if (peek)
        return;
    m_readPosition += count;
    recycleConsumed();
}

bool ChunkedByteBuffer::skip(uint32_t count)
{
    if (count > available())
        return false;
    if (count == available()) {
        reset();
        return true;
    }
    m_readPosition += count;
    recycleConsumed();
    return true;
}

// With two chunks of 65524, read position 70000 and write position 80000, the head moves to the
// tail and the positions become 4476 and 14476. A lone chunk stays where it is.
void ChunkedByteBuffer::recycleConsumed()
{
    while (m_head && m_head != m_tail && m_readPosition >= m_head->size) {
        Chunk* done = m_head;
        m_head = done->next;
        done->next = nullptr;
        m_tail->next = done;
        m_tail = done;
        m_readPosition -= done->size;
        m_writePosition -= done->size;
    }
}

void ChunkedByteBuffer::reset()
{
    m_readPosition = m_writePosition = 0;
    // Even the smallest chunk holds 65536 - 12 = 65524 data bytes, so a buffer with any chunk is
    // over this limit.
    if (m_capacity > kMinimumGrowth)
        freeChunks();
}

uint32_t ChunkedByteBuffer::contiguousAvailable(const uint8_t** start) const
{
    *start = nullptr;
    if (isEmpty())
        return 0;
    Chunk* chunk = m_head;
    uint32_t offset = m_readPosition;
    while (offset >= chunk->size) {
        offset -= chunk->size;
        chunk = chunk->next;
    }
    *start = chunk->data() + offset;
    // With a chunk of 65524, read position 65000 and write position 70000, the answer is 524, not
    // 5000.
    return std::min(available(), chunk->size - offset);
}

size_t ChunkedByteBuffer::chunkCount() const
{
    size_t count = 0;
    for (Chunk* chunk = m_head; chunk; chunk = chunk->next)
        ++count;
    return count;
}
