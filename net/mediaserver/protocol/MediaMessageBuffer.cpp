// net/mediaserver/protocol/MediaMessageBuffer.cpp
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Buffers are made and released on the transport's threads and on the main
// thread; one atomic keeps the sum exact without a lock.
std::atomic<int64_t> g_heldBytes { 0 };

// The size is widened before the pad is added, so the sum does not wrap in 32 bits where size_t is
// 64 bits wide. Only the pad is zeroed; the payload bytes stay uninitialized until a caller writes
// them. Capacity 0 still yields a block of four zero bytes.
uint8_t* allocatePayload(uint32_t capacity)
{
    auto* payload = static_cast<uint8_t*>(std::malloc(size_t(capacity) + MediaMessageBuffer::kPadSize));
    if (payload)
        std::memset(payload + capacity, 0, MediaMessageBuffer::kPadSize);
    return payload;
}

[[noreturn]] void tooLarge(uint32_t capacity)
{
    std::fprintf(stderr, "MediaMessageBuffer: a payload of %u bytes cannot be allocated\n", capacity);
    std::abort();
}

} // namespace

MediaMessageBuffer::MediaMessageBuffer(uint32_t capacity)
    : m_capacity(capacity)
{
    if (capacity >= kTooLarge)
        tooLarge(capacity);
    m_payload = allocatePayload(capacity);
    // A failed allocation ends the process here, so a constructed buffer has a payload and no
    // other method tests for one.
    if (!m_payload)
        tooLarge(capacity);
    g_heldBytes.fetch_add(capacity, std::memory_order_relaxed);
}

MediaMessageBuffer::~MediaMessageBuffer()
{
    g_heldBytes.fetch_sub(m_capacity, std::memory_order_relaxed);
    std::free(m_payload);
}

// A larger target keeps its capacity and its old bytes past the copied part; the copied header's
// size field tells how much counts. The link, holder and restore fields are not copied.
MediaMessageBuffer* MediaMessageBuffer::clone(MediaMessageBuffer* target) const
{
    if (!target)
        target = new MediaMessageBuffer(m_capacity);
    else if (target->m_capacity < m_capacity && !target->grow(m_capacity))
        return nullptr;
    std::memcpy(target->m_payload, m_payload, m_capacity);
    std::memcpy(target->m_header, m_header, kHeaderSize);
    return target;
}

bool MediaMessageBuffer::grow(uint32_t newCapacity)
{
    if (newCapacity >= kTooLarge)
        return false;
    uint8_t* payload = allocatePayload(newCapacity);
    if (!payload)
        return false;
    std::memcpy(payload, m_payload, newCapacity < m_capacity ? newCapacity : m_capacity);
    std::free(m_payload);
    m_payload = payload;
    // The signed difference lets a shrink lower the sum: from 100 to 40 adds -60. It must be taken
    // before m_capacity is overwritten.
    g_heldBytes.fetch_add(int64_t(newCapacity) - int64_t(m_capacity), std::memory_order_relaxed);
    m_capacity = newCapacity;
    return true;
}

bool MediaMessageBuffer::setDataSize(uint32_t size)
{
    if (size > m_capacity && !grow(size))
        return false;
    // Written only after the growth succeeded, so a failure leaves the old size in place.
    setSizeField(size);
    return true;
}

void MediaMessageBuffer::setSizeField(uint32_t size)
{
    write24(m_header + 1, size);
}

bool MediaMessageBuffer::append(const uint8_t* bytes, uint32_t length)
{
    const uint32_t size = dataSize();
    // Summed in 64 bits: 0xFFFFFF plus 0xFFFFFFFF would wrap to 0xFFFFFE in 32 bits and pass the
    // check below.
    const uint64_t newSize = uint64_t(size) + length;
    // The size field holds 24 bits; a longer message cannot be described.
    if (newSize > 0xFFFFFF)
        return false;
    if (newSize > m_capacity && !grow(uint32_t(newSize)))
        return false;
    setSizeField(uint32_t(newSize));
    // With length 0 the bytes pointer may be null, which memcpy does not allow.
    if (length)
        std::memcpy(m_payload + size, bytes, length);
    return true;
}

void MediaMessageBuffer::setTimestamp(uint32_t timestamp)
{
    // 0x01020304 is stored as 02 03 04 in bytes 4 to 6 and 01 in byte 7.
    write24(m_header + 4, timestamp & 0xFFFFFF);
    m_header[7] = uint8_t(timestamp >> 24);
}

void MediaMessageBuffer::setStreamId(uint32_t id)
{
    write24(m_header + 8, id & 0xFFFFFF);
}

int MediaMessageBuffer::mediaClass() const
{
    switch (type()) {
    case 8:
    case 40:
        return kAudio;
    case 9:
    case 41:
        return kVideo;
    case 23:
        return kAggregate;
    default:
        return kData;
    }
}

int MediaMessageBuffer::codecId() const
{
    // The pad makes the first byte readable even of an empty payload.
    switch (mediaClass()) {
    case kAudio:
        // A first byte of 0xAF gives 10 here; as video it would give 15.
        return m_payload[0] >> 4;
    case kVideo:
        return m_payload[0] & 0x0F;
    default:
        return -1;
    }
}

int64_t MediaMessageBuffer::heldBytes()
{
    return g_heldBytes.load(std::memory_order_relaxed);
}

void MediaMessageBuffer::write24(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value >> 16);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value);
}

void releaseMessageChain(MediaMessageBuffer* head)
{
    while (head) {
        // Read before the delete, which takes the link with it.
        MediaMessageBuffer* next = head->next;
        delete head;
        head = next;
    }
}
