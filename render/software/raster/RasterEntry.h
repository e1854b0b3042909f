// render/software/raster/RasterEntry.h
//
// The raster as the display list reaches it. The display list sits below
// this target and holds its raster as a forward-declared ScanlineRasterizer*,
// so it calls through a table of functions; this is that table's content,
// one entry per step of a frame in calling order. Whoever declares the
// display list's hook copies these pointers into it at start-up.
#pragma once

#include <cstdint>

class CorePlayer;
class CTGlobals;
class PixelSurface;
class RColor;
class ScanlineRasterizer;
struct BlendEntry;
struct BlendStack;
struct REdge;
struct SRECT;

struct RasterEntry {
    ScanlineRasterizer* (*create)(CTGlobals* globals, CorePlayer* player);
    void (*destroy)(ScanlineRasterizer* raster);
    // Binds a locked surface (its pixels must stay mapped until the paint
    // or flush returns), the clip in pixels and the scale.
    void (*attach)(ScanlineRasterizer* raster, PixelSurface* surface, const SRECT* clip, int32_t scale);
    void (*setClipRects)(ScanlineRasterizer* raster, const SRECT* rects, int32_t count);
    void (*reset)(ScanlineRasterizer* raster);
    void (*setBackground)(
        ScanlineRasterizer* raster, uint32_t rgb, bool erase, const SRECT* eraseRects, int32_t count);
    // Prepares the fills for this raster, then files the shape.
    bool (*addShape)(
        ScanlineRasterizer* raster, REdge* edges, RColor* fills, uintptr_t clipChain, BlendStack* blendStack);
    void (*paint)(ScanlineRasterizer* raster);
    void (*flush)(ScanlineRasterizer* raster);
    void (*releaseBackground)(ScanlineRasterizer* raster);
};

const RasterEntry& softwareRasterEntry();

// A layer number no shape filed so far has: what a new blend group's fills
// share at its level.
uint16_t newBlendLayer(ScanlineRasterizer* raster);
// Prepares the fills for this raster and files the shape inside the blend
// groups of innermost (none: as addShape without a stack).
bool addShapeInGroups(ScanlineRasterizer* raster, REdge* edges, RColor* fills, uintptr_t clipChain,
    const BlendEntry* innermost);

// Gives every render target made from now on a raster of its own, kept at
// the target's scale (the display list's raster hooks), and lets the
// display list make edge and fill records.
void installSoftwareRaster();
