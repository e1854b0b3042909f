// platform/ios/audio/SoundMixIOS.h
//
// SoundMixIOS: the mixer's device on this platform: one output audio
// queue, 44.1 kHz 16-bit stereo, whose played buffers the mixer refills.
// Two 4,096-byte mixer buffers circulate in the foreground; while the
// application is inactive but may play audio in the background, up to
// eight are kept queued (resignActive), draining back to two once it is
// active again. The first open queues a full buffer of silence and a
// 32-frame one, so sound starts within about 24 ms.
#pragma once

#include "media/sound/SoundMix.h"
#include "platform/ios/audio/AudioQueue.h"

class SoundMixIOS final : public SoundMix {
public:
    static constexpr int32_t kQueueBufferBytes = 4096;
    // A queue buffer's user data: free, or never used yet.
    static constexpr intptr_t kFree = -1;
    static constexpr intptr_t kNeverUsed = -2;

    SoundMixIOS();
    ~SoundMixIOS() override;

    // The platform factory of the process's mixer.
    static SoundMix* create();

    // The application resigns active and may play audio in the background;
    // becomes active again.
    void resignActive();
    void becomeActive();
    static bool backgroundPlayback();
    // After each tick of the player's timers, while the queue runs on a
    // device whose earlier open failed: the samples the host clock says
    // are due since the pump's first call (the first call takes one queue
    // buffer's frames as due and starts the clock); -1 when it does
    // nothing. No submitted buffer is chained for it to consume here, so
    // it only keeps the clock.
    int64_t pumpByClock();

    int32_t now() const override;
    // Publishes the setting to the session and applies the speaker override.
    void setUseSpeakerphoneForVoice(bool flag) override;
    int32_t openError() const { return m_openError; }
    AudioQueue* queue() const { return m_queue; }
    // A queue buffer: its user data is the mixer index it carries (kFree,
    // kNeverUsed or 0-7). Null while closed.
    const AudioQueueBuffer* queueBuffer(int buffer) const;

    // The session's interruption notice for this device.
    static void onInterruption(void* mixer, uint32_t state);

protected:
    bool mayCloseWhenIdle() override { return false; }
    void applyPlaybackMode() override;
    bool open(uint32_t format) override;
    bool close(bool flag) override;
    void getOutputFormat(uint32_t& format, int32_t& bufferCount, int32_t& bufferBytes) override;
    void shutdown() override;
    bool isRunning() const override { return m_queue != nullptr; }
    void submitBuffer(BufferDescriptor& descriptor) override;

private:
    static void onBufferDone(void* mixer, AudioQueue* queue, AudioQueueBuffer* buffer);

    AudioQueue* m_queue = nullptr;
    AudioQueueBuffer* m_queueBuffers[kMostBuffers] {};
    int32_t m_openError = 0;
    bool m_running = false;
    float m_volume = -1.0f;
    bool m_interruptionListenerAdded = false;
    bool m_clockStarted = false;
    int32_t m_clockStartMs = 0;
    int64_t m_clockConsumed = 0;
};
