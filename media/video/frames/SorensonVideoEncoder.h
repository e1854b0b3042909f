// media/video/frames/SorensonVideoEncoder.h
//
// VideoEncoder: what a camera holds of a video encoder, shared with the
// streams that publish its messages (counted; each holder releases it).
//
// SorensonVideoEncoder: turns camera frames into Sorenson H.263 video
// messages, each a media-server message the publishing stream sends as it
// is. It keeps the encoder handle sized to the capture, makes key
// pictures at the settings' interval, spends the bandwidth's share of
// bytes on each picture (or encodes at a fixed quality), and drops a frame
// when the data actually produced runs over the bandwidth; the picture
// after a dropped one is a key picture.
#pragma once

#include "media/video/FrameRateHistory.h"
#include "media/video/PixelTarget.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

struct VideoCodecContext;

// What the camera sets for its encoding.
struct VideoEncoderSettings {
    // 0: only the first picture is a key picture; -1: every picture is.
    int32_t keyFrameInterval = 15;
    // Bytes per second; 0 or less sets no limit.
    int32_t bandwidth = 16384;
    // 0 to 100; 0 lets the bandwidth decide.
    int32_t quality = 0;
};

// One captured frame.
struct VideoFrameRecord {
    const VideoEncoderSettings* settings = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    float frameRate = 15;
    const uint8_t* pixels = nullptr;
    // 3: B, G, R; 4: B, G, R, A.
    int32_t bytesPerPixel = 4;
    // The picture's top row is the last in memory (a camera's buffers).
    bool bottomUp = false;
};

// A video message as the frame sources decode it: type 9, a timestamp in
// milliseconds, and the payload (the video byte, then the codec's bytes).
struct VideoMessage {
    static constexpr uint8_t kTypeVideo = 9;
    uint8_t type = kTypeVideo;
    uint32_t timestamp = 0;
    std::vector<uint8_t> payload;
};

class VideoEncoder {
public:
    void retain() { ++m_references; }
    void release()
    {
        if (--m_references == 0)
            delete this;
    }
    int32_t references() const { return m_references; }

    virtual int32_t codecId() const = 0;
    // A video message (type 9, stamped with the elapsed milliseconds)
    // owned by the caller, or null (no pixels, no memory, or the frame
    // dropped); stillness: how still the picture was (0 to 100).
    virtual std::unique_ptr<MediaMessageBuffer> encodeFrame(const VideoFrameRecord& frame, int32_t* stillness)
        = 0;
    virtual int32_t isAvailable() const { return 1; }
    void markReady() { m_ready = true; }
    bool ready() const { return m_ready; }
    virtual int32_t hasPendingOutput() const { return 0; }

protected:
    VideoEncoder() = default;
    virtual ~VideoEncoder() = default;

private:
    int32_t m_references = 1;
    bool m_ready = true;
};

class SorensonVideoEncoder final : public VideoEncoder {
public:
    static constexpr int32_t kCodecId = 2;

    SorensonVideoEncoder() = default;

    int32_t codecId() const override { return kCodecId; }
    std::unique_ptr<MediaMessageBuffer> encodeFrame(
        const VideoFrameRecord& frame, int32_t* stillness) override;

    // What the last frame set up: the output buffer's bytes, the budget
    // of bytes a picture and the quality in force.
    size_t outputBufferSize() const { return m_output.size(); }
    int32_t bytesPerPicture() const { return m_bytesPerPicture; }
    int32_t qualityInForce() const { return m_quality; }

private:
    ~SorensonVideoEncoder() override;
    bool setUp(const VideoFrameRecord& frame);

    int32_t m_lastWidth = -1;
    int32_t m_lastHeight = -1;
    int32_t m_lastBytesPerPixel = -1;
    VideoCodecContext* m_handle = nullptr;
    bool m_holdsTables = false;
    PixelTarget m_source;
    std::vector<uint8_t> m_output;
    uint64_t m_frameCounter = 0;
    int32_t m_lastBandwidth = -1;
    int32_t m_lastQuality = -1;
    int32_t m_bytesPerPicture = -1;
    int32_t m_quality = -1;
    int32_t m_lastStillness = 0;
    FrameRateHistory m_history;
};
