// media/video/VideoCodecContext.h
//
// VideoCodecContext: the handle every software video codec keeps its state
// in, and the conversions and reads of its current picture. The codecs are
// plain modules: every operation takes the handle, answers an integer code
// and never throws; a null handle answers 0 and does nothing.
#pragma once

#include "media/video/PixelTarget.h"

#include <cstdint>

class YuvToRgbConverter;

struct VideoCodecContext {
    void* codecState = nullptr;
    // Created with matrix 0, video range, by every codec creation.
    YuvToRgbConverter* converter = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    // Encoder input planes (encoder only): padded YUV 4:2:0.
    uint8_t* inputY = nullptr;
    uint8_t* inputU = nullptr;
    uint8_t* inputV = nullptr;
    // Never null after creation.
    PicturePlanes* planes = nullptr;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t alphaStride = 0;
    int32_t alphaWidth = 0;
    int32_t alphaHeight = 0;
    int32_t lastPostProcessing = 0;
};

// The only failure of a conversion: a target that is not 32-bit.
constexpr int32_t kCodecBadTargetFormat = 50;

// Convert the current picture whole into target (0, or 50 for a target
// whose format is not 3; nothing happens without a target or a picture).
int32_t codecConvertPicture(VideoCodecContext* handle, const PixelTarget* target);
int32_t codecConvertCurrent(VideoCodecContext* handle, const PixelTarget* target);
// Converts rows rows of width pixels into a 32-bit target. For a band the
// caller points luma and alpha at its first row and the chroma planes at
// chroma row (first row / 2); rows pair from the band's first row. A target
// with fewer rows or a smaller width gets nothing.
int32_t codecConvertRows(VideoCodecContext* handle, int32_t width, int32_t rows, const PicturePlanes& planes,
    int32_t lumaStride, int32_t chromaStride, int32_t alphaStride, const PixelTarget& target);
// x and y in 16.16 fixed point. A run not wholly inside the picture, or no
// picture, gives opaque black (32-bit) or zeros (16-bit).
int32_t codecReadRun32(VideoCodecContext* handle, int32_t x, int32_t y, int32_t count, uint32_t* output);
// format 4: 5-5-5; 5: 5-6-5 with green's five high bits above a 0 bit.
int32_t codecReadRun16(
    VideoCodecContext* handle, int32_t x, int32_t y, int32_t count, uint16_t* output, int32_t format);
// Integer x and y.
int32_t codecReadPixel32(VideoCodecContext* handle, int32_t x, int32_t y, uint32_t* output);
int32_t codecReadPixel16(VideoCodecContext* handle, int32_t x, int32_t y, uint16_t* output, int32_t format);
int32_t codecGetPlanes(VideoCodecContext* handle, PicturePlanes* planes, int32_t* lumaStride,
    int32_t* chromaStride, int32_t* alphaStride);

// A 32-bit pixel as 16 bits in format 4 or 5.
uint16_t argbTo16(uint32_t argb, int32_t format);
