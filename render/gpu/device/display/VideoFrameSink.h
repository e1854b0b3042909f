// render/gpu/device/display/VideoFrameSink.h
//
// VideoFrameSink: what a video decoder writes its frames through. A YUV
// 4:2:0 frame arrives in bands of rows (copyYUVRows); a producer that
// delivers 32-bit or 24-bit pixels switches the sink to RGBA first
// (useRGBA) and writes whole frames (copyRGBRows). Sinks keep a CPU copy
// and upload it on the player thread, so frames may come from any thread.
#pragma once

#include <cstdint>

// The planes of one decoded frame: luma, the two chroma planes in the
// decoder's order, and an optional alpha plane at luma resolution.
struct VideoFramePlanes {
    const uint8_t* luma = nullptr;
    const uint8_t* chroma1 = nullptr;
    const uint8_t* chroma2 = nullptr;
    const uint8_t* alpha = nullptr;
};

class VideoFrameSink {
public:
    virtual ~VideoFrameSink() = default;
    // Rows first .. first + count - 1 of the frame (clipped to its height).
    virtual bool copyYUVRows(const VideoFramePlanes& planes, int32_t first, int32_t count, int32_t lumaStride,
        int32_t chromaStride, int32_t alphaStride)
        = 0;
    virtual bool useRGBA() = 0;
    // A whole frame of 4-byte pixels, or of 3-byte pixels made opaque.
    virtual bool copyRGBRows(const uint8_t* source, int32_t stride, bool threeBytePixels) = 0;
    virtual int32_t frameWidth() const = 0;
    virtual int32_t frameHeight() const = 0;
};
