// media/jpegxr/JxrPrediction.h
//
// DC and lowpass prediction from the neighbouring macroblocks of the same
// tile: the decoded differences become values, and each macroblock keeps
// the values its right and lower neighbours predict from.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrCodecContext;

// For every component of the macroblock at (column, row) of the image,
// (x, y) within its tile.
void jxrPredictDcLp(
    JxrCodecContext* context, int tileColumn, uint32_t x, uint32_t y, uint32_t column, uint32_t row);

} // namespace jpegxr
