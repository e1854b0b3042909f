// render/software/surfaces/cached/Surface3DGPU.cpp
//
// Three-dimensional nodes in frames the GPU composites: each node's content
// and 2D descendants are rendered into a GPU surface of its own, drawn
// through its projection; a flattened chain's surfaces are all rendered
// before the flat surface they are drawn into is begun.
#include "render/software/surfaces/cached/Surface3DDrawing.h"

#include "player/display/DisplayList.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/GPUSurfacePainting.h"
#include "render/software/surfaces/cached/Surface3DFiltered.h"
#include "render/software/surfaces/cached/Surface3DPixels.h"
#include "render/software/surfaces/cached/SurfaceFactory.h"

using namespace surface3d;

namespace {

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
        if (DisplayList* list = own->owner())
            list->drawFocusRectGPU(own, g, factor);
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
