// media/stream/decode/SoftwareVideoDecoders.h
//
// The software video decoders a threaded decoder chooses from: screen
// video (codec ids 3 and 6), Sorenson H.263 (2) and VP6 (4, and 5 with an
// alpha channel). Each wraps the video codecs, reads the bytes in front of
// each picture, and holds one decoded picture until the wrapper takes it:
// a push while a picture waits is refused, so the sample stays with the
// caller. Sorenson and VP6 pictures leave as YUVPlanes copied out of the
// codec (the codec keeps decoding into its own planes); screen video is
// painted into a pixel surface of the host.
#pragma once

#include "media/stream/decode/MediaDecoder.h"
#include "media/video/ScreenVideoCodec.h"
#include "runtime/gc/OOMListener.h"

#include <cstdint>
#include <string>

struct CodecPicture;
struct VideoCodecContext;

class SoftwareVideoDecoder : public MediaDecoder {
public:
    bool getCapabilities(VideoOutputHost* host, DecoderCapabilities& caps) override;
    bool configure(CodecRecord& codecs, AudioFormatRecord& output) override;
    bool push(MediaSample* sample, bool final) override;
    void endOfData() override;
    bool setRenderFlags(uint8_t flags) override;
    void seek(int32_t ms) override;
    bool getFrame(int32_t ms, DecodedFrame& frame, bool force) override;
    void releaseFrame(DecodedFrame& frame) override;
    void getVideoSize(int32_t& width, int32_t& height) override;

    int32_t codecId() const { return m_codecs.videoCodec; }
    int32_t frameCount() const { return m_frameCount; }
    bool frameReady() const { return m_ready; }
    const CodecRecord& codecs() const { return m_codecs; }

protected:
    explicit SoftwareVideoDecoder(void* source)
        : m_source(source)
    {
    }
    // A picture still held goes back to the host.
    ~SoftwareVideoDecoder() override;
    virtual bool decodeFrame(MediaSample& sample, DecodedFrame& frame) = 0;
    virtual bool acceptsCodec() = 0;
    // The picture copied into a planar image of the host: false when
    // there is no host or no image.
    bool emitPicture(DecodedFrame& frame, const CodecPicture& picture, int32_t width, int32_t height);
    void noteSize(int32_t width, int32_t height);

    void* m_source;
    CodecRecord m_codecs;
    uint32_t m_decodeFlags = 0;
    int32_t m_minOutputTime = 0;
    DecodedFrame m_pending;
    bool m_ready = false;
    int32_t m_frameCount = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The stream's screen-video decoder (the timeline's is ScreenVideoDecoder).
class StreamScreenVideoDecoder final : public SoftwareVideoDecoder, private ScreenVideoCodec {
public:
    static MediaDecoder* create(void* source) { return new StreamScreenVideoDecoder(source); }
    bool getCodecName(std::string&) override { return false; }
    // zlib's uncompress; an empty destination succeeds at once.
    bool decompress(uint8_t* destination, int32_t* destinationLength, const uint8_t* source,
        int32_t sourceLength) override;

private:
    explicit StreamScreenVideoDecoder(void* source)
        : SoftwareVideoDecoder(source)
    {
    }
    bool decodeFrame(MediaSample& sample, DecodedFrame& frame) override;
    bool acceptsCodec() override { return codecId() == 3 || codecId() == 6; }
};

class SorensonDecoder final : public SoftwareVideoDecoder, public VHgc::OOMListener {
public:
    static MediaDecoder* create(void* source) { return new SorensonDecoder(source); }
    bool getCodecName(std::string& text) override;
    void memoryStatusChange(VHgc::MemoryStatus oldStatus, VHgc::MemoryStatus newStatus) override;
    VideoCodecContext* handle() const { return m_handle; }

    static constexpr int32_t kLargestSide = 32766;

private:
    explicit SorensonDecoder(void* source);
    ~SorensonDecoder() override;
    bool decodeFrame(MediaSample& sample, DecodedFrame& frame) override;
    bool acceptsCodec() override;
    void destroyHandle();

    VideoCodecContext* m_handle = nullptr;
    bool m_listening = false;
    bool m_holdsTable = false;
};

class VP6Decoder final : public SoftwareVideoDecoder {
public:
    static MediaDecoder* create(void* source) { return new VP6Decoder(source); }
    bool getCodecName(std::string& text) override;

private:
    explicit VP6Decoder(void* source)
        : SoftwareVideoDecoder(source)
    {
    }
    ~VP6Decoder() override;
    bool decodeFrame(MediaSample& sample, DecodedFrame& frame) override;
    bool acceptsCodec() override;

    VideoCodecContext* m_colour = nullptr;
    VideoCodecContext* m_alphaCodec = nullptr;
    int32_t m_decodedWidth = 0;
    int32_t m_decodedHeight = 0;
    int32_t m_horizontalCrop = 0;
    int32_t m_verticalCrop = 0;
    bool m_alpha = false;
};
