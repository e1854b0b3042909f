// text/classic/base/CoverageBitmap.h
//
// CoverageBitmap: one glyph's coverage as the glyph renderer hands it to the
// raster, a single block holding the header, the info words (where the
// bitmap goes, twelve words for a cached glyph) and the pixel rows, bottom
// row first (y runs upwards in the renderer). The bitmap cache and every queued glyph that shows it each hold
// one reference; the last release frees the block.
//
// Lower targets (the raster, the GPU text path) include this header only;
// the renderer that makes the bitmaps lives in text/classic.
#pragma once

#include <cstdint>

struct CoverageBitmap {
    static constexpr uint16_t kCoverage = 0; // one byte per pixel
    static constexpr uint16_t kFourBytes = 1; // four bytes per pixel

    uint16_t kind;
    uint16_t width;
    uint16_t height;
    uint16_t infoCount;
    uint32_t* info; // null when infoCount is 0
    uint8_t* pixels; // rows of width pixels, packed, zeroed by create
    int32_t refCount;

    // One reference, held by the caller. Null for a kind above 1 or a size
    // that does not fit the 16-bit fields.
    static CoverageBitmap* create(uint32_t kind, uint32_t width, uint32_t height, uint32_t infoCount);
    // One reference less; the bitmap is freed at zero. Null is ignored.
    static void release(CoverageBitmap* bitmap);
    void retain() { ++refCount; }

    uint32_t bytesPerPixel() const { return kind == kFourBytes ? 4 : 1; }
    // What the bitmap counts for in a cache's budget.
    uint32_t valueSize() const
    {
        return uint32_t(width) * height * bytesPerPixel() + 4 * uint32_t(infoCount) + 32;
    }
};
