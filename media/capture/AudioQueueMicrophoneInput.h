// media/capture/AudioQueueMicrophoneInput.h
//
// AudioQueueMicrophoneInput: the plain microphone input, one per open
// device, recording through an input queue. Opening activates the audio
// session in the play-and-record category and counts the input in the
// session's activeRecordingCount; closing the last recording input gives
// the session back its category for the mixer's playback mode. The queue's
// callback cuts each buffer into chunks of the size open was given, kept
// in order on a filled list; read hands out one whole chunk at a time.
//
// Threads: open, close and read run on the capture thread; the callback
// runs on the source's thread. m_lock guards the chunk lists.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/capture/MicrophoneCaptureSource.h"
#include "media/capture/PlatformMicrophoneInput.h"

class AudioQueueMicrophoneInput final : public PlatformMicrophoneInput {
public:
    // 'int?': the audio session could not be initialised.
    static constexpr int32_t kSessionNotInitialized = 0x696e743f;
    static constexpr int32_t kNoDevice = 0x6e6f6476; // 'nodv'

    // source: where the queue's buffers come from (null: no device).
    explicit AudioQueueMicrophoneInput(std::unique_ptr<MicrophoneCaptureSource> source);
    ~AudioQueueMicrophoneInput() override;

    bool open(int32_t blockBytes, int32_t sampleRate) override;
    bool read(int16_t* block, bool* ready) override;
    void close() override;
    int32_t fullScale() const override { return 16384; }

    bool running() const { return m_running; }
    // The status of the last start that failed (0: none).
    int32_t status() const { return m_status; }
    // The queue's callback: bytes recorded into one of its buffers.
    void bufferFilled(const uint8_t* bytes, int32_t length);

private:
    using Chunk = std::vector<uint8_t>;
    bool start();
    static void onBuffer(void* self, const uint8_t* bytes, int32_t length);
    static void onInterruption(void* self, uint32_t state);

    std::unique_ptr<MicrophoneCaptureSource> m_source;
    bool m_queueCreated = false;
    bool m_running = false;
    bool m_sessionActivated = false;
    bool m_listenerRegistered = false;
    int32_t m_sampleRate = 0;
    int32_t m_chunkBytes = 0;
    int32_t m_status = 0;

    std::recursive_mutex m_lock;
    std::condition_variable_any m_arrived;
    std::deque<std::unique_ptr<Chunk>> m_filled;
    std::vector<std::unique_ptr<Chunk>> m_free;
    std::unique_ptr<Chunk> m_current;
    size_t m_currentFill = 0;
};
