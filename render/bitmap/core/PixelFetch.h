// render/bitmap/core/PixelFetch.h
//
// Pixel fetching and bitmap sampling: what the software rasteriser reads of
// a bitmap core. Unsmoothed fills call the core's fetcher with integer
// coordinates; smoothed fills near a bitmap's edges call sampleBitmap with
// 16.16 coordinates and the footprint of one destination pixel, which
// chooses between bilinear filtering and an area average. The caller holds
// a lock on the core for as long as it fetches.
//
// Fetchers and the sampler clamp to the bitmap, so any coordinates are
// safe; without published pixels they give transparent black.
#pragma once

#include "render/bitmap/core/SBitmapCore.h"

#include <cstdint>

// A 5-bit field of a 16-bit pixel widened to 8 bits: 8v + 7 from 1 on, with
// entries 12 and 28 repeating 95 and 223. The one table of the 16-bit
// formats, shared with the rasteriser's pixel operations.
extern const uint8_t kExpand5[32];

// The fetchers of formats 0 to 6, and the empty one (opaque black) of a core
// without a size.
BitmapFetchPixel bitmapFetcherForFormat(uint32_t format);
void fetchEmptyPixel(SBitmapCore* core, int32_t x, int32_t y, ExpandedPixel* out);

// A 32-bit premultiplied ARGB word as an expanded pixel.
inline ExpandedPixel expandPixelWord(uint32_t word)
{
    return ExpandedPixel(word & 0xFF) | ExpandedPixel((word >> 8) & 0xFF) << 16
        | ExpandedPixel((word >> 16) & 0xFF) << 32 | ExpandedPixel(word >> 24) << 48;
}

// A 16-bit 0RRRRRGGGGGBBBBB pixel as an opaque 32-bit word.
inline uint32_t expand555Word(uint32_t pixel)
{
    return 0xFF000000u | uint32_t(kExpand5[(pixel >> 10) & 31]) << 16
        | uint32_t(kExpand5[(pixel >> 5) & 31]) << 8 | kExpand5[pixel & 31];
}

// What a bitmap fill tells the samplers: its bitmap, the change of the
// bitmap coordinates per destination pixel along the row and down a column
// (16.16), and countTransparent, set when fully transparent pixels count
// as samples (a fill that is not opaque).
struct BitmapSamplerView {
    const void* fill = nullptr;
    SBitmapCore* bitmap = nullptr;
    int32_t dxPerPixel = 0;
    int32_t dyPerPixel = 0;
    void* frameSource = nullptr;
    int32_t dxPerRow = 0;
    int32_t dyPerRow = 0;
    void* raster = nullptr;
    bool countTransparent = false;
};

// A filtered sample of core at (u, v), 16.16, clamped to the bitmap:
// bilinear when one destination pixel covers at most one source pixel
// along each axis (or when transparent pixels count and the border is
// transparent), else the average of the footprint. The bilinear weights are
// the run samplers' 8-bit ones, so a fill switching between them at the
// edge of its safe range shows no seam.
void sampleBitmap(SBitmapCore* core, int32_t u, int32_t v, ExpandedPixel* out, const BitmapSamplerView& view);

// The colour lanes of a premultiplied expanded pixel from sRGB to linear
// light, in place; alpha 0 leaves it unchanged.
void srgbToLinear(ExpandedPixel* pixel);
// The reverse for a pixel whose lanes carry 2^shift times their value; the
// alpha lane is brought back to 0..255 as well.
void linearToSrgb(ExpandedPixel* pixel, int shift);
