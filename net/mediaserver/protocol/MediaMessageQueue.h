// net/mediaserver/protocol/MediaMessageQueue.h
//
// MediaMessageQueue: the messages between the connection I/O and one
// stream (or the session itself, the queue without an owner). Its outgoing
// list feeds the chunk stream the queue registers with the chunk writer
// (nextMessage is that chunk stream's source); its incoming list collects
// what the connection routes to it.
//
// Invariants:
//  1. While the session's connect command is out and unanswered, no queue
//     gives the writer anything, so commands and stream messages posted
//     meanwhile go out after the answer, in order.
//  2. A stream's messages posted before it had a stream id wait until
//     assignStreamId; audio and video without one are never sent.
//  3. With a length limit, a full list drops its oldest messages first.
//
// Lock order: writer lock, queue mutex, session lock; assignStreamId takes
// the connection's closing lock inside the queue mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class ChunkStreamState;
class MediaChunkWriter;
class MediaMessageBuffer;
class NetConnection;
class NetStreamHooks;

class MediaMessageQueue {
public:
    // owner: none for the session's own queue.
    MediaMessageQueue(NetConnection* session, NetStreamHooks* owner);
    // Closes the chunk stream (the writer removes it) and releases both
    // lists.
    ~MediaMessageQueue();
    MediaMessageQueue(const MediaMessageQueue&) = delete;
    MediaMessageQueue& operator=(const MediaMessageQueue&) = delete;

    void registerWith(MediaChunkWriter& writer, uint32_t weight, uint32_t sourceTag);
    // Marks the chunk stream closing; nothing more is asked of this queue.
    void close();
    // None once closed: the writer owns the record from then on.
    ChunkStreamState* record() const { return m_record; }
    // The stream whose queue this is; none for the session's own.
    NetStreamHooks* owner() const { return m_owner; }

    // The chunk stream's message source.
    static MediaMessageBuffer* nextMessage(
        void* queue, ChunkStreamState* record, uint32_t* streamId, uint32_t* timestamp);
    // The chunk stream's return of sent messages: they wait here to be
    // released by the queue's next post, takeIncoming or outgoingCount, on
    // the owner's side, which made them; so the send thread does not free
    // into the poster's allocator arena, and the two do not take turns at
    // its lock for every message. False once kSpentLimit bytes wait.
    static bool takeSpent(void* queue, MediaMessageBuffer* message);
    static constexpr int64_t kSpentLimit = 1 << 20;
    // Makes a message with the owner's stream id and queues it; false when
    // it was dropped.
    bool post(uint8_t type, const uint8_t* payload, uint32_t length, uint32_t timestamp);
    // The first incoming message of type (18, 19 and 20 also take their
    // newer-format forms 15, 16 and 17; -1 takes any), or none.
    MediaMessageBuffer* takeIncoming(int type);
    void appendIncoming(MediaMessageBuffer* message);
    void assignStreamId();
    void clearOutgoing();
    // -1: no limit.
    void setLengthLimit(int32_t limit, int32_t dropCount = 1);
    // A source beside the outgoing list (a buffered publisher's own
    // queue): asked on the sending thread, under the queue's mutex, once
    // the list has nothing ready to go; it gives up a message it made for
    // the writer, with its stream id and timestamp, or answers none. It
    // must not wait for anything the poster holds while it posts.
    using Pull = MediaMessageBuffer* (*)(void* data, uint32_t* streamId, uint32_t* timestamp);
    void setPull(Pull pull, void* data);
    // The pull has something again: the writer asks this queue anew. Takes
    // no lock of the queue's, so a pull's owner may call it under its own.
    void pullReady();

    size_t outgoingCount();
    size_t incomingCount();

private:
    struct List {
        MediaMessageBuffer* head = nullptr;
        MediaMessageBuffer* tail = nullptr;
        size_t count = 0;
    };

    // Under the mutex; the caller wakes the sender once it let go of it.
    void appendLimited(List& list, MediaMessageBuffer* message);
    static void push(List& list, MediaMessageBuffer* message);
    static MediaMessageBuffer* unlink(List& list, MediaMessageBuffer* previous, MediaMessageBuffer* message);
    static void release(List& list);
    void wakeSender();
    // Releases the sent messages that wait.
    void releaseSpent();

    ChunkStreamState* m_record;
    MediaChunkWriter* m_writer = nullptr;
    NetConnection* m_session;
    NetStreamHooks* m_owner;
    List m_outgoing;
    List m_incoming;
    std::recursive_mutex m_mutex;
    int32_t m_limit = -1;
    int32_t m_dropCount = 1;
    Pull m_pull = nullptr;
    void* m_pullData = nullptr;
    // Sent messages, pushed by the send thread and taken whole.
    std::atomic<MediaMessageBuffer*> m_spent { nullptr };
    std::atomic<int64_t> m_spentBytes { 0 };
};
