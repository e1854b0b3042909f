// platform/linux/HostAudioDevice.h
//
// HostAudioDevice: the output sink of a windowed run, SDL2's audio device
// at 44.1 kHz 16-bit stereo. Its thread copies the mixer's queued bytes
// out, mixes the queues of a stream's own rate over them (the step the
// headless sink runs too), and
// hands played buffers back when it can take the audio entry gate at once
// (the main thread holds it while it runs the player); the rest the main
// thread hands back between ticks (deliverPending). A machine with no
// audio device is told once, on the first sound, that sound is off; from
// then on the queues play silent on the elapsed-time clock, so that sounds
// still end when they would have.
#pragma once

#include "platform/ios/audio/AudioQueue.h"
#include "platform/ios/audio/ClockedAudioSink.h"
#include "platform/ios/audio/StreamQueueMix.h"

#include <cstdint>
#include <mutex>
#include <vector>

class HostAudioDevice final : public AudioOutputSink {
public:
    HostAudioDevice() = default;
    ~HostAudioDevice() override;
    HostAudioDevice(const HostAudioDevice&) = delete;
    HostAudioDevice& operator=(const HostAudioDevice&) = delete;

    bool startQueue(AudioQueue& queue) override;
    void stopQueue(AudioQueue& queue) override;
    int32_t nowMs() const override;
    // Hands back what the device thread could not (with the gate held).
    void deliverPending();

private:
    static void fill(void* self, uint8_t* stream, int length);
    bool openDevice();
    // Whether the device has something to play.
    bool anyQueue() const { return m_queue || !m_streams.empty(); }

    uint32_t m_device = 0;
    // Set once the device could not be opened: m_silent plays instead.
    bool m_noDevice = false;
    ClockedAudioSink m_silent;
    std::mutex m_lock;
    AudioQueue* m_queue = nullptr;
    StreamQueueMix m_streams;
    // Played buffers of the mixer's queue and of the streams, for the
    // player's thread.
    std::vector<StreamQueueMix::Played> m_pending;
    // Held around each stream hand-back and by stopQueue, so a stopped queue may be
    // disposed at once. Recursive: a refill may stop its own queue.
    std::recursive_mutex m_handBackLock;
    std::vector<AudioQueueBuffer*> m_mixerDone;
};
