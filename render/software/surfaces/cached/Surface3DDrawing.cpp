// render/software/surfaces/cached/Surface3DDrawing.cpp
#include "render/software/surfaces/cached/Surface3DDrawing.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/raster/SurfacePixelOps.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/GPUSurfacePainting.h"
#include "render/software/surfaces/cached/Surface3DFiltered.h"
#include "render/software/surfaces/cached/Surface3DFlattened.h"
#include "render/software/surfaces/cached/SurfaceFactory.h"
#include "render/software/surfaces/cached/SurfacePainting.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// Pixels a 3D surface may hold at most, whatever the content version.
constexpr int64_t kMost3DSurfacePixels = int64_t(1) << 24;
// The debugger's warning of a 3D surface too large to make.
constexpr int kWarning3DSurfaceTooLarge = 98;

// The renderer's part of a 3D record: the surface and what draws it.
struct Surface3DPixels final : SurfaceTransform3D::Rendering {
    std::unique_ptr<PixelSurface> surface;
    // A node filtering its own surface: the filtered surface (covering
    // the record's surfaceRect, the content's with the filters' room), in
    // software and on the GPU. What is drawn then.
    std::unique_ptr<PixelSurface> filtered;
    std::unique_ptr<PixelSurface> gpuFiltered;
    // The surface's pixels as the fill samples them, bound once per draw.
    SBitmapCore core;
    // The bitmap fill the perspective fill is made from, and the fill.
    RColor source;
    RColor fill;
    REdge edges[SurfaceTransform3D::kMaxVertices];
    // Where the polygon was drawn, for the next frame's invalidation.
    SRECT drawnBounds;
    bool wasVisible = false;
    bool dirty = true;
    // In frames the GPU composites: the surface as a GPU surface, rendered
    // on the GPU; one the GPU refused leaves the node flat for good.
    std::unique_ptr<PixelSurface> gpuSurface;
    bool gpuDirty = true;
    bool gpuFailed = false;
    // The size warning went out; armed again once a size fits.
    bool sizeWarned = false;
    // The node flattens its chain into the flat surface of its target's
    // cached state, which then owns the target's raster and dirty list
    // while the chain is drawn.
    bool flatInUse = false;
    // The colour transform the node's picture is drawn under, from the
    // chain's target down (its content is painted without it): what a
    // flat surface of a node below it is drawn under.
    ColorTransform chainColour;
    uint64_t paints = 0;

    ~Surface3DPixels() override
    {
        fill.freeCache();
        source.freeCache();
    }
};

// Set while a 3D surface is painted: a 3D node met then is drawn by its
// own polygon, not into its parent's surface.
int32_t g_painting3DSurfaces = 0;

Surface3DPixels& renderingOf(SurfaceTransform3D* record)
{
    if (!record->rendering)
        record->rendering = std::make_unique<Surface3DPixels>();
    return static_cast<Surface3DPixels&>(*record->rendering);
}

int32_t rasterFactorOf(const SurfaceTransform3D* record)
{
    return record->projection ? std::max(1, int32_t(record->projection->rasterFactor)) : 1;
}

// The surface's size in pixels (0 for none).
int32_t surfacePixelsAcross(int32_t from, int32_t to)
{
    return to > from ? int32_t((int64_t(to) - from) / 20) : 0;
}

// The node's space into the surface's raster units: twips at factor / 20,
// the content rectangle's corner at the origin.
MATRIX surfaceContentMatrix(const SurfaceTransform3D* record)
{
    const float k = float(rasterFactorOf(record)) / 20;
    MATRIX m;
    m.setScaleFloat(k, k);
    m.tx = int32_t(std::lrint(-double(record->contentRect.xmin) * k));
    m.ty = int32_t(std::lrint(-double(record->contentRect.ymin) * k));
    return m;
}

// Whether the layout gave the node room for its filters around its content.
bool filtersItself(const SurfaceTransform3D* record)
{
    return record->surfaceRect != record->contentRect;
}

// What the node's polygon is filled with: its painted surface, or the
// filtered one (none when that could not be had).
PixelSurface* drawnPixels(const SurfaceTransform3D* record, const Surface3DPixels& px, bool gpu)
{
    if (filtersItself(record))
        return gpu ? px.gpuFiltered.get() : px.filtered.get();
    return gpu ? px.gpuSurface.get() : px.surface.get();
}

bool flatInUse(const SObject* node)
{
    const SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    return record && record->rendering && static_cast<Surface3DPixels&>(*record->rendering).flatInUse;
}

// The target the node's picture draws into: the flat surface of the
// nearest node from it up its chain that flattens its own chain, else the
// render target of the chain's topmost node.
RenderTarget* targetOfChain(SObject* node)
{
    for (SObject* at = node;; at = at->parent()) {
        if (flatInUse(at))
            return at->ownTarget();
        if (!at->parent() || !at->parent()->is3DActive())
            return at->renderTarget();
    }
}

bool below3DNode(const SObject* node)
{
    return node->parent() && node->parent()->is3DActive() && node->parent()->transform3D()->laidOut;
}

// A node below another 3D node draws its picture where its parent's map
// places the chain: its 2D placement the layout started from, moved by
// that map, is what its flat surface is measured and placed with.
MATRIX placementInChain(const SurfaceTransform3D* record, const SurfaceTransform3D::TargetMap& map)
{
    const MATRIX& p = record->placement;
    MATRIX m = p;
    if (map.isShift()) {
        m.tx = saturateInt32(int64_t(p.tx) + int64_t(map.tx));
        m.ty = saturateInt32(int64_t(p.ty) + int64_t(map.ty));
        return m;
    }
    const double pa = p.getA(), pb = p.getB(), pc = p.getC(), pd = p.getD();
    const double tx = map.a * p.tx + map.c * p.ty + map.tx, ty = map.b * p.tx + map.d * p.ty + map.ty;
    m.set(saturateInt32(int64_t(std::llround(tx))), saturateInt32(int64_t(std::llround(ty))),
        map.a * pa + map.c * pb, map.b * pa + map.d * pb, map.a * pc + map.c * pd, map.b * pc + map.d * pd);
    return m;
}

// The layout places every chain in the list's root raster, but a chain
// under a cached ancestor draws into that ancestor's surface, and one under
// a scroll window is moved by it: the chain's top finds where its target
// lies from what its state (the calc or draw pass's matrix for it) makes of
// the placement the layout started from; the nodes below it share their
// top's map. A surface with a cacheAsBitmapMatrix has a space of its own,
// turned or scaled against the root; any other target only shifts it.
// False when m or the placement cannot be inverted.
bool targetMapFromRoot(const SurfaceTransform3D* record, const MATRIX& m, SurfaceTransform3D::TargetMap* map)
{
    const MATRIX& p = record->placement;
    const auto same
        = [](double x, double y) { return std::fabs(x - y) <= 1e-4 * std::max(1.0, std::fabs(y)); };
    if (same(m.getA(), p.getA()) && same(m.getB(), p.getB()) && same(m.getC(), p.getC())
        && same(m.getD(), p.getD())) {
        *map = SurfaceTransform3D::TargetMap {};
        map->tx = double(int64_t(m.tx) - p.tx);
        map->ty = double(int64_t(m.ty) - p.ty);
        return true;
    }
    // map = m after the placement's inverse.
    const double pa = p.getA(), pb = p.getB(), pc = p.getC(), pd = p.getD();
    const double det = pa * pd - pb * pc;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double ia = pd / det, ib = -pb / det, ic = -pc / det, id = pa / det;
    const double itx = (pc * p.ty - pd * p.tx) / det, ity = (pb * p.tx - pa * p.ty) / det;
    const double ma = m.getA(), mb = m.getB(), mc = m.getC(), md = m.getD();
    const SurfaceTransform3D::TargetMap r { ma * ia + mc * ib, mb * ia + md * ib, ma * ic + mc * id,
        mb * ic + md * id, ma * itx + mc * ity + m.tx, mb * itx + md * ity + m.ty };
    const double mapDet = r.a * r.d - r.b * r.c;
    if (mapDet == 0 || !std::isfinite(mapDet) || !std::isfinite(r.tx) || !std::isfinite(r.ty))
        return false;
    *map = r;
    return true;
}

void placeChain(SObject* node, SurfaceTransform3D* record, const MATRIX& state)
{
    // A node flattening its own chain below another 3D node is placed on
    // its flat surface's origin, as state puts it, like a chain's top.
    if (below3DNode(node) && !flatInUse(node)) {
        record->placeInTarget(node->parent()->transform3D()->inTarget);
        return;
    }
    SurfaceTransform3D::TargetMap map;
    if (targetMapFromRoot(record, state, &map))
        record->placeInTarget(map);
}

void uniteChainBounds(const SObject* node, const SurfaceTransform3D::TargetMap& map, SRECT* out)
{
    const SurfaceTransform3D* record = node->transform3D();
    if (record->vertexCount >= 3) {
        const SRECT b = record->boundsIn(map);
        if (!b.isEmpty())
            rectUnion(out, *out, b);
    }
    // 2D children lie in the node's surface, inside its polygon.
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (!child->is3DActive() || !child->transform3D()->laidOut)
            continue;
        if (!flattens3DChain(child)) {
            uniteChainBounds(child, map, out);
            continue;
        }
        // A child flattening its own chain draws its flat surface: its
        // pictures with its filters' reach around them.
        SRECT flat;
        uniteChainBounds(child, map, &flat);
        double s[2];
        getViewScale(child->ownTarget(), s);
        const double scale = rasterFactorOf(child->transform3D());
        if (!flat.isEmpty()
            && growByFilters(findCachedState(child->ownTarget())->filters, &flat, s[0] * scale, s[1] * scale))
            rectUnion(out, *out, flat);
        else
            uniteChainBounds(child, map, out);
    }
}

// Paints the node's own content and its 2D descendants into its surface,
// whole: any change below a 3D node repaints it.
bool paintContent(SObject* node, SurfaceTransform3D* record, Surface3DPixels& px, ScanlineRasterizer* outer)
{
    RenderTarget* own = node->ownTarget();
    ScanlineRasterizer* raster = own ? own->raster() : nullptr;
    const int32_t w = surfacePixelsAcross(record->contentRect.xmin, record->contentRect.xmax);
    const int32_t h = surfacePixelsAcross(record->contentRect.ymin, record->contentRect.ymax);
    if (!raster || w <= 0 || h <= 0 || int64_t(w) * h > kMost3DSurfacePixels)
        return false;
    if (!px.surface || px.surface->width() != w || px.surface->height() != h) {
        px.fill.freeCache();
        px.source.freeCache();
        px.surface = std::make_unique<MemoryPixelSurface>(own, nullptr, w, h, kSurface32Premultiplied);
        if (!px.surface->hasPixels()) {
            px.surface.reset();
            return false;
        }
    }
    const int32_t factor = rasterFactorOf(record);
    const SurfaceRect all { 0, w, 0, h };
    ScopedSurfaceLock lock(px.surface.get(), all);
    if (!lock.ok())
        return false;
    if (raster->scale() != factor)
        own->setRasterScale(factor);
    const SRECT clip { 0, w, 0, h };
    raster->attach(px.surface.get(), &clip, factor);
    if (outer) {
        raster->setQualityFlags(outer->qualityFlags());
        raster->setLinearLight(outer->linearLight());
    }
    raster->reset();
    raster->setKeepDestination(false);
    raster->setBackground(0, true, nullptr, 0);
    TransformState state;
    state.matrix = surfaceContentMatrix(record);
    // The node's own bounds are the whole surface while it is painted, so
    // its in-view test sees the surface's clip.
    const SRECT saved = node->deviceBounds;
    node->deviceBounds = SRECT { 0, w * factor, 0, h * factor };
    ++g_painting3DSurfaces;
    node->updateRender(raster, state, 0, nullptr, false);
    --g_painting3DSurfaces;
    node->deviceBounds = saved;
    raster->paint();
    raster->releaseBackground();
    raster->attach(nullptr, nullptr, 0);
    // A flat surface's changes are its own to paint.
    if (!px.flatInUse)
        own->clearDirty();
    ++px.paints;
    return true;
}

// The polygon laid out again for the content alone, placed where the
// chain draws: the node no longer draws a filtered surface.
void dropFilterRoom(SurfaceTransform3D* record)
{
    const SurfaceTransform3D::TargetMap placed = record->inTarget;
    record->surfaceRect = record->contentRect;
    // The projection only widens its depth range here, which the content's
    // own projection for the hit bounds did already.
    auto* projection = const_cast<PerspectiveProjection*>(record->projection);
    SRECT bounds;
    if (!record->projectBounds(projection, record->surfaceRect, bounds, true) || bounds.isEmpty()) {
        record->vertexCount = 0;
        bounds.setEmpty();
    }
    record->bounds = bounds;
    record->settleLayout();
    record->placeInTarget(placed);
}

// The content painted, then filtered when the node filters its own
// surface; a node that no longer does lets its filtered surface go.
bool paint3DSurface(SObject* node, SurfaceTransform3D* record, Surface3DPixels& px, ScanlineRasterizer* outer)
{
    if (!paintContent(node, record, px, outer))
        return false;
    // The fill may still be bound to the filtered surface about to change.
    px.fill.freeCache();
    px.source.freeCache();
    if (!filtersItself(record)) {
        px.filtered.reset();
        return true;
    }
    if (filter3DSurface(node, *record, px.surface.get(), &px.filtered))
        return true;
    // No filtered surface could be made, and none is asked for again: the
    // card is drawn unfiltered, from this frame on.
    dropFilterRoom(record);
    return true;
}

// Brings the node's GPU surface up to date: made at its size, its content
// and 2D descendants rendered on the GPU when they changed. A surface the
// GPU refused leaves the node flat for good (false).
bool renderSurfaceGPU(
    SObject* node, SurfaceTransform3D* record, Surface3DPixels& px, IGPUCompositing* g, int32_t scale)
{
    RenderTarget* own = node->ownTarget();
    const int32_t w = surfacePixelsAcross(record->contentRect.xmin, record->contentRect.xmax);
    const int32_t h = surfacePixelsAcross(record->contentRect.ymin, record->contentRect.ymax);
    if (!px.gpuSurface || px.gpuSurface->width() != w || px.gpuSurface->height() != h) {
        px.gpuSurface.reset(
            createCachedSurface(own, w, h, kSurface32Premultiplied, surfaceCreationFlags(false, true)));
        px.gpuDirty = true;
    }
    if (!px.gpuSurface) {
        px.gpuFailed = true;
        return false;
    }
    if (px.gpuDirty) {
        const int32_t factor = rasterFactorOf(record);
        const SurfaceRect all { 0, w, 0, h };
        g->setRasterScale(factor);
        if (DisplayList* list = own->owner()) {
            const SRECT rect { 0, w, 0, h };
            list->setCompositingTarget(px.gpuSurface->gpuCompositing(), &rect);
        }
        if (!g->beginSurface(px.gpuSurface.get(), all, false)) {
            px.gpuFailed = true;
            return false;
        }
        g->clearRect(all, 0);
        TransformState inner;
        inner.matrix = surfaceContentMatrix(record);
        ++g_painting3DSurfaces;
        node->renderContentGPU(g->getState(), inner, factor, nullptr);
        --g_painting3DSurfaces;
        g->endSurface(px.gpuSurface.get());
        g->setRasterScale(scale);
        // The filters run on the GPU too; a refusal leaves the node flat.
        if (!filtersItself(record)) {
            px.gpuFiltered.reset();
        } else if (!filter3DSurfaceGPU(node, *record, g, px.gpuSurface.get(), &px.gpuFiltered)) {
            px.gpuFailed = true;
            return false;
        }
        if (!px.flatInUse)
            own->clearDirty();
        px.gpuDirty = false;
        ++px.paints;
    }
    return true;
}

// The GPU surfaces of a flattened chain, node's and its 3D descendants',
// and the flat surfaces of descendants flattening their own chains, inner
// first: all before the flat surface they are drawn into is begun.
void renderChainGPU(SObject* node, IGPUCompositing* g, int32_t scale)
{
    SurfaceTransform3D* record = node->transform3D();
    Surface3DPixels& px = renderingOf(record);
    if (!px.gpuFailed && record->vertexCount >= 3)
        renderSurfaceGPU(node, record, px, g, scale);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (!child->is3DActive() || !child->transform3D()->laidOut || !child->ownTarget()->active())
            continue;
        renderChainGPU(child, g, scale);
        if (flatInUse(child))
            updateCachedSurfaceGPU(child, g, findCachedState(child->ownTarget())->calcState);
    }
}

} // namespace

bool laidOutChainBounds(const SObject* node, const MATRIX& m, SRECT* out)
{
    const SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    SurfaceTransform3D::TargetMap map;
    if (!record || !record->laidOut || !targetMapFromRoot(record, m, &map))
        return false;
    out->setEmpty();
    uniteChainBounds(node, map, out);
    return true;
}

CachedSurfaceHooks::CalcResult calc3DNode(SObject* node, TransformState& state, bool visible)
{
    SurfaceTransform3D* record = node->transform3D();
    RenderTarget* own = node->ownTarget();
    Surface3DPixels& px = renderingOf(record);
    // A chain flattened into the node's flat surface is placed on that
    // surface's origin. Below another 3D node the incoming state is the
    // parent's surface's; the flat surface lies where the node's picture
    // is drawn, in the target of the chain above.
    TransformState placed = state;
    if (below3DNode(node)) {
        SurfaceTransform3D* above = node->parent()->transform3D();
        placed.matrix = placementInChain(record, above->inTarget);
        // A flattening node's own colour transform applies where its flat
        // surface is drawn, not to the pictures inside it.
        placed.colorTransform = combineColorTransforms(
            flatInUse(node->parent()) ? ColorTransform {} : renderingOf(above).chainColour,
            node->colorTransform());
    }
    px.chainColour = placed.colorTransform;
    if (flattens3DChain(node)) {
        px.flatInUse = calcFlattenedSurface(node, placed, visible);
    } else if (px.flatInUse) {
        dropFlattenedSurface(node);
        px.flatInUse = false;
    }
    // Into the target its chain draws into first: the 3D nodes below take
    // their shift from this one even when it draws flat.
    placeChain(node, record, placed.matrix);
    // What it covered and covers now, where its chain draws.
    RenderTarget* target = targetOfChain(node);
    // A surface larger than the content's bitmaps may be is not made: the
    // node is drawn flat, and a debugger hears of it once.
    const int32_t w = surfacePixelsAcross(record->surfaceRect.xmin, record->surfaceRect.xmax);
    const int32_t h = surfacePixelsAcross(record->surfaceRect.ymin, record->surfaceRect.ymax);
    CorePlayer* player = own->player();
    const int version = player ? player->currentQMVVersion() : 43;
    if (w > 0 && h > 0
        && (!CorePlayer::isBitmapSizeAllowed(w, h, version) || int64_t(w) * h > kMost3DSurfacePixels)) {
        if (!px.sizeWarned && player)
            player->sendDebuggerWarning(
                kWarning3DSurfaceTooLarge, std::to_string(w).c_str(), std::to_string(h).c_str());
        px.sizeWarned = true;
        if (target && px.wasVisible && !px.drawnBounds.isEmpty())
            target->invalidateRect(px.drawnBounds, true);
        px.drawnBounds.setEmpty();
        px.wasVisible = false;
        // Drawn flat, it holds no flattened chain either.
        if (px.flatInUse) {
            dropFlattenedSurface(node);
            px.flatInUse = false;
        }
        own->setActive(false);
        return CachedSurfaceHooks::kNoSurface;
    }
    px.sizeWarned = false;
    const SRECT now = record->vertexCount >= 3 ? record->bounds : SRECT {};
    if (target) {
        if (px.wasVisible && !px.drawnBounds.isEmpty())
            target->invalidateRect(px.drawnBounds, true);
        if (visible && !now.isEmpty())
            target->invalidateRect(now, true);
    }
    px.drawnBounds = now;
    px.wasVisible = visible;
    px.dirty = true;
    px.gpuDirty = true;
    node->deviceBounds = now;
    // The children draw into the surface: their changes land in its target.
    if (RenderTarget* parent = node->renderTarget(); parent && !own->owner())
        own->setOwner(parent->owner());
    own->setActive(true);
    state.matrix = surfaceContentMatrix(record);
    state.colorTransform.setIdentity();
    return CachedSurfaceHooks::kChildrenChanged;
}

bool draw3DNode(SObject* node, ScanlineRasterizer* raster, const TransformState& state, uintptr_t clipChain)
{
    if (g_painting3DSurfaces > 0)
        return true;
    SurfaceTransform3D* record = node->transform3D();
    if (!record || !record->laidOut || !node->ownTarget()->active())
        return false;
    Surface3DPixels& px = renderingOf(record);
    if (px.flatInUse) {
        // Its own picture first, while the target's raster is free: the
        // flat surface is then painted and drawn as a cached node's is.
        if (record->vertexCount >= 3 && (px.dirty || !px.surface))
            px.dirty = !paint3DSurface(node, record, px, raster);
        uintptr_t chain = clipChain;
        // Below another 3D node the draw state is the parent surface's:
        // the flat surface is drawn as its calc step placed it.
        TransformState drawn = state;
        if (below3DNode(node))
            drawn.matrix = findCachedState(node->ownTarget())->calcState.matrix;
        if (drawCachedSurface(node, raster, drawn, &chain))
            return true;
        // No flat surface could be had (its allocation failed): the chain
        // is drawn through its projections, placed where this pass draws.
        px.flatInUse = false;
    }
    CorePlayer* player = node->ownTarget()->player();
    placeChain(node, record, state.matrix);
    if (record->vertexCount >= 3 && raster && raster->touchesClipRects(record->bounds)) {
        if (px.dirty || !px.surface)
            px.dirty = !paint3DSurface(node, record, px, raster);
        DisplayList* list = node->displayList();
        IGPUCompositing* g = list ? list->getGPUCompositing() : nullptr;
        // The node's colour transform applies where the surface is drawn;
        // its content is painted without it.
        PixelSurface* pixels = drawnPixels(record, px, false);
        if (pixels && record->draw(raster, state.colorTransform, pixels, g, clipChain, state.blend))
            node->addFlags(SObject::kDrawn);
    }
    // Each 3D child draws its own polygon over its parent's.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (player && player->abortFlag())
            break;
        if (child->is3DActive())
            child->renderTree(raster, state, clipChain, nullptr, false);
    }
    return true;
}

bool draw3DNodeGPU(
    SObject* node, IGPUCompositing* g, GPURenderer2D* renderer, const TransformState& state, int32_t scale)
{
    // Inside another 3D node's surface: drawn by its own polygon.
    if (g_painting3DSurfaces > 0)
        return true;
    SurfaceTransform3D* record = node->transform3D();
    RenderTarget* own = node->ownTarget();
    if (!g || !record || !record->laidOut || !own->active())
        return false;
    Surface3DPixels& px = renderingOf(record);
    if (px.gpuFailed)
        return false;
    if (px.flatInUse) {
        // The chain's pictures first, each into its own GPU surface: the
        // flat surface is then rendered from their polygons, as a cached
        // node's is, with no surface begun inside another.
        renderChainGPU(node, g, scale);
        return false;
    }
    placeChain(node, record, state.matrix);
    if (record->vertexCount >= 3) {
        if (!renderSurfaceGPU(node, record, px, g, scale))
            return false;
        if (record->draw(nullptr, state.colorTransform, drawnPixels(record, px, true), g))
            node->addFlags(SObject::kDrawn);
    }
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        if (child->is3DActive())
            draw3DChildGPU(child, g, renderer, state, scale);
    return true;
}

void draw3DChildGPU(
    SObject* child, IGPUCompositing* g, GPURenderer2D* renderer, const TransformState& state, int32_t scale)
{
    // A child flattening its own chain draws its flat surface here, as its
    // calc step placed it; one in a blend mode is left to the walk, which
    // opens its layer.
    if (g && flatInUse(child) && child->blendMode() <= 1 && child->cacheSuspendCount() == 0
        && (child->flags() & (SObject::kVisible | SObject::kMask)) == SObject::kVisible) {
        renderChainGPU(child, g, scale);
        const TransformState& placed = findCachedState(child->ownTarget())->calcState;
        if (updateCachedSurfaceGPU(child, g, placed) && drawCachedSurfaceGPU(child, g, placed)) {
            child->addFlags(SObject::kDrawn);
            return;
        }
    }
    if (!draw3DNodeGPU(child, g, renderer, nodeStateUnder(child, state), scale))
        child->renderTreeGPU(renderer, state, scale, nullptr);
}

bool fillProjected(SurfaceTransform3D* record, ScanlineRasterizer* raster, const ColorTransform& colour,
    PixelSurface* pixels, uintptr_t clipChain, const BlendEntry* blend)
{
    Surface3DPixels& px = renderingOf(record);
    const int32_t w = pixels->width(), h = pixels->height();
    px.fill.freeCache();
    px.source.freeCache();
    px.core.initFromSurface(pixels, w, h);
    MATRIX unit;
    px.source.setBitmap(colour.flags ? &colour : nullptr, &px.core, unit, BitmapFillData::kClamp, true);
    if (pixels->format() == kSurface32Premultiplied)
        px.source.compositing = 1;
    // Texel coordinates in 16.16 source pixels, clamped to the last texel:
    // limits of at least 0x7FFF select clamping over repetition.
    const float(&m)[9] = record->mapping;
    const float rows[3][3] = { { m[0], m[1], m[2] }, { m[3], m[4], m[5] }, { m[6], m[7], m[8] } };
    const int32_t sizeU = std::max(record->texelMax[0] * 65536, 0x7FFF);
    const int32_t sizeV = std::max(record->texelMax[1] * 65536, 0x7FFF);
    px.fill.setPerspectiveFrom(
        &px.source, rows, record->texelOffset[0], record->texelOffset[1], sizeU, sizeV);
    px.fill.buildCache(raster);
    // The polygon's edges: ends on whole raster units, upper end first,
    // horizontal edges left out.
    const auto whole = [](float v) { return int32_t(std::lrint(std::clamp(v, -32767.0f, 32767.0f))); };
    SPOINT corners[SurfaceTransform3D::kMaxVertices];
    for (int32_t i = 0; i < record->vertexCount; ++i)
        corners[i] = SPOINT { whole(record->vertices[i].x), whole(record->vertices[i].y) };
    const int32_t count = buildPolygonEdges(corners, record->vertexCount, &px.fill, px.edges);
    if (count == 0)
        return false;
    if (blend)
        addShapeInGroups(raster, px.edges, &px.fill, clipChain, blend);
    else
        raster->addShape(px.edges, &px.fill, clipChain, nullptr);
    return true;
}

bool flattenedSurfaceInUse(const SObject* node)
{
    return flatInUse(node);
}

RenderTarget* surfaceParentTarget(SObject* node)
{
    if (node->is3DActive() && node->parent() && node->parent()->is3DActive())
        return targetOfChain(node->parent());
    return node->renderTarget();
}

bool drawOwnPicture(SObject* node, ScanlineRasterizer* raster, IGPUCompositing* g,
    const ColorTransform& colour, uintptr_t clipChain)
{
    SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    if (!record || !record->rendering || record->vertexCount < 3)
        return false;
    Surface3DPixels& px = static_cast<Surface3DPixels&>(*record->rendering);
    PixelSurface* pixels = drawnPixels(record, px, g != nullptr);
    return pixels && record->draw(g ? nullptr : raster, colour, pixels, g, clipChain);
}

bool surface3DContentCorner(const SObject* node, SPOINT* corner)
{
    const SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    if (!record || !record->laidOut || record->surfaceRect.isEmpty())
        return false;
    const MATRIX m = surfaceContentMatrix(record);
    *corner = SPOINT { -m.tx, -m.ty };
    return true;
}

PixelSurface* surface3DOf(const SObject* node)
{
    SurfaceTransform3D* record = node->transform3D();
    return record && record->rendering ? static_cast<Surface3DPixels&>(*record->rendering).surface.get()
                                       : nullptr;
}

uint64_t surface3DPaints(const SObject* node)
{
    SurfaceTransform3D* record = node->transform3D();
    return record && record->rendering ? static_cast<Surface3DPixels&>(*record->rendering).paints : 0;
}
