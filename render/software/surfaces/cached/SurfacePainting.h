// render/software/surfaces/cached/SurfacePainting.h
//
// Painting a cached node: its subtree is drawn into the main surface one
// dirty rectangle at a time, its filters run into the filter surface (a
// single filter only over what changed), and the finished surface is
// drawn into the parent's raster, as a pixel copy when its pixels line up
// with the parent's, else as a bitmap-filled quadrilateral.
#pragma once

#include "player/display/SObject.h"

#include <cstdint>

class FilterList;
class PixelSurface;
class RColor;
class RenderTarget;
struct BlendEntry;
struct FilterScale;
class ScanlineRasterizer;
struct REdge;

// Brings the node's surface up to date for the parent raster's clip;
// state is the node's transform into the parent and clipChain what clips
// the node there. True when pixels were painted.
bool updateCachedSurface(
    SObject* node, ScanlineRasterizer* parentRaster, const TransformState& state, uintptr_t clipChain = 0);
// Draws the node through its surface into the parent raster (after
// bringing it up to date); false when the node is not drawn through one
// and must be drawn from its vectors.
bool drawCachedSurface(
    SObject* node, ScanlineRasterizer* parentRaster, const TransformState& state, uintptr_t* clipChain);
// A node whose only reasons are an opaque background and a scroll window
// (or whose surface is not in use): the background filled under the node's
// window or bounds, its subtree drawn shifted by the scroll position and
// clipped to the window. False when there is neither.
bool drawWithoutSurface(
    SObject* node, ScanlineRasterizer* raster, const TransformState& state, uintptr_t clipChain);
// Whether the surface may be copied straight into the parent surface.
bool canBlitSurface(RenderTarget* target, SObject* node, ScanlineRasterizer* raster,
    const TransformState& state, uintptr_t clipChain);
// Whether a copy would leave nothing filed before it visible (opaque
// content over the whole parent surface), so that it splits no paint of
// the parent's raster in two passes. Any other surface is drawn as a
// bitmap-filled quadrilateral.
bool copySplitsNoPaint(RenderTarget* target, SObject* node, ScanlineRasterizer* raster);
// Copies the surface into the parent raster's surface within clip (raster
// units); true when finished.
bool blitToParent(RenderTarget* target, ScanlineRasterizer* raster, const SRECT& clip);
// Files the surface as a bitmap-filled quadrilateral in the parent raster,
// inside the blend groups of blend (none: outside any).
bool drawSurfaceAsBitmap(
    RenderTarget* target, ScanlineRasterizer* raster, uintptr_t clipChain, const BlendEntry* blend = nullptr);
// Runs filters in list order from source's 0..width x 0..height into out
// (that area grown by them, cleared first), through intermediate surfaces
// between filters made for owner; stops at a filter that refuses. The
// count of filters run.
int32_t runFilterChain(const FilterList& filters, PixelSurface* source, int32_t width, int32_t height,
    PixelSurface* out, const FilterScale& scale, RenderTarget* owner);
// The whole filter list over the main surface into the filter surface,
// through intermediate surfaces between filters.
void applyFilterChain(RenderTarget* target, const double viewScale[2]);
// The single filter over each dirty rectangle only.
void applyFilterToDirtyRects(RenderTarget* target, const double viewScale[2]);
// One line edge per side of the polygon of count corners that is not
// horizontal, upper end first, linked in order into edges (room for
// count); their count.
int32_t buildPolygonEdges(const SPOINT* corners, int32_t count, RColor* colour, REdge* edges);
// The same for a quadrilateral (room for four).
inline int32_t buildQuadEdges(const SPOINT corners[4], RColor* colour, REdge* edges)
{
    return buildPolygonEdges(corners, 4, colour, edges);
}
