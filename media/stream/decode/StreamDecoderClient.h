// media/stream/decode/StreamDecoderClient.h
//
// StreamDecoderClient: the notices a stream's decoder sends, kept for the
// stream's own threads. Decoder threads never run player or script code,
// so each notice only stores a value or raises a flag, and a few wake the
// feeder; the stream's update and feeder read them and clear a flag only
// after handling it, so a notice may be seen one update late but is never
// lost. The values are atomics because they cross threads without a lock.
#pragma once

#include "media/stream/decode/MediaDecoder.h"

#include <atomic>
#include <cstdint>

class ThreadEvent;

class StreamDecoderClient final : public DecoderClient {
public:
    // What exclusivePlaybackStarted asks of the stream's player: every
    // other stream gives up hardware playback.
    using ExclusiveHook = void (*)(void* stream);

    StreamDecoderClient() = default;
    ~StreamDecoderClient() override = default;
    void setWakeEvent(ThreadEvent* event) { m_wake = event; }
    void setStream(void* stream, ExclusiveHook exclusive)
    {
        m_stream = stream;
        m_exclusive = exclusive;
    }
    // Playback starts or restarts: the flags fall, render mode 0, state 2.
    void reset();

    void renderModeChanged(int32_t kind, int32_t mode) override;
    void drained(int32_t kind) override;
    void videoSizeChanged(int32_t width, int32_t height) override;
    void audioFormatChanged(int64_t value, const AudioFormatRecord& record) override;
    void error(int32_t kind, int32_t code) override;
    void stateChanged(int32_t kind, int32_t state) override;
    void setAuxiliaryValue(int64_t value) override;
    void discardShownFrame() override;
    void exclusivePlaybackStarted() override;
    void replayNeeded() override;
    void firstFrameReady() override;
    void setPresentationAllowed(uint8_t value) override;

    std::atomic<bool> firstFrameReadyFlag { false };
    std::atomic<bool> audioFormatChangedFlag { false };
    std::atomic<bool> drainedFlag { false };
    std::atomic<bool> errorFlag { false };
    std::atomic<bool> replayNeededFlag { false };
    std::atomic<int32_t> reportedWidth { 0 };
    std::atomic<int32_t> reportedHeight { 0 };
    std::atomic<bool> discardShownFrameFlag { false };
    std::atomic<uint8_t> presentationAllowed { 1 };
    // Written before audioFormatChangedFlag is raised, read after it is seen.
    AudioFormatRecord newAudioFormat;
    std::atomic<int64_t> audioFormatValue { 0 };
    std::atomic<int32_t> reportedRenderMode { 0 };
    std::atomic<int32_t> decoderState { 2 };
    std::atomic<int32_t> errorCode { 0 };
    std::atomic<int64_t> auxiliaryValue { 0 };

private:
    void wake();

    ThreadEvent* m_wake = nullptr;
    void* m_stream = nullptr;
    ExclusiveHook m_exclusive = nullptr;
};
