// platform/ios/audio/VoiceProcessingUnit.h
//
// VoiceProcessingUnit: this host's voice-processing I/O unit, the output
// side. Set up as a device sets up the system's unit (which buses do I/O,
// the formats, the render callback, whether voice processing is bypassed
// and whether gain control runs), then initialised and started: it plays
// at the session's rate in slices of the session's I/O duration, each
// slice pulled through the render callback and played on an audio queue
// of its own (mixed by the output sink like any stream's queue). While
// voice processing runs, every slice played is handed on as the echo
// canceller's far end (the enhanced microphone's input cancels it); gain
// control is the canceller's side too, asked of whoever takes the far end.
//
// Threads: set up, started and stopped on the player's thread; the render
// callback runs where the sink hands buffers back (inside the audio entry
// gate, so the player is not running meanwhile).
#pragma once

#include "platform/ios/audio/AudioQueue.h"

#include <cstdint>
#include <memory>

class VoiceProcessingUnit {
public:
    // Scopes and elements as a unit names them.
    static constexpr int32_t kScopeGlobal = 0;
    static constexpr int32_t kScopeInput = 1;
    static constexpr int32_t kScopeOutput = 2;
    static constexpr int32_t kInputElement = 1;
    static constexpr int32_t kOutputElement = 0;
    static constexpr int32_t kBadProperty = fourCharCode("prop");
    static constexpr int32_t kNotInitialized = fourCharCode("init");
    static constexpr int kBuffers = 4;

    // Fills out with frames of the unit's input format; answers the frames given.
    using RenderCallback = int32_t (*)(void* client, int16_t* out, int32_t frames);
    // Where the far end goes while voice processing runs, and its gain control.
    struct VoiceProcessor {
        void (*playedOut)(const int16_t* samples, int32_t count) = nullptr;
        void (*setGainControl)(bool on) = nullptr;
    };

    // Null when the process has no output to play on.
    static std::unique_ptr<VoiceProcessingUnit> instantiate(const VoiceProcessor& processor);
    ~VoiceProcessingUnit();
    VoiceProcessingUnit(const VoiceProcessingUnit&) = delete;
    VoiceProcessingUnit& operator=(const VoiceProcessingUnit&) = delete;

    // Properties; 0 or a four-character status.
    int32_t setEnableIO(int32_t scope, int32_t element, bool on);
    // The output bus's format: the session's rate, 16-bit mono.
    AudioStreamFormat streamFormat(int32_t scope, int32_t element) const;
    int32_t setStreamFormat(int32_t scope, int32_t element, const AudioStreamFormat& format);
    int32_t setRenderCallback(RenderCallback callback, void* client);
    int32_t setBypassVoiceProcessing(bool bypass);
    int32_t setAutomaticGainControl(bool on);

    int32_t initialize();
    // Primes every buffer through the render callback and starts playing.
    int32_t start();
    void stop();
    void uninitialize();

    bool running() const { return m_running; }
    bool outputEnabled() const { return m_outputEnabled; }
    bool inputEnabled() const { return m_inputEnabled; }
    bool bypassed() const { return m_bypass; }
    bool gainControl() const { return m_gainControl; }
    int32_t framesPerSlice() const { return m_framesPerSlice; }

private:
    explicit VoiceProcessingUnit(const VoiceProcessor& processor);
    static void onBufferDone(void* self, AudioQueue* queue, AudioQueueBuffer* buffer);
    void fill(AudioQueueBuffer* buffer);

    VoiceProcessor m_processor;
    AudioStreamFormat m_format;
    RenderCallback m_render = nullptr;
    void* m_client = nullptr;
    bool m_inputEnabled = true;
    bool m_outputEnabled = true;
    bool m_bypass = false;
    bool m_gainControl = false;
    bool m_running = false;
    int32_t m_framesPerSlice = 0;
    AudioQueue* m_queue = nullptr;
};
