// platform/ios/audio/ClockedAudioSink.h
//
// ClockedAudioSink: the output sink of a headless run. It plays on the
// virtual clock: advanceTo(ms), called between ticks, consumes what the
// queues have due by then (44.1 samples a millisecond), hands the played
// buffers back, and, when a WAV file is given, appends every frame played
// to it (44.1 kHz 16-bit stereo), from the first open on. Queues of a
// stream's own rate and layout (stream audio players' outputs) are mixed
// into the mixer's frames as they play, each at its own rate, from the
// time on the clock they started at.
#pragma once

#include "platform/ios/audio/AudioQueue.h"
#include "platform/ios/audio/StreamQueueMix.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class ClockedAudioSink final : public AudioOutputSink {
public:
    ClockedAudioSink() = default;
    ~ClockedAudioSink() override;
    ClockedAudioSink(const ClockedAudioSink&) = delete;
    ClockedAudioSink& operator=(const ClockedAudioSink&) = delete;

    // Writes what plays to path; false when it cannot be made.
    bool writeWav(const std::string& path);
    // Plays what is due by ms on the clock.
    void advanceTo(int32_t ms);
    // The clock reached ms; the step that plays up to it comes later.
    void noteClock(int32_t ms);
    // Finishes the WAV file's header.
    void finish();
    int64_t framesPlayed() const { return m_framesWritten; }

    bool startQueue(AudioQueue& queue) override;
    void stopQueue(AudioQueue& queue) override;
    // The time of the next frame to play.
    int32_t nowMs() const override { return int32_t(m_clockFrames.load() * 10 / 441); }
    int32_t behindMs() const override
    {
        // Only a hand-back happens inside a step; read from other threads too.
        const int64_t at = m_handBackAt.load();
        return at < 0 ? 0 : int32_t(std::max<int64_t>(m_stepTarget.load() - at, 0) * 10 / 441);
    }

private:
    void patchHeader();
    // The stream queues started since the last step join the mix.
    void admitStarting();

    // Stream queues start and stop on the thread that hands their player
    // its messages while the main thread mixes them: the lock guards the
    // queues known (m_queue, m_streams, m_starting, m_owed) and is held
    // around each mix and each stream's hand-back, so a queue stopped is
    // neither read nor handed back once stopQueue returns (its owner may
    // dispose it then). Recursive: a hand-back's refill may stop its queue.
    mutable std::recursive_mutex m_lock;
    StreamQueueMix m_streams;
    // Stream queues started at the noted clock, ahead of what was played:
    // they join the mix once a step has played up to it.
    std::vector<AudioQueue*> m_starting;
    // Stream buffers played and not yet handed back, with the clock frame
    // each ended at; a queue stopped meanwhile takes its own out.
    struct Owed {
        StreamQueueMix::Played played;
        int64_t endFrame;
    };
    std::vector<Owed> m_owed;
    std::atomic<int64_t> m_clockAheadFrames { 0 };
    std::atomic<int64_t> m_playedFrames { 0 };

    AudioQueue* m_queue = nullptr;
    // Samples of the clock already played (or passed over with nothing
    // queued); read by nowMs on other threads.
    std::atomic<int64_t> m_clockFrames { 0 };
    bool m_clockSet = false;
    // The end of the step being played (0 between steps), and where in it
    // the stream buffer being handed back ended (-1 outside a hand-back).
    std::atomic<int64_t> m_stepTarget { 0 };
    std::atomic<int64_t> m_handBackAt { -1 };
    // What a step reads and the buffers it hands back, kept from step to
    // step: a step runs in every frame, and allocates nothing once these
    // have grown.
    std::vector<uint8_t> m_chunk;
    std::vector<AudioQueueBuffer*> m_done;
    std::vector<StreamQueueMix::Played> m_streamsDone;
    std::FILE* m_wav = nullptr;
    int64_t m_framesWritten = 0;
};
