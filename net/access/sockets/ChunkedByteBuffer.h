// net/access/sockets/ChunkedByteBuffer.h
//
// ChunkedByteBuffer: a first-in first-out byte queue kept in chunks whose
// allocations are multiples of 64 KiB. Consumed chunks move to the tail for
// reuse instead of being freed, so a socket that keeps sending never
// reallocates, and appending never moves bytes already queued.
//
// Invariants:
//  1. readPosition <= writePosition <= capacity; both count from the start
//     of the head chunk, and the bytes held run between them across the
//     chunks in list order.
//  2. capacity is the sum of the chunks' data sizes; each chunk's data size
//     is its allocation size less kChunkHeader.
//  3. liveChunkBytes() is the sum of the data sizes of every chunk of every
//     buffer of the process.
#pragma once

#include <cstddef>
#include <cstdint>

class ChunkedByteBuffer {
public:
    // A chunk's allocation is a multiple of kChunkStep; kChunkHeader bytes of
    // it (the link and the size) are not data.
    static constexpr uint32_t kChunkStep = 65536;
    static constexpr uint32_t kChunkHeader = 12;
    // Growth asks for at least this much; a drained buffer holding more
    // frees its chunks.
    static constexpr uint32_t kMinimumGrowth = 8192;

    ChunkedByteBuffer() = default;
    virtual ~ChunkedByteBuffer();
    ChunkedByteBuffer(const ChunkedByteBuffer&) = delete;
    ChunkedByteBuffer& operator=(const ChunkedByteBuffer&) = delete;

    // Appends count bytes; false (nothing appended) only when growing failed.
    virtual bool write(const uint8_t* bytes, uint32_t count);
    // Drops count bytes; false when fewer are held. Dropping all of them
    // resets the buffer.
    virtual bool skip(uint32_t count);
    virtual bool isEmpty() const { return m_writePosition == m_readPosition; }
    virtual uint32_t available() const { return m_writePosition - m_readPosition; }
    // A soft limit on doubling; 0 means none.
    virtual void setMaximum(int32_t count) { m_maximum = count == 0 ? -1 : count; }
    // Copies count bytes (the caller has checked available()); without peek
    // they are consumed.
    virtual void read(uint8_t* destination, uint32_t count, bool peek);
    // Both positions to 0; above kMinimumGrowth bytes of capacity the chunks
    // are freed too.
    virtual void reset();

    uint32_t capacity() const { return m_capacity; }
    int32_t maximum() const { return m_maximum; }
    uint32_t readPosition() const { return m_readPosition; }
    uint32_t writePosition() const { return m_writePosition; }
    // The bytes of the head chunk from the read position on that are held
    // (what one transport send can take without crossing a chunk).
    uint32_t contiguousAvailable(const uint8_t** start) const;
    size_t chunkCount() const;

    static uint64_t liveChunkBytes();

private:
    struct Chunk {
        Chunk* next;
        uint32_t size;
        uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + kChunkHeader; }
    };
    bool grow(uint32_t count);
    // Moves chunks wholly behind the read position from the head to the
    // tail (positions drop by their sizes).
    void recycleConsumed();
    void freeChunks();

    Chunk* m_head = nullptr;
    Chunk* m_tail = nullptr;
    uint32_t m_capacity = 0;
    int32_t m_maximum = -1;
    uint32_t m_readPosition = 0;
    uint32_t m_writePosition = 0;
};
