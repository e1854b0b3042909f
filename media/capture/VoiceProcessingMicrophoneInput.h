// media/capture/VoiceProcessingMicrophoneInput.h
//
// VoiceProcessingMicrophoneInput: the enhanced microphone's input, one for
// the process, kept by the EnhancedMicrophoneManager. Its unit records at
// the session's hardware rate in slices of the session's I/O duration,
// cancels the echo of what the stream outputs play (libspeexdsp's echo
// canceller, with the preprocessor's automatic gain control and noise
// suppression after it) and keeps each processed slice on a filled list;
// read converts them to the capture rate (libspeexdsp's resampler) one
// chunk at a time.
//
// Threads: open, close and read on the capture thread; the render routine
// on the source's thread; m_lock guards the slice lists and the far end.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/capture/MicrophoneCaptureSource.h"
#include "media/capture/PlatformMicrophoneInput.h"

struct SpeexEchoState_;
struct SpeexPreprocessState_;
struct SpeexResamplerState_;

class VoiceProcessingMicrophoneInput final : public PlatformMicrophoneInput {
public:
    // contentVersion: the effective content version of the player that
    // switched the enhanced mode on (voice processing above 20).
    VoiceProcessingMicrophoneInput(std::unique_ptr<MicrophoneCaptureSource> source, int32_t contentVersion);
    ~VoiceProcessingMicrophoneInput() override;

    bool open(int32_t blockBytes, int32_t sampleRate) override;
    bool read(int16_t* block, bool* ready) override;
    void close() override;
    int32_t fullScale() const override { return 4096; }
    bool isEnhanced() const override { return m_contentVersion > 20; }

    bool running() const { return m_running; }
    int32_t framesPerSlice() const { return m_framesPerSlice; }
    // The unit's render routine: samples recorded at the session's rate.
    void rendered(const int16_t* samples, int32_t count);
    // What the speaker plays (the canceller's far end), at the session's rate.
    void playedOut(const int16_t* samples, int32_t count);
    // The preprocessor's automatic gain control (on unless a unit turns it off).
    void setGainControl(bool on);
    bool gainControl() const { return m_gainControl; }

private:
    void processSlice();
    static void onRender(void* self, const uint8_t* bytes, int32_t length);

    std::unique_ptr<MicrophoneCaptureSource> m_source;
    const int32_t m_contentVersion;
    std::atomic<bool> m_running { false };
    int32_t m_sessionRate = 0;
    int32_t m_captureRate = 0;
    int32_t m_framesPerSlice = 0;
    int32_t m_chunkBytes = 0;
    float m_rateRatio = 1;
    bool m_gainControl = true;

    SpeexEchoState_* m_echo = nullptr;
    SpeexPreprocessState_* m_preprocess = nullptr;
    SpeexResamplerState_* m_converter = nullptr;

    std::mutex m_lock;
    std::vector<int16_t> m_slice;
    std::vector<int16_t> m_processed;
    std::deque<std::vector<int16_t>> m_filled;
    size_t m_filledSamples = 0;
    std::deque<int16_t> m_farEnd;
    // Session-rate samples taken off the filled list, not yet converted.
    std::vector<int16_t> m_current;
};
