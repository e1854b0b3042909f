// render/software/raster/Blit.h
//
// The blit engine: copies or blends rectangles of pixels from a surface or
// a bitmap core into a surface, optionally through an alpha surface, and
// applies colour transforms to a surface's pixels. Blits of more than
// 65536 pixels and every surface colour transform are shared out in row
// bands over the player's job threads; the caller holds the locks for the
// whole operation and does the last band itself, so workers only write
// disjoint rows.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelSurface.h"

#include <cstdint>
#include <memory>

class BackgroundThreadManager;
class SBitmapCore;
struct ColorTransform;

// The source of a blit: a surface, or a locked bitmap core, in one of the
// three surface formats (0 16-bit, 1 32-bit opaque, 2 32-bit
// premultiplied).
struct BlitSource {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t format = 0;
    PixelSurface* surface = nullptr;
    SBitmapCore* bitmap = nullptr;

    void initFromSurface(PixelSurface* from);
    // Read-locks the bits: format 4 gives 0, format 5 gives 2 with alpha
    // and 1 without; any other format 2 (and no rows are read from it).
    void initFromBitmap(SBitmapCore* from);
    void release();
    bool hasPixels() const;
    // Pixel (rect.xmin, rect.ymin) and the row stride; null without pixels.
    const uint8_t* pixelAddress(const SurfaceRect& rect, int32_t* stride) const;
};

// Clips srcRect to the source and the destination it maps to at dstPoint
// to the destination (sums saturating to int32); true when both are
// non-empty and equal in size.
bool clipBlitRects(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
    const SurfaceRect& srcRect, SPOINT dstPoint, SurfaceRect* src, SurfaceRect* dst);
// A copy of srcRect onto dstRect of surface, the two of any size: clips
// the source to the source's size and moves dstRect's edges in proportion,
// clips that to the surface and maps it back onto the source. True when
// both results are non-empty, of one size and inside their surfaces.
bool clipCopyRects(int32_t srcWidth, int32_t srcHeight, const PixelSurface* surface, SurfaceRect* srcRect,
    SurfaceRect* dstRect);
// Narrows a source/destination pair and a source/alpha pair to their
// common source rectangle, moving each destination by the same amounts.
bool alignBlitRects(SurfaceRect* src, SurfaceRect* dst, SurfaceRect* alphaSrc, SurfaceRect* alphaDst);

// More than 65536 pixels: worth sharing out.
inline bool blitWantsWorkers(int64_t width, int64_t height)
{
    return width * height > 65536;
}

// Copies (replace, or a source without alpha) or blends source-over the
// source rectangle into dst at dstPoint, masked by alpha's alpha at
// alphaPoint when both are given. False when nothing was blitted (empty
// or outside rectangles, a failed lock, formats without a span function).
// threads null runs every band on the calling thread. A destination with a
// compositing face and flag kBlitGpuBacked is always replaced, and its face
// is told the rectangle changed.
constexpr uint32_t kBlitGpuBacked = 0x40;
bool blitPixels(BlitSource& src, PixelSurface* dst, const SurfaceRect& srcRect, SPOINT dstPoint,
    PixelSurface* alpha, const SPOINT* alphaPoint, bool replace, SurfaceRect* dstRectOut,
    BackgroundThreadManager* threads);

// Applies cx to rect of surface (fully transparent pixels stay so).
void applyColorTransformToSurface(PixelSurface* surface, const SurfaceRect& rect, const ColorTransform& cx,
    BackgroundThreadManager* threads);

// The difference of two equal-sized surfaces: per pixel 0 where equal,
// 0xFF000000 | the channel differences (modulo 256) where colours differ,
// the alpha difference | 0x00FFFFFF where only alpha does. Null for
// different sizes, failed locks, or no difference at all.
std::unique_ptr<MemoryPixelSurface> compareBitmaps(PixelSurface* a, PixelSurface* b);
