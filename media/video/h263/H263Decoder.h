// media/video/h263/H263Decoder.h
//
// The Sorenson H.263 picture decoder's handle functions. Each answers an
// H263Result and never throws; a handle without a state answers 49. The
// owner holds a reference to the dequantisation table while decoding and
// serialises creations and destructions (the code trees are shared).
#pragma once

#include "media/video/PixelTarget.h"
#include "media/video/VideoCodecContext.h"

#include <cstdint>

// Null only when the handle or its planes record cannot be allocated; a
// size of 0 or below gives a handle without a state.
VideoCodecContext* h263CreateDecoder(int32_t width, int32_t height);
void h263DestroyDecoder(VideoCodecContext* handle);
// On success the handle's planes show the picture, and a 32-bit target
// (when given) receives it; on failure the previous picture stays.
int32_t h263Decode(VideoCodecContext* handle, const uint8_t* data, int32_t length, const PixelTarget* target);
// Header only; each output may be null and is written only on success.
int32_t h263ProbeHeader(VideoCodecContext* handle, const uint8_t* data, int32_t length, int32_t* pictureType,
    int32_t* width, int32_t* height);

struct H263DecoderOption {
    int32_t id;
    int32_t value;
};
// Id 8: deblocking mode (0 as the header asks, 1 never, 2 always).
constexpr int32_t kH263OptionDeblocking = 8;
int32_t h263SetDecoderOption(VideoCodecContext* handle, const H263DecoderOption* option);
