// media/video/PictureRows.h
//
// Rows [firstRow, endRow) of a whole 4:2:0 picture into 32-bit pixels, for
// callers that share a picture out in bands of any height. A band that
// starts on an odd row converts that row alone first: rows pair on the
// picture's even rows, which share one chroma row, never across two.
#pragma once

#include "media/video/PixelTarget.h"

#include <cstdint>

class YuvToRgbConverter;

// dest holds row firstRow; rowBytes apart (negative: upwards in memory).
void convertPictureRows(const YuvToRgbConverter& converter, const PicturePlanes& picture, int32_t lumaStride,
    int32_t chromaStride, int32_t alphaStride, int32_t width, int32_t firstRow, int32_t endRow, uint8_t* dest,
    int32_t rowBytes);

// One converter per matrix (0 to 3) and range, made on first use and kept
// for the process; read-only, so any thread may convert with it.
const YuvToRgbConverter& sharedYuvToRgbConverter(int32_t matrix, bool fullRange);
