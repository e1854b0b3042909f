// render/bitmap/core/VideoFrameSource.h
//
// VideoFrameSource: the video subsystem's counted object that holds the
// pixels of a format-6 core (a video or camera frame the rasteriser reads
// pixel by pixel). The video subsystem implements it; a core retains at
// most one.
#pragma once

#include <cstdint>

struct VideoFrameSize {
    int32_t width = 0;
    int32_t height = 0;
};

class VideoFrameSource {
public:
    virtual void retain() = 0;
    virtual void release() = 0;
    // The premultiplied 0xAARRGGBB word at (x, y) of the current frame,
    // which the caller has clamped to the frame.
    virtual uint32_t readPixel(int32_t x, int32_t y) = 0;
    // Describes the current frame for player and the display node; false
    // when there is none.
    virtual bool describeFrame(void* player, void* node, VideoFrameSize* out) = 0;

protected:
    ~VideoFrameSource() = default;
};
