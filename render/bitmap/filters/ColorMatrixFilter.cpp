// render/bitmap/filters/ColorMatrixFilter.cpp: every pixel through a 4 × 5
// matrix, by one of three kernels chosen when the matrix is set: an
// alpha-only scale of the stored channels, an 11-bit fixed-point kernel
// (2048 = 1.0), or a double-precision one. Pixels equal to 0 never reach
// the matrix: they become the transparent constant T of the offsets.
#include "render/bitmap/filters/BitmapFilter.h"

#include "render/bitmap/filters/FilterBands.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/software/raster/PixelOps.h"

#include <algorithm>
#include <cmath>

namespace {

// A fixed-point row's positive (or negative) parts may reach this much
// before the 32-bit sums could overflow.
constexpr float kFixedLimit = 32000.0f;

// The nearest integer (ties to even) clamped to a channel; NaN counts as 0.
uint32_t roundToChannel(double value)
{
    if (std::isnan(value))
        return 0;
    return uint32_t(std::lrint(std::clamp(value, 0.0, 255.0)));
}

// A fixed-point channel sum back to 0..255.
uint32_t fixedChannel(int32_t value)
{
    return value < 0 ? 0 : value > 524287 ? 255 : uint32_t(value >> 11);
}

uint32_t opaque(uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFF000000 | r << 16 | g << 8 | b;
}

} // namespace

void SColorMatrixFilter::prepareColorMatrix()
{
    const float* m = matrix;
    // 1. Forget what was worked out for the old matrix.
    alphaOnly = 0;
    fixedReady = 0;
    // 2. A matrix that only scales alpha takes the fast path.
    bool identityButAlpha = m[0] == 1 && m[6] == 1 && m[12] == 1 && m[19] == 0 && m[18] >= 0 && m[18] <= 1;
    for (int32_t k = 0; k < kEntries && identityButAlpha; ++k) {
        if (k != 0 && k != 6 && k != 12 && k != 18 && k != 19)
            identityButAlpha = m[k] == 0;
    }
    if (identityButAlpha) {
        alphaOnly = 1;
        return;
    }
    // 3. A NaN or infinite entry has no fixed-point form either.
    for (int32_t row = 0; row < 4; ++row) {
        float pos = 0, neg = 0;
        for (int32_t column = 0; column < 4; ++column) {
            const float w = m[row * 5 + column];
            pos += std::max(w, 0.0f) * 2048;
            neg += std::min(w, 0.0f) * 2048;
        }
        const float offset = m[row * 5 + 4];
        if (!(pos + std::max(offset, 0.0f) * 4 <= kFixedLimit)
            || !(neg + std::min(offset, 0.0f) * 4 >= -kFixedLimit))
            return;
    }
    // 4. Fixed-point entries, 11 fraction bits.
    for (int32_t k = 0; k < kEntries; ++k)
        fixedMatrix[k] = int32_t(std::lrintf(m[k] * 2048));
    fixedReady = 1;
}

bool SColorMatrixFilter::apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst,
    const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment) const
{
    if (!src || !dst)
        return false;
    SurfaceRect s = srcRect, d = dstRect;
    if (!clipRectPair(src->width(), src->height(), *dst, &s, &d))
        return true;
    // The kernel works in place, but a band moved against its source would
    // read rows another band has already written.
    std::unique_ptr<PixelSurface> snapshot;
    if (!readFromSnapshot(src == dst && (s.xmin != d.xmin || s.ymin != d.ymin), src, snapshot))
        return false;
    FilterBandJob job = filterBandJob(this, src, s, dst, d, srcBounds, scale, environment);
    return runLockedFilterBands(job, s, d, {}, filterWantsWorkers(rectWidth(d), rectHeight(d)));
}

bool SColorMatrixFilter::applyBand(const FilterBandJob& band) const
{
    PixelSurface* src = band.src;
    PixelSurface* dst = band.dst;
    SurfaceRect s = band.srcBand, d = band.dstBand;
    if (!clipRectPair(src->width(), src->height(), *dst, &s, &d))
        return true;
    if (!isFilterFormat(src->format()) || !isFilterFormat(dst->format()))
        return false;
    ptrdiff_t inStride = 0, outStride = 0;
    const uint32_t* in = src->hasPixels() ? surfacePixels(*src, s, &inStride) : nullptr;
    uint32_t* out = dst->hasPixels() ? surfacePixels(*dst, d, &outStride) : nullptr;
    if (!in || !out)
        return true;
    const float* m = matrix;
    const bool premultipliedIn = src->format() == kSurface32Premultiplied;
    const bool premultipliedOut = dst->format() == kSurface32Premultiplied;
    uint32_t transparent = opaque(roundToChannel(m[4]), roundToChannel(m[9]), roundToChannel(m[14]));
    if (premultipliedOut)
        transparent = scalePixelByAlpha(transparent, roundToChannel(m[19]));
    const int32_t width = rectWidth(s);
    // Only the alpha-only kernel scales, and only then is m[18] in 0..1.
    const int32_t alphaScale = alphaOnly ? int32_t(std::trunc(m[18] * 256)) : 0;
    const int32_t* f = fixedMatrix;
    for (int32_t y = 0; y < rectHeight(s); ++y, in += inStride, out += outStride) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t p = in[x];
            if (alphaOnly) {
                uint32_t q = 0;
                for (int32_t shift = 0; shift < 32; shift += 8)
                    q |= ((((p >> shift) & 0xFF) * uint32_t(alphaScale)) >> 8) << shift;
                out[x] = q;
                continue;
            }
            if (p == 0) {
                out[x] = transparent;
                continue;
            }
            if (premultipliedIn)
                p = unpremultiplyPixel(p);
            const int32_t r = int32_t((p >> 16) & 0xFF), g = int32_t((p >> 8) & 0xFF), b = int32_t(p & 0xFF),
                          a = int32_t(p >> 24);
            if (fixedReady) {
                const int32_t sums[4] = {
                    r * f[0] + g * f[1] + b * f[2] + a * f[3] + f[4],
                    r * f[5] + g * f[6] + b * f[7] + a * f[8] + f[9],
                    r * f[10] + g * f[11] + b * f[12] + a * f[13] + f[14],
                    r * f[15] + g * f[16] + b * f[17] + a * f[18] + f[19],
                };
                const uint32_t q
                    = opaque(fixedChannel(sums[0]), fixedChannel(sums[1]), fixedChannel(sums[2]));
                out[x]
                    = sums[3] < 522240 && premultipliedOut ? scalePixelByAlpha(q, fixedChannel(sums[3])) : q;
                continue;
            }
            uint32_t channel[4];
            for (int32_t row = 0; row < 4; ++row) {
                const float* w = m + row * 5;
                channel[row] = roundToChannel(
                    r * double(w[0]) + g * double(w[1]) + b * double(w[2]) + a * double(w[3]) + double(w[4]));
            }
            const uint32_t q = opaque(channel[0], channel[1], channel[2]);
            out[x] = channel[3] < 255 && premultipliedOut ? scalePixelByAlpha(q, channel[3]) : q;
        }
    }
    return true;
}
