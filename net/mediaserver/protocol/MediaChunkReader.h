// net/mediaserver/protocol/MediaChunkReader.h
//
// MediaChunkReader: the receiving half of the media-server protocol engine.
// It pulls bytes through its read callback, reads the server's handshake
// (S0, S1, S2), then cuts chunks into whole messages: protocol control
// messages (chunk stream 2) it interprets itself, every other message it
// returns. It never touches a socket, so it runs over any transport.
//
// Invariants:
//  1. Once failed() is set the reader returns nothing more; the
//     connection's receive loop sees it and ends.
//  2. Each message's payload is allocated once, at its full length, when
//     its first chunk header is complete; payload bytes are read straight
//     into it and headers straight into the record's header image.
//  3. The payloads of unfinished messages, over all chunk streams, never
//     hold more than kMaxPartialBytes: a peer cannot make the reader hold
//     ten mebibytes on each of sixty-five thousand chunk streams.
#pragma once

#include "net/mediaserver/protocol/ChunkStreamState.h"

#include <cstddef>
#include <cstdint>

class MediaMessageBuffer;

// What the reader tells its event callback.
enum class ChunkReaderEvent : int {
    SendAcknowledgement = 1,
    PeerAcknowledgement = 2,
    VersionMismatch = 3,
    UserControl = 5,
    VersionReceived = 6,
    ServerBlock1Received = 7,
    ServerBlock2Received = 8,
    PeerBandwidth = 9,
    WindowAcknowledgementSize = 10,
};

class MediaChunkReader {
public:
    // Copies at most length bytes to destination and answers the count;
    // sets moreAvailable when unread bytes remain behind them.
    using ReadCallback
        = uint32_t (*)(void* userData, uint8_t* destination, uint32_t length, bool* moreAvailable);
    // argument: the message of the message events (lent, except the
    // acknowledgement of SendAcknowledgement, which passes to the callee),
    // the S1 or S2 block; value: the version, the milliseconds spent
    // reading S1, or the new window.
    using EventCallback = void (*)(void* userData, ChunkReaderEvent event, void* argument, uint32_t value);

    static constexpr uint32_t kHandshakeBlockSize = 1536;
    static constexpr uint32_t kMaxMessageLength = 0xA00000;
    static constexpr uint64_t kMaxPartialBytes = 64u << 20;
    static constexpr uint32_t kControlChunkStream = 2;

    MediaChunkReader(MediaClockSource clock, void* clockData);
    ~MediaChunkReader();
    MediaChunkReader(const MediaChunkReader&) = delete;
    MediaChunkReader& operator=(const MediaChunkReader&) = delete;

    void setReadCallback(ReadCallback read, void* userData);
    void setEventCallback(EventCallback onEvent, void* userData);

    // Runs the state machine while each read completes; answers the first
    // completed message not of chunk stream 2 (the caller owns it), or none
    // when the bytes ran out or the reader failed. moreAvailable is set on
    // entry and then as the read callback reports it.
    MediaMessageBuffer* readMessage(bool* moreAvailable);
    // Interprets one protocol control message and releases it.
    void handleControlMessage(MediaMessageBuffer* message);
    // Queues an acknowledgement (SendAcknowledgement) once more than
    // window >> shift bytes arrived since the last one.
    void checkAcknowledgement(int shift);
    // Drops the current chunk stream and every record with its partial
    // message.
    void reset();

    bool failed() const { return m_failed; }
    uint32_t chunkSize() const { return uint32_t(m_chunkSize); }
    uint32_t window() const { return m_window; }
    uint32_t bytesReceived() const { return m_bytesReceived; }
    int8_t version() const { return m_version; }
    uint64_t partialBytes() const { return m_partialBytes; }

private:
    enum State : int {
        kBasicHeader = 1,
        kBasicHeaderExtension = 2,
        kMessageHeader = 3,
        kExtendedTimestamp = 4,
        kPayload = 5
    };

    // Reads toward needed bytes at destination; true when they are all in.
    bool readPart(uint8_t* destination, uint32_t needed, bool* moreAvailable);
    bool readHandshake(bool* moreAvailable);
    ChunkStreamState* findOrCreate(uint32_t id);
    bool startMessage(ChunkStreamState* record);
    void dropPartial(ChunkStreamState* record);
    void raise(ChunkReaderEvent event, void* argument, uint32_t value);
    uint32_t now() const { return m_clock ? m_clock(m_clockData) : 0; }

    ChunkStreamState* m_streams = nullptr;
    ChunkStreamState* m_current = nullptr;
    ReadCallback m_read = nullptr;
    void* m_readData = nullptr;
    State m_state = kBasicHeader;
    uint8_t m_basicHeader[3] = {};
    uint32_t m_bytesDone = 0;
    uint32_t m_bytesNeeded = 0;
    int32_t m_chunkSize = 128;
    int8_t m_version = 0;
    uint32_t m_handshakeClock = 0;
    uint32_t m_handshakeRemaining = 2 * kHandshakeBlockSize;
    uint8_t* m_handshake;
    EventCallback m_onEvent = nullptr;
    void* m_eventData = nullptr;
    uint32_t m_window = 250000;
    uint32_t m_bytesAcknowledged = 0;
    uint32_t m_bytesReceived = 0;
    bool m_acknowledgements = true;
    bool m_failed = false;
    bool m_lastReadComplete = true;
    uint64_t m_partialBytes = 0;
    MediaClockSource m_clock;
    void* m_clockData;
};
