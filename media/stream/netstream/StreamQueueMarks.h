// media/stream/netstream/StreamQueueMarks.h
//
// StreamQueueMarks: what the command controllers, close and the buffer
// times read and write of a stream's three queues — the play buffer's
// timing marks, the direct play queue's started and active marks and the
// publish queue's buffer time — each under its queue's lock — and the
// direct play queue's messages by kind. The play buffer itself is the
// stream's NetStreamBuffer.
#pragma once

#include "media/stream/decode/StreamSideQueues.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class MediaMessageBuffer;

struct StreamQueueMarks {
    // The play buffer.
    mutable std::recursive_mutex queueLock;
    int32_t lastVideoTime = -1;
    int32_t resumeTime = -1;
    uint32_t playBufferTime = 0;
    bool playBufferEnabled = true;
    bool switching = false;
    uint8_t pausedState = 0;
    uint32_t pauseNotifications = 0;
    uint32_t playBufferLength = 0;
    uint32_t playBufferFlushes = 0;

    // The direct play queue.
    mutable std::recursive_mutex directLock;
    bool directStarted = false;
    bool directActive = false;
    bool directWaitKeyframe = false;
    // Its messages by kind (0 audio, 1 video, 2 data, 3 type 23), each in
    // time order; directLock is taken before the queue's own lock.
    DirectPlayQueue direct;
    // The audio and video message the feeder took as due and has not fed
    // yet (the decoder was full): the head of its kind until it goes in.
    std::shared_ptr<MediaMessageBuffer> directDue[2];
    void insertDirect(std::shared_ptr<MediaMessageBuffer> message, int /*kind*/, int32_t now = 0)
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        direct.insert(std::move(message), now);
    }
    // What the play buffer already took in goes over whole, also while the
    // stream waits for its source to restart.
    void moveToDirect(std::shared_ptr<MediaMessageBuffer> message, int32_t now = 0)
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        direct.insertAccepted(std::move(message), now);
    }
    std::vector<std::shared_ptr<MediaMessageBuffer>> takeDirect(int kind)
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        std::vector<std::shared_ptr<MediaMessageBuffer>> all;
        if ((kind == 0 || kind == 1) && directDue[kind])
            all.push_back(std::move(directDue[kind]));
        for (auto& message : direct.takeAll(kind))
            all.push_back(std::move(message));
        return all;
    }
    void clearDirectMessages()
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        direct.clear();
        directDue[0].reset();
        directDue[1].reset();
    }

    // The publish queue: 0 stays 0, any other time is at least 500 ms,
    // below which its pacing cannot smooth a burst.
    static constexpr uint32_t kMinPublishBufferTime = 500;
    uint32_t publishBufferTime = 0;
    uint32_t publishResets = 0;

    void setPublishBufferTime(uint32_t ms)
    {
        publishBufferTime = ms == 0 ? 0 : (ms < kMinPublishBufferTime ? kMinPublishBufferTime : ms);
    }
    int32_t readLastVideoTime() const
    {
        std::lock_guard<std::recursive_mutex> hold(queueLock);
        return lastVideoTime;
    }
    void writeLastVideoTime(int32_t ms)
    {
        std::lock_guard<std::recursive_mutex> hold(queueLock);
        lastVideoTime = ms;
    }
    void flushPlayBuffer()
    {
        std::lock_guard<std::recursive_mutex> hold(queueLock);
        playBufferLength = 0;
        ++playBufferFlushes;
    }
    void resetPublishQueue() { ++publishResets; }
    void setDirectStarted(bool on)
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        directStarted = on;
    }
    void setDirectActive(bool on)
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        directActive = on;
    }
    bool isDirectActive() const
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        return directActive;
    }
    void emptyDirectQueue() { clearDirectMessages(); }
    uint32_t directLength() const
    {
        std::lock_guard<std::recursive_mutex> hold(directLock);
        return direct.length();
    }
};
