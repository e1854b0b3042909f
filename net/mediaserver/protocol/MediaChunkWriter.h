// net/mediaserver/protocol/MediaChunkWriter.h
//
// MediaChunkWriter: the sending half of the media-server protocol engine.
// It sends the client's handshake (C0, C1, C2), cuts outgoing messages into
// chunks with the shortest header the chunk stream's last header allows,
// shares the connection among the registered chunk streams by weight, keeps
// the protocol control messages ahead of the rest, and holds output back
// when the peer's acknowledgements lag. It also answers every event of the
// reader, so all state the two directions share lives under its lock.
//
// Messages are pulled: each registered chunk stream has a message source.
//
// Invariants:
//  1. Every chunk is scheduled afresh, so chunk streams interleave chunk by
//     chunk; a continuation chunk always has a fmt 3 header.
//  2. Control messages take effect when they are written, not when queued.
//  3. The writer owns the control record and every record marked closing;
//     the other records belong to those that registered them.
#pragma once

#include "net/mediaserver/protocol/ChunkStreamState.h"
#include "net/mediaserver/protocol/MediaChunkReader.h"

#include <cstdint>
#include <deque>
#include <mutex>

class MediaMessageBuffer;

class MediaChunkWriter {
public:
    // Answers how many of length bytes the output took.
    using WriteCallback = uint32_t (*)(void* userData, const uint8_t* source, uint32_t length);

    static constexpr uint32_t kControlChunkStream = 2;
    static constexpr uint32_t kControlWeight = 1000;
    static constexpr int kPickWindow = 100;

    MediaChunkWriter(MediaClockSource clock, void* clockData);
    ~MediaChunkWriter();
    MediaChunkWriter(const MediaChunkWriter&) = delete;
    MediaChunkWriter& operator=(const MediaChunkWriter&) = delete;

    void setWriteCallback(WriteCallback write, void* userData);
    void setTimestampBase(uint32_t base);

    // The record gets the smallest free id of 3 or more (the control record
    // keeps 2 and the head of the list).
    void registerChunkStream(ChunkStreamState* record, uint32_t weight, uint32_t sourceTag);
    // Marks the record closing; the writer takes it over and removes it at
    // its next scheduling pass. Its source is never asked again.
    void closeChunkStream(ChunkStreamState* record);
    // Every record's source is asked again at the next pick, drained or
    // not: for what any source may give (the session's outbox).
    void clearDrainedMarks();
    void queueControl(MediaMessageBuffer* message);
    void queueUserControl(const uint8_t* bytes, uint32_t length);

    // One unit of output: the handshake blocks, or as much of one chunk as
    // the output takes. Answers the message whose last chunk just went out
    // (the caller releases it), or none.
    MediaMessageBuffer* writeStep(bool* wroteSomething);
    // Asked after every step that wrote something: whether the next may go.
    using StepCheck = bool (*)(void* userData);
    // writeStep again and again under one hold of the lock, while each step
    // writes something and goOn lets the next one go: the same chunks as
    // that many calls of writeStep, without the lock's price for each one.
    // A finished message goes back to its chunk stream's spentReturn when
    // the record has one that takes it; the others are answered, linked
    // through next in the order they finished (the caller releases them).
    MediaMessageBuffer* writeSteps(StepCheck goOn, void* userData);
    // The same scheduling for transports that carry whole messages: the
    // next message, detached, with the user data and tag of the source that
    // gave it; none when the pick holds a message already begun.
    MediaMessageBuffer* takeNextMessage(void** producer, uint32_t* sourceTag);
    // True when the event was handled; false for a refused version.
    bool handleReaderEvent(ChunkReaderEvent event, void* argument, uint32_t value);
    void clearQueues();

    uint32_t sendWindow() const;
    uint32_t sendLimit() const;
    uint32_t bytesSent() const;
    uint32_t chunkSize() const;
    int handshakeState() const;

private:
    enum ChunkState : int { kBasicHeader = 2, kMessageHeader = 3, kExtendedTimestamp = 4, kPayload = 5 };

    static MediaMessageBuffer* controlSource(
        void* writer, ChunkStreamState*, uint32_t* streamId, uint32_t* timestamp);

    // Appends to the protocol-control queue; the control record has
    // something to give again.
    void queueProtocolControl(MediaMessageBuffer* message);
    // Each record's weight over the total, for the scheduler's scores.
    void updateShares();
    uint32_t write(const uint8_t* bytes, uint32_t length);
    // Writes the rest of the current part; true when it is all out.
    bool writePart(const uint8_t* bytes, uint32_t length);
    bool writeHandshake(bool* wroteSomething);
    // writeStep's body, under the lock; finishedOn: the record of the
    // message answered.
    MediaMessageBuffer* writeStepLocked(bool* wroteSomething, ChunkStreamState** finishedOn = nullptr);
    ChunkStreamState* schedule(bool allowPartial);
    void removeClosing();
    void beginMessageHeader(ChunkStreamState* record);
    void applyControl(const MediaMessageBuffer& message);
    void peerAcknowledged(uint32_t acknowledged);
    void setPeerBandwidth(int32_t bandwidth, uint8_t limitType);
    void queueWindowSize(uint32_t window);
    uint32_t now() const { return m_clock ? m_clock(m_clockData) : 0; }

    ChunkStreamState* m_streams;
    ChunkStreamState* m_current = nullptr;
    // A record was marked closing since the last removal.
    bool m_closingPending = false;
    WriteCallback m_write = nullptr;
    void* m_writeData = nullptr;
    uint32_t m_recentPicks[kPickWindow] = {};
    int m_nextPick = 0;
    uint64_t m_totalWeight = 0;
    ChunkState m_chunkState = kBasicHeader;
    uint8_t m_basicHeader[3] = {};
    uint32_t m_basicHeaderLength = 0;
    uint32_t m_messageHeaderLength = 0;
    uint32_t m_partDone = 0;
    uint32_t m_sliceLength = 0;
    int32_t m_chunkSize = 128;
    std::deque<MediaMessageBuffer*> m_protocolControl;
    std::deque<MediaMessageBuffer*> m_userControl;
    uint32_t m_timestampBase = 0;
    uint32_t m_sendWindow = 250000;
    uint32_t m_lastPeerAcknowledgement = 0;
    uint32_t m_bytesSent = 0;
    bool m_acknowledgementQueued = false;
    uint32_t m_sentAtLastAcknowledgement = 0;
    uint32_t m_sendLimit = 250000;
    uint32_t m_clockAtLastAcknowledgement;
    int m_handshakeState = 1;
    uint8_t* m_c2 = nullptr;
    uint32_t m_c2Remaining = MediaChunkReader::kHandshakeBlockSize;
    uint8_t m_version = 3;
    bool m_lastRequestHard = true;
    MediaClockSource m_clock;
    void* m_clockData;
    mutable std::recursive_mutex m_lock;
};
