// media/stream/decode/PcmBufferQueue.h
//
// PcmBufferQueue: decoded sound between a threaded decoder's audio thread
// (the writer) and the stream's sound output (the reader). The writer
// checks a buffer out, fills it and commits it, or turns it into a gap
// marker (silence until the next buffer's time) or a format-change marker
// (reported to the client when the reader reaches it, so the change lands
// at the right sample). Buffers are allocated up front and recycled; one
// buffer's worth of room is always kept back so the writer never takes
// the last free buffer.
#pragma once

#include "media/stream/decode/MediaDecoder.h"
#include "player/core/base/TMutex.h"

#include <cstdint>
#include <vector>

class PcmBufferQueue {
public:
    enum Kind : int32_t { kData = 0, kGap = 1, kFormat = 2 };

    PcmBufferQueue(DecoderClient* client, uint32_t bufferSize, uint32_t count);
    ~PcmBufferQueue();
    PcmBufferQueue(const PcmBufferQueue&) = delete;
    PcmBufferQueue& operator=(const PcmBufferQueue&) = delete;

    // The room of the buffer given out, 0 (and null) when none can be.
    uint32_t beginWrite(uint8_t*& out);
    void commitWrite(int32_t timestamp, uint32_t bytes);
    void writeGap(int32_t timestamp);
    void writeFormat(int32_t timestamp, const AudioFormatRecord& format);
    // Bytes written to destination; 0 also when a format change was
    // passed (the reader calls again).
    uint32_t read(uint8_t* destination, uint32_t length, int32_t& timestamp);
    // Everything goes back to the free list but the newest format change.
    void reset();

    uint32_t freeRoom();
    uint32_t readableBytes();
    uint32_t byteRate();
    void setByteRate(uint32_t rate, uint32_t frameBytes);
    uint32_t readyCount();

private:
    struct Buffer {
        int32_t kind = kData;
        int32_t timestamp = 0;
        uint8_t* data = nullptr;
        uint32_t used = 0;
        uint32_t capacity = 0;
    };

    void toFree(Buffer* buffer);
    void appendReady(Buffer* buffer, int32_t kind, int32_t timestamp);

    DecoderClient* m_client;
    uint32_t m_readable = 0;
    uint32_t m_freeRoom = 0;
    std::vector<Buffer*> m_free;
    std::vector<Buffer*> m_ready;
    uint32_t m_readPosition = 0;
    uint32_t m_byteRate = 176400;
    // Gaps are cut on whole sample frames so the channels stay in step.
    uint32_t m_frameBytes = 4;
    Buffer* m_checkedOut = nullptr;
    bool m_writing = false;
    TMutex m_lock;
};
