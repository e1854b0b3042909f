// platform/ios/audio/AudioQueueStreamOutput.h
//
// AudioQueueStreamOutput: a stream audio player's output on an audio
// queue of its own, at the stream's rate and layout, with 8 buffers of
// 40 ms (G.711 and Speex) or 100 ms. Each buffer the queue hands back is
// refilled with as many whole pending nodes as fit (a node larger than a
// buffer is split over the next ones, in order), half a buffer of
// silence when none is pending, or a full silent buffer while paused; for
// a jitter-buffer player the fill also pulls up to two frames ahead. The
// queue's callback comes from the sink, which enters only through the
// audio entry gate.
//
// A node goes back to the player once the buffer carrying it has played,
// so the player's queue counts what still waits to sound, and the player
// is told when each buffer with sound starts (its played time runs from
// there). What the buffers hold is not the queue the player shortens.
//
// Silence never goes ahead of sound that is queued or arrives in time. A
// player that pushes its nodes (no jitter buffer) gets only the buffers
// with sound queued; one with nothing to play is kept aside while others
// still play, and a node given meanwhile goes out in it at once when the
// queue holds less than a buffer's sound. Only the last buffer in the
// queue carries the silence, so the queue keeps turning while the stream
// is dry. A jitter-buffer player's frames are pulled by
// the fills, so every buffer of it keeps turning.
#pragma once

#include "media/sound/StreamAudioOutput.h"
#include "platform/ios/audio/AudioQueue.h"

#include <array>
#include <deque>
#include <vector>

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
    int32_t heldMs() const override;

    bool started() const { return m_started; }
    uint32_t bufferBytes() const { return m_bufferBytes; }
    int32_t pendingCount() const { return m_pendingCount; }
    // The queue's output callback.
    static void onBufferDone(void* self, AudioQueue* queue, AudioQueueBuffer* buffer);
    static void onInterruption(void* self, uint32_t state);

private:
    void createQueue();
    // Makes and primes the queue, under the lock; false when there is one
    // or it cannot be made.
    bool prepareQueue();
    // Refills a buffer that is not in the queue and queues it again, or
    // keeps it aside; under the lock.
    void fill(AudioQueueBuffer* buffer);
    // The buffers kept aside go out with what is pending (with silence, for
    // a jitter-buffer player); under the lock.
    void feedIdle();
    // Moves whole pending nodes into buffer; the bytes moved.
    int32_t takePending(AudioQueueBuffer* buffer, int32_t capacity);
    // The nodes a buffer played go back to the player.
    void handBackCarried(AudioQueueBuffer* buffer);
    // The player learns when the buffer now at the head starts to sound.
    void tellHeadStarts();

    StreamAudioPlayer& m_player;
    bool m_paused = false;
    uint32_t m_bufferBytes = 0;
    AudioQueue* m_queue = nullptr;
    AudioQueueBuffer* m_buffers[kBuffers] {};
    // Buffers out of the queue with nothing to play, oldest first, and the
    // count of those in it.
    std::deque<AudioQueueBuffer*> m_idle;
    int32_t m_inQueue = 0;
    // The nodes whose sound each buffer carries, by the buffer's index,
    // and the indices of the buffers in the queue, in its order.
    std::array<std::vector<AudioBufferNode*>, kBuffers> m_carried;
    std::deque<intptr_t> m_order;
    int32_t m_heldMs = 0;
    int32_t m_bufferMs = 100;
    // Where each buffer's sound starts on the stream's time, when it has
    // any.
    std::array<int32_t, kBuffers> m_soundStart {};
    std::array<bool, kBuffers> m_hasSound {};
    std::deque<AudioBufferNode*> m_pending;
    int32_t m_pendingCount = 0;
    // Bytes of the first pending node already queued: a node larger than a
    // buffer goes out over several.
    int32_t m_pendingOffset = 0;
    bool m_started = false;
    bool m_listenerRegistered = false;
    bool m_fillEnabled = true;
    mutable PlatformCriticalSection m_lock;
};

// Registers the factory that gives every stream audio player its output.
void registerStreamAudioOutputs();
