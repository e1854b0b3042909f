// render/software/surfaces/cached/CachedSurfaceState.h
//
// CachedSurfaceState: what a render target keeps for the cached-surface
// passes beyond its base part (player/display/RenderTarget.h): where the
// node's surface lies in its parent, its content and filtered sizes, the
// matrices and colour transforms that put content into the surface and the
// surface into the parent, the filter surface, the last frame's values the
// change detection compares against, and the bitmap-cache items that let
// memory pressure take the surfaces away.
//
// The base part already holds some of the members: surfaceInUse is the
// target's active flag (changed rectangles are recorded only while it is
// set), the main surface is its pixel surface (keepMainSurface: borrowed),
// surfaceRect is its bounds, and "changed" is its kTargetChanged bit. The
// script setters write what they ask for into the base part
// (requestedReasons, scrollRect, opaqueColor); flagsInForce is the copy
// the calc step last applied.
//
// Invariants:
//  1. Sizes are in device pixels, rectangles and offsets in raster units
//     (pixels times the raster scale) unless a member says twips.
//  2. previousParentTarget is a counted reference (RenderTarget::assign):
//     the parent target lives while a child still names it, whoever else
//     lets it go.
//  3. A surface that exists is in the bitmap cache through its item; the
//     item goes before the surface, so the cache never names a freed one.
#pragma once

#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/software/filters/FilterList.h"

#include <cstdint>
#include <memory>

class PixelSurface;
class RColor;
class RenderTargetCacheItem;
class SBitmapCore;
class SBitmapFilter;
struct REdge;

// What the calc step applied last: the reasons, the scroll rectangle and
// the background colour in force.
struct RenderTargetOptions {
    uint32_t reasons = 0;
    RenderTarget::ScrollRect scroll;
    uint32_t backgroundColour = 0xFFFFFF;
    bool operator==(const RenderTargetOptions&) const = default;
};

class CachedSurfaceState final : public RenderTargetExtension {
public:
    // stateFlags bits.
    enum : uint32_t {
        kForceTransparent = 0x1,
        kAllocationFailed = 0x2,
        kWasVisible = 0x4,
        kFilterOutputDirty = 0x8,
        kHadFilters = 0x10,
        kRedrawForced = 0x20,
        kSizeWarningSent = 0x40,
        kMainSurfaceLocked = 0x80,
        kFilterSurfaceLocked = 0x100,
        k3DBoundsPending = 0x200,
    };
    // Usage codes of the cache items whose surfaces are never purged.
    static constexpr int32_t kMainSurfaceItem = 12;
    static constexpr int32_t kFilterSurfaceItem = 5;

    explicit CachedSurfaceState(RenderTarget* target);
    ~CachedSurfaceState() override;

    RenderTarget* target() const { return m_target; }

    // The filter surface, owned; its cache item is dropped with it.
    PixelSurface* filterSurface() const { return m_filterSurface; }
    void setFilterSurface(PixelSurface* surface);
    // The main surface is the target's own (owned unless borrowed); these
    // keep its cache item beside it.
    PixelSurface* mainSurface() const { return m_target->pixelSurface(); }
    void setMainSurface(PixelSurface* surface);
    // Deletes the surface an item accounts (the item's purge), without
    // touching the other one.
    void dropSurface(PixelSurface* surface);
    RenderTargetCacheItem* mainItem() const { return m_mainItem.get(); }
    RenderTargetCacheItem* filterItem() const { return m_filterItem.get(); }
    // The node's character kind, recorded in the cache items.
    int32_t usageCode = 0;

    uint32_t surfaceFormat = RenderTarget::kNoSurfaceFormat;
    int32_t width = -1;
    int32_t height = -1;
    int32_t allocWidth = -1;
    int32_t allocHeight = -1;
    int32_t pendingScrollX = 0;
    int32_t pendingScrollY = 0;
    SRECT parentRect;
    SRECT contentBounds;
    SRECT previousContentBounds;
    MATRIX contentMatrix;
    ColorTransform bakedColourTransform;
    MATRIX drawMatrix;
    ColorTransform drawColourTransform;
    int32_t surfaceOffsetX = 0;
    int32_t surfaceOffsetY = 0;
    RenderTargetOptions flagsInForce;
    MATRIX previousContentMatrix;
    ColorTransform previousBakedColourTransform;
    MATRIX previousDrawMatrix;
    ColorTransform previousDrawColourTransform;
    // Counted.
    RenderTarget* previousParentTarget = nullptr;
    // Twips.
    SRECT scrollWindow;
    uint32_t stateFlags = 0;
    MATRIX childMatrix;
    MATRIX scrollMatrix;
    // Private copies of the node's filters, in script order.
    FilterList filters;
    int32_t filterCount() const { return filters.count(); }
    SRECT filteredBounds;
    int32_t filteredOffsetX = 0;
    int32_t filteredOffsetY = 0;
    SRECT surfaceRectInParent;
    SRECT previousSurfaceRectInParent;
    int32_t subpixelPhase[2] = { 0, 0 };
    bool evicted = false;
    int32_t filterWidth = 0;
    int32_t filterHeight = 0;
    int32_t filterAllocWidth = -1;
    int32_t filterAllocHeight = -1;
    // While set the bitmap cache may not take the surfaces.
    bool painting = false;
    bool gpuFailed = false;
    // The scroll position of the last calc step (twips), for the
    // whole-pixel scroll.
    int32_t previousScrollX = 0;
    int32_t previousScrollY = 0;
    // Set while the node's cacheAsBitmapMatrix is in effect: the surface
    // has a space of its own, painted through contentMatrix (moved by the
    // scroll position for the children: cacheChildMatrix) and drawn into
    // the parent through drawMatrix.
    bool throughCacheMatrix = false;
    MATRIX cacheChildMatrix;
    // The transform the last calc step gave the node into its parent
    // target: what a cached mask's surface is painted with when the node it
    // masks is drawn.
    TransformState calcState;

    // The fill that draws the surface into its parent as a quadrilateral,
    // its core bound to the surface and its four edges; made on first use,
    // kept across frames.
    RColor* fillColour = nullptr;
    SBitmapCore* fillCore = nullptr;
    REdge* fillEdges = nullptr;
    // The surface's pixels as a GPU frame samples them: bound anew, and so
    // uploaded again, whenever the pixels changed.
    SBitmapCore* gpuCore = nullptr;
    const PixelSurface* gpuCoreSurface = nullptr;
    // The opaque background's fill and the scroll window's clip fill of a
    // node drawn without a surface, with their edges; kept like the fill.
    RColor* backgroundColour = nullptr;
    REdge* backgroundEdges = nullptr;
    RColor* clipColour = nullptr;
    REdge* clipEdges = nullptr;

    // Rectangles painted into the main surface, and filter passes run,
    // since the target was made: what a frame's repaint cost.
    uint64_t paintedRects = 0;
    uint64_t filterRuns = 0;
    // How the surface reached its parent: pixel copies and quadrilaterals.
    uint64_t blits = 0;
    uint64_t quadDraws = 0;
    // Pixels painted and filtered since the target was made (their union).
    SRECT lastPaintedArea;
    SRECT lastFilteredArea;

private:
    RenderTarget* m_target;
    PixelSurface* m_filterSurface = nullptr;
    std::unique_ptr<RenderTargetCacheItem> m_mainItem;
    std::unique_ptr<RenderTargetCacheItem> m_filterItem;
};

// The target's state, made on first need; never null.
CachedSurfaceState& cachedState(RenderTarget* target);
// The state when the target has one; null otherwise.
CachedSurfaceState* findCachedState(const RenderTarget* target);

// Whether the node's target asks for a surface reason (requestedReasons
// 0x3e) or has one in force, and its cache is not suspended.
bool hasRequestedCacheFlags(const SObject* node);
bool hasActiveCacheFlags(const SObject* node);
