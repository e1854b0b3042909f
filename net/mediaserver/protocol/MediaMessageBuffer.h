// net/mediaserver/protocol/MediaMessageBuffer.h
//
// MediaMessageBuffer: one media-server message, its 11-byte header laid out
// as a tag header of the VQV container, and its payload. The chunk reader
// and writer fill and drain it, the connection's message queues carry it,
// and the stream layer clones and decodes it.
//
// Header bytes: type (1), data size (3, big-endian), timestamp bits 23-0
// (3, big-endian), timestamp bits 31-24 (1), message stream id (3,
// big-endian).
//
// Invariants:
//  1. The payload area holds capacity() bytes and then four zero bytes, so
//     a reader of a 4-byte field at the end of a short payload never runs
//     off the allocation.
//  2. heldBytes() is the sum of the capacities of every live buffer.
//  3. Growth is exact (append and setDataSize grow to the size they need):
//     the chunk reader allocates each message at its full length once.
#pragma once

#include <cstddef>
#include <cstdint>

class MediaMessageBuffer {
public:
    // A capacity this large cannot carry its zero pad in 32 bits.
    static constexpr uint32_t kTooLarge = 0xFFFFFFFBu;
    static constexpr size_t kHeaderSize = 11;
    static constexpr size_t kPadSize = 4;

    // The command messages' types: names and values in the plain encoding,
    // and the switched form, which starts with a format byte.
    static constexpr uint8_t kCommandType = 20;
    static constexpr uint8_t kCommandTypeSwitched = 17;

    // The classes of mediaClass().
    enum MediaClass : int { kAudio = 0, kVideo = 1, kData = 2, kAggregate = 3 };

    // Aborts the process (the allocator's too-large stop) for kTooLarge and
    // above, and when the payload cannot be allocated at all.
    explicit MediaMessageBuffer(uint32_t capacity);
    virtual ~MediaMessageBuffer();
    MediaMessageBuffer(const MediaMessageBuffer&) = delete;
    MediaMessageBuffer& operator=(const MediaMessageBuffer&) = delete;

    // Copies the whole payload area and the header into target (grown first
    // when smaller), or into a new buffer of this capacity when target is
    // none; answers the copy, none when growing the target failed.
    virtual MediaMessageBuffer* clone(MediaMessageBuffer* target) const;

    // Reallocates to exactly newCapacity, keeping what fits; false (and the
    // buffer unchanged) when the allocation fails.
    bool grow(uint32_t newCapacity);
    bool setDataSize(uint32_t size);
    // Stores the 24-bit size field only.
    void setSizeField(uint32_t size);
    bool append(const uint8_t* bytes, uint32_t length);

    void setType(uint8_t type) { m_header[0] = type; }
    void setTimestamp(uint32_t timestamp);
    void setStreamId(uint32_t id);

    uint8_t type() const { return m_header[0]; }
    uint32_t dataSize() const { return read24(m_header + 1); }
    uint32_t timestamp() const { return uint32_t(m_header[7]) << 24 | read24(m_header + 4); }
    uint32_t streamId() const { return read24(m_header + 8); }
    uint32_t capacity() const { return m_capacity; }
    const uint8_t* header() const { return m_header; }
    uint8_t* payload() { return m_payload; }
    const uint8_t* payload() const { return m_payload; }

    int mediaClass() const;
    // The audio class's high nibble or the video class's low nibble of the
    // first payload byte; -1 for the other classes.
    int codecId() const;

    // Payload bytes held by every buffer of the process.
    static int64_t heldBytes();

    // The link of the queues that hold the buffer.
    MediaMessageBuffer* next = nullptr;
    // Kept for the buffer's holders; the buffer never reads them.
    void* holder = nullptr;
    uint64_t holderValue = ~uint64_t(0);
    // The stream layer's own marks.
    uint8_t flags = 0;
    // A copy that a stream's in-buffer seek re-timed keeps what it had:
    // its timestamp and its AVC composition time (0xFFFFFFFF: not re-timed).
    uint32_t restoreTime = 0xFFFFFFFF;
    uint32_t restoreCompositionTime = 0xFFFFFFFF;

private:
    static uint32_t read24(const uint8_t* bytes)
    {
        return uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
    }
    static void write24(uint8_t* bytes, uint32_t value);

    uint32_t m_capacity;
    uint8_t m_header[kHeaderSize] = {};
    uint8_t* m_payload;
};

// Releases a chain of buffers linked through next.
void releaseMessageChain(MediaMessageBuffer* head);
