// render/software/raster/RasterTables.h
//
// The tables every raster shares, built once by initRasterTables on the
// thread that makes the first raster (before any band worker exists), and
// the per-format run functions: writers from intermediate pixels to the
// destination, solid run fillers and readers back to intermediate pixels.
// Destination formats: 0 16-bit 5-5-5 (written with ordered dither), 1
// 32-bit opaque, 2 32-bit premultiplied.
#pragma once

#include "render/software/raster/Pixel.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <cstdint>

struct RasterTables {
    // 65280 / i (i = 1..255), for unpremultiplying.
    uint32_t reciprocal255[256];
    // 0x1000000 / i (i = 1..512), the fixed-point curve steps.
    uint32_t reciprocal24[513];
    // 1 / i (i = 1..512), the float curve steps.
    float reciprocalFloat[513];
    ScanlineRasterizer::WriteSpan writeSpan[3];
    RColor::PaintSpan fillSpan[3];
    ScanlineRasterizer::ReadSpan readSpan[3];
    int32_t workerCount;
};

// The 4 x 4 ordered-dither matrix, [row & 3][column & 3].
extern const uint8_t kDitherMatrix[4][4];

void initRasterTables();
const RasterTables& rasterTables();

// (c + d) >> 3, saturated at 31: one dithered 5-bit channel.
inline uint32_t ditherChannel(uint32_t c, uint32_t d)
{
    const uint32_t v = ((c & 0xff) + d) >> 3;
    return v > 31 ? 31 : v;
}

void writeSpan555(ScanlineRasterizer* raster, int32_t x0, int32_t x1, const IPixel* span, bool opaque);
void writeSpan32(ScanlineRasterizer* raster, int32_t x0, int32_t x1, const IPixel* span, bool opaque);
// writeSpan32 of a span of one colour, not opaque.
void writeColour32(ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel colour);
void fillSpan555(RColor* fill, int32_t x0, int32_t x1, bool opaque);
void fillSpan32(RColor* fill, int32_t x0, int32_t x1, bool opaque);
void readSpan555(ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel* out);
void readSpan32(ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel* out);
// The run function of fills without data yet.
void spanNoOp(RColor* fill, int32_t x0, int32_t x1, bool opaque);
