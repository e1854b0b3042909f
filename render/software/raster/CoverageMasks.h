// render/software/raster/CoverageMasks.h
//
// Coverage masks: the outlines one glyph fill of a shape paints, sampled
// once at a raster scale and kept, so a line of text that is drawn again
// (the same frame after frame, or moved by whole pixels) costs one blend per
// pixel instead of stepping, sorting and crossing every outline edge on
// every sub-row.
//
// A mask holds, per pixel, how many of the N x N samples of the scale lie
// inside the outlines: the number the raster's own averaging weighs a fill
// with. Blending a fill's colour c by count k over the pixel d below as
// (k (c over d) + (N * N - k) d) / (N * N) gives the bytes the raster gives
// for the outlines over that d, so the frames do not change where what lies
// below is the same in each sample of the pixel.
//
// Masks are keyed by the outline edges relative to the pixel the outlines
// start in (positions, curve controls, rules and directions), the scale and
// the stepping mode, so a key names one set of sample counts whatever the
// translation. One cache serves every raster of the process, bounded in
// bytes; a raster holds the masks it paints with until its next reset.
//
// The raster's side (ScanlineRasterizer::addShape): a fill marked with
// RColor::kGlyphOutlines whose edges are its alone is replaced, for the
// paint, by a fill of kind kCoverageMask over the mask's pixel rectangle.
#pragma once

#include "render/software/raster/Pixel.h"

#include <cstdint>
#include <memory>
#include <vector>

class RColor;
struct REdge;

struct CoverageMask {
    int32_t width = 0;
    int32_t height = 0;
    // width x height sample counts, rows top first.
    std::vector<uint8_t> counts;
};

// What a kCoverageMask fill reads: the mask, where its first pixel lies
// (pixels of the raster's surface) and the glyph fill's colour.
struct CoverageMaskPlacement {
    std::shared_ptr<const CoverageMask> mask;
    int32_t left = 0;
    int32_t top = 0;
    // log2 of the samples a pixel has (2 log2 of the scale).
    int32_t sampleShift = 0;
    // The glyph fill's premultiplied colour (the fill's own colour field is
    // the resolver's pixel in and out).
    IPixel colour = 0;
};

namespace coveragemasks {

// The largest mask made, in pixels: a line of text, not a screenful.
inline constexpr int64_t kMaxMaskPixels = 96 * 1024;
// Outlines with fewer edges are cheaper to step than to look up.
inline constexpr int32_t kMinEdges = 12;
// The bytes of masks the cache keeps.
inline constexpr size_t kCacheBytes = 16u << 20;
// The tallest mask in sub-rows: no curve in it is split at filing.
inline constexpr int32_t kMaxCurveRows = 256;

// The mask of the edges of a list that fill (and only it) paints, at scale
// (2, 4 or 8), in the stepping of contentVersion; the pixel it starts at in
// left and top. Null when the outlines are too large for a mask.
std::shared_ptr<const CoverageMask> maskFor(const REdge* edges, const RColor* fill, int32_t scale,
    int32_t contentVersion, int32_t* left, int32_t* top);

// Forgets every kept mask (masks being painted with stay alive).
void clearCache();

// What the cache holds: masks and their bytes.
struct CacheStats {
    size_t masks = 0;
    size_t bytes = 0;
    uint64_t hits = 0;
    uint64_t misses = 0;
};
CacheStats cacheStats();

// The span callbacks of kind kCoverageMask (RColor::buildCache installs
// them).
void compositeSpan(RColor* fill, int32_t x0, int32_t x1, IPixel* span);
void fetchPixel(RColor* fill, int32_t x);

} // namespace coveragemasks
