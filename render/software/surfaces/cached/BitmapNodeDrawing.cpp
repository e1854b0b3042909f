// render/software/surfaces/cached/BitmapNodeDrawing.cpp
#include "render/software/surfaces/cached/BitmapNodeDrawing.h"

#include "player/display/BitmapNodeHooks.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/raster/SurfacePixelOps.h"
#include "render/software/surfaces/cached/SurfaceUnits.h"

namespace {

bool coversSurface(const SurfaceRect& rect, const PixelSurface& surface)
{
    return rect.xmin <= 0 && rect.ymin <= 0 && rect.xmax >= surface.width() && rect.ymax >= surface.height();
}

} // namespace

void prepareRasterForBitmapCopy(ScanlineRasterizer* raster, const SRECT& destRect, bool opaque)
{
    const SRECT& clip = raster->pixelClip();
    const bool covers = !clip.isEmpty() && destRect.xmin <= clip.xmin && destRect.ymin <= clip.ymin
        && destRect.xmax >= clip.xmax && destRect.ymax >= clip.ymax;
    if (covers && opaque) {
        raster->reset();
        raster->setKeepDestination(true);
        return;
    }
    raster->flush();
    if (!raster->keepsDestination()) {
        raster->paint();
        raster->setKeepDestination(true);
    }
}

bool drawBitmapNode(SObject* node, ScanlineRasterizer* raster, const TransformState& state, bool noDirect)
{
    if (node->characterType() != CharacterDefinition::kBitmapShape)
        return false;
    return drawBitmapPixels(bitmapNodeSource(node), node, raster, state, noDirect);
}

bool drawBitmapPixels(const BitmapNodeSource& source, SObject* node, ScanlineRasterizer* raster,
    const TransformState& state, bool noDirect)
{
    PixelSurface* surface = raster ? raster->surface() : nullptr;
    if (!surface)
        return false;
    // 2. Nothing to draw.
    SBitmapCore* bitmap = source.bitmap;
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return true;
    // The bitmap's matrix, its translation snapped as the node asks.
    const int32_t scale = std::max(raster->scale(), 1);
    MATRIX m = state.matrix;
    snapBitmapTranslation(&m, scale, source.pixelSnapping);
    // 8. and 9. Only a copy of whole pixels onto whole pixels.
    if (!bitmapUnscaledBoth(m, scale) || noDirect)
        return false;
    if ((m.tx & (scale - 1)) != 0 || (m.ty & (scale - 1)) != 0 || state.colorTransform.flags != 0
        || (node && (node->blendMode() > 1 || node->cacheSuspendCount() != 0)))
        return false;
    // 10. The bitmap's place on the surface in whole pixels; off the surface, nothing to do.
    const int32_t shift = rasterShift(scale);
    const int64_t x0 = m.tx >> shift, y0 = m.ty >> shift;
    const SurfaceRect dest { saturateInt32(x0), saturateInt32(x0 + bitmap->getWidth()), saturateInt32(y0),
        saturateInt32(y0 + bitmap->getHeight()) };
    const SurfaceRect bounds { 0, surface->width(), 0, surface->height() };
    if (intersectSurfaceRects(dest, bounds).isEmpty())
        return true;
    BlitSource pixels;
    pixels.initFromBitmap(bitmap);
    if (!pixels.hasPixels() || pixels.format > 2) {
        pixels.release();
        return false;
    }
    // 11. (pixels with alpha, which 16 bits could not blend with, are never
    // copied: see below.) Copied over a part of the surface, the raster
    // would paint what was filed first and the rest over it later: two
    // passes, whose edges blend one pass over the other rather than sample
    // by sample (text over a line or other text comes out lighter or darker
    // by up to a fifth). Which copies a paint meets depends on its dirty
    // rectangles, so a frame would differ from its whole repaint. Only an
    // opaque copy of the whole surface, which hides all that was filed,
    // splits no paint.
    const bool opaque = pixels.format != 2;
    if (!opaque || !coversSurface(dest, *surface)) {
        pixels.release();
        return false;
    }
    // 12. Prepare the raster for a copy over the bitmap's area.
    prepareRasterForBitmapCopy(raster, toSRECT(dest), true);
    // 13. Inside the clip as well: what lies outside it this frame was
    // painted before, perhaps over the bitmap.
    const SurfaceRect area
        = intersectSurfaceRects(intersectSurfaceRects(dest, bounds), toSurfaceRect(raster->pixelClip()));
    if (!area.isEmpty()) {
        const SurfaceRect from { area.xmin - dest.xmin, area.xmax - dest.xmin, area.ymin - dest.ymin,
            area.ymax - dest.ymin };
        ScopedSurfaceLock lock(surface, area);
        if (lock.ok())
            blitPixels(pixels, surface, from, SPOINT { area.xmin, area.ymin }, nullptr, nullptr, true,
                nullptr, nullptr);
    }
    pixels.release();
    return true;
}
