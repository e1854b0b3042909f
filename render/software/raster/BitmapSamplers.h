// render/software/raster/BitmapSamplers.h
//
// The run functions of bitmap fills: samplers that fetch a run of a bitmap
// into intermediate pixels (nearest, bilinear and the box filter, from
// 8-bit indexed, 16-bit and 32-bit sources; 1-, 2- and 4-bit sources give
// transparent pixels) and direct samplers that write a run straight into
// the destination format when no colour table applies. The fill hands them
// only runs whose every sample lies inside the bitmap (its span code
// samples the edges itself), at most 256 pixels long.
//
// Every sampler takes the run's first position in 16.16 source pixels and
// writes back the position after the last pixel.
#pragma once

#include "render/bitmap/core/PixelFetch.h"
#include "render/software/raster/Pixel.h"

#include <cstdint>

struct BitmapFillData;

using BitmapSampler = void (*)(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
using BitmapDirectSampler
    = void (*)(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);

void sampleTransparent(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
void sampleNearestIndexed(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
void sampleNearest555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
void sampleNearest32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
void sampleBilinearIndexed(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
void sampleBilinear555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
void sampleBilinear32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);
// The area average of runs where one destination pixel covers more than
// one source pixel; answers false (writing nothing) otherwise.
bool sampleBox(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, IPixel* out);

void sampleNearestIndexedTo555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleNearest555To555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleNearest32To555(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleNearestIndexedTo32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleNearest555To32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleNearest32To32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleBilinear32To32(const BitmapFillData& fill, int32_t* x, int32_t* y, int32_t n, void* out);

// Frame sources (format 6), read through the core's FrameSource: a
// run that steps down or leftwards pixel by pixel, one that covers
// consecutive frame pixels in one read, any other from the frame pixels
// it spans, kept in the scratch row of slot (the painting raster's: 0 the
// calling thread, band i at i + 1). Into 32 bits the spanned pixels are
// halved while at least two fall on an output pixel, then interpolated.
// Runs without a source or a frame are transparent or left alone.
using BitmapFrameSampler
    = void (*)(const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, IPixel* out);
using BitmapFrameDirectSampler
    = void (*)(const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleNearestVideo(
    const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, IPixel* out);
void sampleNearestVideoTo555(
    const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, void* out);
void sampleVideoTo32(const BitmapFillData& fill, int32_t slot, int32_t* x, int32_t* y, int32_t n, void* out);

// By source format 0..6 (frame sources, 6, sample through the frame
// samplers above, not these: transparent).
BitmapSampler nearestSamplerFor(uint32_t sourceFormat);
BitmapSampler smoothingSamplerFor(uint32_t sourceFormat);
// By destination format (0 16-bit, 1 and 2 32-bit) and source format 3..5;
// null where none exists.
BitmapDirectSampler nearestDirectSamplerFor(uint32_t destinationFormat, uint32_t sourceFormat);
