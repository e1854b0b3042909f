// media/stream/decode/DecodedFramePool.h
//
// DecodedFramePool: the pictures a threaded decoder's video thread has
// decoded and the display has not taken yet, in time order, and the rule
// for when each is due. Records are allocated up front and recycled, and
// every picture leaving the pool unshown goes back to its owner's
// releaseFrame, called after the pool's own lock is let go (it takes the
// decoder lock, which the video thread holds while it puts pictures here).
#pragma once

#include "media/stream/decode/MediaDecoder.h"
#include "player/core/base/TMutex.h"

#include <climits>
#include <cstdint>
#include <vector>

// take's time that asks for the first picture whatever its time.
constexpr int32_t kAnyFrameTime = INT32_MAX;

class DecodedFramePool {
public:
    DecodedFramePool(MediaDecoder* owner, uint32_t capacity);
    ~DecodedFramePool();
    DecodedFramePool(const DecodedFramePool&) = delete;
    DecodedFramePool& operator=(const DecodedFramePool&) = delete;

    // Later pictures than frame are discarded first (a seek backwards);
    // false when the pool is full.
    bool put(const DecodedFrame& frame, int32_t now);
    // Pictures whose successor is due too are dropped.
    void dropLate(int32_t now);
    // A picture is due halfway between the last one taken and its own
    // time, so a display clock a little early still shows it.
    bool take(int32_t now, DecodedFrame& out, bool force);
    void flush();
    bool hasFreeRecord();
    uint32_t droppedCount();
    uint32_t readyCount();

private:
    void giveBack(DecodedFrame* record);
    void collectLate(int32_t now, std::vector<DecodedFrame>& late);
    void releaseAll(std::vector<DecodedFrame>& frames);

    std::vector<DecodedFrame*> m_ready;
    std::vector<DecodedFrame*> m_free;
    TMutex m_lock;
    uint32_t m_capacity;
    MediaDecoder* m_owner;
    int32_t m_lastTakenTime = 0;
    uint32_t m_dropped = 0;
};
