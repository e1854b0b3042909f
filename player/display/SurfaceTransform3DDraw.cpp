// player/display/SurfaceTransform3DDraw.cpp: drawing a projected surface,
// through the GPU compositor when the display list has one, else through
// the software renderer's perspective fill (CachedSurfaceHooks).
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/IGPUCompositing.h"

void SurfaceTransform3D::gpuRows(bool upsideDown, float out[9]) const
{
    for (int32_t i = 0; i < 9; ++i)
        out[i] = gpuMapping[i];
    if (upsideDown)
        for (int32_t i = 0; i < 3; ++i)
            out[3 + i] = gpuMapping[6 + i] - gpuMapping[3 + i];
}

bool SurfaceTransform3D::draw(ScanlineRasterizer* raster, const ColorTransform& colour, PixelSurface* pixels,
    IGPUCompositing* g, uintptr_t clipChain, const BlendEntry* blend)
{
    // Fewer than three vertices cover nothing (behind the eye, or never
    // projected for drawing).
    if (vertexCount < 3 || !pixels)
        return false;
    if (g) {
        float rows[9];
        gpuRows(g->texturesUpsideDown(), rows);
        const float factor = projection ? projection->rasterFactor : 1;
        const float offset[2] = { texelOffset[0] * factor, texelOffset[1] * factor };
        float xy[2 * kMaxVertices];
        for (int32_t i = 0; i < vertexCount; ++i) {
            xy[2 * i] = vertices[i].x;
            xy[2 * i + 1] = vertices[i].y;
        }
        return g->drawProjectedSurface(pixels, rows, offset, colour, xy, vertexCount);
    }
    const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed();
    return raster && hooks && hooks->fillProjected
        && hooks->fillProjected(this, raster, colour, pixels, clipChain, blend);
}
