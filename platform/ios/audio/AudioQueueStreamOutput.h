// platform/ios/audio/AudioQueueStreamOutput.h
//
// AudioQueueStreamOutput: a stream audio player's output on an audio
// queue of its own, at the stream's rate and layout, with 8 buffers of
// 40 ms (G.711 and Speex) or 100 ms. Each buffer the queue hands back is
// refilled with as many whole pending nodes as fit (each handed back to
// the player), half a buffer of silence when none is pending, or a full
// silent buffer while paused; for a jitter-buffer player the fill also
// pulls up to two frames ahead. The queue's callback comes from the sink,
// which enters only through the audio entry gate.
#pragma once

#include "media/sound/StreamAudioOutput.h"
#include "platform/ios/audio/AudioQueue.h"

#include <deque>

class AudioQueueStreamOutput final : public StreamAudioOutput {
public:
    static constexpr int kBuffers = 8;

    explicit AudioQueueStreamOutput(StreamAudioPlayer& player);
    ~AudioQueueStreamOutput() override;

    bool open() override;
    void stop() override;
    void close() override;
    void pause() override;
    void resume() override;
    bool isPaused() const override;
    void enqueue(AudioBufferNode* node) override;

    bool started() const { return m_started; }
    uint32_t bufferBytes() const { return m_bufferBytes; }
    int32_t pendingCount() const { return m_pendingCount; }
    // The queue's output callback.
    static void onBufferDone(void* self, AudioQueue* queue, AudioQueueBuffer* buffer);
    static void onInterruption(void* self, uint32_t state);

private:
    void createQueue();
    void fill(AudioQueueBuffer* buffer);

    StreamAudioPlayer& m_player;
    bool m_paused = false;
    uint32_t m_bufferBytes = 0;
    AudioQueue* m_queue = nullptr;
    AudioQueueBuffer* m_buffers[kBuffers] {};
    std::deque<AudioBufferNode*> m_pending;
    int32_t m_pendingCount = 0;
    bool m_started = false;
    bool m_listenerRegistered = false;
    bool m_fillEnabled = true;
    mutable PlatformCriticalSection m_lock;
};

// Registers the factory that gives every stream audio player its output.
void registerStreamAudioOutputs();
