// player/display/RenderTarget.h
//
// RenderTarget: what a part of the display tree draws into, the root target
// of a DisplayList (the view's pixel surface) or a node's own cached
// surface. This is the base part every target shares: its owners, its
// raster's scale, the pixel surface, its bounds and the changed rectangles
// that the next frame repaints.
//
// Invariants:
//  1. Dirty rectangles are in the target's raster units, lie inside its
//     bounds, and number at most 4 between calls (a fifth is merged away at
//     once, in the one spare slot); the union covers them all.
//  2. Areas are kept in 64 bits: a 3,000-pixel surface at raster scale 16
//     has areas beyond 2^31.
//  3. Beside the dirty list, the change record keeps the same changes less
//     merged, in pixels (rounded out), at most kMaxPaintRects: where inside
//     the dirty rectangles a pixel may have changed. Two may overlap. It is
//     emptied with the dirty list; a join may reach beyond the dirty
//     rectangles, so a frame uses only where both lie.
//  4. The target is counted: its owners hold references; the last release
//     destroys it, releasing an owned surface (never a borrowed one) and the
//     raster.
//
// The scanline raster lives above the player (render/software); the target
// holds it through RasterHooks, which that target registers, and keeps the
// raster's sub-pixel scale itself so the display list can work without one.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>

class CorePlayer;
class DisplayList;
class FilterList;
class PixelSurface;
class ScanlineRasterizer;
class SObject;
class SurfaceTransform3D;

// What the cached-surface passes keep on a target beyond the base part
// (render/software/surfaces/cached makes it). The target owns it and
// destroys it first, before its own surface and raster go.
class RenderTargetExtension {
public:
    virtual ~RenderTargetExtension() = default;
};

class RenderTarget {
public:
    static constexpr int32_t kMaxDirtyRects = 4;
    // The change record's rectangles, and the area in pixels a join of two
    // may add: a few pixels more cost less than one more rectangle to
    // upload and present.
    static constexpr int32_t kMaxPaintRects = 16;
    static constexpr int64_t kPaintJoinSlack = 1024;
    // Surface format when there is no surface.
    static constexpr uint32_t kNoSurfaceFormat = 3;
    // Extent in pixels of a target without a surface.
    static constexpr int32_t kDefaultExtent = 2000;
    // Reasons a node draws through its own surface (low byte of the
    // requested flags): cache as bitmap, filters.
    static constexpr uint32_t kCacheAsBitmap = 0x2;
    static constexpr uint32_t kHasFilters = 0x10;
    static constexpr uint32_t kOwnSurfaceReasons = 0x3e;
    // The target changed and must be rebuilt.
    static constexpr uint32_t kTargetChanged = 0x8;

    // What the rasteriser registers: making and freeing a target's raster,
    // and telling it a new sub-pixel scale. Absent, a target has no raster.
    struct RasterHooks {
        ScanlineRasterizer* (*create)(RenderTarget* target, CorePlayer* player);
        void (*destroy)(ScanlineRasterizer* raster);
        void (*setScale)(ScanlineRasterizer* raster, int32_t scale);
        // The raster works for player from now on.
        void (*bind)(ScanlineRasterizer* raster, CorePlayer* player) = nullptr;
    };
    static void setRasterHooks(const RasterHooks* hooks);
    static const RasterHooks* rasterHooks();

    // The base construction: owners linked, raster made, no surface, empty
    // dirty list, full redraw asked, bounds 2000 x 2000 pixels. The raster
    // scale is the player's main list's when it has one, else 1.
    RenderTarget(DisplayList* owner, CorePlayer* player);
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Counted references; the last release deletes the target.
    void retain() { ++m_refCount; }
    void release();
    uint32_t refCount() const { return m_refCount; }
    // A counted slot's assignment: the same target does nothing, otherwise
    // the old one is released and the new one retained.
    static void assign(RenderTarget*& slot, RenderTarget* target);

    DisplayList* owner() const { return m_owner; }
    void setOwner(DisplayList* owner) { m_owner = owner; }
    CorePlayer* player() const { return m_player; }
    void setPlayer(CorePlayer* player) { m_player = player; }
    ScanlineRasterizer* raster() const { return m_raster; }

    // The raster's sub-pixel scale (1, 2, 4, 8 or 16).
    int32_t rasterScale() const { return m_rasterScale; }
    void setRasterScale(int32_t scale);
    // Puts raster (bound to the target's player) in place of the target's
    // and answers the one it had. The target frees the raster it holds
    // when it goes, so whoever swaps one in swaps the previous one back.
    ScanlineRasterizer* swapRaster(ScanlineRasterizer* raster);

    PixelSurface* pixelSurface() const { return m_surface; }
    bool borrowedSurface() const { return m_borrowed; }
    uint32_t surfaceFormat() const { return m_surfaceFormat; }
    // Stores a surface that belongs to someone else (the display context),
    // or none; recomputes the bounds, empties the dirty list and
    // invalidates the whole bounds. Invalidation is recorded only while the
    // target has a surface.
    void setPixelSurface(PixelSurface* surface);
    void updateBounds();
    // A cached node's own surface, owned from now on (none deletes the
    // owned one). Bounds and dirty list are left alone: the cached-surface
    // passes set them (setBounds) from the content, not from the surface,
    // which may be larger.
    void setOwnedSurface(PixelSurface* surface);
    void setBounds(const SRECT& bounds) { m_bounds = bounds; }

    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool frozen() const { return m_frozen; }
    void setFrozen(bool frozen) { m_frozen = frozen; }
    // Set while a display list draws a subtree into a bitmap: its root
    // target records no dirty rectangles (what is drawn is not the stage).
    bool noDirtyTracking = false;
    // The format the target reports for the duration of such a draw: that
    // of the bitmap drawn into (surfaces under it choose theirs from it).
    void setSurfaceFormat(uint32_t format) { m_surfaceFormat = format; }
    // Asked at construction, cleared by the calc pass after a surface was
    // handled.
    bool fullRedraw = true;

    const SRECT& bounds() const { return m_bounds; }
    const SRECT& dirtyUnion() const { return m_dirtyUnion; }
    int32_t dirtyCount() const { return m_dirtyCount; }
    const SRECT& dirtyRect(int32_t i) const { return m_dirtyRects[i]; }
    int64_t dirtyArea(int32_t i) const { return m_dirtyAreas[i]; }
    // The change record (pixels), and the raster scale it was made at: a
    // record of another scale says nothing of the pixels now.
    int32_t paintRectCount() const { return m_paintCount; }
    const SRECT& paintRect(int32_t i) const { return m_paintRects[i]; }
    int32_t paintRectScale() const { return m_paintScale; }

    // Records a changed rectangle (raster units); with expand it first
    // grows by 2 raster pixels on every side.
    void invalidateRect(const SRECT& rect, bool expand);
    // Empties the dirty list and the change record.
    void clearDirty();
    // Empties the dirty list and invalidates the whole bounds (expanded).
    void invalidateAll();

    // What a node's own surface was asked for (kCacheAsBitmap, kHasFilters)
    // and its change flags (kTargetChanged). The cached-surface code that
    // acts on them lives with the rasteriser.
    uint32_t requestedReasons = 0;
    uint32_t stateFlags = 0;
    // The node's scroll rectangle (twips, width and height at least 0),
    // in force while requestedReasons has kScrollRect.
    static constexpr uint32_t kScrollRect = 0x8;
    struct ScrollRect {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const ScrollRect&) const = default;
    };
    ScrollRect scrollRect;
    // The opaque background colour (0xRRGGBB), in force while
    // requestedReasons has kOpaqueBackground.
    static constexpr uint32_t kOpaqueBackground = 0x4;
    uint32_t opaqueColor = 0;
    // The node is three-dimensional: the surface is drawn as a projected
    // polygon through its 3D record.
    static constexpr uint32_t k3DMode = 0x20;
    // The node's 3D record (owned), present while the node is
    // three-dimensional; made on demand, destroyed with the target or when
    // the node goes back to 2D.
    // The node's filters (owned; made and freed through the filter-list
    // hooks), in force while requestedReasons has kHasFilters; null until
    // script assigns filters.
    FilterList* filters = nullptr;
    SurfaceTransform3D* transform3D() const { return m_transform3D; }
    SurfaceTransform3D* ensureTransform3D();
    void destroyTransform3D();

    // The hit test's step through node, whose own target this is: false
    // when point lies outside what the node shows (its surface, its scroll
    // window); otherwise *matrix (the node's world matrix on entry) and
    // *point become what the node's content and children are tested with,
    // as the calc step handed them to drawing. Without cached-surface state
    // only a scroll window clips and moves the children (ScrollWindow.cpp).
    bool hitTestScrollClip(SObject* node, MATRIX* matrix, SPOINT* point, bool skipBoundsTest) const;

    RenderTargetExtension* extension() const { return m_extension.get(); }
    void setExtension(std::unique_ptr<RenderTargetExtension> extension)
    {
        m_extension = std::move(extension);
    }

private:
    ~RenderTarget();

    uint32_t m_refCount = 0;
    DisplayList* m_owner;
    CorePlayer* m_player;
    ScanlineRasterizer* m_raster = nullptr;
    int32_t m_rasterScale = 1;
    PixelSurface* m_surface = nullptr;
    bool m_borrowed = false;
    bool m_active = false;
    bool m_frozen = false;
    uint32_t m_surfaceFormat = kNoSurfaceFormat;
    SurfaceTransform3D* m_transform3D = nullptr;
    std::unique_ptr<RenderTargetExtension> m_extension;
    SRECT m_bounds;
    SRECT m_dirtyUnion;
    int32_t m_dirtyCount = 0;
    // One slot more than is kept: the rectangle that forces a merge.
    int64_t m_dirtyAreas[kMaxDirtyRects + 1] = {};
    SRECT m_dirtyRects[kMaxDirtyRects + 1];
    int32_t m_paintCount = 0;
    int32_t m_paintScale = 1;
    SRECT m_paintRects[kMaxPaintRects];

    // Joins a stored dirty rectangle (raster units) into the change record.
    void addPaintRect(const SRECT& rect);
};

// The area of a rectangle in 64 bits; 0 for the empty one.
int64_t rectArea(const SRECT& rect);

// Merges the pair of rectangles whose union wastes least: unforced only a
// pair whose union is smaller than their two areas together (an overlap
// that wastes less than it saves), forced the cheapest pair. Rectangle i
// becomes the union, j leaves the list. Fewer than 2 rectangles: nothing.
// Answers whether a pair was merged.
bool mergeDirtyRects(bool forced, int32_t& count, SRECT* rects, int64_t* areas);

// Merges while merging pays, then cuts every pair that still overlaps into
// bands so that no two rectangles overlap and their union is kept. Areas
// are not recomputed for the cut pieces.
void normaliseDirtyRects(int32_t& count, SRECT* rects, int64_t* areas);
