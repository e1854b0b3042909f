// render/software/surfaces/cached/CacheState.h
//
// The calc step of a cached node: where its surface lies and how large it
// is, whether it may exist (size limit, on-screen test), which surfaces
// must be made again, when its pixels stay, move or are thrown away, and
// which rectangles of it and of its parent become dirty.
//
// Fading and moving a cached node by whole pixels change only where and
// how its surface is drawn, never its pixels; scrolling a scroll window by
// whole pixels moves the pixels and repaints only the uncovered strips.
#pragma once

#include "player/display/SObject.h"

#include <cstdint>

class CachedSurfaceState;
class IGPUCompositing;
class RenderTarget;

// The node's bounds under matrix (raster units of its parent target),
// its subtree's united in, stored with the content matrix through
// setContentMatrix; the bounds grown by the filters. Content drawn through
// a scale-9 grid (the node's own, or parentScale9 for a shape under a
// node with one) is measured through the grid. False when a filter
// refuses.
bool computeSurfaceBounds(
    SObject* node, const MATRIX& matrix, SRECT* outBounds, Scale9Mapping* parentScale9 = nullptr);

// Where the filter output (the main surface without filters) lies in the
// surface's space: raster units from the content's corner.
SRECT filteredRectInSurface(const CachedSurfaceState& state);
// The scroll position of the node's scroll window in raster units of the
// state's matrix (whole raster pixels); 0, 0 without one.
SPOINT scrollOffsetOf(const RenderTarget* target, const MATRIX& m);
// Whether the active mask of a node drawn through its surface changed since
// the surface was painted: its own change flags (not reached by the calc
// pass yet), its own surface's dirty rectangles, or (drawn from vectors)
// what it invalidated over the node's place in the parent.
bool maskChanged(RenderTarget* target, SObject* node);
// The calc step of one cached node (its own target, requested reasons
// set). state is the node's world transform into its parent target; on
// return it is the transform its children draw into the node's surface
// with. True when the surface or its place changed so that the children
// must be treated as changed.
bool updateCacheState(RenderTarget* target, SObject* node, TransformState& state, bool visible);

// The matrix the node's own content and its children draw with after its
// calc step, given its world matrix into the parent target: the surface's
// content matrix (moved by the scroll position) under a cacheAsBitmapMatrix,
// the matrix moved onto the surface's origin while the surface is in use,
// else moved by the scroll position alone. Drawing and hit tests both
// take it, so render data built for either serves the other.
MATRIX surfaceChildMatrix(const CachedSurfaceState& state, const MATRIX& incoming);

// The surface may not be cached: no reason that needs pixels, a failed
// allocation, a size above the content version's bitmap limit or below 1.
bool cannotCache(RenderTarget* target);
// Whether the node's surface (or that of its outermost ancestor drawn
// through a surface) lies at least partly inside the view.
bool isOnScreen(RenderTarget* target, SObject* node, int32_t shift);
// The format the main surface is wanted in (0 16-bit, 1 32-bit opaque, 2
// 32-bit with alpha).
uint32_t wantedSurfaceFormat(RenderTarget* target, RenderTarget* parentTarget, bool rotated);
// gpu: the surfaces are GPU surfaces, made at exactly their size.
bool surfaceNeedsRealloc(RenderTarget* target, RenderTarget* parentTarget, bool rotated, bool gpu = false);
bool filterSurfaceNeedsRealloc(RenderTarget* target, bool gpu = false);
// Makes the surfaces asked for (software: the allocation only grows; under
// the GPU compositing interface gpu, exactly the size). A failed
// allocation sets kAllocationFailed for good; false then.
bool allocateSurfaces(RenderTarget* target, RenderTarget* parentTarget, int32_t characterKind, bool rotated,
    bool wantMain, bool wantFilter, IGPUCompositing* gpu = nullptr);
// Drops the surfaces whose size or format no longer fits; true when the
// main surface was dropped.
bool trimSurfaces(RenderTarget* target, RenderTarget* parentTarget, bool rotated);
// Both surfaces go (the main one unless borrowed); with reset the
// allocation sizes and format are forgotten, the flags in force take the
// requested ones and the surface is no longer in use.
void releaseSurfaces(RenderTarget* target, bool reset);
// After the node's children: the surface's dirty rectangles, grown by the
// filters, invalidated where they land in the parent.
void propagateDirtyRects(RenderTarget* target, RenderTarget* parentTarget);
// The node stopped asking for a surface: its last area in the parent is
// invalidated and both surfaces are freed.
void turnCachingOff(RenderTarget* target, SObject* node);
// Moves the target's cached rectangles and offsets by (dx, dy) raster
// units, and those of every descendant that draws into the surface.
void offsetSurfaceRects(RenderTarget* target, int32_t dx, int32_t dy);
void offsetCachedDescendants(SObject* node, RenderTarget* target, int32_t dx, int32_t dy);
