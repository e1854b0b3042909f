// render/bitmap/filters/ShadowFilter.cpp: the engine of the shadow family.
// From the source's alpha it builds an 8-bit mask around the band, blurs
// it, samples it at the drop offset with sub-pixel weights (two-sided
// kinds: forward minus backward), turns the sample into a colour and
// combines that with the object by the inner, knockout, showObject and full
// flags.
#include "render/bitmap/filters/BitmapFilter.h"

#include "player/core/CorePlayer.h"
#include "render/bitmap/filters/BoxBlur.h"
#include "render/bitmap/filters/FilterBands.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/software/raster/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr double kNoBlur = 1.00001;

// Premultiplied K over O, on the red-blue and alpha-green lanes.
uint32_t over(uint32_t k, uint32_t o)
{
    const uint32_t inverse = 256 - (k >> 24);
    const uint32_t rb = (((o & 0x00FF00FF) * inverse) >> 8 & 0x00FF00FF) + (k & 0x00FF00FF);
    const uint32_t ag = ((((o >> 8) & 0x00FF00FF) * inverse) & 0xFF00FF00) + (k & 0xFF00FF00);
    return rb + ag;
}

uint32_t premultipliedColor(uint32_t argb)
{
    return scalePixelByAlpha(argb | 0xFF000000, argb >> 24);
}

bool fits32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// How far the vertical passes of amount by reach: n = m + 1 values per pass.
int64_t verticalReach(double by)
{
    const double r = std::min(by, 254.0);
    return r > 1 ? int64_t(r * 0.5 - 0.5) + 1 : 0;
}

// The blurred mask over source positions box: value at (x, y) is
// data[(y - box.ymin) × width + x - box.xmin].
struct Mask {
    std::unique_ptr<uint8_t[]> data;
    SurfaceRect box;
    int32_t width = 0;
    int32_t at(int32_t x, int32_t y) const { return data[ptrdiff_t(y - box.ymin) * width + (x - box.xmin)]; }
};

// Alpha of a 32-bit source over rect (clipped by the caller) into the mask
// at the matching place; a source without alpha is opaque.
void extractAlpha(const PixelSurface& src, Mask& mask, const SurfaceRect& rect, bool invert)
{
    ptrdiff_t stride = 0;
    const uint32_t* in = surfacePixels(src, rect, &stride);
    if (!in)
        return;
    const bool opaque = src.format() == kSurface32Opaque;
    const uint8_t flip = invert ? 0xFF : 0;
    for (int32_t y = rect.ymin; y < rect.ymax; ++y, in += stride) {
        uint8_t* out = &mask.data[ptrdiff_t(y - mask.box.ymin) * mask.width + (rect.xmin - mask.box.xmin)];
        for (int32_t x = 0; x < rectWidth(rect); ++x)
            out[x] = uint8_t((opaque ? 0xFF : in[x] >> 24) ^ flip);
    }
}

} // namespace

uint32_t SDropShadowFilter::effectColor(int32_t v, uint32_t c1, uint32_t) const
{
    return scalePixelByAlpha(c1, uint32_t(std::min((strength * v) >> 8, 255)));
}

uint32_t SBevelFilter::effectColor(int32_t v, uint32_t c1, uint32_t c2) const
{
    if (v >= 0)
        return scalePixelByAlpha(c1, uint32_t(std::min((strength * v) >> 8, 255)));
    return scalePixelByAlpha(c2, uint32_t(std::min((-(v * strength)) >> 8, 255)));
}

uint32_t SGradientFilter::effectColor(int32_t v, uint32_t, uint32_t) const
{
    int32_t t = (strength * v) >> 8;
    // A bevel's 0 is the ramp's middle: highlights above, shadows below.
    if (twoSided)
        t = (t + 256) / 2;
    return ramp[std::clamp(t, 0, 255)];
}

bool SDropShadowFilter::apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst,
    const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment) const
{
    // 1. The destination must be premultiplied 32-bit.
    if (!src || !dst || dst->format() != kSurface32Premultiplied)
        return false;
    // 2. The object is drawn over the effect afterwards: read it from a copy.
    std::unique_ptr<MemoryPixelSurface> snapshot;
    if (src == dst && !inner && !knockout && showObject && !full) {
        snapshot = std::make_unique<MemoryPixelSurface>(
            src->owner(), src->ownerLock(), src->width(), src->height(), src->format());
        if (!snapshot->hasPixels())
            return false;
        copySurfaceRect(src, surfaceBounds(*src), snapshot.get(), 0, 0, true);
        src = snapshot.get();
    }
    // 3. How far an outer effect reaches past the object, top and left.
    int64_t growX = 0, growY = 0;
    if (!inner) {
        SurfaceRect probe;
        if (!generateRect(srcBounds, { 0, 100, 0, 100 }, &probe, 1, scale))
            return false;
        growX = -int64_t(probe.xmin);
        growY = -int64_t(probe.ymin);
    }
    // 4. Source and destination areas, the destination moved by that reach.
    SurfaceRect out;
    if (!generateRect(srcBounds, srcRect, &out, 1, scale))
        return false;
    const int64_t w = int64_t(dstRect.xmax) - dstRect.xmin, h = int64_t(dstRect.ymax) - dstRect.ymin;
    const int64_t s[4] = { out.xmin, out.xmin + w, out.ymin, out.ymin + h };
    const int64_t d[4]
        = { dstRect.xmin + growX, dstRect.xmax + growX, dstRect.ymin + growY, dstRect.ymax + growY };
    for (int i = 0; i < 4; ++i) {
        if (!fits32(s[i]) || !fits32(d[i]))
            return false;
    }
    const SurfaceRect sArea { int32_t(s[0]), int32_t(s[1]), int32_t(s[2]), int32_t(s[3]) };
    const SurfaceRect dArea { int32_t(d[0]), int32_t(d[1]), int32_t(d[2]), int32_t(d[3]) };
    // 5. Clip the destination area to the surface, and the source area with it.
    const SurfaceRect c = intersectRects(dArea, surfaceBounds(*dst));
    if (dArea.isEmpty() || c.isEmpty())
        return true;
    const SurfaceRect sClipped { sArea.xmin + (c.xmin - dArea.xmin), sArea.xmax - (dArea.xmax - c.xmax),
        sArea.ymin + (c.ymin - dArea.ymin), sArea.ymax - (dArea.ymax - c.ymax) };
    // 6. Content before version 10 reads the object at the unclipped place.
    const SurfaceRect positions = environment.movieVersion >= 10 ? sClipped : sArea;
    // 7. A band whose source area misses the source surface still draws
    // (the effect may lie wholly beside the object): lock all of it then.
    const SurfaceRect srcLock = intersectRects(sClipped, surfaceBounds(*src));
    if (!src->lock(srcLock.isEmpty() ? nullptr : &srcLock))
        return false;
    if (!dst->lock(&c)) {
        src->unlock();
        return false;
    }
    FilterBandJob job = filterBandJob(this, src, sClipped, dst, c, srcBounds, scale, environment);
    job.extraBand = positions;
    const bool result = runFilterBands(job, filterWantsWorkers(rectWidth(c), rectHeight(c)));
    dst->unlock();
    src->unlock();
    return result;
}

bool SDropShadowFilter::applyBand(const FilterBandJob& band) const
{
    PixelSurface* src = band.src;
    PixelSurface* dst = band.dst;
    const SurfaceRect& r = band.srcBand;
    const SurfaceRect& dBand = band.dstBand;
    const FilterScale scale = band.scale ? *band.scale : FilterScale {};
    const ShadowGeometry g = shadowGeometry(*this, scale);
    if (!src || !dst || !g.valid)
        return false;
    const int32_t type = filterType();
    const bool extended = type == kBevelFilter || type == kGradientGlowFilter || type == kGradientBevelFilter;
    const bool invert = inner && !extended;
    // 2. An inner or full effect lies over a copy of the object.
    if (showObject && !knockout && (inner || full))
        copySurfaceRect(src, r, dst, dBand.xmin, dBand.ymin, true);
    // 3. Build the mask and paint the effect.
    if (src->hasPixels() && dst->hasPixels() && !dBand.isEmpty()) {
        // 1. The source positions the samples read around.
        int64_t area[4];
        if (twoSided) {
            const int64_t gx = std::abs(int64_t(g.dx)), gy = std::abs(int64_t(g.dy));
            area[0] = r.xmin - gx, area[1] = r.xmax + gx, area[2] = r.ymin - gy, area[3] = r.ymax + gy;
        } else {
            area[0] = int64_t(r.xmin) - g.dx, area[1] = int64_t(r.xmax) - g.dx;
            area[2] = int64_t(r.ymin) - g.dy, area[3] = int64_t(r.ymax) - g.dy;
        }
        // 4. Mask geometry: the blur's margins round the area, and rows
        // enough that the vertical box is not capped by the mask's height.
        const int64_t l = int64_t(g.ex) + 1;
        int64_t mg = int64_t(g.ey) + 1;
        const int64_t mw = area[1] - area[0] + 2 * l + 1;
        int64_t mh = area[3] - area[2] + 2 * mg + 1;
        if (double(mh / 2) < g.by) {
            const std::optional<int32_t> e = roundToInt32(g.by - double(mh / 2));
            if (!e)
                return false;
            mg += *e;
            mh += 2 * int64_t(*e);
        }
        const int32_t version = band.environment ? band.environment->movieVersion : 10;
        if (!fits32(mw) || !fits32(mh) || !CorePlayer::isBitmapSizeAllowed(int32_t(mw), int32_t(mh), version))
            return false;
        // Rows enough above and below that no sampled row sees the mask's
        // edge through the vertical passes, and that the box is never
        // capped by the height: then a band's values do not depend on
        // where the band starts or how tall it is.
        const int64_t reach = quality > 0 ? int64_t(quality) * verticalReach(g.by) + 1 : 0;
        if (mg < reach) {
            mh += 2 * (reach - mg);
            mg = reach;
        }
        if (double(mh / 2) < g.by) {
            const int64_t more = int64_t(std::ceil(g.by)) - mh / 2;
            mg += more;
            mh += 2 * more;
        }
        const int64_t box[4] = { area[0] - l - 1, area[1] + l, area[2] - mg - 1, area[3] + mg };
        for (int64_t e : box) {
            if (!fits32(e))
                return false;
        }
        if (!fits32(mh))
            return false;
        // 5. Make the mask from the source's alpha, inverted for an inner effect.
        Mask mask;
        mask.box = { int32_t(box[0]), int32_t(box[1]), int32_t(box[2]), int32_t(box[3]) };
        mask.width = int32_t(mw);
        const size_t bytes = size_t(mw) * size_t(mh);
        mask.data.reset(new (std::nothrow) uint8_t[bytes]);
        if (!mask.data)
            return false;
        std::fill(mask.data.get(), mask.data.get() + bytes, uint8_t(invert ? 0xFF : 0));
        const SurfaceRect alphaArea
            = intersectRects(intersectRects(mask.box, band.srcBounds), surfaceBounds(*src));
        if (!alphaArea.isEmpty())
            extractAlpha(*src, mask, alphaArea, invert);
        // 6. Blur the mask, across then down.
        if (g.bx > kNoBlur || g.by > kNoBlur) {
            std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[bytes]);
            if (!scratch)
                return false;
            blurRows8(mask.data.get(), mw, int32_t(mh), int32_t(mw), scratch.get(), mh, quality,
                std::max(g.bx, 1.0));
            blurRows8(scratch.get(), mh, int32_t(mw), int32_t(mh), mask.data.get(), mw, quality,
                std::max(g.by, 1.0));
        }
        // 7-9. Sample the offset mask, colour it and combine it with the object's pixels.
        ptrdiff_t srcStride = 0, dstStride = 0;
        const uint32_t* object = surfacePixels(*src, surfaceBounds(*src), &srcStride);
        uint32_t* out = surfacePixels(*dst, dBand, &dstStride);
        if (!object || !out)
            return false;
        const bool objectAlpha = src->format() == kSurface32Premultiplied;
        const int32_t srcW = src->width(), srcH = src->height();
        const int32_t boundsW = rectWidth(band.srcBounds), boundsH = rectHeight(band.srcBounds);
        const uint32_t c1 = premultipliedColor(color), c2 = premultipliedColor(secondColor);
        auto sample = [&](int32_t x0, int32_t y0, int32_t wa, int32_t wb, int32_t wc, int32_t wd) {
            const int32_t a = mask.at(x0, y0), b = mask.at(x0 + 1, y0), c = mask.at(x0, y0 + 1),
                          d = mask.at(x0 + 1, y0 + 1);
            if (a == b && a == c && a == d)
                return a;
            return (wa * a + wb * b + wc * c + wd * d) >> 8;
        };
        const int32_t width = rectWidth(dBand);
        for (int32_t i = 0; i < rectHeight(dBand); ++i, out += dstStride) {
            const int32_t y = r.ymin + i, py = band.extraBand.ymin + i;
            if (inner && (py < 0 || py >= srcH)) {
                std::fill(out, out + width, 0u);
                continue;
            }
            int32_t lastV = INT32_MIN;
            uint32_t k = 0;
            for (int32_t j = 0; j < width; ++j) {
                const int32_t x = r.xmin + j, px = band.extraBand.xmin + j;
                int32_t v = sample(x - g.dx - 1, y - g.dy - 1, g.q0, g.q3, g.q2, g.q1);
                if (twoSided)
                    v = sample(x + g.dx, y + g.dy, g.q1, g.q2, g.q3, g.q0) - v;
                if (v != lastV) {
                    k = effectColor(v, c1, c2);
                    lastV = v;
                }
                const bool onSurface = px >= 0 && px < srcW && py >= 0 && py < srcH;
                const uint32_t alpha = !onSurface ? 0
                    : objectAlpha                 ? object[ptrdiff_t(py) * srcStride + px] >> 24
                                                  : 255;
                const bool inside = px >= 0 && px < boundsW && py >= 0 && py < boundsH;
                const uint32_t o = out[j];
                uint32_t result;
                if (!inner) {
                    if (!knockout)
                        result = full && inside ? over(k, o) : k;
                    else
                        result = !full && inside ? scalePixelByAlpha(k, 255 - alpha) : k;
                } else if (px < 0 || px >= srcW) {
                    result = 0;
                } else if (knockout || !showObject) {
                    result = scalePixelByAlpha(k, alpha);
                } else if ((o >> 24) == 255) {
                    result = over(k, o);
                } else {
                    result = scalePixelByAlpha(over(k, unpremultiplyPixel(o) | 0xFF000000), o >> 24);
                }
                out[j] = result;
            }
        }
    }
    // 10. An outer effect that shows the object draws it on top.
    if (!knockout && !inner && showObject && !full)
        copySurfaceRect(src, r, dst, dBand.xmin, dBand.ymin, false);
    return true;
}
