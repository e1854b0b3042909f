// render/bitmap/filters/BlurFilter.cpp: the blur filter's apply. It does
// not split into bands: the box blur needs whole rows and columns.
#include "render/bitmap/filters/BitmapFilter.h"

#include "player/core/BackgroundThreadManager.h"
#include "render/bitmap/filters/BoxBlur.h"
#include "render/bitmap/filters/FilterBands.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/software/raster/Blit.h"

#include <memory>

namespace {

// Amounts this close to 1 blur nothing.
constexpr double kNoBlur = 1.00001;

bool sameRect(const SurfaceRect& a, const SurfaceRect& b)
{
    return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

// r moved by (dx, dy) and grown by (gx, gy), when every edge fits 32 bits.
bool shiftedRect(const SurfaceRect& r, int64_t dx, int64_t dy, int64_t gx, int64_t gy, SurfaceRect* out)
{
    const int64_t e[4] = { r.xmin + dx - gx, r.xmax + dx + gx, r.ymin + dy - gy, r.ymax + dy + gy };
    for (int64_t v : e) {
        if (v < INT32_MIN || v > INT32_MAX)
            return false;
    }
    *out = { int32_t(e[0]), int32_t(e[1]), int32_t(e[2]), int32_t(e[3]) };
    return true;
}

// Zeroes the parts of area (source coordinates) outside bounds, in dst
// where area's origin lands at (x, y).
void clearOutside(PixelSurface* dst, const SurfaceRect& bounds, const SurfaceRect& area, int32_t x, int32_t y)
{
    SurfaceRect parts[4];
    const int32_t n = rectDifference(bounds, area, parts);
    for (int32_t i = 0; i < n; ++i)
        dst->fillRect(moveRect(parts[i], x - area.xmin, y - area.ymin), 0);
}

} // namespace

void SBlurFilter::blurArea(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, int32_t dstX,
    int32_t dstY, const FilterScale& scale) const
{
    // 1. Clip the source and destination rectangles.
    SurfaceRect s, d;
    if (!src || !dst
        || !clipBlitRects(
            src->width(), src->height(), dst->width(), dst->height(), srcRect, SPOINT { dstX, dstY }, &s, &d))
        return;
    // 2. Only 32-bit destinations are blurred.
    if (dst->format() != kSurface32Opaque && dst->format() != kSurface32Premultiplied)
        return;
    // 3. No blur to do: a plain copy.
    const double bx = scaledBlurAmount(blurX, scale.sx), by = scaledBlurAmount(blurY, scale.sy);
    if (quality == 0 || (bx <= kNoBlur && by <= kNoBlur)) {
        if (src != dst || !sameRect(s, d))
            copySurfaceRect(src, s, dst, d.xmin, d.ymin, true);
        return;
    }
    // 4. The blur reads pixels of the destination's format.
    std::unique_ptr<MemoryPixelSurface> converted;
    if (src->format() != dst->format()) {
        converted = std::make_unique<MemoryPixelSurface>(
            src->owner(), src->ownerLock(), rectWidth(s), rectHeight(s), dst->format());
        if (!converted->hasPixels())
            return;
        copySurfaceRect(src, s, converted.get(), 0, 0, true);
        src = converted.get();
        s = { 0, rectWidth(d), 0, rectHeight(d) };
    }
    // 5. Lock both surfaces and blur.
    if (!src->lock(&s))
        return;
    if (!dst->lock(&d)) {
        src->unlock();
        return;
    }
    ptrdiff_t srcStride = 0, dstStride = 0;
    const uint32_t* in = surfacePixels(*src, s, &srcStride);
    uint32_t* out = surfacePixels(*dst, d, &dstStride);
    if (in && out)
        blurRect32(in, srcStride, out, dstStride, rectWidth(d), rectHeight(d), quality, bx, by);
    dst->unlock();
    src->unlock();
}

bool SBlurFilter::apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst,
    const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment) const
{
    // 1. The blur's margins at this scale.
    int32_t ex, ey;
    if (!src || !dst || !blurMargins(*this, scale, &ex, &ey))
        return false;
    // 2. Grow the destination by the margins and clip it to the surface.
    SurfaceRect dRect;
    if (!shiftedRect(dstRect, ex, ey, 0, 0, &dRect))
        return false;
    const SurfaceRect bounds = surfaceBounds(*dst);
    const SurfaceRect c = intersectRects(dRect, bounds);
    if (c.isEmpty())
        return false;
    // 3. The source area the blur reads, margins included.
    SurfaceRect s, g;
    const SurfaceRect sAt { srcRect.xmin, srcRect.xmin + rectWidth(dRect), srcRect.ymin,
        srcRect.ymin + rectHeight(dRect) };
    if (!shiftedRect(sAt, -int64_t(ex), -int64_t(ey), 0, 0, &s)
        || !shiftedRect(s, 0, 0, int64_t(ex) + 1, int64_t(ey) + 1, &g))
        return false;
    // 4. Idle workers are only counted: the blur runs on this thread.
    bool inPlace = false;
    if (sameRect(c, bounds)) {
        if (environment.movieVersion <= 9) {
            inPlace = true;
        } else {
            const double bx = scaledBlurAmount(blurX, scale.sx), by = scaledBlurAmount(blurY, scale.sy);
            const int32_t idle = environment.threads
                ? environment.threads->reserveThreads(kMostFilterWorkers, nullptr, true)
                : 0;
            const bool bandable = sameRect(c, dRect) && rectArea(srcRect) > 4000
                && finiteOrZero(blurY) * scale.sy <= double(rectHeight(srcRect)) / (idle + 1);
            inPlace = bx <= rectWidth(dRect) * 0.5 && by <= rectHeight(dRect) * 0.5 && !bandable;
        }
    }
    if (inPlace) {
        // 5. The box repeats D's own edge pixels.
        clearOutside(dst, srcBounds, s, dRect.xmin, dRect.ymin);
        copySurfaceRect(src, s, dst, dRect.xmin, dRect.ymin, true);
        blurArea(dst, dRect, dst, dRect.xmin, dRect.ymin, scale);
        return true;
    }
    // 6. The scratch image holds a margin of the source's own pixels (or
    // zeros outside srcBounds) all round.
    if (rectArea(g) > INT32_MAX)
        return false;
    MemoryPixelSurface z(dst->owner(), dst->ownerLock(), rectWidth(g), rectHeight(g), dst->format());
    if (!z.hasPixels())
        return false;
    clearOutside(&z, srcBounds, g, 0, 0);
    const SurfaceRect inside = intersectRects(g, srcBounds);
    if (!inside.isEmpty())
        copySurfaceRect(src, inside, &z, inside.xmin - g.xmin, inside.ymin - g.ymin, true);
    blurArea(&z, surfaceBounds(z), &z, 0, 0, scale);
    const SurfaceRect fromZ { ex + 1, ex + 1 + rectWidth(s), ey + 1, ey + 1 + rectHeight(s) };
    copySurfaceRect(&z, fromZ, dst, dRect.xmin, dRect.ymin, true);
    return true;
}

bool SBlurFilter::applyBand(const FilterBandJob& band) const
{
    blurArea(band.src, band.srcBand, band.dst, band.dstBand.xmin, band.dstBand.ymin,
        band.scale ? *band.scale : FilterScale {});
    return true;
}
