// render/bitmap/filters/fuzz/FilterApplyFuzz.cpp: movie filter records
// applied to small random sources. The first bytes choose the kind, the
// source's size and format, the movie version, the scale, how the
// destination clips the output and whether it is the source itself; then
// comes the kind's record, then the source's pixels. Every apply must stay
// inside its surfaces and end.
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kKinds[] = { kDropShadowFilter, kBlurFilter, kGlowFilter, kBevelFilter,
    kGradientGlowFilter, kGradientBevelFilter, kConvolutionFilter, kColorMatrixFilter };
constexpr size_t kHeader = 10;
constexpr int32_t kLargestSide = 160;
constexpr int64_t kLargestArea = 256 * 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    const uint32_t type = kKinds[data[0] % std::size(kKinds)];
    const int32_t w = 1 + data[1] % 24, h = 1 + data[2] % 24;
    const uint32_t format = data[3] & 1 ? kSurface32Premultiplied : kSurface32Opaque;
    FilterEnvironment environment;
    environment.movieVersion = data[3] & 2 ? 9 : 10;
    const FilterScale scale { 0.25 + (data[4] % 16) * 0.25, 0.25 + (data[5] % 16) * 0.25 };
    const int32_t clipX = int32_t(data[6] % 9) - 4, clipY = int32_t(data[7] % 9) - 4;
    const bool ontoItself = data[8] & 1;
    const int32_t recordLength = std::min<int32_t>(data[9], int32_t(size - kHeader));
    FilterRecordBytes bytes(data, int32_t(kHeader), int32_t(kHeader) + recordLength);
    std::unique_ptr<SBitmapFilter> filter(readFilterRecord(type, bytes));
    if (!filter)
        return 0;
    // The work per output value does not grow with the passes beyond the
    // first few, only the time: keep each input quick.
    if (auto* shadow = dynamic_cast<SDropShadowFilter*>(filter.get()))
        shadow->quality %= 4;
    if (auto* blur = dynamic_cast<SBlurFilter*>(filter.get()))
        blur->quality %= 4;
    // Records may hold 255 × 255 kernels; each sample costs the same, so a
    // small one finds what a large one would.
    if (auto* convolution = dynamic_cast<SConvolutionFilter*>(filter.get())) {
        if (convolution->matrixX > 15 || convolution->matrixY > 15)
            return 0;
    }

    auto src = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, w, h, format);
    src->lock(nullptr);
    const size_t pixels = size - kHeader - size_t(recordLength);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = src->getPixels() + ptrdiff_t(y) * src->getRowBytes();
        for (int32_t x = 0; x < w * 4; ++x)
            row[x] = pixels ? data[kHeader + size_t(recordLength) + (size_t(y) * w * 4 + x) % pixels] : 0;
        // Premultiplied: no channel above its alpha.
        for (int32_t x = 0; format == kSurface32Premultiplied && x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = std::min(row[x * 4 + c], row[x * 4 + 3]);
    }
    src->unlock();

    const SurfaceRect bounds { 0, w, 0, h };
    SurfaceRect out, probe;
    if (!filter->generateRect(bounds, bounds, &out, 1, scale)
        || !filter->generateRect(bounds, { 0, 100, 0, 100 }, &probe, 1, scale))
        return 0;
    const int64_t outW = int64_t(out.xmax) - out.xmin, outH = int64_t(out.ymax) - out.ymin;
    // A blur's work grows with the area it spreads the source over (up to
    // some 2,000 pixels a side from 255-pixel blurs at scale 4), each value
    // made as in a small one: an area of 256 x 256 still overhangs the
    // largest destination, so clipping is met as before.
    if (outW * outH > kLargestArea)
        return 0;
    if (ontoItself) {
        filter->apply(src.get(), bounds, src.get(),
            { clipX, clipX + int32_t(std::min<int64_t>(outW, 1 << 20)), clipY,
                clipY + int32_t(std::min<int64_t>(outH, 1 << 20)) },
            bounds, scale, environment);
        return 0;
    }
    // A destination of at most 160 × 160, clipping the output where it is
    // larger or moved.
    const int32_t dw = int32_t(std::clamp<int64_t>(outW + clipX, 1, kLargestSide));
    const int32_t dh = int32_t(std::clamp<int64_t>(outH + clipY, 1, kLargestSide));
    auto dst = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, dw, dh, kSurface32Premultiplied);
    const int32_t gx = probe.xmin, gy = probe.ymin;
    const SurfaceRect dstRect { gx + clipX, int32_t(std::min<int64_t>(gx + clipX + outW, INT32_MAX)),
        gy + clipY, int32_t(std::min<int64_t>(gy + clipY + outH, INT32_MAX)) };
    filter->apply(src.get(), bounds, dst.get(), dstRect, bounds, scale, environment);
    return 0;
}
