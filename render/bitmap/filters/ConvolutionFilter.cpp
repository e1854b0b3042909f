// render/bitmap/filters/ConvolutionFilter.cpp: each pixel the weighted sum
// of the matrixX × matrixY neighbourhood centred on it, divided and biased,
// in single precision. Samples beyond the source bounds are the nearest
// edge pixel (clamp) or the filter's colour; premultiplied samples are
// un-premultiplied first, and alpha is either summed like the colours or
// the centre's (preserveAlpha).
#include "render/bitmap/filters/BitmapFilter.h"

#include "render/bitmap/filters/FilterBands.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/SurfaceCopy.h"
#include "render/software/raster/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// lrintf clamped to a channel; NaN counts as 0.
uint32_t roundFloatToChannel(float value)
{
    if (std::isnan(value))
        return 0;
    return uint32_t(std::lrintf(std::clamp(value, 0.0f, 255.0f)));
}

} // namespace

void SConvolutionFilter::resizeConvolutionMatrix(int32_t columns, int32_t rows)
{
    matrixX = columns;
    matrixY = rows;
    const size_t product = size_t(std::max(columns, 0)) * size_t(std::max(rows, 0));
    if (product > matrix.size())
        matrix.resize(product, 0.0f);
}

bool SConvolutionFilter::apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst,
    const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment) const
{
    // 1. Both surfaces must be in a filter format.
    if (!src || !dst || !isFilterFormat(src->format()) || !isFilterFormat(dst->format()))
        return false;
    // 2. Bands read around their rows, which other bands write.
    std::unique_ptr<PixelSurface> snapshot;
    if (!readFromSnapshot(src == dst, src, snapshot))
        return false;
    // 3. The written area C: the destination moved by the half sizes and clipped.
    const int32_t hx = matrixX >> 1, hy = matrixY >> 1;
    const int64_t d[4] = { int64_t(dstRect.xmin) + hx, int64_t(dstRect.xmax) + hx, int64_t(dstRect.ymin) + hy,
        int64_t(dstRect.ymax) + hy };
    const SurfaceRect c { int32_t(std::clamp<int64_t>(d[0], 0, dst->width())),
        int32_t(std::clamp<int64_t>(d[1], 0, dst->width())),
        int32_t(std::clamp<int64_t>(d[2], 0, dst->height())),
        int32_t(std::clamp<int64_t>(d[3], 0, dst->height())) };
    if (c.isEmpty())
        return true;
    // 5. The source centres of C: srcRect's corner moved by C's clipping
    // and back by the half sizes.
    const int64_t sx = int64_t(srcRect.xmin) + (c.xmin - d[0]) - hx;
    const int64_t sy = int64_t(srcRect.ymin) + (c.ymin - d[2]) - hy;
    if (sx < INT32_MIN || sy < INT32_MIN || sx + rectWidth(c) > INT32_MAX || sy + rectHeight(c) > INT32_MAX)
        return false;
    const SurfaceRect s { int32_t(sx), int32_t(sx + rectWidth(c)), int32_t(sy), int32_t(sy + rectHeight(c)) };
    // 4. The copy takes the source pixels that correspond to C.
    if (matrixX == 0 || matrixY == 0) {
        copySurfaceRect(src, s, dst, c.xmin, c.ymin, true);
        return true;
    }
    // 6. Run the bands.
    FilterBandJob job = filterBandJob(this, src, s, dst, c, srcBounds, scale, environment);
    return runLockedFilterBands(
        job, surfaceBounds(*src), c, {}, filterWantsWorkers(rectWidth(c), rectHeight(c)));
}

bool SConvolutionFilter::applyBand(const FilterBandJob& band) const
{
    PixelSurface* src = band.src;
    PixelSurface* dst = band.dst;
    const SurfaceRect& s = band.srcBand;
    const SurfaceRect& d = band.dstBand;
    if (d.isEmpty())
        return true;
    ptrdiff_t inStride = 0, outStride = 0;
    const uint32_t* in = surfacePixels(*src, surfaceBounds(*src), &inStride);
    uint32_t* out = surfacePixels(*dst, d, &outStride);
    if (!in || !out)
        return false;
    // Sizes set past the storage would read beyond the kernel.
    if (uint64_t(std::max(matrixX, 0)) * uint64_t(std::max(matrixY, 0)) > matrix.size())
        return false;
    // The bounds the samples may read, never beyond the surface.
    const int32_t w = std::min(rectWidth(band.srcBounds), src->width());
    const int32_t h = std::min(rectHeight(band.srcBounds), src->height());
    const int32_t hx = matrixX / 2, hy = matrixY / 2;
    // The source rows the band reads, un-premultiplied once: rows
    // [rowFirst, rowLast] of width w.
    const bool premultiplied = src->format() == kSurface32Premultiplied;
    int64_t rowFirst = 0, rowLast = -1;
    std::unique_ptr<uint32_t[]> rows;
    if (w > 0 && h > 0) {
        rowFirst = std::clamp<int64_t>(int64_t(s.ymin) - hy, 0, h - 1);
        rowLast = std::clamp<int64_t>(int64_t(s.ymax) - 1 - hy + matrixY - 1, 0, h - 1);
        const uint64_t count = uint64_t(rowLast - rowFirst + 1) * uint64_t(w);
        rows.reset(new (std::nothrow) uint32_t[count]);
        if (!rows)
            return false;
        for (int64_t y = rowFirst; y <= rowLast; ++y) {
            const uint32_t* line = in + y * inStride;
            uint32_t* copy = rows.get() + (y - rowFirst) * w;
            for (int32_t x = 0; x < w; ++x)
                copy[x] = premultiplied ? unpremultiplyPixel(line[x]) : line[x];
        }
    }
    auto sample = [&](int64_t x, int64_t y) -> uint32_t {
        if (!rows)
            return color;
        if (clamp) {
            x = std::clamp<int64_t>(x, 0, w - 1);
            y = std::clamp<int64_t>(y, 0, h - 1);
        } else if (x < 0 || x >= w || y < 0 || y >= h) {
            return color;
        }
        return rows[(y - rowFirst) * w + x];
    };
    // 2. The factor 1/divisor (1 for a zero divisor) and the bias, less a half for rounding.
    const float scale = divisor == 0 ? 1.0f : 1.0f / divisor;
    const float base = bias + -0.499f;
    const bool premultipliedOut = dst->format() == kSurface32Premultiplied;
    for (int32_t i = 0; i < rectHeight(d); ++i, out += outStride) {
        const int64_t y = int64_t(s.ymin) + i;
        for (int32_t j = 0; j < rectWidth(d); ++j) {
            const int64_t x = int64_t(s.xmin) + j;
            // 1. Sum the weighted neighbours, channel by channel.
            float sumR = 0, sumG = 0, sumB = 0, sumA = 0;
            for (int32_t r = 0; r < matrixY; ++r) {
                const float* weights = matrix.data() + ptrdiff_t(r) * matrixX;
                for (int32_t col = 0; col < matrixX; ++col) {
                    const float k = weights[col];
                    if (k == 0)
                        continue;
                    const uint32_t p = sample(x - hx + col, y - hy + r);
                    sumR += k * float((p >> 16) & 0xFF);
                    sumG += k * float((p >> 8) & 0xFF);
                    sumA += k * float(p >> 24);
                    sumB += k * float(p & 0xFF);
                }
            }
            // 3. Scale, bias and pack the colour channels.
            const uint32_t pixel = 0xFF000000 | roundFloatToChannel(base + scale * sumR) << 16
                | roundFloatToChannel(base + scale * sumG) << 8 | roundFloatToChannel(base + scale * sumB);
            // 5. An unpremultiplied destination takes the colour as it is.
            if (!premultipliedOut) {
                out[j] = pixel;
                continue;
            }
            // 4. Alpha is the source's or the convolved one; premultiply by it.
            const uint32_t alpha
                = preserveAlpha ? sample(x, y) >> 24 : roundFloatToChannel(base + scale * sumA);
            out[j] = alpha != 255 ? scalePixelByAlpha(pixel, alpha) : pixel;
        }
    }
    return true;
}
