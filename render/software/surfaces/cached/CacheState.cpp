// render/software/surfaces/cached/CacheState.cpp: the calc step of a
// cached node, in the order the calc pass runs it: bounds, geometry, keep
// or drop, change detection, whole-pixel scroll, stored state; then, after
// the children, the propagation of the surface's dirty rectangles.
#include "render/software/surfaces/cached/CacheState.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/Scale9Mapping.h"
#include "player/display/ScrollWindow.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/Surface3DDrawing.h"
#include "render/software/surfaces/cached/Surface3DFlattened.h"
#include "render/software/surfaces/cached/SurfaceFactory.h"
#include "render/software/surfaces/cached/SurfaceUnits.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kPixelReasons
    = RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters | RenderTarget::k3DMode;
// Warning texts of the debugger: a 3D surface, a filtered surface too large.
constexpr int kWarning3DSurface = 98;
constexpr int kWarningFilteredSurface = 99;

int contentVersion(const RenderTarget* target)
{
    return target->player() ? target->player()->currentQMVVersion() : 43;
}

bool isSprite(const SObject* node)
{
    const int32_t kind = node->characterType();
    return kind == CharacterDefinition::kSprite || kind == 97;
}

// A translation-only matrix in the player's form.
MATRIX translation(int32_t x, int32_t y, CorePlayer* player)
{
    MATRIX m;
    m.setTranslate(x, y, player);
    return m;
}

bool sameLinearPart(const MATRIX& a, const MATRIX& b)
{
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.form == b.form;
}

SRECT offsetRect(const SRECT& r, int32_t dx, int32_t dy)
{
    if (r.isEmpty())
        return r;
    SRECT out;
    out.xmin = saturateInt32(int64_t(r.xmin) + dx);
    out.xmax = saturateInt32(int64_t(r.xmax) + dx);
    out.ymin = saturateInt32(int64_t(r.ymin) + dy);
    out.ymax = saturateInt32(int64_t(r.ymax) + dy);
    return out;
}

void invalidateIn(RenderTarget* target, const SRECT& rect)
{
    if (target && !rect.isEmpty())
        target->invalidateRect(rect, true);
}

// The scroll position mapped through the node's matrix, in whole raster
// pixels (raster units, truncated to a multiple of the scale).
SPOINT scrollInUnits(const RenderTarget::ScrollRect& scroll, const MATRIX& m, int32_t shift)
{
    return scrollOffsetInUnits(scroll, m, 1 << shift);
}

void sendSizeWarning(CachedSurfaceState& state, RenderTarget* target, bool threeD)
{
    if (state.stateFlags & CachedSurfaceState::kSizeWarningSent)
        return;
    if (CorePlayer* player = target->player()) {
        const std::string w = std::to_string(state.filterWidth);
        const std::string h = std::to_string(state.filterHeight);
        player->sendDebuggerWarning(
            threeD ? kWarning3DSurface : kWarningFilteredSurface, w.c_str(), h.c_str());
    }
    state.stateFlags |= CachedSurfaceState::kSizeWarningSent;
}

void dropSurfaces(CachedSurfaceState& state, RenderTarget* target, RenderTarget* parentTarget)
{
    releaseSurfaces(target, false);
    state.stateFlags &= ~(CachedSurfaceState::kMainSurfaceLocked | CachedSurfaceState::kFilterSurfaceLocked);
    if (target->active())
        invalidateIn(state.previousParentTarget ? state.previousParentTarget : parentTarget,
            state.previousSurfaceRectInParent);
    target->setActive(false);
    target->clearDirty();
    state.childMatrix = state.scrollMatrix;
}

bool bitmapSizeFits(int32_t w, int32_t h, int version)
{
    return CorePlayer::isBitmapSizeAllowed(w, h, version);
}

// The whole-pixel scroll of a scroll window whose surface stays: the
// pixels move by the change and only the uncovered strips repaint.
void scrollSurface(CachedSurfaceState& state, RenderTarget* target, SObject* node, int32_t shift,
    SPOINT oldScroll, SPOINT newScroll)
{
    const int32_t dx = (oldScroll.x - newScroll.x) >> shift;
    const int32_t dy = (oldScroll.y - newScroll.y) >> shift;
    if (dx == 0 && dy == 0)
        return;
    state.pendingScrollX += dx;
    state.pendingScrollY += dy;
    const int32_t ux = int32_t(uint32_t(dx) << shift), uy = int32_t(uint32_t(dy) << shift);
    // The recorded rectangles move with the pixels.
    const int32_t count = target->dirtyCount();
    SRECT moved[RenderTarget::kMaxDirtyRects];
    for (int32_t i = 0; i < count; ++i)
        moved[i] = offsetRect(target->dirtyRect(i), ux, uy);
    target->clearDirty();
    for (int32_t i = 0; i < count; ++i)
        target->invalidateRect(moved[i], false);
    offsetCachedDescendants(node, target, ux, uy);
    // The uncovered strips.
    const int32_t w = state.width, h = state.height;
    if (dx > 0)
        target->invalidateRect(pixelsToUnits(0, dx, 0, h, shift), false);
    else if (dx < 0)
        target->invalidateRect(pixelsToUnits(w + dx, w, 0, h, shift), false);
    if (dy > 0)
        target->invalidateRect(pixelsToUnits(0, w, 0, dy, shift), false);
    else if (dy < 0)
        target->invalidateRect(pixelsToUnits(0, w, h + dy, h, shift), false);
    // Content other than a sprite's children may not follow the pixels.
    if (!isSprite(node) || node->vectorDrawing())
        target->invalidateAll();
}

} // namespace

SRECT filteredRectInSurface(const CachedSurfaceState& state)
{
    const SRECT& cb = state.contentBounds;
    const SRECT& fb = state.filteredBounds;
    const int32_t scale = std::max(state.target()->rasterScale(), 1);
    const int32_t x0 = saturateInt32(int64_t(fb.xmin) - cb.xmin),
                  y0 = saturateInt32(int64_t(fb.ymin) - cb.ymin);
    return SRECT { x0, saturateInt32(int64_t(x0) + int64_t(state.filterWidth) * scale), y0,
        saturateInt32(int64_t(y0) + int64_t(state.filterHeight) * scale) };
}

SPOINT scrollOffsetOf(const RenderTarget* target, const MATRIX& m)
{
    if (!(target->requestedReasons & RenderTarget::kScrollRect))
        return SPOINT { 0, 0 };
    return scrollInUnits(target->scrollRect, m, rasterShift(std::max(target->rasterScale(), 1)));
}

bool computeSurfaceBounds(SObject* node, const MATRIX& matrix, SRECT* outBounds, Scale9Mapping* parentScale9)
{
    // A flattened 3D chain's flat surface covers the chain's polygons.
    const bool flattened = flattens3DChain(node);
    const bool cached = hasRequestedCacheFlags(node) && (!node->is3DActive() || flattened);
    RenderTarget* own = node->ownTarget();
    // Under a cacheAsBitmapMatrix the subtree is measured in the surface's
    // own space; what it covers is mapped back through the node's matrix.
    const MATRIX* cacheMatrix = cached ? node->getCacheAsBitmapMatrix() : nullptr;
    const MATRIX measure = cacheMatrix ? cacheMatrixToSurface(own, *cacheMatrix) : matrix;
    // What a scale-9 grid draws is measured through it: its corners keep
    // their size, so content near or past the grid's border lands where no
    // single matrix puts it.
    CorePlayer* player = node->renderTarget() ? node->renderTarget()->player() : nullptr;
    Scale9Mapping mapping;
    Scale9Mapping* scale9 = node->getScale9Mapping(player, measure, &mapping, parentScale9);
    SRECT bounds;
    const SRECT local = flattened ? SRECT {} : node->getDrawnBounds(1);
    if (flattened && !laidOutChainBounds(node, measure, &bounds))
        bounds.setEmpty();
    if (!local.isEmpty()) {
        if (scale9)
            scale9->mapRect(local, &bounds);
        else
            measure.transformRect(local, &bounds);
    }
    for (SObject* child = flattened ? nullptr : node->firstChild(); child; child = child->nextSibling()) {
        MATRIX childMatrix = child->matrix;
        MATRIX outer = measure;
        MATRIX combined;
        MATRIX::concat(childMatrix, outer, &combined);
        SRECT childBounds;
        // A 3D chain covers its projected polygons (a flattened one those
        // grown by its filters).
        if (!flattens3DChain(child) && laidOutChainBounds(child, combined, &childBounds)) {
            rectUnion(&bounds, bounds, childBounds);
            continue;
        }
        if (!computeSurfaceBounds(child, combined, &childBounds, scale9))
            return false;
        rectUnion(&bounds, bounds, childBounds);
    }
    if (cached) {
        // A rotated opaque node's background is its bounds in its own
        // space, turned with it.
        if ((own->requestedReasons & (RenderTarget::kOpaqueBackground | RenderTarget::kScrollRect))
                == RenderTarget::kOpaqueBackground
            && measure.isRotatedOrSkewed())
            bounds = node->getTreeBounds(MATRIX::identity(), true);
        if (!setContentMatrix(own, measure, &bounds, cacheMatrix != nullptr))
            return false;
    }
    if (cacheMatrix && !bounds.isEmpty()) {
        MATRIX back;
        invertInDouble(measure, &back);
        const MATRIX toTarget = concatInDouble(back, matrix);
        SRECT mapped;
        toTarget.transformRect(bounds, &mapped);
        bounds = mapped;
    }
    rectUnion(outBounds, *outBounds, bounds);
    return true;
}

bool cannotCache(RenderTarget* target)
{
    const CachedSurfaceState& state = cachedState(target);
    if (!(target->requestedReasons & kPixelReasons))
        return true;
    if (state.stateFlags & CachedSurfaceState::kAllocationFailed)
        return true;
    const int version = contentVersion(target);
    if (!bitmapSizeFits(state.width, state.height, version)
        || !bitmapSizeFits(state.filterWidth, state.filterHeight, version))
        return true;
    return state.width < 1 || state.height < 1;
}

bool isOnScreen(RenderTarget* target, SObject* node, int32_t shift)
{
    CorePlayer* player = target->player();
    DisplayList* list = target->owner();
    if (!player || !list || !list->rootTarget())
        return true;
    // The outermost surface in use decides: the node's own rectangle is in
    // its parent surface's units.
    SRECT rect = cachedState(target).surfaceRectInParent;
    for (SObject* at = node->parent(); at; at = at->parent())
        if (CachedSurfaceState* outer = findCachedState(at->ownTarget());
            outer && at->ownTarget()->active() && at->cacheSuspendCount() == 0)
            rect = outer->surfaceRectInParent;
    if (rect.isEmpty())
        return true;
    const SRECT& view = list->rootTarget()->bounds();
    const int32_t rootShift = rasterShift(list->rootTarget()->rasterScale());
    const int32_t right = view.xmax >> rootShift, bottom = view.ymax >> rootShift;
    if (rect.xmax < 0 || rect.ymax < 0)
        return false;
    return (rect.xmin >> shift) <= right && (rect.ymin >> shift) <= bottom;
}

uint32_t wantedSurfaceFormat(RenderTarget* target, RenderTarget* parentTarget, bool rotated)
{
    const CachedSurfaceState& state = cachedState(target);
    if (state.filterCount() > 0 || !(target->requestedReasons & RenderTarget::kOpaqueBackground) || rotated
        || (state.stateFlags & CachedSurfaceState::kForceTransparent))
        return kSurface32Premultiplied;
    uint32_t parentFormat = kSurface32Opaque;
    if (parentTarget) {
        const CachedSurfaceState* parent = findCachedState(parentTarget);
        parentFormat = parent && parentTarget->pixelSurface() && !parentTarget->borrowedSurface()
            ? parent->surfaceFormat
            : parentTarget->surfaceFormat();
    }
    return parentFormat == kSurface16Opaque ? kSurface16Opaque : kSurface32Opaque;
}

namespace {

bool needsRealloc(
    PixelSurface* surface, int32_t w, int32_t h, uint32_t format, int32_t* allocW, int32_t* allocH, bool gpu)
{
    if (w <= 0 || h <= 0)
        return false;
    if (!surface || !surface->hasPixels())
        return true;
    // GPU surfaces are exact, and made for the GPU: one left from a frame
    // painted in software is made again.
    if (gpu && (surface->width() != w || surface->height() != h || !surface->gpuCompositing())) {
        *allocW = 0;
        *allocH = 0;
        return true;
    }
    if (surface->width() < w || surface->height() < h)
        return true;
    // Much larger than needed: made again at the exact size.
    if (int64_t(w) * h * 4 < int64_t(surface->width()) * surface->height() * 3) {
        *allocW = 0;
        *allocH = 0;
        return true;
    }
    return surface->format() != format;
}

} // namespace

bool surfaceNeedsRealloc(RenderTarget* target, RenderTarget* parentTarget, bool rotated, bool gpu)
{
    CachedSurfaceState& state = cachedState(target);
    return needsRealloc(target->pixelSurface(), state.width, state.height,
        wantedSurfaceFormat(target, parentTarget, rotated), &state.allocWidth, &state.allocHeight, gpu);
}

bool filterSurfaceNeedsRealloc(RenderTarget* target, bool gpu)
{
    CachedSurfaceState& state = cachedState(target);
    return needsRealloc(state.filterSurface(), state.filterWidth, state.filterHeight, kSurface32Premultiplied,
        &state.filterAllocWidth, &state.filterAllocHeight, gpu);
}

bool allocateSurfaces(RenderTarget* target, RenderTarget* parentTarget, int32_t characterKind, bool rotated,
    bool wantMain, bool wantFilter, IGPUCompositing* gpu)
{
    CachedSurfaceState& state = cachedState(target);
    state.usageCode = characterKind;
    if (wantMain && surfaceNeedsRealloc(target, parentTarget, rotated, gpu != nullptr)) {
        const uint32_t format = wantedSurfaceFormat(target, parentTarget, rotated);
        state.surfaceFormat = format;
        state.allocWidth = std::max(state.allocWidth, state.width);
        state.allocHeight = std::max(state.allocHeight, state.height);
        state.setMainSurface(nullptr);
        PixelSurface* surface = createCachedSurface(
            target, state.allocWidth, state.allocHeight, format, surfaceCreationFlags(false, gpu != nullptr));
        if (!surface) {
            state.stateFlags |= CachedSurfaceState::kAllocationFailed;
            return false;
        }
        state.setMainSurface(surface);
        target->clearDirty();
        target->invalidateAll();
    }
    if (wantFilter && state.filterCount() > 0 && filterSurfaceNeedsRealloc(target, gpu != nullptr)) {
        state.filterAllocWidth = std::max(state.filterAllocWidth, state.filterWidth);
        state.filterAllocHeight = std::max(state.filterAllocHeight, state.filterHeight);
        state.setFilterSurface(nullptr);
        PixelSurface* surface = createCachedSurface(target, state.filterAllocWidth, state.filterAllocHeight,
            kSurface32Premultiplied, surfaceCreationFlags(true, gpu != nullptr));
        if (!surface) {
            state.stateFlags |= CachedSurfaceState::kAllocationFailed;
            return false;
        }
        state.setFilterSurface(surface);
        state.stateFlags |= CachedSurfaceState::kFilterOutputDirty;
    }
    return true;
}

bool trimSurfaces(RenderTarget* target, RenderTarget* parentTarget, bool rotated)
{
    CachedSurfaceState& state = cachedState(target);
    if (state.width <= 0 || state.height <= 0)
        return false;
    const bool gpu = compositingOf(target) != nullptr;
    bool dropped = false;
    if (surfaceNeedsRealloc(target, parentTarget, rotated, gpu)) {
        state.setMainSurface(nullptr);
        state.surfaceFormat = wantedSurfaceFormat(target, parentTarget, rotated);
        state.allocWidth = std::max(state.allocWidth, state.width);
        state.allocHeight = std::max(state.allocHeight, state.height);
        dropped = true;
    }
    if (state.filterCount() > 0 ? filterSurfaceNeedsRealloc(target, gpu) : state.filterSurface() != nullptr) {
        state.setFilterSurface(nullptr);
        state.filterAllocWidth = std::max(state.filterAllocWidth, state.filterWidth);
        state.filterAllocHeight = std::max(state.filterAllocHeight, state.filterHeight);
        dropped = true;
    }
    return dropped;
}

void releaseSurfaces(RenderTarget* target, bool reset)
{
    CachedSurfaceState& state = cachedState(target);
    state.setFilterSurface(nullptr);
    if (!target->borrowedSurface())
        state.setMainSurface(nullptr);
    if (!reset)
        return;
    state.allocWidth = state.allocHeight = -1;
    state.filterAllocWidth = state.filterAllocHeight = -1;
    state.surfaceFormat = RenderTarget::kNoSurfaceFormat;
    state.flagsInForce
        = RenderTargetOptions { target->requestedReasons, target->scrollRect, target->opaqueColor };
    target->setActive(false);
    target->clearDirty();
}

void turnCachingOff(RenderTarget* target, SObject* node)
{
    CachedSurfaceState& state = cachedState(target);
    RenderTarget* parent
        = state.previousParentTarget ? state.previousParentTarget : surfaceParentTarget(node);
    invalidateIn(parent, state.previousSurfaceRectInParent);
    state.surfaceRectInParent.setEmpty();
    state.previousSurfaceRectInParent.setEmpty();
    releaseSurfaces(target, true);
    RenderTarget::assign(state.previousParentTarget, nullptr);
}

void offsetSurfaceRects(RenderTarget* target, int32_t dx, int32_t dy)
{
    CachedSurfaceState& state = cachedState(target);
    state.surfaceOffsetX += dx;
    state.surfaceOffsetY += dy;
    state.filteredOffsetX += dx;
    state.filteredOffsetY += dy;
    state.parentRect = offsetRect(state.parentRect, dx, dy);
    state.surfaceRectInParent = offsetRect(state.surfaceRectInParent, dx, dy);
    state.previousSurfaceRectInParent = offsetRect(state.previousSurfaceRectInParent, dx, dy);
}

void offsetCachedDescendants(SObject* node, RenderTarget* target, int32_t dx, int32_t dy)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        // Render data is in device units: it is built again where it now lies.
        child->freeEdges();
        child->deviceBounds = offsetRect(child->deviceBounds, dx, dy);
        if (RenderTarget* own = child->ownTarget(); own && own->active() && findCachedState(own)) {
            // Its own content stays in its surface; only its place moves.
            offsetSurfaceRects(own, dx, dy);
            continue;
        }
        offsetCachedDescendants(child, target, dx, dy);
    }
}

bool maskChanged(RenderTarget* target, SObject* node)
{
    const CachedSurfaceState* state = findCachedState(target);
    SObject* mask = node->getActiveMask();
    if (!state || !mask || !target->active())
        return false;
    constexpr uint32_t kChanged = SObject::kContentChanged | SObject::kPositionChanged
        | SObject::kPixelsChanged | SObject::kDescendantChanged;
    // Not reached by the calc pass yet: its own flags tell.
    if (mask->flags() & kChanged)
        return true;
    RenderTarget* own = mask->ownTarget();
    const CachedSurfaceState* maskState = findCachedState(own);
    if (maskState && own->active())
        return own->dirtyCount() > 0 || (maskState->stateFlags & CachedSurfaceState::kFilterOutputDirty)
            || (own->stateFlags & RenderTarget::kTargetChanged);
    // Reached already: what it invalidated where it draws.
    RenderTarget* drawnIn = mask->renderTarget();
    if (!drawnIn)
        return false;
    const CachedSurfaceState* outer = findCachedState(drawnIn);
    const int32_t dx = outer && drawnIn->active() ? outer->surfaceOffsetX : 0;
    const int32_t dy = outer && drawnIn->active() ? outer->surfaceOffsetY : 0;
    for (int32_t i = 0; i < drawnIn->dirtyCount(); ++i) {
        const SRECT r = offsetRect(drawnIn->dirtyRect(i), dx, dy);
        if (r.xmin < state->parentRect.xmax && state->parentRect.xmin < r.xmax
            && r.ymin < state->parentRect.ymax && state->parentRect.ymin < r.ymax)
            return true;
    }
    return false;
}

bool updateCacheState(RenderTarget* target, SObject* node, TransformState& ts, bool visible)
{
    CachedSurfaceState& state = cachedState(target);
    CorePlayer* player = target->player();
    RenderTarget* parentTarget = surfaceParentTarget(node);
    const int32_t scale = std::max(target->rasterScale(), 1);
    const int32_t shift = rasterShift(scale);
    const uint32_t requested = target->requestedReasons;
    const bool opaque = (requested & RenderTarget::kOpaqueBackground) != 0;
    const bool scrolls = (requested & RenderTarget::kScrollRect) != 0;
    const bool isMask = node->hasFlag(SObject::kMask);
    // A mask is drawn only into what it masks, never into its parent: a
    // node that becomes one leaves its last area there like a node hidden.
    visible = visible && !isMask;
    state.calcState = ts;
    // Kept past this pass: it must not name a render pass's blend groups.
    state.calcState.blend = nullptr;

    // Bounds: the content matrix and bounds, grown by the filters.
    SRECT measured;
    if (!computeSurfaceBounds(node, ts.matrix, &measured))
        return false;
    // Under a cacheAsBitmapMatrix the surface has a space of its own: the
    // content is painted into it through contentMatrix and the surface
    // drawn into the parent through drawMatrix, so moving, turning or
    // scaling the node only draws the same pixels elsewhere.
    const bool throughCacheMatrix = !node->is3DActive() && node->getCacheAsBitmapMatrix();
    state.throughCacheMatrix = throughCacheMatrix;
    const bool rotated = (throughCacheMatrix ? state.contentMatrix : ts.matrix).isRotatedOrSkewed();

    // 2.1 Fading only scales alpha: drawn, never painted in.
    const ColorTransform& incoming = ts.colorTransform;
    if (incoming.isAlphaOnly() && !opaque && !isMask) {
        state.drawColourTransform = incoming;
        state.bakedColourTransform.setIdentity();
    } else {
        state.bakedColourTransform = incoming;
        state.drawColourTransform.setIdentity();
    }
    // 2.2 The matrix from the surface to the parent.
    state.drawMatrix.setIdentity(player);
    if (throughCacheMatrix) {
        MATRIX surfaceToNode;
        invertInDouble(state.contentMatrix, &surfaceToNode);
        state.drawMatrix = concatInDouble(surfaceToNode, ts.matrix);
    }
    // Where a rectangle of the surface (raster units from its origin) lands
    // in the parent under a cacheAsBitmapMatrix: whole pixels around it.
    const auto drawnArea = [&](const SRECT& r) {
        SRECT out;
        state.drawMatrix.transformRect(r, &out);
        snapRectOutward(&out, scale);
        return out;
    };
    // 2.3 The surface's size in whole pixels.
    const SRECT& cb = state.contentBounds;
    const SRECT& fb = state.filteredBounds;
    // The surface starts on the whole pixel at or left of the content, so
    // the content keeps its sub-pixel phase inside it; the size counts that
    // phase too, or the far edge's last partial pixel would be cut off.
    const int64_t phaseX = throughCacheMatrix ? 0 : (int64_t(cb.xmin) + ts.matrix.tx) & (scale - 1);
    const int64_t phaseY = throughCacheMatrix ? 0 : (int64_t(cb.ymin) + ts.matrix.ty) & (scale - 1);
    state.width = int32_t((int64_t(scale) - 1 + phaseX + cb.xmax - cb.xmin) >> shift);
    state.height = int32_t((int64_t(scale) - 1 + phaseY + cb.ymax - cb.ymin) >> shift);
    state.filterWidth = int32_t((int64_t(scale) - 1 + phaseX + fb.xmax - fb.xmin) >> shift);
    state.filterHeight = int32_t((int64_t(scale) - 1 + phaseY + fb.ymax - fb.ymin) >> shift);
    target->setBounds(pixelsToUnits(0, state.filterWidth, 0, state.filterHeight, shift));
    // 2.4 Whole pixels of the parent; under a cacheAsBitmapMatrix the
    // surface has its own origin and lands where drawMatrix puts it.
    if (throughCacheMatrix) {
        state.surfaceOffsetX = state.surfaceOffsetY = 0;
        state.parentRect = drawnArea(pixelsToUnits(0, state.width, 0, state.height, shift));
    } else {
        state.surfaceOffsetX = int32_t(uint32_t((int64_t(cb.xmin) + ts.matrix.tx) >> shift) << shift);
        state.surfaceOffsetY = int32_t(uint32_t((int64_t(cb.ymin) + ts.matrix.ty) >> shift) << shift);
        state.parentRect = SRECT { state.surfaceOffsetX,
            saturateInt32(state.surfaceOffsetX + int64_t(state.width) * scale), state.surfaceOffsetY,
            saturateInt32(state.surfaceOffsetY + int64_t(state.height) * scale) };
    }
    state.filteredOffsetX = state.surfaceOffsetX;
    state.filteredOffsetY = state.surfaceOffsetY;
    // 2.5 The filter output starts left of and above the content by the
    // filters' reach.
    if (state.filterCount() > 0) {
        double s[2];
        getViewScale(target, s);
        SRECT probe { 0, 100, 0, 100 };
        if (!growByFilters(state.filters, &probe, s[0], s[1]))
            return false;
        state.filteredOffsetX += int32_t(uint32_t(std::min(probe.xmin, 0)) << shift);
        state.filteredOffsetY += int32_t(uint32_t(std::min(probe.ymin, 0)) << shift);
    }
    state.surfaceRectInParent = SRECT { state.filteredOffsetX,
        saturateInt32(state.filteredOffsetX + int64_t(state.filterWidth) * scale), state.filteredOffsetY,
        saturateInt32(state.filteredOffsetY + int64_t(state.filterHeight) * scale) };
    if (throughCacheMatrix)
        state.surfaceRectInParent = drawnArea(filteredRectInSurface(state));
    const SPOINT scroll = scrolls
        ? scrollInUnits(target->scrollRect, throughCacheMatrix ? state.contentMatrix : ts.matrix, shift)
        : SPOINT { 0, 0 };
    state.scrollMatrix = translation(scroll.x, scroll.y, player);
    state.childMatrix
        = translation(-state.surfaceOffsetX - scroll.x, -state.surfaceOffsetY - scroll.y, player);
    state.cacheChildMatrix = state.contentMatrix;
    state.cacheChildMatrix.tx = saturateInt32(int64_t(state.contentMatrix.tx) - scroll.x);
    state.cacheChildMatrix.ty = saturateInt32(int64_t(state.contentMatrix.ty) - scroll.y);

    // 3. Keep or drop.
    DisplayList* list = target->owner();
    const bool capture = list && (list->graphicsExtraction[2] || list->drawRoot);
    const bool wasInUse = target->active();
    bool reallocated = false;
    const int version = contentVersion(target);
    const bool threeD = target->transform3D() != nullptr;
    if (!isOnScreen(target, node, shift) || cannotCache(target) || capture) {
        const bool mainTooLarge = !bitmapSizeFits(state.width, state.height, version);
        const bool filterTooLarge = !bitmapSizeFits(state.filterWidth, state.filterHeight, version);
        if ((threeD && mainTooLarge) || filterTooLarge)
            sendSizeWarning(state, target, threeD);
        dropSurfaces(state, target, parentTarget);
    } else {
        state.stateFlags &= ~CachedSurfaceState::kSizeWarningSent;
        reallocated = trimSurfaces(target, parentTarget, rotated);
        target->setActive(true);
    }
    const bool inUse = target->active();

    // 7. Change detection.
    RenderTarget* oldParent = state.previousParentTarget;
    const bool wasVisible = (state.stateFlags & CachedSurfaceState::kWasVisible) != 0;
    const auto invalidateParents = [&] {
        if (wasVisible)
            invalidateIn(oldParent ? oldParent : parentTarget, state.previousSurfaceRectInParent);
        if (visible)
            invalidateIn(parentTarget, state.surfaceRectInParent);
    };
    bool repaint = false;
    if ((inUse || opaque) && throughCacheMatrix) {
        // 7.1 Drawn elsewhere, or differently: only the parent's areas.
        // New content bounds move the surface's edges in the parent too:
        // what it drew outside its new place is not reached by its dirty
        // rectangles, which are clipped to that place.
        const bool newBounds = !(state.contentBounds == state.previousContentBounds);
        if (wasVisible != visible || !(state.drawMatrix == state.previousDrawMatrix)
            || !(state.drawColourTransform == state.previousDrawColourTransform) || newBounds)
            invalidateParents();
        if (!(state.contentMatrix == state.previousContentMatrix) || newBounds)
            repaint = true;
    } else if (inUse || opaque) {
        const SRECT& now = state.surfaceRectInParent;
        const SRECT& before = state.previousSurfaceRectInParent;
        if (now == before && state.drawColourTransform == state.previousDrawColourTransform) {
            if (opaque && !sameLinearPart(state.contentMatrix, state.previousContentMatrix))
                invalidateParents();
        } else {
            invalidateParents();
            const bool sized = before.isEmpty() || now.isEmpty()
                || now.xmax - now.xmin != before.xmax - before.xmin
                || now.ymax - now.ymin != before.ymax - before.ymin;
            const int32_t moveX = now.xmin - before.xmin, moveY = now.ymin - before.ymin;
            const int32_t tMoveX = state.contentMatrix.tx - state.previousContentMatrix.tx;
            const int32_t tMoveY = state.contentMatrix.ty - state.previousContentMatrix.ty;
            const int32_t slack = 2 << shift;
            const bool movedApart = node->hasFlag(SObject::kDescendantChanged) && !before.isEmpty()
                && (std::abs(moveX - (-tMoveX)) > slack || std::abs(moveY - (-tMoveY)) > slack);
            if (!threeD && (sized || movedApart))
                repaint = true;
        }
    }
    // 7.4 Other reasons for a repaint. A changed mask is painted into the
    // surface again.
    if (wasInUse && maskChanged(target, node))
        state.stateFlags |= CachedSurfaceState::kRedrawForced;
    if (state.stateFlags & CachedSurfaceState::kRedrawForced) {
        state.stateFlags &= ~CachedSurfaceState::kRedrawForced;
        repaint = true;
    }
    const RenderTargetOptions nowOptions { requested, target->scrollRect, target->opaqueColor };
    const RenderTargetOptions& inForce = state.flagsInForce;
    const bool scrollChanged
        = nowOptions.scroll.x != inForce.scroll.x || nowOptions.scroll.y != inForce.scroll.y;
    // A scroll position alone moves pixels (8.), unless the matrix rotates
    // them; any other change of the options paints the surface again.
    if (nowOptions.reasons != inForce.reasons || nowOptions.backgroundColour != inForce.backgroundColour
        || nowOptions.scroll.width != inForce.scroll.width
        || nowOptions.scroll.height != inForce.scroll.height
        || (scrollChanged && (rotated || throughCacheMatrix)))
        repaint = true;
    // The colours painted into the surface changed: a tint repaints.
    if (!(state.bakedColourTransform == state.previousBakedColourTransform))
        repaint = true;
    // The content's scale or rotation changed: everything is drawn again.
    if (!threeD && !sameLinearPart(state.contentMatrix, state.previousContentMatrix))
        repaint = true;
    if (target->stateFlags & RenderTarget::kTargetChanged)
        repaint = true;
    // A changed draw colour transform changes only how the surface is
    // drawn: its parent areas are invalidated above and the pixels stay.
    // A change of filters reaches the pixels through kTargetChanged.

    if (repaint && inUse)
        target->invalidateAll();
    // 8. Whole-pixel scroll.
    if (!repaint && inUse && wasInUse && scrolls && scrollChanged) {
        const SPOINT before = scrollInUnits(state.flagsInForce.scroll, ts.matrix, shift);
        scrollSurface(state, target, node, shift, before, scroll);
        invalidateParents();
    }
    // 9. Visibility alone.
    if (wasVisible != visible) {
        if (wasVisible)
            invalidateIn(oldParent ? oldParent : parentTarget, state.previousSurfaceRectInParent);
        if (visible)
            invalidateIn(parentTarget, state.surfaceRectInParent);
    }
    // The state of this step, compared against by the next.
    state.stateFlags = visible ? state.stateFlags | CachedSurfaceState::kWasVisible
                               : state.stateFlags & ~CachedSurfaceState::kWasVisible;
    state.surfaceFormat = wantedSurfaceFormat(target, parentTarget, rotated);
    state.previousContentMatrix = state.contentMatrix;
    state.previousBakedColourTransform = state.bakedColourTransform;
    state.previousDrawMatrix = state.drawMatrix;
    state.previousDrawColourTransform = state.drawColourTransform;
    state.previousContentBounds = state.contentBounds;
    state.stateFlags = state.filterCount() > 0 ? state.stateFlags | CachedSurfaceState::kHadFilters
                                               : state.stateFlags & ~CachedSurfaceState::kHadFilters;
    RenderTarget::assign(state.previousParentTarget, parentTarget);
    state.flagsInForce = nowOptions;
    state.previousSurfaceRectInParent = state.surfaceRectInParent;
    target->stateFlags &= ~RenderTarget::kTargetChanged;
    if (repaint)
        state.evicted = false;
    // Children draw into the surface with the drawn colour transform left
    // for the surface's own draw.
    ts.matrix = surfaceChildMatrix(state, ts.matrix);
    if (inUse)
        ts.colorTransform = state.bakedColourTransform;
    return repaint || reallocated || !inUse;
}

MATRIX surfaceChildMatrix(const CachedSurfaceState& state, const MATRIX& incoming)
{
    const RenderTarget* target = state.target();
    if (target->active() && state.throughCacheMatrix)
        return state.cacheChildMatrix;
    MATRIX m = incoming;
    if (target->active()) {
        // Moved onto the surface's origin (and by the scroll position).
        m.tx = saturateInt32(int64_t(m.tx) + state.childMatrix.tx);
        m.ty = saturateInt32(int64_t(m.ty) + state.childMatrix.ty);
        return m;
    }
    // Drawn from vectors: only the scroll position moves the children, in
    // the node's own matrix whatever the surface's space.
    const SPOINT moved = scrollOffsetOf(target, incoming);
    m.tx = saturateInt32(int64_t(m.tx) - moved.x);
    m.ty = saturateInt32(int64_t(m.ty) - moved.y);
    return m;
}

void propagateDirtyRects(RenderTarget* target, RenderTarget* parentTarget)
{
    CachedSurfaceState* state = findCachedState(target);
    if (!state || !parentTarget || target->dirtyCount() == 0)
        return;
    int32_t count = target->dirtyCount();
    SRECT rects[RenderTarget::kMaxDirtyRects];
    int64_t areas[RenderTarget::kMaxDirtyRects];
    for (int32_t i = 0; i < count; ++i) {
        rects[i] = target->dirtyRect(i);
        areas[i] = target->dirtyArea(i);
    }
    normaliseDirtyRects(count, rects, areas);
    double s[2];
    getViewScale(target, s);
    const int32_t parentScale = parentTarget->rasterScale();
    const SRECT& cb = state->contentBounds;
    for (int32_t i = 0; i < count; ++i) {
        SRECT r = rects[i];
        if (state->filterCount() > 0) {
            SRECT whole { 0, cb.xmax - cb.xmin, 0, cb.ymax - cb.ymin };
            if (!growByFiltersWithin(state->filters, &r, &whole, s[0] * parentScale, s[1] * parentScale))
                return;
        }
        if (state->throughCacheMatrix) {
            // Drawn through drawMatrix, smoothed: the pixels around the
            // mapped rectangle take part too.
            SRECT mapped;
            state->drawMatrix.transformRect(r, &mapped);
            rectInset(&mapped, -parentScale);
            r = mapped;
        } else {
            r = offsetRect(r, state->surfaceOffsetX, state->surfaceOffsetY);
        }
        const SRECT& clip = state->previousSurfaceRectInParent;
        if (r.isEmpty() || clip.isEmpty())
            continue;
        r.xmin = std::max(r.xmin, clip.xmin);
        r.xmax = std::min(r.xmax, clip.xmax);
        r.ymin = std::max(r.ymin, clip.ymin);
        r.ymax = std::min(r.ymax, clip.ymax);
        if (r.xmin < r.xmax && r.ymin < r.ymax)
            parentTarget->invalidateRect(r, !target->active());
    }
}
