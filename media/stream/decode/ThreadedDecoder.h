// media/stream/decode/ThreadedDecoder.h
//
// ThreadedDecoder: the decoder a stream normally plays through. Behind it
// sit a video decoder, chosen from a fixed table by codec (the platform's
// AVC decoder, else the software VP6, Sorenson and screen-video decoders),
// and the stream audio decoder. Pushed samples wait in two input queues;
// an audio thread turns audio samples into PCM the sound output reads
// (readAudio), and a video thread turns video samples into pictures kept
// in a one-picture frame pool until the display asks for them (getFrame).
// A video decoder that fails with error 3 is replaced by the next table
// entry for its codec; with none left the error goes to the stream.
//
// Neither thread runs player or script code: the inner decoders report to
// the wrapper's own client, which stores their errors for the loops and
// relays the rest to the stream's client. Lock order: the thread lock,
// then the decoder lock, then the frame pool's.
#pragma once

#include "media/stream/decode/DecodeInputQueue.h"
#include "media/stream/decode/DecodedFramePool.h"
#include "media/stream/decode/MediaDecoder.h"
#include "media/stream/decode/PcmBufferQueue.h"
#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"

#include <atomic>
#include <memory>
#include <mutex>

class ThreadedDecoder;

// Platform decoders of this maker are refused when the codec record's
// flag bit 0 is set.
constexpr const char* kRefusedDecoderVendor = "Broadcom";

// The client the wrapper hands its inner decoders.
class ThreadedDecoderClient final : public DecoderClient {
public:
    explicit ThreadedDecoderClient(ThreadedDecoder* owner)
        : m_owner(owner)
    {
    }
    void setDownstream(DecoderClient* client) { m_downstream = client; }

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

    std::atomic<int32_t> audioStatus { 0 };
    std::atomic<int32_t> videoStatus { 0 };

private:
    DecoderClient* m_downstream = nullptr;
    ThreadedDecoder* m_owner;
};

class ThreadedDecoder final : public MediaDecoder {
public:
    // context: the player's decoder context, handed to the software
    // decoders and the audio decoder. platform: what makes the platform's
    // AVC decoder (table entry 0); AVC is listed only when it makes one.
    static ThreadedDecoder* create(void* factoryContext = nullptr, PlatformDecoderFactory* platform = nullptr)
    {
        return new ThreadedDecoder(factoryContext, platform);
    }

    // What makes the decoders of the table's software entries and the
    // audio decoder; tests put their own in.
    struct Factories {
        MediaDecoder* (*vp6)(void* context) = nullptr;
        MediaDecoder* (*sorenson)(void* context) = nullptr;
        MediaDecoder* (*screenVideo)(void* context) = nullptr;
        MediaDecoder* (*audio)(void* context) = nullptr;
    };
    static void setFactories(const Factories& factories);
    static const Factories& factories();

    bool getCapabilities(VideoOutputHost* host, DecoderCapabilities& caps) override;
    bool configure(CodecRecord& codecs, AudioFormatRecord& audioFormat) override;
    bool push(MediaSample* sample, bool final) override;
    void getStats(DecoderStats& stats) override;
    void endOfData() override;
    void setQueueLimit(int32_t ms) override;
    bool reconfigure(CodecRecord& codecs, AudioFormatRecord& audioFormat) override;
    bool setRenderFlags(uint8_t flags) override;
    void seek(int32_t ms) override;
    bool stop(bool keepThreads) override;
    bool getFrame(int32_t ms, DecodedFrame& frame, bool force) override;
    void releaseFrame(DecodedFrame& frame) override;
    bool readAudio(AudioReadRequest& request) override;
    void getVideoSize(int32_t& width, int32_t& height) override;
    bool getCodecName(std::string& text) override;
    // Both threads have looked at all the work they were given (samples,
    // room freed, the end of data) and the video decoder has none in
    // flight: a headless frame's picture and sound then do not depend on
    // how fast the machine decoded them.
    bool caughtUp() override;

    DecoderClient* client() const { return m_videoRecord.client; }
    // For tests and statistics.
    int32_t displayTime() const { return m_displayTime; }
    int32_t seekTime() const { return m_seekTime; }
    int32_t decoderIndex() const { return m_decoderIndex; }
    bool threadsRunning() const { return m_audioThread.isRunning() || m_videoThread.isRunning(); }
    bool audioThreadRunning() const { return m_audioThread.isRunning(); }
    bool videoThreadRunning() const { return m_videoThread.isRunning(); }
    PcmBufferQueue* pcmQueue() const { return m_pcmQueue.get(); }
    DecodedFramePool* framePool() const { return m_framePool.get(); }
    MediaDecoder* videoDecoder() const { return m_videoDecoder; }
    MediaDecoder* audioDecoder() const { return m_audioDecoder; }
    const AudioFormatRecord& audioRecord() const { return m_audioRecord; }
    DecodeInputQueue& audioSamples() { return m_audioSamples; }
    DecodeInputQueue& videoSamples() { return m_videoSamples; }

private:
    friend class ThreadedDecoderClient;

    ThreadedDecoder(void* factoryContext, PlatformDecoderFactory* platform);
    ~ThreadedDecoder() override;

    static void audioEntry(void* self);
    static void videoEntry(void* self);
    void audioLoop();
    void videoLoop();
    void startThreads(bool audio, bool video);
    void stopThreads();
    void shutDown(bool releaseVideo);
    bool chooseDecoder(const CodecRecord& record, int32_t firstIndex);
    void switchVideoCodec(int32_t codec);
    void videoError(int32_t kind, int32_t code);
    bool hasPooledFrames() const;
    void notifyRenderMode();

    TSafeThread m_audioThread { 130 };
    TSafeThread m_videoThread { 131 };
    ThreadEvent m_videoWake { &m_videoThread };
    // The audio loop polls every 20 ms, sooner when the sound output read
    // room free or a sample came in: a reader that waits for decoded audio
    // (a run on a virtual clock) need not wait out the poll.
    ThreadEvent m_audioWake { &m_audioThread };
    bool m_restarted = false;
    std::atomic<bool> m_audioRunning { true };
    // Work the audio loop has to look at: a sample pushed, sound read out
    // (room freed), the end of data, a start. The loop stores the count it saw as it began its last
    // pass before resting: equal counts mean it has seen all there is.
    std::atomic<uint32_t> m_audioWork { 0 };
    std::atomic<uint32_t> m_audioWorkSeen { 0 };
    std::atomic<bool> m_videoRunning { true };
    // The same for the video loop: a sample pushed, a picture taken or
    // given back (room for the next), the end of data, a start.
    std::atomic<uint32_t> m_videoWork { 0 };
    std::atomic<uint32_t> m_videoWorkSeen { 0 };
    void* m_factoryContext;
    PlatformDecoderFactory* m_platform;
    DecodeInputQueue m_audioSamples;
    DecodeInputQueue m_videoSamples;
    MediaDecoder* m_videoDecoder = nullptr;
    MediaDecoder* m_audioDecoder = nullptr;
    std::recursive_mutex m_decoderLock;
    std::recursive_mutex m_threadLock;
    std::unique_ptr<PcmBufferQueue> m_pcmQueue;
    std::unique_ptr<DecodedFramePool> m_framePool;
    std::atomic<int32_t> m_queueLimit { 100 };
    CodecRecord m_videoRecord;
    AudioFormatRecord m_audioRecord;
    std::atomic<int32_t> m_displayTime { 0 };
    int32_t m_seekTime = 0;
    std::atomic<uint32_t> m_decodedCount { 0 };
    std::atomic<bool> m_awaitingFrame { true };
    std::atomic<bool> m_endOfData { false };
    std::atomic<bool> m_audioEndSent { false };
    std::atomic<bool> m_videoEndSent { false };
    ThreadedDecoderClient m_client { this };
    int32_t m_decoderIndex = 0;
    MediaSample* m_keptConfig = nullptr;
    MediaSample* m_audioInHand = nullptr;
    MediaSample* m_videoInHand = nullptr;
};
