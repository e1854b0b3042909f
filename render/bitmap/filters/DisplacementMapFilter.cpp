// render/bitmap/filters/DisplacementMapFilter.cpp: every destination pixel
// sampled from the source at an offset read from the map (one channel per
// axis, 128 meaning none), with bilinear weights in 1/256 pixel. Targets
// beyond the source wrap, clamp, fall back to the undisplaced axis, or take
// the filter's colour, by mode.
//
// Offsets, targets and the scale factors are worked out in 64 bits: a scale
// of 65535 makes (value - 128) × kx reach 2^40. A NaN scale counts as 0.
#include "render/bitmap/filters/BitmapFilter.h"

#include "render/bitmap/filters/DisplacementMap.h"
#include "render/bitmap/filters/FilterBands.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/software/raster/Pixel.h"
#include "render/software/raster/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Truncates a finite value toward zero into 64 bits, saturating far
// beyond any edge; NaN gives 0.
int64_t truncateWide(double value)
{
    if (std::isnan(value))
        return 0;
    return int64_t(std::clamp(value, -0x1p52, 0x1p52));
}

// The scale of one axis in 1/256 pixel per map step.
int64_t axisFactor(double surfaceScale, float mapScale)
{
    return truncateWide(finiteOrZero(surfaceScale) * double(finiteOrZero(mapScale)) * 256);
}

// The colour mode's growth of one axis.
int64_t colorGrowth(double surfaceScale, float mapScale, int32_t maxDisp)
{
    return std::abs(
        truncateWide(finiteOrZero(surfaceScale) * double(finiteOrZero(mapScale)) * maxDisp * 0.00390625));
}

bool storeRect(int64_t xmin, int64_t xmax, int64_t ymin, int64_t ymax, SurfaceRect* out)
{
    if (!fitsInt32(xmin) || !fitsInt32(xmax) || !fitsInt32(ymin) || !fitsInt32(ymax))
        return false;
    *out = { int32_t(xmin), int32_t(xmax), int32_t(ymin), int32_t(ymax) };
    return true;
}

// r moved back by (tx, ty); callers move only rectangles whose result lies
// inside a rectangle they already hold, so it fits 32 bits.
SurfaceRect moveBack(const SurfaceRect& r, int64_t tx, int64_t ty)
{
    return { int32_t(r.xmin - tx), int32_t(r.xmax - tx), int32_t(r.ymin - ty), int32_t(r.ymax - ty) };
}

int64_t wrapCoordinate(int64_t v, int64_t size)
{
    const int64_t r = v % size;
    return r < 0 ? r + size : r;
}

} // namespace

void SDisplacementMapFilter::findMapExtremes() const
{
    PixelSurface* map = mapBitmap ? mapBitmap->surface() : nullptr;
    if (!map)
        return;
    maxDispX = 0;
    maxDispY = 0;
    if (map->hasPixels() && map->lock(nullptr)) {
        ptrdiff_t stride = 0;
        const uint32_t* row = surfacePixels(*map, surfaceBounds(*map), &stride);
        const int32_t shiftX = argbChannelShift(componentX), shiftY = argbChannelShift(componentY);
        const bool premultiplied = map->format() == kSurface32Premultiplied;
        for (int32_t y = 0; row && y < map->height(); ++y, row += stride) {
            for (int32_t x = 0; x < map->width(); ++x) {
                const uint32_t p = premultiplied ? unpremultiplyPixel(row[x]) : row[x];
                if (shiftX >= 0)
                    maxDispX = std::max(maxDispX, std::abs(int32_t((p >> shiftX) & 0xFF) - 128));
                if (shiftY >= 0)
                    maxDispY = std::max(maxDispY, std::abs(int32_t((p >> shiftY) & 0xFF) - 128));
            }
        }
        map->unlock();
    }
    extremesReady = 1;
}

bool SDisplacementMapFilter::generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in,
    SurfaceRect* out, int32_t direction, const FilterScale& scale) const
{
    if (mode != kColor && srcBounds.xmin == in.xmin && srcBounds.xmax == in.xmax && srcBounds.ymin == in.ymin
        && srcBounds.ymax == in.ymax) {
        *out = in;
        return true;
    }
    if (!extremesReady)
        findMapExtremes();
    const int64_t gx = colorGrowth(scale.sx, scaleX, maxDispX) * direction;
    const int64_t gy = colorGrowth(scale.sy, scaleY, maxDispY) * direction;
    if (!storeRect(
            int64_t(in.xmin) - gx, int64_t(in.xmax) + gx, int64_t(in.ymin) - gy, int64_t(in.ymax) + gy, out))
        return false;
    if (mode != kColor)
        *out = intersectRects(*out, srcBounds);
    return true;
}

bool SDisplacementMapFilter::apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst,
    const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment) const
{
    // 1. Both surfaces are needed.
    if (!src || !dst)
        return false;
    // 2. The map at the scale in force.
    PixelSurface* map = nullptr;
    int64_t mapWidth = 0, mapHeight = 0;
    if (mapBitmap) {
        mapBitmap->commitChanges();
        mapWidth = truncateWide(finiteOrZero(scale.sx) * mapBitmap->width() + 0.99);
        mapHeight = truncateWide(finiteOrZero(scale.sy) * mapBitmap->height() + 0.99);
        if (mapWidth != mapBitmap->width() || mapHeight != mapBitmap->height()) {
            map = fitsInt32(mapWidth) && fitsInt32(mapHeight)
                ? mapBitmap->scaledSurface(int32_t(mapWidth), int32_t(mapHeight), 4)
                : nullptr;
        } else {
            map = mapBitmap->surface();
        }
    }
    // 3. The extremes are measured before the growth is taken from them,
    // so the area written is the one generateRect reports.
    if (!extremesReady)
        findMapExtremes();
    const int64_t gx = mode == kColor ? colorGrowth(scale.sx, scaleX, maxDispX) : 0;
    const int64_t gy = mode == kColor ? colorGrowth(scale.sy, scaleY, maxDispY) : 0;
    // 4. The area the source rectangle generates.
    SurfaceRect out;
    if (!generateRect(srcBounds, srcRect, &out, 1, scale))
        return false;
    premultipliedColor = scalePixelByAlpha(color | 0xFF000000, color >> 24);
    // 5. T carries source coordinates to destination ones.
    SurfaceRect d, b;
    if (!storeRect(dstRect.xmin + gx, dstRect.xmax + gx, dstRect.ymin + gy, dstRect.ymax + gy, &d))
        return false;
    const int64_t tx = int64_t(d.xmin) - out.xmin, ty = int64_t(d.ymin) - out.ymin;
    if (!storeRect(srcBounds.xmin + tx, srcBounds.xmax + tx, srcBounds.ymin + ty, srcBounds.ymax + ty, &b))
        return false;
    // 6. Under every version: bands sample anywhere in the source, which
    // other bands may be writing.
    std::unique_ptr<PixelSurface> snapshot;
    if (!readFromSnapshot(src == dst, src, snapshot))
        return false;
    // 7. Fill what lies outside the destination area with the colour.
    SurfaceRect parts[4];
    const int32_t beyond = rectDifference(b, d, parts);
    for (int32_t k = 0; k < beyond; ++k)
        dst->fillRect(parts[k], premultipliedColor);
    // 8. Without a map the source is copied unmoved.
    if (!map) {
        copySurfaceRect(src, out, dst, d.xmin, d.ymin, true);
        return true;
    }
    // 9. The map placed in destination coordinates.
    SurfaceRect m;
    const int64_t mx = truncateWide(finiteOrZero(scale.sx) * mapPointX) + tx;
    const int64_t my = truncateWide(finiteOrZero(scale.sy) * mapPointY) + ty;
    if (!storeRect(mx, mx + map->width(), my, my + map->height(), &m))
        return false;
    const int32_t outside = rectDifference(m, d, parts);
    for (int32_t k = 0; k < outside; ++k) {
        const SurfaceRect part = intersectRects(parts[k], b);
        if (part.isEmpty())
            continue;
        copySurfaceRect(src, moveBack(part, tx, ty), dst, part.xmin, part.ymin, true);
    }
    // 10. Displace the area under both the destination and the map, in bands.
    const SurfaceRect a = intersectRects(intersectRects(d, m), surfaceBounds(*dst));
    if (a.isEmpty())
        return true;
    FilterBandJob job = filterBandJob(this, src, moveBack(a, tx, ty), dst, a, srcBounds, scale, environment);
    job.extra = map;
    job.extraBand = moveBack(a, m.xmin, m.ymin);
    return runLockedFilterBands(job, surfaceBounds(*src), a, job.extraBand, true);
}

bool SDisplacementMapFilter::applyBand(const FilterBandJob& band) const
{
    PixelSurface* src = band.src;
    PixelSurface* dst = band.dst;
    PixelSurface* map = band.extra;
    const SurfaceRect& s = band.srcBand;
    const SurfaceRect& d = band.dstBand;
    if (d.isEmpty() || !map || !src->hasPixels() || !dst->hasPixels() || !map->hasPixels())
        return true;
    ptrdiff_t inStride = 0, outStride = 0, mapStride = 0;
    const uint32_t* in = surfacePixels(*src, surfaceBounds(*src), &inStride);
    uint32_t* out = surfacePixels(*dst, d, &outStride);
    const uint32_t* mapRow = surfacePixels(*map, band.extraBand, &mapStride);
    if (!in || !out || !mapRow)
        return false;
    // Samples stay inside both the bounds and the surface.
    const int64_t w = std::min(rectWidth(band.srcBounds), src->width());
    const int64_t h = std::min(rectHeight(band.srcBounds), src->height());
    if (w <= 0 || h <= 0)
        return true;
    const FilterScale scale = band.scale ? *band.scale : FilterScale {};
    const int64_t kx = axisFactor(scale.sx, scaleX), ky = axisFactor(scale.sy, scaleY);
    const int32_t shiftX = argbChannelShift(componentX), shiftY = argbChannelShift(componentY);
    const bool premultipliedMap = map->format() == kSurface32Premultiplied;
    const uint32_t fill = premultipliedColor;
    // The two columns (or rows) a target samples and whether each lies on
    // the source, by mode; an unknown mode samples nothing.
    struct Pair {
        int64_t a, b;
        bool onA, onB;
    };
    auto pairOf = [&](int64_t t, int64_t size) -> Pair {
        switch (mode) {
        case kWrap: {
            const int64_t a = wrapCoordinate(t, size);
            return { a, a + 1 == size ? 0 : a + 1, true, true };
        }
        case kClamp:
        case kIgnore:
            return { std::clamp<int64_t>(t, 0, size - 1), std::clamp<int64_t>(t + 1, 0, size - 1), true,
                true };
        case kColor:
            return { t, t + 1, t >= 0 && t < size, t + 1 >= 0 && t + 1 < size };
        default:
            return { 0, 0, false, false };
        }
    };
    const uint32_t outside = mode == kColor ? fill : 0;
    auto fetch = [&](const Pair& x, bool second, const Pair& y, bool below) -> uint32_t {
        const bool on = (second ? x.onB : x.onA) && (below ? y.onB : y.onA);
        return on ? in[(below ? y.b : y.a) * inStride + (second ? x.b : x.a)] : outside;
    };
    for (int32_t i = 0; i < rectHeight(d); ++i, out += outStride, mapRow += mapStride) {
        const int64_t y0 = int64_t(s.ymin) + i;
        for (int32_t j = 0; j < rectWidth(d); ++j) {
            const int64_t x0 = int64_t(s.xmin) + j;
            // 1. Read the map pixel, unpremultiplied.
            const uint32_t n = premultipliedMap ? unpremultiplyPixel(mapRow[j]) : mapRow[j];
            // 2. Displacements in 1/256 pixel.
            const int64_t ox = shiftX >= 0 ? ((int64_t((n >> shiftX) & 0xFF) - 128) * kx) >> 8 : 0;
            const int64_t oy = shiftY >= 0 ? ((int64_t((n >> shiftY) & 0xFF) - 128) * ky) >> 8 : 0;
            // 3. Whole parts toward minus infinity.
            int64_t u = x0 + (ox >> 8), v = y0 + (oy >> 8);
            if (mode == kIgnore) {
                if (u < 0 || u >= w)
                    u = x0;
                if (v < 0 || v >= h)
                    v = y0;
            }
            // 4. Fetch the pixel at the displaced point.
            const Pair columns = pairOf(u, w), rows = pairOf(v, h);
            const uint32_t c00 = fetch(columns, false, rows, false);
            // 5. The weights are not renormalised; a channel's sum stays
            // below 2^16, so red with blue and alpha with green share a
            // word.
            const uint32_t fx = uint32_t(ox & 255), fy = uint32_t(oy & 255);
            if (fx == 0 && fy == 0) {
                out[j] = c00;
                continue;
            }
            const uint32_t c10 = fetch(columns, true, rows, false), c01 = fetch(columns, false, rows, true),
                           c11 = fetch(columns, true, rows, true);
            const uint32_t w00 = ((256 - fy) * (256 - fx)) >> 8, w10 = ((256 - fy) * fx) >> 8,
                           w01 = (fy * (256 - fx)) >> 8, w11 = (fy * fx) >> 8;
            const uint32_t rb = w00 * (c00 & 0x00FF00FF) + w10 * (c10 & 0x00FF00FF) + w01 * (c01 & 0x00FF00FF)
                + w11 * (c11 & 0x00FF00FF);
            const uint32_t ag = w00 * ((c00 >> 8) & 0x00FF00FF) + w10 * ((c10 >> 8) & 0x00FF00FF)
                + w01 * ((c01 >> 8) & 0x00FF00FF) + w11 * ((c11 >> 8) & 0x00FF00FF);
            out[j] = ((rb >> 8) & 0x00FF00FF) | (ag & 0xFF00FF00);
        }
    }
    return true;
}
