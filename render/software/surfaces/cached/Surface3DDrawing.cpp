// render/software/surfaces/cached/Surface3DDrawing.cpp
#include "render/software/surfaces/cached/Surface3DDrawing.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/raster/SurfacePixelOps.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/Surface3DFiltered.h"
#include "render/software/surfaces/cached/Surface3DFlattened.h"
#include "render/software/surfaces/cached/Surface3DPixels.h"
#include "render/software/surfaces/cached/SurfacePainting.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace surface3d;

namespace {

// The debugger's warning of a 3D surface too large to make.
constexpr int kWarning3DSurfaceTooLarge = 98;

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
    // The focus frame of a node drawn into this surface.
    RColor* focusFill = nullptr;
    DisplayList* list = own->owner();
    REdge* focusBars = list ? list->drawFocusRect(own, raster, &focusFill) : nullptr;
    raster->paint();
    DisplayList::freeFocusRect(focusBars, focusFill);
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

} // namespace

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
