// render/software/raster/BitmapFill.h
//
// Bitmap fills (RColor kind 1): a bitmap core mapped through an affine
// matrix, clamped or repeated, smoothed (bilinear, or the box filter when a
// destination pixel covers more than one source pixel) or nearest. The fill
// picks a smaller half-size level when it draws the bitmap at less than
// half size, locks the bitmap for the raster's paint, and samples the edges
// of the bitmap itself (clamped through sampleBitmap) so the samplers only
// see interior runs.
//
// Perspective bitmap fills (kind 6) map through a 3 x 3 projective matrix.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/software/raster/BitmapSamplers.h"
#include "render/software/raster/Compositing.h"

#include <cstdint>
#include <memory>

class BitmapShare;
class RColor;
class SBitmapCore;
class ScanlineRasterizer;

// A 16.16 affine map from (x << 16, y << 16) of a destination pixel to
// source pixels in 16.16.
struct BitmapMatrix {
    int32_t a = 0x10000, b = 0, c = 0, d = 0x10000, tx = 0, ty = 0;
};

// What bitmap and perspective fills share: the sampled bitmap, locked from
// buildCache to freeCache, its access record, and the colour transform with
// its table.
struct BitmapFillSource {
    SBitmapCore* bitmap = nullptr;
    BitmapShare* access = nullptr;
    bool locked = false;
    bool hasColourTransform = false;
    ColorTransform colourTransform;
    std::unique_ptr<ColourTable> colourTable;

    // Locks the bitmap for a paint; false (nothing locked) for a missing
    // bitmap, a bitmap whose pixels cannot be had, and a frame source
    // unless frameSources (then one with no source or whose frame is in
    // use: a frame source is read through its source, never locked).
    bool lockForPaint(bool frameSources = false);
    void unlockAfterPaint();
    // The colour transform's table, when one is needed.
    void prepareColourTable(const ScanlineRasterizer* raster, bool translucent);
};

struct BitmapFillData : BitmapFillSource {
    // flags
    static constexpr uint8_t kClamp = 0x01;
    static constexpr uint8_t kNeverSmooth = 0x02;
    static constexpr uint8_t kSetByFill = 0x40;
    // state
    static constexpr uint8_t kSmoothing = 0x01;
    static constexpr uint8_t kAddOffsets = 0x02;
    static constexpr uint8_t kBoxAllowed = 0x04;
    // Smoothed, but every sample lands on a whole source pixel: the filter
    // gives that pixel, at the edges as inside.
    static constexpr uint8_t kWholePixels = 0x08;
    // Translucent, unscaled and smoothed from a whole pixel, 32-bit without
    // a colour table: a run inside the bitmap samples its words themselves.
    static constexpr uint8_t kUnscaledWords = 0x10;

    uint8_t flags = 0;
    uint8_t state = 0;
    uint8_t mipHalvings = 0;
    // The bitmap given to setBitmap, and the one sampled (a smaller level
    // after mip selection).
    SBitmapCore* original = nullptr;
    BitmapMatrix given;
    // The fill style's own matrix (bitmap pixels to the shape's twips) and
    // type, kept for reading the drawing back.
    MATRIX style;
    uint8_t styleType = 0x40;
    BitmapMatrix matrix;
    BitmapDirectSampler direct = nullptr;
    BitmapSampler sampler = nullptr;
    // A frame source's samplers, in place of the two above.
    BitmapFrameDirectSampler frameDirect = nullptr;
    BitmapFrameSampler frameSampler = nullptr;
    BitmapSamplerView view;
    int32_t offsets[2] = { 0, 0 };
    // Whether the fill is opaque: the direct samplers' alpha.
    bool opaqueFill = false;
    // A translucent fill whose bitmap knows where its pixels may differ
    // from 0 composites only where a sample may read one of them:
    // 16.16 sample coordinates in [ink*[0], ink*[1]), a side left open
    // (open*) where the ink reaches a clamped edge; nothing at all when
    // inkEmpty. inkedComposite composites inside.
    bool inkLimited = false;
    bool inkEmpty = false;
    bool openU[2] = { false, false }, openV[2] = { false, false };
    int64_t inkU[2] = { 0, 0 }, inkV[2] = { 0, 0 };
    void (*inkedComposite)(RColor* fill, int32_t x0, int32_t x1, IPixel* span) = nullptr;
    ScanlineRasterizer* raster = nullptr;

    bool clamps() const { return (flags & kClamp) != 0; }
    bool smoothing() const { return (state & kSmoothing) != 0; }
};

// A perspective bitmap fill: u, v, w = rows of `projective` applied to
// (x + xOffset, y + yOffset, 1), then (u, v) = (u / w, v / w). Both size
// values below 0x7fff are the source's width and height and (u, v)
// normalised 16.16 texture coordinates that repeat; otherwise they are
// 16.16 limits and (u, v) source pixels clamped to them. Either way texel
// centres lie on whole source pixels: nearest sampling rounds, smoothing
// blends the texel at or below with the next. flags are the bitmap fill's
// it was made from (BitmapFillData::kNeverSmooth forbids smoothing).
struct PerspectiveFillData : BitmapFillSource {
    uint8_t flags = 0;
    bool smoothing = false;
    float projective[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    float xOffset = 0, yOffset = 0;
    int32_t sizeU = 0, sizeV = 0;
    ScanlineRasterizer* raster = nullptr;
};

void buildBitmapCache(RColor* fill, ScanlineRasterizer* raster);
void freeBitmapCache(RColor* fill);
// A translucent unscaled 32-bit bitmap fill alone over a 32-bit row,
// composited in the row's own words: no span to unpack the row into and
// pack again. False (nothing written) when the run does not read the
// bitmap directly.
bool compositeBitmapOnRow(ScanlineRasterizer* raster, RColor* fill, int32_t x0, int32_t x1);
// A top-first stack of such bitmaps over opaque solids, composited over
// [x0, x1) of a 32-bit row in its words as compositeStack would composite
// and write the span. False (nothing written) for any other stack, or when
// a run does not read its bitmap directly.
bool compositeBitmapStackOnRow(
    ScanlineRasterizer* raster, int32_t x0, int32_t x1, RColor* const* stack, int32_t count);
void buildPerspectiveCache(RColor* fill, ScanlineRasterizer* raster);
void freePerspectiveCache(RColor* fill);
