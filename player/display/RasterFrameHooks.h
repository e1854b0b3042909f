// player/display/RasterFrameHooks.h
//
// The steps of one frame's paint as the display list drives the raster:
// bind a locked surface, clip, reset, lay the background, file shapes in
// display order, paint. The raster sits above the display list
// (render/software), so it registers this table at start-up beside the
// record table (RasterRecordHooks.h); without it a frame paints nothing.
//
// A clip chain is the RColor* of the innermost clip fill as an integer (0:
// none); each clip fill links to the one enclosing it, so a shape filed
// under a chain shows only where every clip of the chain covers it.
#pragma once

#include <cstdint>

class PixelSurface;
class RColor;
class SBitmapCore;
struct BlendEntry;
class ScanlineRasterizer;
struct REdge;
struct SPOINT;
struct SRECT;

struct RasterFrameHooks {
    // clip in pixels; the surface stays locked until paint returns.
    void (*attach)(ScanlineRasterizer* raster, PixelSurface* surface, const SRECT* clip, int32_t scale);
    // Pixels; the raster keeps the first three.
    void (*setClipRects)(ScanlineRasterizer* raster, const SRECT* rects, int32_t count);
    void (*reset)(ScanlineRasterizer* raster);
    // 0xRRGGBB under every shape, or (erase) transparent black.
    void (*setBackground)(ScanlineRasterizer* raster, uint32_t rgb, bool erase);
    void (*releaseBackground)(ScanlineRasterizer* raster);
    // Prepares the fills for raster, then files edges under clipChain; false
    // when nothing was taken.
    bool (*addShape)(ScanlineRasterizer* raster, REdge* edges, RColor* fills, uintptr_t clipChain);
    void (*paint)(ScanlineRasterizer* raster);
    // The clip rectangle in raster units.
    void (*clip)(const ScanlineRasterizer* raster, SRECT* out);
    // Whether point (raster units) lies inside one of fills by the edges'
    // fill rules; the fills' inside counts are left at 0.
    bool (*hitTest)(const REdge* edges, RColor* fills, SPOINT point);
    // The display list's raster flag word (bit 0 bitmap smoothing allowed,
    // bit 2 box-filtered sampling), which the fills read when they are
    // prepared for the raster.
    void (*setQualityFlags)(ScanlineRasterizer* raster, uint32_t flags);
    // The player's linear-light setting: samples of the finest raster
    // scales are averaged in linear light.
    void (*setLinearLight)(ScanlineRasterizer* raster, bool on) = nullptr;
    // A layer number no shape filed so far has: what the fills of a new
    // blend group share.
    uint16_t (*newLayer)(ScanlineRasterizer* raster) = nullptr;
    // addShape for a shape drawn inside the blend groups of innermost.
    bool (*addShapeInGroups)(ScanlineRasterizer* raster, REdge* edges, RColor* fills, uintptr_t clipChain,
        const BlendEntry* innermost)
        = nullptr;
    // A stage-video plane's picture under every shape: rect (pixels)
    // filled with bitmap's source rectangle (x0, x1, y0, y1), until
    // releasePlaneFills after the paint.
    void (*addPlaneRect)(
        ScanlineRasterizer* raster, const SRECT& rect, const int32_t source[4], SBitmapCore* bitmap)
        = nullptr;
    void (*releasePlaneFills)(ScanlineRasterizer* raster) = nullptr;
};

void setRasterFrameHooks(const RasterFrameHooks* hooks);
// The registered table, or null.
const RasterFrameHooks* rasterFrameHooks();
