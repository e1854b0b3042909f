// media/video/h263/H263EncoderState.h
//
// H263EncoderState: what one encoder keeps between pictures: picture
// information, the rate control, the writer, two bordered reconstruction
// buffers (each with the three half-sample planes of its luma), and per
// macroblock the refresh counter, motion record and mode.
#pragma once

#include "media/video/h263/H263BitStream.h"
#include "media/video/h263/H263Blocks.h"
#include "media/video/h263/H263RateControl.h"

#include <cstdint>

constexpr int kH263EncoderLumaBorder = 32;
constexpr int kH263EncoderChromaBorder = 16;
// A macroblock not coded intra for this many P pictures is refreshed.
constexpr int32_t kH263RefreshPeriod = 132;

struct H263PictureInfo {
    int32_t temporalReference = -1;
    int32_t pictureType = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;
    int32_t macroblockRows = 0;
    int32_t macroblockColumns = 0;
    int32_t macroblockCount = 0;
    int32_t deblocking = 0;
};

struct H263Geometry {
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    size_t lumaPlaneBytes = 0;
    size_t chromaPlaneBytes = 0;
    // Any match's top-left corner lies in min .. max on both axes.
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// One reconstruction buffer: the picture and its half-sample planes
// (1 horizontal, 2 vertical, 3 centre), then the chroma planes; every
// pointer at the picture's first sample inside its border.
struct H263Reconstruction {
    uint8_t* luma[4];
    uint8_t* u;
    uint8_t* v;
    uint8_t* allocation;
};

struct H263MotionRecord {
    H263Vector whole;
    H263Vector blocks[4];
};

struct H263EncoderState {
    int32_t encodedPictures = 0;
    H263PictureInfo picture;
    H263RateControl rateControl;
    H263BitStream* writer = nullptr;
    H263Geometry geometry;
    int32_t currentReconstruction = 0;
    // The buffer holding the last encoded picture's reconstruction.
    int32_t lastReconstruction = 0;
    H263Reconstruction reconstructions[2] = {};
    int32_t* refreshCounters = nullptr;
    H263MotionRecord* motion = nullptr;
    // Four block vectors per macroblock, as the vector prediction reads them.
    H263Vector* blockVectors = nullptr;
    int16_t* modes = nullptr;
    int32_t noMotionSearch = 0;
    int32_t disposableRun = 0;
    int32_t disposableCount = 0;
    int32_t frameDropping = 0;
    int32_t quality = 0;
    int32_t keyQuantiserFlag = 1;
    uint64_t randomState = 0;
};

int32_t h263InitEncoderState(H263EncoderState** out, int32_t width, int32_t height);
void h263FreeEncoderState(H263EncoderState* state);

// Motion search and mode decisions (per macroblock: mode 0, 2 or 3).
void h263BuildHalfPelPlanes(const H263Geometry& geometry, H263Reconstruction& reference);
int32_t h263EstimateMotion(H263EncoderState* state, const uint8_t* inputY,
    const H263Reconstruction& reference, float frameRate, uint32_t* stillness);
int32_t h263MeasureStillness(const H263EncoderState* state, const uint8_t* inputY,
    const H263Reconstruction& reconstruction, uint32_t* stillness, float frameRate);
void h263RefreshPhases(H263EncoderState* state);
// Sums of absolute differences; they may stop once the sum reaches limit
// (answering the partial sum) and answer 0 at once for a limit of 0 or
// below, which never changes a decision since a candidate must be strictly
// better to win.
uint32_t sad16x16(
    const uint8_t* current, int currentStride, const uint8_t* candidate, int candidateStride, int32_t limit);
uint32_t sad8x8(
    const uint8_t* current, int currentStride, const uint8_t* candidate, int candidateStride, int32_t limit);
using H263SadFunction = uint32_t (*)(const uint8_t*, int, const uint8_t*, int, int32_t);
// The forms the motion search calls: installed (as the plain ones above)
// when the first encoder is created; a platform may put faster ones here.
struct H263SadOperations {
    H263SadFunction sad16x16 = nullptr;
    H263SadFunction sad8x8 = nullptr;
};
H263SadOperations& h263SadOperations();
