// media/stream/decode/ReplayQueue.h
//
// ReplayQueue: what a stream handed its decoder since the last keyframe
// that is still needed, so a new decoder can rebuild the current picture
// without going back to the network. Bounded: past 3 MB whole groups of
// pictures go from the front, and audio alone is kept up to 4 MB.
//
// Invariants:
//  1. Every listed sample and the kept configuration hold one reference
//     owned by the queue.
//  2. keyframes() holds, ascending, the index of each kind-1 sample of the
//     video list.
//  3. byteTotal() is the sum of the sizes of both lists (not the kept
//     configuration).
//
// The stream calls it under its queue locks, from either of its threads.
#pragma once

#include <cstdint>
#include <vector>

class MediaSample;

using IndexList = std::vector<uint32_t>;

class ReplayQueue {
public:
    static constexpr int32_t kSoftLimit = 0x300000;
    static constexpr int32_t kAudioLimit = 0x400000;

    ReplayQueue();
    ~ReplayQueue();
    ReplayQueue(const ReplayQueue&) = delete;
    ReplayQueue& operator=(const ReplayQueue&) = delete;

    // Keeps a sample just handed to the decoder (force: past the limits).
    void add(MediaSample* sample, bool force);
    // Drops what a resume at timeMs does not need.
    void trimTo(int32_t timeMs);
    // A new reference of every kept sample onto pending: the kept
    // configuration, the video samples, then the audio samples.
    void replayInto(std::vector<MediaSample*>& pending) const;
    void dropFirstGop();
    void dropStaleDisposable(int32_t timeMs);
    void clearVideo();
    void clear();

    int32_t byteTotal() const { return m_byteTotal; }
    const std::vector<MediaSample*>& audio() const { return m_audio; }
    const std::vector<MediaSample*>& video() const { return m_video; }
    const IndexList& keyframes() const { return m_keyframes; }
    MediaSample* keptConfiguration() const { return m_keptConfig; }

private:
    std::vector<MediaSample*> m_audio;
    std::vector<MediaSample*> m_video;
    MediaSample* m_keptConfig = nullptr;
    IndexList m_keyframes;
    int32_t m_byteTotal = 0;
};
