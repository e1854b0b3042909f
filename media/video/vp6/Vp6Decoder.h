// media/video/vp6/Vp6Decoder.h
//
// The VP6 decoder, plain and with a luma-only second decoder for an alpha
// channel: a plain module of entry points on the shared codec handle. Every
// entry answers a result code and never throws:
//   0 success; 5 header rejected (probe); 6 conversion into the target
//   failed; 7 decode failed, no frame, or a frame smaller than asked;
//   12 a colour picture and its alpha picture differ in size.
// A decoder is used by one thread at a time; the colour and alpha decoders
// of one stream may decode at once on different threads.
#pragma once

#include "media/video/VideoCodecContext.h"

#include <cstdint>

constexpr int32_t kVp6Ok = 0;
constexpr int32_t kVp6HeaderRejected = 5;
constexpr int32_t kVp6ConversionFailed = 6;
constexpr int32_t kVp6NoFrame = 7;
constexpr int32_t kVp6AlphaSizeMismatch = 12;

// Called once per fetched frame with the whole picture: the first row (0),
// the number of rows, the Y, U, V and alpha planes and the strides.
using Vp6FrameCallback = void (*)(void* context, int32_t firstRow, int32_t rows, uint8_t* y, uint8_t* u,
    uint8_t* v, uint8_t* alpha, int32_t lumaStride, int32_t chromaStride);

// Null when memory runs out.
VideoCodecContext* vp6CreateDecoder();
int32_t vp6DestroyDecoder(VideoCodecContext* handle);
// Attaches the alpha decoder's current picture (null detaches).
int32_t vp6AttachAlpha(VideoCodecContext* handle, VideoCodecContext* alpha);
// Remembered only: the output is always the reconstructed frame itself.
int32_t vp6SetPostProcessing(VideoCodecContext* handle, int32_t choice, bool highQuality);
int32_t vp6Decode(VideoCodecContext* handle, const uint8_t* bytes, int32_t length);
// Publishes the last decoded frame as width × height (at most the coded
// size) and converts it into target when one is given.
int32_t vp6GetFrame(VideoCodecContext* handle, const PixelTarget* target, int32_t width, int32_t height,
    void* callbackContext, Vp6FrameCallback callback);
// Parses only the header; a key frame of a new size resizes the decoder.
int32_t vp6ProbeHeader(
    VideoCodecContext* handle, const uint8_t* bytes, int32_t length, int32_t* width, int32_t* height);
int32_t vp6GetPlanes(VideoCodecContext* handle, PicturePlanes* planes, int32_t* lumaStride,
    int32_t* chromaStride, int32_t* alphaStride);
