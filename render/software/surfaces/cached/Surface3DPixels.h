// render/software/surfaces/cached/Surface3DPixels.h
//
// The renderer's part of a 3D record and the reads of it shared by the
// files that draw 3D nodes: Surface3DDrawing (painting, calc and software
// drawing), Surface3DChainPlacement (where a chain lies in the target it
// draws into) and Surface3DGPU (the same drawing on the GPU).
#pragma once

#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

class RenderTarget;

namespace surface3d {

// Pixels a 3D surface may hold at most, whatever the content version.
constexpr int64_t kMost3DSurfacePixels = int64_t(1) << 24;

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
inline int32_t g_painting3DSurfaces = 0;

inline Surface3DPixels& renderingOf(SurfaceTransform3D* record)
{
    if (!record->rendering)
        record->rendering = std::make_unique<Surface3DPixels>();
    return static_cast<Surface3DPixels&>(*record->rendering);
}

inline int32_t rasterFactorOf(const SurfaceTransform3D* record)
{
    return record->projection ? std::max(1, int32_t(record->projection->rasterFactor)) : 1;
}

// The surface's size in pixels (0 for none).
inline int32_t surfacePixelsAcross(int32_t from, int32_t to)
{
    return to > from ? int32_t((int64_t(to) - from) / 20) : 0;
}

// The node's space into the surface's raster units: twips at factor / 20,
// the content rectangle's corner at the origin.
inline MATRIX surfaceContentMatrix(const SurfaceTransform3D* record)
{
    const float k = float(rasterFactorOf(record)) / 20;
    MATRIX m;
    m.setScaleFloat(k, k);
    m.tx = int32_t(std::lrint(-double(record->contentRect.xmin) * k));
    m.ty = int32_t(std::lrint(-double(record->contentRect.ymin) * k));
    return m;
}

// Whether the layout gave the node room for its filters around its content.
inline bool filtersItself(const SurfaceTransform3D* record)
{
    return record->surfaceRect != record->contentRect;
}

// What the node's polygon is filled with: its painted surface, or the
// filtered one (none when that could not be had).
inline PixelSurface* drawnPixels(const SurfaceTransform3D* record, const Surface3DPixels& px, bool gpu)
{
    if (filtersItself(record))
        return gpu ? px.gpuFiltered.get() : px.filtered.get();
    return gpu ? px.gpuSurface.get() : px.surface.get();
}

inline bool flatInUse(const SObject* node)
{
    const SurfaceTransform3D* record = node->is3DActive() ? node->transform3D() : nullptr;
    return record && record->rendering && static_cast<Surface3DPixels&>(*record->rendering).flatInUse;
}

// --- Where a chain lies (Surface3DChainPlacement.cpp) ------------------------------------

// The target the node's picture draws into: the flat surface of the
// nearest node from it up its chain that flattens its own chain, else the
// render target of the chain's topmost node.
RenderTarget* targetOfChain(SObject* node);
// Whether node lies below a laid-out 3D node, in its surface.
bool below3DNode(const SObject* node);
// A node below another 3D node draws its picture where its parent's map
// places the chain: its 2D placement the layout started from, moved by
// that map, is what its flat surface is measured and placed with.
MATRIX placementInChain(const SurfaceTransform3D* record, const SurfaceTransform3D::TargetMap& map);
// Places node's polygon in the target its chain draws into, from state
// (the calc or draw pass's matrix for the node).
void placeChain(SObject* node, SurfaceTransform3D* record, const MATRIX& state);

} // namespace surface3d
