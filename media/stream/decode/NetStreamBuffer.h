// media/stream/decode/NetStreamBuffer.h
//
// NetStreamBuffer: the play buffer a stream's received or read media
// waits in until the feeder hands it to the decoder. Messages sort into
// four kinds (0 audio, 1 video, 2 data and the rest, 3 type 23), each in
// arrival order; the buffer holds them shared, so a sample made over a
// message keeps it alive after the buffer let go of it.
//
// So far it keeps what the decode path reads: the queues, the buffer
// time, the buffering state and the end of the stream. Its lock is the
// third of the stream's (after decoderLock and the direct queue's).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class MediaMessageBuffer;
class ThreadEvent;

class NetStreamBuffer {
public:
    enum Kind : int { kAudio = 0, kVideo = 1, kOther = 2, kAggregate = 3, kKindCount = 4 };

    static int kindOf(const MediaMessageBuffer& message);

    // A message to its kind's tail; wakes the feeder.
    void push(std::shared_ptr<MediaMessageBuffer> message);
    MediaMessageBuffer* peek(int kind) const;
    const std::shared_ptr<MediaMessageBuffer>& peekShared(int kind) const;
    // The first message of kind with a payload, or none.
    MediaMessageBuffer* firstNonEmpty(int kind) const;
    // The message behind the head of kind, or none.
    MediaMessageBuffer* second(int kind) const;
    // The head of kind leaves the buffer (the caller may still hold it).
    void removeHead(int kind);
    // Puts message back at the head of its kind.
    void pushFront(std::shared_ptr<MediaMessageBuffer> message);
    bool hasQueued(int kind) const { return !m_queues[size_t(kind)].empty(); }
    bool hasMedia() const { return hasQueued(kAudio) || hasQueued(kVideo); }
    void clear();

    uint32_t bufferTime() const { return m_bufferTime; }
    void setBufferTime(uint32_t ms) { m_bufferTime = ms; }
    bool isBuffering() const { return m_buffering; }
    void enterBuffering() { m_buffering = true; }
    // Buffering ends (the stream's update decided it may play).
    void startIfReady() { m_buffering = false; }
    bool reachedEnd() const { return m_end; }
    void setReachedEnd(bool end) { m_end = end; }

    void setWakeEvent(ThreadEvent* event) { m_wake = event; }
    std::recursive_mutex& lock() { return m_lock; }

private:
    std::deque<std::shared_ptr<MediaMessageBuffer>> m_queues[kKindCount];
    uint32_t m_bufferTime = 0;
    bool m_buffering = true;
    bool m_end = false;
    ThreadEvent* m_wake = nullptr;
    mutable std::recursive_mutex m_lock;
};
