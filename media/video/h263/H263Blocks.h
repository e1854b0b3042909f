// media/video/h263/H263Blocks.h
//
// Block reconstruction: one macroblock's coefficients read (with the escape
// form the header's version selects), dequantised, inverse transformed and,
// for inter macroblocks, added to the half-sample motion-compensated
// prediction and clipped; the copy of a not-coded macroblock; and the border
// extension of a reference plane.
#pragma once

#include "media/video/h263/H263BitStream.h"

#include <cstdint>

struct H263Planes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
};

struct H263Vector {
    int32_t x;
    int32_t y;
};

// Residual of one macroblock: luma 16 x 16 (row 16), then Cb, Cr 8 x 8.
constexpr int kH263ResidualSize = 384;
constexpr int kH263ResidualCb = 256;
constexpr int kH263ResidualCr = 320;

// One TCOEF event; false when the code or a read failed (the block then
// ends as if LAST were set; the error stays recorded in the stream).
bool h263ReadCoefficient(H263BitStream* stream, int version, int* last, int* run, int* level);
// INTRADC is read whether the block is coded or not.
void h263DecodeIntraBlock(
    bool coded, H263BitStream* stream, int version, int quantiser, uint8_t* destination, int stride);
void h263DecodeInterBlock(
    bool coded, H263BitStream* stream, int version, int quantiser, int16_t* residual, int rowLength);

// The chroma vector component of one luma vector, and of four summed.
int32_t h263ChromaFromOne(int32_t v);
int32_t h263ChromaFromFour(int32_t sum);

// Prediction of the six blocks of an inter macroblock at (x, y), the
// residual added to the coded ones (flags: bits 3..0 luma top-left first,
// bit 5 Cb, bit 4 Cr). vectors: the macroblock's four block vectors. 0, or
// 44 for a type other than 0..2.
int32_t h263PredictMacroblock(int type, int x, int y, const H263Vector* vectors, const H263Planes& reference,
    const H263Planes& current, const int16_t* residual, int lumaStride, int chromaStride, int codedFlags);
// One 8 x 8 block: prediction at (x, y) plus half-sample vector, with or
// without residual.
void h263PredictBlock(const uint8_t* reference, int stride, int x, int y, H263Vector v, uint8_t* destination);
void h263PredictAddBlock(const uint8_t* reference, int stride, int x, int y, H263Vector v,
    const int16_t* residual, int residualRow, uint8_t* destination);
void h263CopyMacroblock(
    const H263Planes& reference, int x, int y, const H263Planes& current, int lumaStride, int chromaStride);
// Fills a border of `border` samples on every side from the plane's edges.
void h263ExtendBorders(uint8_t* plane, int width, int height, int stride, int border = 16);

// The smallest multiple of 16 not below value: the macroblock grid.
inline int32_t h263PaddedTo16(int32_t value)
{
    return (value + 15) & ~15;
}

// Whether a picture of this size can be held: sample offsets into a plane
// are 32-bit, so a bordered luma plane of 2^31 samples or more is refused
// (as a size of 0 is) rather than addressed past its end. The front-ends'
// own limit (32766) stays well inside.
inline bool h263SizeFits(int32_t width, int32_t height, int32_t border)
{
    if (width <= 0 || height <= 0)
        return false;
    const int64_t columns = ((int64_t(width) + 15) & ~int64_t(15)) + 2 * int64_t(border);
    const int64_t rows = ((int64_t(height) + 15) & ~int64_t(15)) + 2 * int64_t(border);
    return columns * rows < (int64_t(1) << 31);
}

inline uint8_t h263Clip(int32_t value)
{
    return uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value));
}
