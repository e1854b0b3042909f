// net/mediaserver/protocol/ChunkStreamState.h
//
// ChunkStreamState: what one chunk stream of the media-server protocol
// keeps between chunks: the header image of the last header read or sent,
// the running timestamp and the message in progress. The reader keeps its
// own records; the writer keeps the control stream's and those the session
// and the streams register (each message queue owns the record it
// registers until it closes it, when the writer takes it over).
//
// Header image, in wire order: timestamp or delta field (3), message length
// (3), message type (1), message stream id (4, little-endian), extended
// timestamp (4).
//
// Invariant: the drained and closing flags are atomic, so the writer reads
// them for every chunk it schedules without a lock of the record's.
#pragma once

#include <atomic>
#include <cstdint>

class ChunkStreamState;
class MediaMessageBuffer;

// The next message of a chunk stream, or none; streamId and timestamp
// receive the message's 24-bit stream id and its timestamp.
using MediaMessageSource = MediaMessageBuffer* (*)(void* userData, ChunkStreamState* record,
    uint32_t* streamId, uint32_t* timestamp);
// Takes back a message of the chunk stream whose last chunk went out (on
// the writer's thread, under its lock); false leaves the release to whoever
// asked the writer for the chunks.
using MediaMessageReturn = bool (*)(void* userData, MediaMessageBuffer* message);
// The clock the protocol engine reads: the player's milliseconds.
using MediaClockSource = uint32_t (*)(void* clockData);

class ChunkStreamState {
public:
    static constexpr int kHeaderImageSize = 15;

    ChunkStreamState() = default;
    ~ChunkStreamState();
    ChunkStreamState(const ChunkStreamState&) = delete;
    ChunkStreamState& operator=(const ChunkStreamState&) = delete;

    void setSource(MediaMessageSource source, void* userData);
    void setDrained(bool drained) { m_drained.store(drained, std::memory_order_release); }
    bool isDrained() const { return m_drained.load(std::memory_order_acquire); }
    void setClosing() { m_closing.store(true, std::memory_order_release); }
    bool isClosing() const { return m_closing.load(std::memory_order_acquire); }

    // The image's fields.
    uint32_t timestampField() const { return read24(header); }
    uint32_t messageLength() const { return read24(header + 3); }
    uint8_t messageType() const { return header[6]; }
    uint32_t messageStreamId() const;
    uint32_t extendedTimestamp() const;
    // The timestamp or delta the image stands for: the extended value when
    // the field holds 0xFFFFFF.
    uint32_t timestampValue() const
    {
        return timestampField() == 0xFFFFFF ? extendedTimestamp() : timestampField();
    }
    bool hasExtendedTimestamp() const { return timestampField() == 0xFFFFFF; }

    ChunkStreamState* next = nullptr;
    MediaMessageSource source = nullptr;
    void* sourceData = nullptr;
    // Given sourceData; none: the writer's caller releases the messages.
    MediaMessageReturn spentReturn = nullptr;
    uint32_t sourceTag = 0;
    uint32_t weight = 1;
    // weight / the writer's total weight, kept by the writer.
    float share = 1;
    uint32_t pickCount = 0;
    bool tried = false;
    // The message in progress, owned.
    MediaMessageBuffer* message = nullptr;
    bool messageIsNew = false;
    uint32_t messageStreamIdOut = 0;
    uint32_t messageTimestampOut = 0;
    uint32_t bytesDone = 0;
    uint32_t chunkStreamId = 0;
    uint32_t timestamp = 0;
    uint8_t header[kHeaderImageSize] = {};

private:
    static uint32_t read24(const uint8_t* bytes)
    {
        return uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
    }

    std::atomic<bool> m_closing { false };
    std::atomic<bool> m_drained { false };
};
