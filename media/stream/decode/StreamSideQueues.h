// media/stream/decode/StreamSideQueues.h
//
// The two small queues beside a stream's play buffer.
//
// PublishQueue holds what a publishing stream produces (camera,
// microphone, appended data) while the script gave it a buffer time. The
// connection's sending thread pulls audio and video from it; when the
// connection falls behind, the queue keeps itself within bounds by
// dropping disposable frames, then all video, then everything, and the
// first video after any drop is always a keyframe, so a subscriber never
// decodes against a missing reference. It notes when it ran empty or
// full, and the stream's update posts those as Buffer.Empty and
// Buffer.Full at most once a second.
//
// DirectPlayQueue is the play path of a stream whose buffer time is 0:
// received messages wait per kind in time order until the feeder takes
// each one as it falls due; late disposable frames are skipped so a
// stream that fell behind catches up at the next frame that matters.
//
// Both sort messages into the play buffer's four kinds and own what they
// hold: a taken message belongs to the taker, a dropped one goes at once.
// Each guards its lists with a recursive lock of its own; neither calls
// out while holding it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class MediaMessageBuffer;

class PublishQueue {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Below this a queue cannot smooth a burst: any other time is raised.
    static constexpr uint32_t kMinBufferTime = 500;

    // clock: the connection's elapsed milliseconds; wake: the connection's
    // sending thread has something to pull (called once per message kept).
    explicit PublishQueue(std::function<uint32_t()> clock = {}, std::function<void()> wake = {});
    PublishQueue(const PublishQueue&) = delete;
    PublishQueue& operator=(const PublishQueue&) = delete;

    void setClock(std::function<uint32_t()> clock);
    void setWake(std::function<void()> wake);
    // Releases everything queued; video waits for a keyframe; nothing is
    // pending to post.
    void reset();
    // 0 stays 0 (the queue is not used); anything else is at least 500.
    void setBufferTime(uint32_t ms);
    uint32_t bufferTime() const;
    bool isBuffered() const { return bufferTime() != 0; }
    // The server's id of the publish stream (0: not yet assigned).
    void setStreamId(uint32_t id);
    uint32_t streamId() const;
    void enqueue(std::shared_ptr<MediaMessageBuffer> message);
    // The oldest audio (kind 0) or video (kind 1) message, or none; with
    // it its stream id and timestamp.
    std::shared_ptr<MediaMessageBuffer> pull(
        int kind, uint32_t* streamId = nullptr, uint32_t* timestamp = nullptr);
    uint32_t length() const;
    double queueBytes(int kind) const;
    double queueDuration(int kind) const;
    bool waitingForKeyframe() const;
    // Posts the pending Empty and Full, the earlier one first, through
    // post(code), at most once per 1000 ms of the clock.
    void postNotifications(const std::function<void(const char* code)>& post);

private:
    uint32_t now() const;
    uint32_t lengthLocked() const;

    mutable std::recursive_mutex m_lock;
    bool m_waitKeyframe = true;
    uint32_t m_emptyTime = kNone;
    uint32_t m_fullTime = kNone;
    uint32_t m_bufferTime = 0;
    uint32_t m_lastPostTime = 0;
    uint32_t m_streamId = 0;
    std::deque<std::shared_ptr<MediaMessageBuffer>> m_queues[2];
    std::function<uint32_t()> m_clock;
    std::function<void()> m_wake;
};

// What a direct play queue reads of its stream at each arrival.
struct DirectPlayState {
    // The stream dropped what it had (a seek, a resume) and waits for its
    // source to start again from the new point.
    bool resumeAfterFlush = false;
    // Play started since: what arrives now belongs to it.
    bool started = false;
};

// The stream side of a direct play queue. Asked under the queue's lock, so
// it takes no lock of its own: the stream inserts under its direct lock,
// which guards its started mark.
class DirectPlayOwner {
public:
    virtual DirectPlayState directPlayState() = 0;

protected:
    ~DirectPlayOwner() = default;
};

class DirectPlayQueue {
public:
    DirectPlayQueue() = default;
    DirectPlayQueue(const DirectPlayQueue&) = delete;
    DirectPlayQueue& operator=(const DirectPlayQueue&) = delete;

    std::recursive_mutex& lock() const { return m_lock; }
    // Without an owner every arrival is kept.
    void setOwner(DirectPlayOwner* owner);
    bool active() const;
    void setActive(bool on);
    // An arrival. While the owner waits for its source to restart and play
    // has not started again, it is released: media still in flight from
    // before a seek would play at the wrong point. A message earlier than
    // the tail of its kind empties that kind first: the source restarted
    // its timeline. now: the elapsed-time clock. Returns whether it was
    // kept.
    bool insert(std::shared_ptr<MediaMessageBuffer> message, int32_t now);
    // A message the stream already took in (moved over from its play
    // buffer when its buffer time became 0): kept whatever the owner
    // waits for, in the order insert keeps.
    void insertAccepted(std::shared_ptr<MediaMessageBuffer> message, int32_t now);
    void clear();
    // The head of kind when it is due at now; of several due video frames
    // the disposable ones with a later due frame behind them are dropped.
    std::shared_ptr<MediaMessageBuffer> popDue(int kind, int32_t now);
    MediaMessageBuffer* peek(int kind) const;
    // The messages of kind, oldest first; read under lock().
    const std::deque<std::shared_ptr<MediaMessageBuffer>>& queued(int kind) const
    {
        return m_queues[kind & 3];
    }
    // Everything of kind, oldest first, taken out.
    std::deque<std::shared_ptr<MediaMessageBuffer>> takeAll(int kind);
    size_t count(int kind) const;
    uint32_t length() const;
    double queueBytes(int kind) const;
    double queueDuration(int kind) const;
    // Milliseconds since the last insert, 0 when none came.
    int32_t sinceLastInsert(int32_t now) const;

private:
    void appendLocked(std::shared_ptr<MediaMessageBuffer> message, int32_t now,
        std::deque<std::shared_ptr<MediaMessageBuffer>>& restarted);

    mutable std::recursive_mutex m_lock;
    DirectPlayOwner* m_owner = nullptr;
    bool m_active = false;
    int32_t m_lastInsertTime = 0;
    std::deque<std::shared_ptr<MediaMessageBuffer>> m_queues[4];
};
