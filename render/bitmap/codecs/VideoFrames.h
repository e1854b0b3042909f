// render/bitmap/codecs/VideoFrames.h
//
// Video and camera frames in bitmap cores. A core either borrows the
// pixels of a frame source (format 6: the rasteriser asks the source for
// each pixel) or holds a 32-bit copy filled from each decoded frame, whose
// planes the video subsystem's row converter turns into ARGB rows, shared
// out in bands of at least 64 rows to idle background threads (job kind
// 6). A change of the frame size sets the core up again.
//
// The decoded frame and the row converter are the video subsystem's: it
// registers the converter; without one no row is written.
#pragma once

#include "render/bitmap/core/SBitmapCore.h"

#include <cstdint>

class BackgroundThreadManager;
class CorePlayer;
class FrameSource;

// What the row converter needs of a frame: its planes, their strides and
// the kind of their layout (the video subsystem's numbers).
struct VideoConversion {
    const uint8_t* planes[4] = {};
    int32_t strides[4] = {};
    int32_t kind = 0;
};

struct DecodedVideoFrame {
    int32_t width = 0;
    int32_t height = 0;
    // 2: the frame has alpha.
    int32_t alphaMode = 0;
    VideoConversion conversion;
    VideoGeometry geometry;
    // Called once the frame is converted (one use of it ends).
    void (*releaseUse)(DecodedVideoFrame* frame) = nullptr;
    void* owner = nullptr;
};

// Converts rows [firstRow, endRow) of the frame into dest (rowBytes apart,
// row 0 at dest) as premultiplied 32-bit pixels.
using VideoRowConverter = void (*)(const VideoConversion& conversion, uint8_t* dest, int32_t rowBytes,
    int32_t width, int32_t firstRow, int32_t endRow);
void registerVideoRowConverter(VideoRowConverter converter);

// One band of a conversion, as a worker gets it.
struct VideoConversionBand {
    uint8_t* dest = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    const VideoConversion* conversion = nullptr;
    int32_t firstRow = 0;
    int32_t endRow = 0;
};

// The plan of a conversion of height rows with idle threads available:
// bandRows rows for each of bands threads from the top; the player's
// thread converts from bands x bandRows to the bottom.
struct VideoBandPlan {
    int32_t bandRows = 0;
    int32_t bands = 0;
};
VideoBandPlan planVideoBands(int32_t height, int32_t idleThreads);

// Copies frame into core (format 5), converting on up to 15 of threads'
// idle workers (none when threads is null); gpuCompositing sets the core
// up afresh for every frame. False when the core has no pixels.
bool convertFrame(
    SBitmapCore* core, BackgroundThreadManager* threads, bool gpuCompositing, DecodedVideoFrame& frame);
// The same with the player's threads (the player may be null).
bool convertFrame(SBitmapCore* core, CorePlayer* player, DecodedVideoFrame& frame);

// Borrows the pixels of source's current frame (format 6), setting the
// core up again when the frame's size differs; false without a frame.
bool bindFrameSource(SBitmapCore* core, CorePlayer* player, FrameSource* source, void* node);
