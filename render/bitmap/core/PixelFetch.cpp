// render/bitmap/core/PixelFetch.cpp
#include "render/bitmap/core/PixelFetch.h"
#include "render/bitmap/core/FrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

const uint8_t kExpand5[32] = { 0, 15, 23, 31, 39, 47, 55, 63, 71, 79, 87, 95, 95, 111, 119, 127, 135, 143,
    151, 159, 167, 175, 183, 191, 199, 207, 215, 223, 223, 239, 247, 255 };

namespace {

constexpr ExpandedPixel kOpaqueBlack = ExpandedPixel(255) << 48;

int32_t clampTo(int32_t value, int32_t limit)
{
    return value < 0 ? 0 : (value >= limit ? limit - 1 : value);
}

// The row of a published core at a clamped y, or null when nothing is
// published (the caller did not lock, or the bits could not be built).
const uint8_t* rowOf(SBitmapCore* core, int32_t y)
{
    const uint8_t* pixels = core->publishedPixels();
    return pixels ? pixels + ptrdiff_t(y) * core->rowBytes() : nullptr;
}

uint32_t paletteEntry(SBitmapCore* core, uint32_t index)
{
    const uint32_t* palette = core->palette();
    return palette ? palette[1 + index] : 0;
}

// A palette fetcher over indices of bits bits each, the first pixel of a
// byte in its most significant bits.
template <int bits> void fetchIndexed(SBitmapCore* core, int32_t x, int32_t y, ExpandedPixel* out)
{
    core->ensureBits();
    x = clampTo(x, core->getWidth());
    y = clampTo(y, core->getHeight());
    const uint8_t* row = rowOf(core, y);
    if (!row) {
        *out = 0;
        return;
    }
    constexpr int perByte = 8 / bits;
    const uint32_t byte = row[x / perByte];
    const int shift = 8 - bits - bits * (x % perByte);
    *out = expandPixelWord(paletteEntry(core, (byte >> shift) & ((1u << bits) - 1)));
}

void fetch555(SBitmapCore* core, int32_t x, int32_t y, ExpandedPixel* out)
{
    core->ensureBits();
    x = clampTo(x, core->getWidth());
    y = clampTo(y, core->getHeight());
    const uint8_t* row = rowOf(core, y);
    *out = row ? expandPixelWord(expand555Word(reinterpret_cast<const uint16_t*>(row)[x])) : 0;
}

void fetch32(SBitmapCore* core, int32_t x, int32_t y, ExpandedPixel* out)
{
    core->ensureBits();
    const int32_t width = core->getWidth();
    const int32_t height = core->getHeight();
    // A transparent ring is known without reading memory.
    if (core->transparentBorder() && (x < 1 || y < 1 || x >= width - 1 || y >= height - 1)) {
        *out = 0;
        return;
    }
    x = clampTo(x, width);
    y = clampTo(y, height);
    const uint8_t* row = rowOf(core, y);
    *out = row ? expandPixelWord(reinterpret_cast<const uint32_t*>(row)[x]) : 0;
}

// Frame-source pixels are read through the video frame source; without
// one the pixel is transparent.
void fetchFrameSource(SBitmapCore* core, int32_t x, int32_t y, ExpandedPixel* out)
{
    FrameSource* source = core->frameSource();
    if (!source || core->getWidth() <= 0 || core->getHeight() <= 0) {
        *out = 0;
        return;
    }
    *out = expandPixelWord(source->readPixel32(clampTo(x, core->getWidth()), clampTo(y, core->getHeight())));
}

// The 32-bit word of a pixel for the sampler, formats 3, 4 and 5; every
// other format contributes transparent black.
uint32_t samplerWord(
    SBitmapCore* core, const uint8_t* pixels, int32_t stride, uint32_t format, int32_t x, int32_t y)
{
    const uint8_t* row = pixels + ptrdiff_t(y) * stride;
    switch (format) {
    case SBitmapCore::kFormat8:
        return paletteEntry(core, row[x]);
    case SBitmapCore::kFormat16:
        return expand555Word(reinterpret_cast<const uint16_t*>(row)[x]);
    case SBitmapCore::kFormat32:
        return reinterpret_cast<const uint32_t*>(row)[x];
    default:
        return 0;
    }
}

bool sampledFormat(uint32_t format)
{
    return format == SBitmapCore::kFormat8 || format == SBitmapCore::kFormat16
        || format == SBitmapCore::kFormat32;
}

int32_t absoluteStep(int32_t step)
{
    // Steps of INT32_MIN have no positive int32; the footprint is as large
    // as can be said.
    return step == INT32_MIN ? INT32_MAX : std::abs(step);
}

void sampleBilinear(SBitmapCore* core, const uint8_t* pixels, int32_t u, int32_t v, ExpandedPixel* out)
{
    const int32_t width = core->getWidth();
    const int32_t height = core->getHeight();
    const int32_t stride = core->rowBytes();
    const uint32_t format = core->format();
    // 1. Split the coordinates into whole pixels and 8-bit fractions.
    const int32_t x = u >> 16;
    const int32_t y = v >> 16;
    const uint32_t fx = uint32_t(u >> 8) & 255;
    const uint32_t fy = uint32_t(v >> 8) & 255;
    // 2. Neighbours past the last column or row are the same pixel.
    const int32_t x0 = clampTo(x, width);
    const int32_t y0 = clampTo(y, height);
    const int32_t x1 = (x >= 0 && x < width - 1) ? x0 + 1 : x0;
    const int32_t y1 = (y >= 0 && y < height - 1) ? y0 + 1 : y0;
    // 3. The weights always sum to 256.
    const uint32_t w00 = ((256 - fy) * (256 - fx)) >> 8;
    const uint32_t w10 = ((256 - fy) * fx) >> 8;
    const uint32_t w01 = ((256 - fx) * fy) >> 8;
    const uint32_t w11 = 256 - w00 - w10 - w01;
    // 4. Two channels per 32-bit product: 256 x 255 fits a 16-bit lane.
    const uint32_t p00 = samplerWord(core, pixels, stride, format, x0, y0);
    const uint32_t p10 = samplerWord(core, pixels, stride, format, x1, y0);
    const uint32_t p01 = samplerWord(core, pixels, stride, format, x0, y1);
    const uint32_t p11 = samplerWord(core, pixels, stride, format, x1, y1);
    const uint32_t low = ((p00 & 0x00FF00FF) * w00 + (p10 & 0x00FF00FF) * w10 + (p01 & 0x00FF00FF) * w01
                             + (p11 & 0x00FF00FF) * w11)
        >> 8;
    const uint32_t high = (((p00 >> 8) & 0x00FF00FF) * w00 + ((p10 >> 8) & 0x00FF00FF) * w10
                              + ((p01 >> 8) & 0x00FF00FF) * w01 + ((p11 >> 8) & 0x00FF00FF) * w11)
        >> 8;
    *out = expandPixelWord((low & 0x00FF00FF) | (high & 0x00FF00FF) << 8);
}

void sampleAreaAverage(SBitmapCore* core, const uint8_t* pixels, int32_t u, int32_t v, int32_t spanU,
    int32_t spanV, bool countTransparent, ExpandedPixel* out)
{
    const int32_t width = core->getWidth();
    const int32_t height = core->getHeight();
    const int32_t stride = core->rowBytes();
    const uint32_t format = core->format();
    // 1. The footprint's far edges in 64 bits: u + spanU may pass INT32_MAX.
    const int64_t uEnd = int64_t(u) + spanU;
    const int64_t vEnd = int64_t(v) + spanV;
    const int64_t xFirst = u >> 16;
    const int64_t xLast = uEnd >> 16;
    const int64_t yFirst = v >> 16;
    const int64_t yLast = vEnd >> 16;
    const uint32_t left = uint32_t(u >> 8) & 255;
    const uint32_t right = uint32_t(uEnd >> 8) & 255;
    const uint32_t top = uint32_t(v >> 8) & 255;
    const uint32_t bottom = uint32_t(vEnd >> 8) & 255;
    // 4. Sums in 64 bits: a wide footprint of 32-bit sums would wrap.
    uint64_t sumWeight = 0;
    uint64_t sums[4] = {}; // blue, green, red, alpha
    // 3. Only pixels inside the bitmap are visited.
    const int64_t rowStart = std::max<int64_t>(yFirst, 0);
    const int64_t rowEnd = std::min<int64_t>(yLast, height - 1);
    const int64_t columnStart = std::max<int64_t>(xFirst, 0);
    const int64_t columnEnd = std::min<int64_t>(xLast, width - 1);
    for (int64_t y = rowStart; y <= rowEnd; ++y) {
        for (int64_t x = columnStart; x <= columnEnd; ++x) {
            // 2. Weight the pixel by how much of it the footprint covers.
            uint32_t weight = x == xFirst ? 255 - left : (x == xLast ? right : 256);
            if (y == yFirst)
                weight = ((255 - top) * weight) >> 8;
            else if (y == yLast)
                weight = (bottom * weight) >> 8;
            const uint32_t word = samplerWord(core, pixels, stride, format, int32_t(x), int32_t(y));
            if (!countTransparent && (word >> 24) == 0)
                continue;
            sumWeight += weight;
            sums[0] += uint64_t(weight) * (word & 0xFF);
            sums[1] += uint64_t(weight) * ((word >> 8) & 0xFF);
            sums[2] += uint64_t(weight) * ((word >> 16) & 0xFF);
            sums[3] += uint64_t(weight) * (word >> 24);
        }
    }
    // 5. Some alpha: divide the sums by the total weight.
    if (sums[3] > 0) {
        uint32_t channel[4];
        for (int i = 0; i < 4; ++i) {
            if (sumWeight >= 65536) {
                channel[i] = uint32_t(sums[i] / sumWeight);
            } else {
                const uint64_t k = 0x1000000 / sumWeight;
                channel[i] = uint32_t((k * sums[i]) >> 24);
            }
        }
        *out = ExpandedPixel(channel[0]) | ExpandedPixel(channel[1]) << 16 | ExpandedPixel(channel[2]) << 32
            | ExpandedPixel(channel[3]) << 48;
        return;
    }
    // 6. Otherwise transparent, or the nearest pixel when none was counted.
    if (sumWeight > 0 && countTransparent) {
        *out = 0;
        return;
    }
    const int32_t nearX = u < 0 ? 0 : int32_t(std::min<int64_t>(xFirst, width - 1));
    const int32_t nearY = v < 0 ? 0 : int32_t(std::min<int64_t>(yFirst, height - 1));
    *out = expandPixelWord(samplerWord(core, pixels, stride, format, nearX, nearY));
}

} // namespace

void fetchEmptyPixel(SBitmapCore*, int32_t, int32_t, ExpandedPixel* out)
{
    *out = kOpaqueBlack;
}

BitmapFetchPixel bitmapFetcherForFormat(uint32_t format)
{
    static constexpr BitmapFetchPixel kFetchers[] = { fetchIndexed<1>, fetchIndexed<2>, fetchIndexed<4>,
        fetchIndexed<8>, fetch555, fetch32, fetchFrameSource };
    return format < std::size(kFetchers) ? kFetchers[format] : fetchEmptyPixel;
}

void sampleBitmap(SBitmapCore* core, int32_t u, int32_t v, ExpandedPixel* out, const BitmapSamplerView& view)
{
    // 1. Make sure of the pixels; an empty bitmap reads opaque black.
    core->ensureBits();
    if (core->getWidth() <= 0 || core->getHeight() <= 0) {
        *out = kOpaqueBlack;
        return;
    }
    const uint8_t* pixels = core->publishedPixels();
    if (!pixels || !sampledFormat(core->format())) {
        *out = 0;
        return;
    }
    // 2. How far one step moves in the bitmap.
    const int32_t spanU = std::max(absoluteStep(view.dxPerPixel), absoluteStep(view.dxPerRow));
    const int32_t spanV = std::max(absoluteStep(view.dyPerPixel), absoluteStep(view.dyPerRow));
    // 3. Bilinear for steps of a pixel or less, else an area average.
    if ((view.countTransparent && core->transparentBorder()) || (spanU <= 0x10000 && spanV <= 0x10000))
        sampleBilinear(core, pixels, u, v, out);
    else
        sampleAreaAverage(core, pixels, u, v, spanU, spanV, view.countTransparent, out);
}

void srgbToLinear(ExpandedPixel* pixel)
{
    const uint32_t alpha = uint32_t(*pixel >> 48) & 0xFFFF;
    if (alpha == 0)
        return;
    const float a = float(alpha);
    ExpandedPixel result = *pixel & (ExpandedPixel(0xFFFF) << 48);
    for (int lane = 0; lane < 3; ++lane) {
        const float c = float(uint32_t(*pixel >> (16 * lane)) & 0xFFFF) / a;
        const float linear = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        result |= ExpandedPixel(uint16_t(lrintf(linear * a))) << (16 * lane);
    }
    *pixel = result;
}

void linearToSrgb(ExpandedPixel* pixel, int shift)
{
    const uint32_t alpha = (uint32_t(*pixel >> 48) >> shift) & 255;
    ExpandedPixel result = ExpandedPixel(alpha) << 48;
    if (alpha == 0) {
        *pixel = (*pixel & 0x0000FFFFFFFFFFFFull) | result;
        return;
    }
    const double d = 1.0 / (double(1u << shift) * alpha);
    for (int lane = 0; lane < 3; ++lane) {
        const float c = float(double(uint32_t(*pixel >> (16 * lane)) & 0xFFFF) * d);
        const float srgb = c <= 0.003130805f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
        result |= ExpandedPixel(uint32_t(lrintf(srgb * float(alpha))) & 255) << (16 * lane);
    }
    *pixel = result;
}
