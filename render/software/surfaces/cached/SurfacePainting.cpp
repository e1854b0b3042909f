// render/software/surfaces/cached/SurfacePainting.cpp
#include "render/software/surfaces/cached/SurfacePainting.h"

#include "player/core/CorePlayer.h"
#include "player/display/BitmapSampling.h"
#include "player/display/DisplayList.h"
#include "player/display/NodeRegions.h"
#include "player/display/RenderTarget.h"
#include "player/display/Scale9Mapping.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/raster/SurfacePixelOps.h"
#include "render/software/surfaces/cached/BitmapNodeDrawing.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/MaskSurface.h"
#include "render/software/surfaces/cached/PaintingScope.h"
#include "render/software/surfaces/cached/RenderTargetCacheItem.h"
#include "render/software/surfaces/cached/Surface3DDrawing.h"
#include "render/software/surfaces/cached/Surface3DFlattened.h"
#include "render/software/surfaces/cached/SurfaceUnits.h"
#include "render/software/surfaces/cached/TargetGeometry.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <memory>

int contentVersionOf(const RenderTarget* target)
{
    return target->player() ? target->player()->currentQMVVersion() : 43;
}

namespace {

VHgc::TelemetrySession* telemetryOf(RenderTarget* target)
{
    return CorePlayer::telemetryOf(target ? target->player() : nullptr);
}

VHgc::TelemetrySession* recordingSession(RenderTarget* target)
{
    VHgc::TelemetrySession* session = telemetryOf(target);
    return VHgc::isRecording(session) ? session : nullptr;
}

// A render step's metric that is reported only when the step did its work
// (a surface update that painted pixels): its start is taken while the
// session records. With display objects active on the player's stream it
// is the node's region instead.
class PaintedMetric {
public:
    PaintedMetric(RenderTarget* target, const char* name)
        : m_region(target ? target->player() : nullptr)
        , m_session(m_region.active() ? nullptr : recordingSession(target))
        , m_name(name)
        , m_start(m_session ? m_session->spanStartValue() : 0)
    {
    }
    // With display objects active, the node's region (bounds in the
    // units of the raster it is drawn in).
    void report(SObject* node, const SRECT& bounds) const
    {
        if (m_region.active())
            m_region.report(m_name, node, bounds);
        else if (VHgc::isRecording(m_session))
            m_session->emitSpan(m_name, m_start, 0);
    }

private:
    NodeRegionSpan m_region;
    VHgc::TelemetrySession* m_session;
    const char* m_name;
    uint64_t m_start;
};

// While a surface is painted, the regions of what is drawn into it are
// where the surface lies in what it is drawn into.
class SurfaceRenderOffset {
public:
    SurfaceRenderOffset(RenderTarget* target, const SRECT& inParent)
        : m_metrics(recordingMetrics(target ? target->player() : nullptr))
    {
        if (m_metrics)
            m_metrics->pushRenderOffset(
                inParent.isEmpty() ? 0 : inParent.xmin, inParent.isEmpty() ? 0 : inParent.ymin);
    }
    ~SurfaceRenderOffset()
    {
        if (m_metrics)
            m_metrics->popRenderOffset();
    }
    SurfaceRenderOffset(const SurfaceRenderOffset&) = delete;
    SurfaceRenderOffset& operator=(const SurfaceRenderOffset&) = delete;

private:
    telemetry::PlayerTelemetry* m_metrics;
};

// The filters' reach left of and above the content at scale 1 (pixels, at
// least 0), and the most they grow any side.
struct FilterReach {
    int32_t left = 0;
    int32_t top = 0;
    int32_t most = 0;
};

FilterReach filterReach(const CachedSurfaceState& state, const double viewScale[2])
{
    FilterReach reach;
    SRECT probe { 0, 100, 0, 100 };
    if (!growByFilters(state.filters, &probe, viewScale[0], viewScale[1]))
        return reach;
    reach.left = std::max(0, -probe.xmin);
    reach.top = std::max(0, -probe.ymin);
    reach.most = std::max({ reach.left, reach.top, probe.xmax - 100, probe.ymax - 100, 0 });
    return reach;
}

FilterEnvironment environmentOf(RenderTarget* target)
{
    FilterEnvironment environment;
    if (CorePlayer* player = target->player())
        environment.movieVersion = player->currentQMVVersion();
    return environment;
}

void applyBakedTransform(CachedSurfaceState& state, const SurfaceRect& area)
{
    if (state.bakedColourTransform.flags != 0 && state.filterSurface())
        applyColorTransformToSurface(state.filterSurface(), area, state.bakedColourTransform, nullptr);
}

// The subtree drawn into the raster attached to the surface, over one
// rectangle (pixels); the node's own bounds moved into the surface's space
// for the duration, so its in-view test sees the surface's clip.
void paintSubtree(SObject* node, CachedSurfaceState& state, ScanlineRasterizer* raster,
    const TransformState& ts, uintptr_t clipChain)
{
    RenderTarget* target = node->ownTarget();
    const SRECT saved = node->deviceBounds;
    if (state.throughCacheMatrix) {
        // The surface has a space of its own: all of it is the node's.
        const int32_t shift = rasterShift(std::max(target->rasterScale(), 1));
        node->deviceBounds = pixelsToUnits(0, state.width, 0, state.height, shift);
    } else if (!saved.isEmpty()) {
        node->deviceBounds.xmin -= state.surfaceOffsetX;
        node->deviceBounds.xmax -= state.surfaceOffsetX;
        node->deviceBounds.ymin -= state.surfaceOffsetY;
        node->deviceBounds.ymax -= state.surfaceOffsetY;
    }
    if (flattenedSurfaceInUse(node)) {
        // A flattened 3D chain: its projected pictures, not its vectors.
        paintFlattenedChain(node, raster, ts, clipChain);
        node->deviceBounds = saved;
        return;
    }
    // 12. A scale-9 grid maps the subtree as it does when drawn in place,
    // at the surface's matrix.
    Scale9Mapping own;
    Scale9Mapping* scale9 = node->getScale9Mapping(target->player(), ts.matrix, &own, nullptr);
    node->updateRender(raster, ts, clipChain, scale9, false);
    node->deviceBounds = saved;
}

// The four corners of rect (twips) under m.
void cornersUnder(const MATRIX& m, const SRECT& rect, SPOINT out[4])
{
    const SPOINT local[4] = { { rect.xmin, rect.ymin }, { rect.xmax, rect.ymin }, { rect.xmax, rect.ymax },
        { rect.xmin, rect.ymax } };
    for (int32_t i = 0; i < 4; ++i)
        m.transformPoint(local[i], &out[i]);
}

// A shape of the node's own, inside the blend groups it is drawn in.
void fileInGroups(
    ScanlineRasterizer* raster, REdge* edges, RColor* colour, uintptr_t clipChain, const BlendEntry* blend)
{
    if (blend)
        addShapeInGroups(raster, edges, colour, clipChain, blend);
    else
        raster->addShape(edges, colour, clipChain, nullptr);
}

void fileQuad(ScanlineRasterizer* raster, RColor*& colour, REdge*& edges, const SPOINT corners[4],
    uintptr_t clipChain, const BlendEntry* blend = nullptr)
{
    if (!edges)
        edges = new REdge[4];
    if (buildQuadEdges(corners, colour, edges) > 0)
        fileInGroups(raster, edges, colour, clipChain, blend);
}

// The opaque background over the quadrilateral, under clipChain.
void fileBackground(CachedSurfaceState& state, uint32_t rgb, ScanlineRasterizer* raster,
    const SPOINT corners[4], uintptr_t clipChain, const BlendEntry* blend = nullptr)
{
    if (!state.backgroundColour)
        state.backgroundColour = new RColor();
    RColor* fill = state.backgroundColour;
    fill->freeCache();
    fill->setSolid(nullptr, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    fill->layerOrder = 0;
    fill->buildCache(raster);
    fileQuad(raster, state.backgroundColour, state.backgroundEdges, corners, clipChain, blend);
}

// A clip fill over the scroll window's quadrilateral: what is filed under
// the chain it answers shows only inside.
uintptr_t fileScrollClip(
    CachedSurfaceState& state, ScanlineRasterizer* raster, const SPOINT corners[4], uintptr_t clipChain)
{
    if (!state.clipColour)
        state.clipColour = new RColor();
    RColor* clip = state.clipColour;
    clip->freeCache();
    clip->setType(RColor::kClip);
    clip->compositing = 1;
    clip->layerOrder = 0;
    clip->buildCache(raster);
    fileQuad(raster, state.clipColour, state.clipEdges, corners, clipChain);
    return reinterpret_cast<uintptr_t>(clip);
}

// A mask's render data is kept in the units it was built for: built afresh
// for the surface and dropped after, so the parent's units come back.
void freeSubtreeEdges(SObject* node)
{
    node->freeEdges();
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        freeSubtreeEdges(child);
}

// A cached mask's surface brought up to date before the node it masks is
// painted; true when its pixels changed since the node was painted (the
// masked surface is then painted whole).
bool updateMaskSurface(SObject* mask, ScanlineRasterizer* parentRaster)
{
    RenderTarget* own = mask->ownTarget();
    CachedSurfaceState& state = cachedState(own);
    const bool changed = own->dirtyCount() > 0 || (state.stateFlags & CachedSurfaceState::kFilterOutputDirty)
        || state.pendingScrollX != 0 || state.pendingScrollY != 0;
    drawCachedSurface(mask, parentRaster, state.calcState, nullptr);
    return changed;
}

} // namespace

int32_t buildPolygonEdges(const SPOINT* corners, int32_t cornerCount, RColor* colour, REdge* edges)
{
    int32_t count = 0;
    REdge* previous = nullptr;
    for (int32_t side = 0; side < cornerCount; ++side) {
        SPOINT a = corners[side];
        SPOINT b = corners[(side + 1) % cornerCount];
        if (a.y == b.y)
            continue;
        int8_t direction = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            direction = -1;
        }
        REdge& e = edges[count];
        e = REdge();
        e.fill1 = colour;
        e.fill2 = colour;
        e.x0 = std::clamp(a.x, -0x7fff, 0x7fff);
        e.y0 = std::clamp(a.y, -0x7fff, 0x7fff);
        e.x1 = std::clamp(b.x, -0x7fff, 0x7fff);
        e.y1 = std::clamp(b.y, -0x7fff, 0x7fff);
        e.cx = (e.x0 + e.x1) / 2;
        e.cy = (e.y0 + e.y1) / 2;
        e.isLine = 1;
        e.rule = 1;
        e.direction = direction;
        if (previous)
            previous->next = &e;
        previous = &e;
        ++count;
    }
    return count;
}

int32_t runFilterChain(const FilterList& filters, PixelSurface* source, int32_t width, int32_t height,
    PixelSurface* out, const FilterScale& scale, RenderTarget* owner)
{
    const FilterEnvironment environment = environmentOf(owner);
    std::unique_ptr<PixelSurface> intermediate;
    SurfaceRect srcRect { 0, width, 0, height };
    int32_t runs = 0;
    for (ListedFilter* f = filters.first(); f; f = f->nextFilter) {
        const auto* filter = static_cast<const SBitmapFilter*>(f);
        SurfaceRect grown;
        if (!filter->generateRect(srcRect, srcRect, &grown, 1, scale))
            break;
        VHgc::TelemetryTextSpan span(telemetryOf(owner), ".rend.surface.filter", filter->className());
        const bool last = f->nextFilter == nullptr;
        std::unique_ptr<PixelSurface> next;
        PixelSurface* dst = out;
        if (!last) {
            const int64_t w = int64_t(grown.xmax) - grown.xmin, h = int64_t(grown.ymax) - grown.ymin;
            if (w <= 0 || h <= 0 || w * h > (int64_t(1) << 29))
                break;
            next = std::make_unique<MemoryPixelSurface>(
                owner, nullptr, int32_t(w), int32_t(h), kSurface32Premultiplied, 0x2100);
            if (!next->hasPixels())
                break;
            dst = next.get();
        } else {
            dst->fillRect(SurfaceRect { 0, dst->width(), 0, dst->height() }, 0);
        }
        filter->apply(source, srcRect, dst, grown, srcRect, scale, environment);
        ++runs;
        srcRect = SurfaceRect { 0, dst->width(), 0, dst->height() };
        if (last)
            break;
        intermediate = std::move(next);
        source = intermediate.get();
    }
    return runs;
}

void applyFilterChain(RenderTarget* target, const double viewScale[2])
{
    CachedSurfaceState& state = cachedState(target);
    PixelSurface* main = target->pixelSurface();
    PixelSurface* out = state.filterSurface();
    if (!main || !out || state.filterCount() == 0)
        return;
    const FilterScale scale { viewScale[0], viewScale[1] };
    state.filterRuns += runFilterChain(state.filters, main, state.width, state.height, out, scale, target);
    state.lastFilteredArea = SRECT { 0, state.filterWidth, 0, state.filterHeight };
    applyBakedTransform(state, SurfaceRect { 0, state.filterWidth, 0, state.filterHeight });
}

void applyFilterToDirtyRects(RenderTarget* target, const double viewScale[2])
{
    CachedSurfaceState& state = cachedState(target);
    PixelSurface* main = target->pixelSurface();
    PixelSurface* out = state.filterSurface();
    const auto* filter = static_cast<const SBitmapFilter*>(state.filters.first());
    if (!main || !out || !filter)
        return;
    VHgc::TelemetryTextSpan span(telemetryOf(target), ".rend.surface.filter", filter->className());
    const int32_t shift = rasterShift(std::max(target->rasterScale(), 1));
    const FilterScale scale { viewScale[0], viewScale[1] };
    const FilterEnvironment environment = environmentOf(target);
    const FilterReach reach = filterReach(state, viewScale);
    const SurfaceRect whole { 0, state.width, 0, state.height };
    state.lastFilteredArea.setEmpty();
    for (int32_t i = 0; i < target->dirtyCount(); ++i) {
        const SurfaceRect changed = intersectSurfaceRects(unitsToPixels(target->dirtyRect(i), shift), whole);
        if (changed.isEmpty())
            continue;
        // The output the change reaches, and the input that output reads.
        SurfaceRect reached;
        if (!filter->generateRect(whole, changed, &reached, 1, scale))
            return;
        const int32_t r = reach.most;
        const SurfaceRect input = intersectSurfaceRects(
            SurfaceRect { reached.xmin - r, reached.xmax + r, reached.ymin - r, reached.ymax + r }, whole);
        SurfaceRect generated;
        if (input.isEmpty() || !filter->generateRect(whole, input, &generated, 1, scale))
            continue;
        const int64_t w = int64_t(generated.xmax) - generated.xmin,
                      h = int64_t(generated.ymax) - generated.ymin;
        if (w <= 0 || h <= 0 || w * h > (int64_t(1) << 29))
            continue;
        // Filtered aside, so only the reached area of the output changes:
        // the margins of a partial run read less than the whole surface.
        MemoryPixelSurface scratch(target, nullptr, int32_t(w), int32_t(h), kSurface32Premultiplied, 0x2100);
        if (!scratch.hasPixels())
            continue;
        // The placement rule: the filter writes at dstRect moved by its left
        // and top growth; dstRect chosen so the output starts at 0, 0.
        SurfaceRect grown0;
        SurfaceRect probe { 0, 100, 0, 100 };
        filter->generateRect(probe, probe, &grown0, 1, scale);
        const int32_t gl = std::max(0, -grown0.xmin), gt = std::max(0, -grown0.ymin);
        const SurfaceRect dstRect { -gl, int32_t(w) - gl, -gt, int32_t(h) - gt };
        filter->apply(main, input, &scratch, dstRect, whole, scale, environment);
        ++state.filterRuns;
        // Back into the filter surface, content point x at x + reach.
        BlitSource source;
        source.initFromSurface(&scratch);
        const SurfaceRect from { reached.xmin - generated.xmin, reached.xmax - generated.xmin,
            reached.ymin - generated.ymin, reached.ymax - generated.ymin };
        const SPOINT to { reached.xmin + reach.left, reached.ymin + reach.top };
        blitPixels(source, out, from, to, nullptr, nullptr, true, nullptr, nullptr);
        source.release();
        const SurfaceRect area { to.x, to.x + (from.xmax - from.xmin), to.y, to.y + (from.ymax - from.ymin) };
        applyBakedTransform(state, area);
        SRECT areaRect = toSRECT(area);
        rectUnion(&state.lastFilteredArea, state.lastFilteredArea, areaRect);
    }
}

bool updateCachedSurface(
    SObject* node, ScanlineRasterizer* parentRaster, const TransformState& ts, uintptr_t clipChain)
{
    RenderTarget* target = node->ownTarget();
    CachedSurfaceState* state = findCachedState(target);
    // 3. Only an active target that wants a surface, and has a size, is painted.
    if (!state || !target->active())
        return false;
    if (!(target->requestedReasons
            & (RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters | RenderTarget::k3DMode))
        || state->width <= 0 || state->height <= 0)
        return false;
    // A surface in a space of its own is kept whole: its parent may draw
    // any part of it next.
    if (parentRaster && !node->hasFlag(SObject::kMask) && !state->throughCacheMatrix
        && !parentRaster->touchesClipRects(state->previousSurfaceRectInParent))
        return false;
    // 4. Time the paint; note the raster scale, the filters and any rotation.
    PaintingScope painting(*state);
    const PaintedMetric metric(target, ".rend.update.surface");
    const int32_t scale = std::max(target->rasterScale(), 1);
    const int32_t shift = rasterShift(scale);
    const bool hasFilters = state->filterCount() > 0;
    const bool rotated = (state->throughCacheMatrix ? state->contentMatrix : ts.matrix).isRotatedOrSkewed();
    // 6. Make the surfaces, the main one only when it must be drawn.
    const bool dirty = target->dirtyCount() > 0;
    const bool scroll = state->pendingScrollX != 0 || state->pendingScrollY != 0;
    const bool wantMain = !hasFilters || scroll || dirty
        || (state->stateFlags & CachedSurfaceState::kFilterOutputDirty) || !target->pixelSurface()
        || !state->filterSurface();
    if (!allocateSurfaces(
            target, surfaceParentTarget(node), node->characterType(), rotated, wantMain, hasFilters)
        || !target->pixelSurface()) {
        // Drawn from its vectors from now on (cannotCache sees the flag).
        target->setActive(false);
        return false;
    }
    PixelSurface* main = target->pixelSurface();
    // 5. The mask. A cached mask's alpha is multiplied over the whole
    // surface after painting: a part painted alone would be masked twice,
    // so any change paints all of it.
    const SurfaceMask masking = surfaceMaskOf(node, parentRaster, clipChain);
    if (masking.mask && masking.fromSurface) {
        if (updateMaskSurface(masking.mask, parentRaster) || target->dirtyCount() > 0
            || state->pendingScrollX != 0 || state->pendingScrollY != 0) {
            target->invalidateAll();
            state->pendingScrollX = state->pendingScrollY = 0;
        }
    }
    // 9. Whole-pixel scroll. Moved pixels hold the content only while it
    // keeps the sub-pixel place they were painted at: a node that moved by
    // a fraction of a pixel in the same frame would show the kept part and
    // the uncovered strip apart, so the whole surface is painted instead.
    if (scroll && !state->evicted) {
        const SPOINT phase = contentPhase(*state, ts.matrix, scale);
        if (phase.x != state->subpixelPhase[0] || phase.y != state->subpixelPhase[1]) {
            target->invalidateAll();
            state->pendingScrollX = state->pendingScrollY = 0;
        }
    }
    if (state->pendingScrollX != 0 || state->pendingScrollY != 0) {
        scrollPixels(main, state->pendingScrollX, state->pendingScrollY, state->height, state->width);
        state->pendingScrollX = state->pendingScrollY = 0;
    }
    bool painted = false;
    ScanlineRasterizer* raster = target->raster();
    if (target->dirtyCount() > 0 && raster && main->hasPixels()) {
        const SurfaceRenderOffset offset(target, state->surfaceRectInParent);
        // 10. The main surface is in use: keep it in the cache.
        touch(state->mainItem());
        // 11. The sub-pixel phase kept over an eviction.
        TransformState surface = ts;
        // The surface's own raster starts outside any blend group: the
        // groups the node is drawn in apply where the surface is drawn.
        surface.blend = nullptr;
        surface.matrix = surfaceMatrix(*state, ts.matrix, scale);
        surface.colorTransform = hasFilters ? ColorTransform {} : state->bakedColourTransform;
        // 13. A rotated or skewed node's background and window are
        // quadrilaterals in the surface, placed without the scroll.
        const bool scrolls = (target->requestedReasons & RenderTarget::kScrollRect) != 0;
        const bool turned = rotated
            && (target->requestedReasons & (RenderTarget::kOpaqueBackground | RenderTarget::kScrollRect));
        SPOINT window[4] = {};
        if (turned) {
            MATRIX placed = surface.matrix;
            placed.tx = saturateInt32(int64_t(placed.tx) + state->scrollMatrix.tx);
            placed.ty = saturateInt32(int64_t(placed.ty) + state->scrollMatrix.ty);
            cornersUnder(placed, state->scrollWindow, window);
        }
        // 14. One rectangle at a time; a lock that fails skips it.
        const SurfaceRect content { 0, state->width, 0, state->height };
        const uint32_t background = target->opaqueColor & 0xFFFFFF;
        const bool opaque = (target->requestedReasons & RenderTarget::kOpaqueBackground) != 0;
        const int32_t parentScale = parentRaster ? parentRaster->scale() : scale;
        for (int32_t i = 0; i < target->dirtyCount(); ++i) {
            const SurfaceRect area
                = intersectSurfaceRects(unitsToPixels(target->dirtyRect(i), shift), content);
            if (area.isEmpty())
                continue;
            ScopedSurfaceLock lock(main, area);
            if (!lock.ok())
                continue;
            const SRECT clip = toSRECT(area);
            raster->attach(main, &clip, parentScale);
            if (parentRaster) {
                raster->setQualityFlags(parentRaster->qualityFlags());
                raster->setLinearLight(parentRaster->linearLight());
            }
            raster->reset();
            raster->setKeepDestination(false);
            // 15. The opaque colour, or transparent black, under everything;
            // under a rotation the background is the node's quadrilateral,
            // inside the window's.
            raster->setBackground(opaque && !turned ? background : 0, turned || !opaque, nullptr, 0);
            uintptr_t clipChain = 0;
            if (turned && scrolls)
                clipChain = fileScrollClip(*state, raster, window, 0);
            if (turned && opaque)
                fileBackground(*state, background, raster, window, clipChain);
            // 16. A mask drawn from its vectors clips the subtree.
            if (masking.mask && !masking.fromSurface) {
                freeSubtreeEdges(masking.mask);
                fileMaskClip(node, masking.mask, ts, raster, &clipChain);
            }
            paintSubtree(node, *state, raster, surface, clipChain);
            // 18. The focus frame of a node drawn into this surface.
            RColor* focusFill = nullptr;
            DisplayList* list = target->owner();
            REdge* focusBars = list ? list->drawFocusRect(target, raster, &focusFill) : nullptr;
            raster->paint();
            DisplayList::freeFocusRect(focusBars, focusFill);
            if (masking.mask && !masking.fromSurface)
                freeSubtreeEdges(masking.mask);
            raster->releaseBackground();
            raster->attach(nullptr, nullptr, 0);
            ++state->paintedRects;
            rectUnion(&state->lastPaintedArea, state->lastPaintedArea, clip);
            painted = true;
        }
    }
    // 19. The mask's alpha over what was painted.
    if (painted && masking.mask && masking.fromSurface) {
        const bool inside = masking.inside && contentVersionOf(target) >= 10;
        applyMaskSurface(target, masking.mask->ownTarget(), inside ? 1 : 0);
    }
    // 20. Filters.
    if (hasFilters && state->filterSurface()
        && ((state->stateFlags & CachedSurfaceState::kFilterOutputDirty) || target->dirtyCount() > 0
            || scroll)) {
        touch(state->mainItem());
        touch(state->filterItem());
        double s[2];
        getViewScale(target, s);
        if (state->filterCount() == 1 && !scroll
            && !(state->stateFlags & CachedSurfaceState::kFilterOutputDirty))
            applyFilterToDirtyRects(target, s);
        else
            applyFilterChain(target, s);
    }
    // 21. Report the paint and clear the dirty state.
    if (painted)
        metric.report(node, state->surfaceRectInParent);
    target->clearDirty();
    state->stateFlags &= ~CachedSurfaceState::kFilterOutputDirty;
    if (raster)
        raster->unclaim();
    return painted;
}

bool drawWithoutSurface(
    SObject* node, ScanlineRasterizer* raster, const TransformState& ts, uintptr_t clipChain)
{
    RenderTarget* own = node->ownTarget();
    const uint32_t reasons = own->requestedReasons;
    const bool opaque = (reasons & RenderTarget::kOpaqueBackground) != 0;
    const bool scrolls = (reasons & RenderTarget::kScrollRect) != 0;
    if ((!opaque && !scrolls) || !raster)
        return false;
    CachedSurfaceState& state = cachedState(own);
    // The window in the node's space, or its subtree's bounds.
    SRECT window;
    if (scrolls) {
        window = SRECT { 0, own->scrollRect.width, 0, own->scrollRect.height };
    } else {
        window = node->getTreeBounds(MATRIX::identity(), true);
        if (window.isEmpty())
            return false;
    }
    SPOINT corners[4];
    cornersUnder(ts.matrix, window, corners);
    uintptr_t chain = clipChain;
    // The mask clips the background and the subtree alike.
    if (SObject* mask = node->getActiveMask())
        node->pushMask(raster, mask, &chain, nullptr);
    if (opaque && node->hasFlag(SObject::kVisible)) {
        fileBackground(state, own->opaqueColor, raster, corners, chain, ts.blend);
        node->addFlags(SObject::kDrawn);
    }
    TransformState inner = ts;
    if (scrolls) {
        chain = fileScrollClip(state, raster, corners, chain);
        const SPOINT scroll = scrollOffsetOf(own, ts.matrix);
        inner.matrix.tx = saturateInt32(int64_t(ts.matrix.tx) - scroll.x);
        inner.matrix.ty = saturateInt32(int64_t(ts.matrix.ty) - scroll.y);
    }
    node->updateRender(raster, inner, chain, nullptr, false);
    return true;
}

bool canBlitSurface(RenderTarget* target, SObject* node, ScanlineRasterizer* raster, const TransformState& ts,
    uintptr_t clipChain)
{
    CachedSurfaceState& state = cachedState(target);
    PixelSurface* parent = raster ? raster->surface() : nullptr;
    const bool opaque = (target->requestedReasons & RenderTarget::kOpaqueBackground) != 0;
    if (clipChain != 0)
        return false;
    // A surface in a space of its own is resampled onto the parent's.
    if (state.throughCacheMatrix)
        return false;
    // A 16-bit parent has no alpha to blend a transparent surface with.
    if (parent && parent->format() == kSurface16Opaque && !opaque)
        return false;
    if (node->blendMode() > 1 || ts.blend)
        return false;
    // Rendered at this very scale and rotation; the translation is whole
    // pixels by construction.
    const MATRIX& m = ts.matrix;
    const MATRIX& c = state.contentMatrix;
    if (m.a != c.a || m.b != c.b || m.c != c.c || m.d != c.d || m.form != c.form)
        return false;
    if (state.drawColourTransform.flags != 0)
        return false;
    const SRECT& r = state.surfaceRectInParent;
    const int32_t scale = std::max(target->rasterScale(), 1);
    if (int64_t(scale) * state.filterWidth != int64_t(r.xmax) - r.xmin
        || int64_t(scale) * state.filterHeight != int64_t(r.ymax) - r.ymin)
        return false;
    // Memory surfaces never refuse a direct copy.
    return true;
}

bool copySplitsNoPaint(RenderTarget* target, SObject* node, ScanlineRasterizer* raster)
{
    // Copied over a part of the parent, the raster would paint what was
    // filed first and the rest over it later: two passes, whose edges blend
    // one pass over the other rather than sample by sample (text over a line
    // elsewhere in the clip comes out lighter or darker). Which copies a
    // paint meets depends on its dirty rectangles, so a frame would differ
    // from its whole repaint. Only opaque content over the whole parent,
    // which hides all that was filed, splits no paint. A filter's pixels
    // around the content, a mask's cut and the corners round a turned
    // background may be clear, so such a surface never does.
    CachedSurfaceState& state = cachedState(target);
    PixelSurface* parent = raster ? raster->surface() : nullptr;
    if (!parent || !(target->requestedReasons & RenderTarget::kOpaqueBackground) || state.filterCount() > 0
        || node->getActiveMask() || state.contentMatrix.b != 0 || state.contentMatrix.c != 0)
        return false;
    const int32_t shift = rasterShift(std::max(target->rasterScale(), 1));
    const int64_t x0 = state.filteredOffsetX >> shift, y0 = state.filteredOffsetY >> shift;
    return x0 <= 0 && y0 <= 0 && x0 + state.filterWidth >= parent->width()
        && y0 + state.filterHeight >= parent->height();
}

bool blitToParent(RenderTarget* target, ScanlineRasterizer* raster, const SRECT& clip)
{
    CachedSurfaceState& state = cachedState(target);
    PixelSurface* parent = raster ? raster->surface() : nullptr;
    if (!parent)
        return false;
    const int32_t shift = rasterShift(std::max(target->rasterScale(), 1));
    // 2. In pixels of the parent.
    const SurfaceRect placed { state.filteredOffsetX >> shift,
        (state.filteredOffsetX >> shift) + state.filterWidth, state.filteredOffsetY >> shift,
        (state.filteredOffsetY >> shift) + state.filterHeight };
    const SurfaceRect area = intersectSurfaceRects(placed, unitsToPixels(clip, shift));
    if (area.isEmpty())
        return true;
    // 4. Copy the filtered surface, or the main one, onto the parent.
    const bool hasFilters = state.filterCount() > 0;
    PixelSurface* surface = hasFilters ? state.filterSurface() : target->pixelSurface();
    if (!surface)
        return true;
    touch(hasFilters ? state.filterItem() : state.mainItem());
    BlitSource source;
    source.initFromSurface(surface);
    const SurfaceRect from { area.xmin - placed.xmin, area.xmax - placed.xmin, area.ymin - placed.ymin,
        area.ymax - placed.ymin };
    ScopedSurfaceLock lock(parent, area);
    if (lock.ok())
        blitPixels(
            source, parent, from, SPOINT { area.xmin, area.ymin }, nullptr, nullptr, false, nullptr, nullptr);
    source.release();
    ++state.blits;
    return true;
}

bool drawSurfaceAsBitmap(
    RenderTarget* target, ScanlineRasterizer* raster, uintptr_t clipChain, const BlendEntry* blend)
{
    CachedSurfaceState& state = cachedState(target);
    // 1. The fill's colour, bitmap core and edges, made once.
    if (!state.fillColour)
        state.fillColour = new RColor();
    if (!state.fillCore)
        state.fillCore = new SBitmapCore();
    if (!state.fillEdges)
        state.fillEdges = new REdge[4];
    state.fillColour->freeCache();
    // 2. Fill from the filter surface, or else the main one.
    const bool hasFilters = state.filterCount() > 0;
    PixelSurface* surface = hasFilters ? state.filterSurface() : target->pixelSurface();
    const int32_t w = hasFilters ? state.filterWidth : state.width;
    const int32_t h = hasFilters ? state.filterHeight : state.height;
    if (!surface)
        return false;
    // Drawn is used, as a copy is: a surface drawn every frame but not
    // painted would otherwise age out of the bitmap cache, and its purge
    // repaints the surface and the whole view with it.
    touch(hasFilters ? state.filterItem() : state.mainItem());
    // 3. A core over the surface's pixels.
    state.fillCore->initFromSurface(surface, w, h);
    const int32_t scale = std::max(target->rasterScale(), 1);
    const int32_t shift = rasterShift(scale);
    const SRECT& r = state.surfaceRectInParent;
    // 4.-5. Destination pixels back onto surface pixels.
    MATRIX sampler;
    sampler.a = sampler.d = 0x10000;
    sampler.b = sampler.c = 0;
    sampler.tx = int32_t(uint32_t(-(r.xmin >> shift)) << 16);
    sampler.ty = int32_t(uint32_t(-(r.ymin >> shift)) << 16);
    SPOINT corners[4] = { { r.xmin, r.ymin }, { r.xmax, r.ymin }, { r.xmax, r.ymax }, { r.xmin, r.ymax } };
    if (state.throughCacheMatrix) {
        // The source's rectangle in the surface's space, its corners
        // through drawMatrix; the sampler is the inverse of the placement
        // of source pixels onto destination pixels.
        SRECT quad = filteredRectInSurface(state);
        if (!hasFilters && (target->requestedReasons & RenderTarget::kOpaqueBackground))
            rectInset(&quad, 2 * scale); // the content's margin, not painted
        cornersUnder(state.drawMatrix, quad, corners);
        // Source pixels onto the surface's raster units, then drawMatrix.
        const SRECT source = filteredRectInSurface(state);
        MATRIX pixels;
        pixels.a = pixels.d = scale * MATRIX::kOne;
        pixels.tx = source.xmin;
        pixels.ty = source.ymin;
        if (!invertBitmapMatrixInDouble(pixels, state.drawMatrix, scale, &sampler))
            return true;
    }
    const ColorTransform& cx = state.drawColourTransform;
    state.fillColour->setBitmap(
        cx.flags ? &cx : nullptr, state.fillCore, sampler, BitmapFillData::kClamp, true);
    // 6. Build the fill and the quad's edges, and file them.
    if (surface->format() == kSurface32Premultiplied)
        state.fillColour->compositing = 1;
    state.fillColour->buildCache(raster);
    if (buildQuadEdges(corners, state.fillColour, state.fillEdges) == 0)
        return true;
    fileInGroups(raster, state.fillEdges, state.fillColour, clipChain, blend);
    ++state.quadDraws;
    return true;
}

bool drawCachedSurface(
    SObject* node, ScanlineRasterizer* raster, const TransformState& ts, uintptr_t* clipChain)
{
    RenderTarget* target = node->ownTarget();
    CachedSurfaceState* state = findCachedState(target);
    if (!state || state->painting || (node->is3DActive() && !flattenedSurfaceInUse(node)))
        return false;
    if (!hasActiveCacheFlags(node)
        || !(target->requestedReasons & (RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters)))
        return drawWithoutSurface(node, raster, ts, clipChain ? *clipChain : 0);
    // 1. Nothing to draw here once the GPU has refused the surface.
    if (state->gpuFailed)
        return true;
    // 2. Bring the surface up to date.
    updateCachedSurface(node, raster, ts, clipChain ? *clipChain : 0);
    // 5. Without a surface in use the vectors are drawn, with the
    // background and the window a surface would have had. A surface in use
    // that this update did not reach has no pixels yet: its children's
    // bounds and render data are the surface's, not the parent's, so
    // nothing is drawn here (step 6).
    if (!target->active())
        return drawWithoutSurface(node, raster, ts, clipChain ? *clipChain : 0);
    // 3. Hidden nodes and masks are not drawn.
    if (!node->hasFlag(SObject::kVisible) || node->hasFlag(SObject::kMask))
        return true;
    // 6. Nothing to draw outside the clip, without a size or pixels, or once aborted.
    if (!raster || !raster->touchesClipRects(state->previousSurfaceRectInParent) || state->width <= 0
        || state->height <= 0 || !target->pixelSurface())
        return true;
    CorePlayer* player = target->player();
    if (player && player->abortFlag())
        return true;
    // 7. Time the draw; the node counts as drawn.
    PaintingScope painting(*state);
    const PaintedMetric metric(target, ".rend.update.cached.surface");
    // Reported however the draw ends.
    struct Drawn {
        const PaintedMetric& metric;
        SObject* node;
        const SRECT& where;
        ~Drawn() { metric.report(node, where); }
    } drawn { metric, node, state->surfaceRectInParent };
    node->addFlags(SObject::kDrawn);
    // 9. Copy the surface straight to the parent where it can be.
    const uintptr_t clip = clipChain ? *clipChain : 0;
    if (canBlitSurface(target, node, raster, ts, clip) && copySplitsNoPaint(target, node, raster)) {
        // The opaque content covers all of the clip: nothing filed before
        // shows, so it is dropped rather than painted under the copy.
        prepareRasterForBitmapCopy(raster,
            toSRECT(unitsToPixels(state->parentRect, rasterShift(std::max(target->rasterScale(), 1)))), true);
        if (blitToParent(target, raster, raster->clip()))
            return true;
    }
    drawSurfaceAsBitmap(target, raster, clip, ts.blend);
    return true;
}
