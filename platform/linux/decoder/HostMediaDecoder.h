// platform/linux/decoder/HostMediaDecoder.h
//
// HostMediaDecoder: the host's stand-in for the device's hardware media
// decoder. It takes a stream's AVC video and AAC audio as they come (the
// media directly, capability flag 0x01), decodes them on a thread of its
// own ("HostMediaDecoder") with libavcodec, and hands pictures back
// through getFrame as planar YUV and sound through readAudio as 16-bit
// interleaved PCM. It reports its states and errors through the stream's
// DecoderClient: state 2 when it wants data, 1 while it decodes, 0 when
// stopped; error kind 1 (video) or 0 (audio) with libavcodec's code.
//
// Locks: the decoder's own mutex guards its queues; the decoding itself
// runs outside it, so a push or getFrame never waits for a picture.
#pragma once

#include "media/stream/decode/MediaDecoder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class HostMediaDecoder final : public MediaDecoder {
public:
    // Samples it holds before it refuses more.
    static constexpr size_t kQueueLimit = 64;
    // What the configuration names as the decoder's maker.
    static constexpr const char* kVendor = "Vexa Host Media";

    static HostMediaDecoder* create() { return new HostMediaDecoder; }

    bool getCapabilities(VideoOutputHost* host, DecoderCapabilities& caps) override;
    bool configure(CodecRecord& codecs, AudioFormatRecord& audioFormat) override;
    bool push(MediaSample* sample, bool final) override;
    void getStats(DecoderStats& stats) override;
    void endOfData() override;
    void seek(int32_t ms) override;
    bool stop(bool keepThreads) override;
    bool getFrame(int32_t ms, DecodedFrame& frame, bool force) override;
    void releaseFrame(DecodedFrame& frame) override;
    bool readAudio(AudioReadRequest& request) override;
    void getVideoSize(int32_t& width, int32_t& height) override;
    bool getCodecName(std::string& text) override;
    // Every sample pushed is decoded (and the end, once told, flushed):
    // what getFrame and readAudio give then does not depend on the
    // thread's pace.
    bool caughtUp() override;

    // Pictures decoded so far (for the host's traces).
    uint32_t decodedPictures() const;

private:
    HostMediaDecoder() = default;
    ~HostMediaDecoder() override;

    struct Picture {
        PlanarImage image;
        std::vector<uint8_t> bytes;
        int32_t time = 0;
    };

    void run();
    void decodeSample(MediaSample* sample);
    void decodeVideo(MediaSample* sample);
    void decodeAudio(MediaSample* sample);
    bool openVideo(const uint8_t* config, int32_t length);
    bool openAudio(const uint8_t* config, int32_t length);
    void receivePictures();
    void receiveSound();
    void flushDecoders();
    // Interleaved 16-bit sound of rate to the output rate, in place.
    void resample(std::vector<uint8_t>& pcm, int channels, int rate);
    void report(int32_t kind, int32_t code);
    void setState(int32_t state);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_running = false;
    bool m_endOfData = false;
    bool m_drainedReported = false;
    // The thread has a sample, or the end's flush, in hand.
    bool m_decoding = false;
    uint32_t m_generation = 0;
    uint32_t m_decodingGeneration = 0;
    std::deque<MediaSample*> m_input;
    int32_t m_queuedAudioBytes = 0;
    int32_t m_queuedVideoBytes = 0;
    std::deque<std::unique_ptr<Picture>> m_pictures;
    std::vector<std::unique_ptr<Picture>> m_lent;
    std::deque<uint8_t> m_pcm;
    int32_t m_pcmTime = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_decoded = 0;
    bool m_fullRange = false;
    int m_rate = 0;
    int m_channels = 0;
    // The channels and rate readAudio hands out; 0: as decoded.
    int m_outputChannels = 0;
    int m_outputRate = 0;
    DecoderClient* m_client = nullptr;
    int32_t m_audioCodec = kNoCodec;
    int32_t m_videoCodec = kNoCodec;

    // Only the decoding thread touches these (and configure before it runs).
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwrContext* m_resampler = nullptr;
    int m_resampleRate = 0;
    int m_resampleChannels = 0;
};

// Whether the host's setting leaves the stand-in on (VH_HOST_MEDIA_DECODER
// unset, or anything but "0").
bool hostMediaDecoderEnabled();
