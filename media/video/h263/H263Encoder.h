// media/video/h263/H263Encoder.h
//
// The Sorenson H.263 camera encoder's handle functions: each camera frame
// (24- or 32-bit B, G, R pixels) becomes one picture the decoder reads back.
// Each answers an H263Result and never throws; a handle without a state
// answers 49. The owner holds the quantisation and dequantisation tables
// for the encoder's lifetime and serialises creations and destructions.
#pragma once

#include "media/video/PixelTarget.h"
#include "media/video/VideoCodecContext.h"

#include <cstdint>

struct H263EncoderParams {
    // Must be 48.
    int32_t recordSize = 48;
    // Disposable pictures after each P picture.
    int32_t disposableRun = 0;
    // Set: the rate control may drop frames, and quality bounds the quantiser.
    uintptr_t frameDropping = 0;
    int32_t quality = 0;
    uintptr_t noMotionSearch = 0;
    // Copied into every picture header.
    uintptr_t deblocking = 0;
    uintptr_t keyQuantiser = 1;
};
static_assert(sizeof(H263EncoderParams) == 48);

// Null when the handle or an input plane cannot be allocated; a handle
// without a state when only the state cannot be built.
VideoCodecContext* h263CreateEncoder(int32_t width, int32_t height);
void h263DestroyEncoder(VideoCodecContext* handle);
int32_t h263SetEncoderParams(VideoCodecContext* handle, const H263EncoderParams* params);
int32_t h263GetEncoderParams(VideoCodecContext* handle, H263EncoderParams* params);
// size: in, the output buffer's real size; out, the bytes written (0 for a
// dropped frame). pictureType: 0 I, 1 P, 2 disposable P. stillness may be
// null. targetBytes 0 means fixed quality.
int32_t h263EncodeFrame(VideoCodecContext* handle, const PixelTarget* source, bool key, uint32_t targetBytes,
    int32_t quality, uint8_t* output, uint32_t* size, uint32_t* stillness, float frameRate,
    int32_t* pictureType);

// The reconstruction of the last encoded picture, as the decoder will show
// it (luma stride and chroma stride out).
int32_t h263EncoderReconstruction(
    VideoCodecContext* handle, PicturePlanes* planes, int32_t* lumaStride, int32_t* chromaStride);
