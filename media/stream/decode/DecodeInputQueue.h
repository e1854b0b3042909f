// media/stream/decode/DecodeInputQueue.h
//
// DecodeInputQueue: the samples a threaded decoder holds for one of its
// threads, oldest first. The pushing side is the stream's feeder, the
// taking side the decode thread; one recursive lock guards the list. List
// nodes are recycled through a pool so steady playback does not allocate
// per sample.
//
// A decode thread that fell behind the clock asks for the next sample to
// decode with takeNextToDecode: it skips to the newest keyframe that is
// due (or stops at a configuration sample, which must never be skipped)
// and counts what it skipped as dropped frames.
#pragma once

#include "player/core/base/TMutex.h"

#include <cstdint>
#include <vector>

class MediaSample;

class DecodeInputQueue {
public:
    DecodeInputQueue();
    ~DecodeInputQueue();
    DecodeInputQueue(const DecodeInputQueue&) = delete;
    DecodeInputQueue& operator=(const DecodeInputQueue&) = delete;

    // Takes the caller's reference.
    void push(MediaSample* sample);
    // The caller gets the queue's reference; none when empty.
    MediaSample* takeOldest();
    // dropped: how many older samples were released to reach it.
    MediaSample* takeNextToDecode(int32_t now, int32_t& dropped);
    // Newest time minus oldest time; 0 when empty.
    int32_t span();
    // keepConfiguration: the newest format-change sample (type 11 or 12)
    // stays as the only one.
    void clear(bool keepConfiguration);
    int32_t byteTotal();
    bool empty();

private:
    struct Node {
        MediaSample* sample = nullptr;
        Node* older = nullptr;
        Node* newer = nullptr;
    };

    Node* node();
    void unlink(Node* node);
    void recycle(Node* node);

    Node* m_oldest = nullptr;
    Node* m_newest = nullptr;
    int32_t m_byteTotal = 0;
    std::vector<Node*> m_nodePool;
    TMutex m_lock;
};
