// render/software/raster/RasterTables.cpp
#include "render/software/raster/RasterTables.h"

#include "platform/ios/ProcessorCount.h"
#include "render/bitmap/core/PixelFetch.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/BlitSpans.h"
#include "render/software/raster/GradientFill.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Fills one shared set of reciprocal tables and per-format run functions, and implements those
// functions. initRasterTables has to run before rasterTables is read, since the getter returns the
// object without building it. The span writers, fillers and readers all get their row memory from
// rowSpan, which refuses a run it can't place, so a refused write draws nothing and a refused read
// yields zeros. The two whole-array converters at the end work on plain memory without that check.
const uint8_t kDitherMatrix[4][4] = {
    { 7, 0, 5, 1 },
    { 2, 6, 4, 3 },
    { 4, 3, 7, 2 },
    { 0, 6, 1, 5 },
};

namespace {

RasterTables g_tables;
std::once_flag g_tablesBuilt;

void buildTables()
{
    RasterTables& t = g_tables;
    // Entry 0 is set by hand because the loop would divide by zero. The others are 255 / i in
    // 256ths, truncated: i = 128 gives 510, about 1.99.
    t.reciprocal255[0] = 0;
    for (uint32_t i = 1; i < 256; ++i)
        t.reciprocal255[i] = 65280 / i;
    t.reciprocal24[0] = 0;
    t.reciprocalFloat[0] = 0.0f;
    // 512 is included because setUpActiveEdge caps a quadratic's steps at 512 and indexes both
    // tables with that count.
    for (uint32_t i = 1; i <= 512; ++i) {
        t.reciprocal24[i] = 0x1000000u / i;
        t.reciprocalFloat[i] = 1.0f / float(i);
    }
    // Indexed by destination format. The two 32-bit formats share their functions and differ only
    // through the opaque argument and the raster's own state.
    t.writeSpan[0] = writeSpan555;
    t.writeSpan[1] = writeSpan32;
    t.writeSpan[2] = writeSpan32;
    t.fillSpan[0] = fillSpan555;
    t.fillSpan[1] = fillSpan32;
    t.fillSpan[2] = fillSpan32;
    t.readSpan[0] = readSpan555;
    t.readSpan[1] = readSpan32;
    t.readSpan[2] = readSpan32;
    t.workerCount = std::min(processorCount(), int(ScanlineRasterizer::kMaxBands));
}

// The destination pixels [x0, x1) of the raster's current row, or null
// when the run would leave the mapped memory.
template <typename Pixel> Pixel* rowSpan(ScanlineRasterizer* raster, int32_t x0, int32_t x1)
{
    uint8_t* row = raster->rowPixels();
    // A bad run is refused whole, never clipped, so callers need only test for null.
    if (!row || x1 <= x0 || x0 < 0)
        return nullptr;
    Pixel* first = reinterpret_cast<Pixel*>(row) + x0;
    uint8_t* limit = raster->pixelLimit();
    // The limit is exclusive: a run ending exactly on it passes. A null limit turns this check
    // off.
    if (limit && reinterpret_cast<uint8_t*>(first + (x1 - x0)) > limit)
        return nullptr;
    return first;
}

} // namespace

void initRasterTables()
{
    // Only the table build is guarded; the installs after it are repeated on each call.
    std::call_once(g_tablesBuilt, buildTables);
    installBlitSpanFunctions();
    // The player's ramp cache builds its ramps through the rasteriser.
    GradRampHashTable::setBuilder(buildGradientRamp);
}

const RasterTables& rasterTables()
{
    return g_tables;
}

int32_t rasterWorkerCount()
{
    return ScanlineRasterizer::kMaxBands;
}

void writeSpan555(ScanlineRasterizer* raster, int32_t x0, int32_t x1, const IPixel* span, bool)
{
    uint16_t* out = rowSpan<uint16_t>(raster, x0, x1);
    if (!out)
        return;
    // Row and column come from destination coordinates, not from the run's start, so adjoining
    // runs continue one pattern without a seam.
    const int32_t row = raster->rowIndex() & 3;
    for (int32_t x = x0; x < x1; ++x, ++span) {
        const IPixel p = *span;
        if (raster->dither()) {
            // A channel of 100 becomes 13 where d is 7 (107 >> 3) and 12 where d is 0. 255 + 7
            // would give 32, hence the saturation in ditherChannel.
            const uint32_t d = kDitherMatrix[row][x & 3];
            *out++ = uint16_t(ditherChannel(pixelRed(p), d) << 10 | ditherChannel(pixelGreen(p), d) << 5
                | ditherChannel(pixelBlue(p), d));
        } else {
            *out++ = uint16_t(((pixelGreen(p) & 0xff) >> 3) << 5 | ((pixelRed(p) & 0xff) >> 3) << 10
                | ((pixelBlue(p) & 0xff) >> 3));
        }
    }
}

void writeSpan32(ScanlineRasterizer* raster, int32_t x0, int32_t x1, const IPixel* span, bool opaque)
{
    uint32_t* out = rowSpan<uint32_t>(raster, x0, x1);
    if (!out)
        return;
    // ORed into each packed pixel, this forces the top byte to 255; otherwise the span's own alpha
    // stands.
    const uint32_t alphaBits = opaque ? 0xff000000u : 0;
    int32_t n = x1 - x0;
#if defined(__SSE2__)
    // Four pixels a step: each lane's low byte (the mask keeps the pack
    // from saturating) is the packed pixel's byte.
    const __m128i low = _mm_set1_epi16(0xff);
    const __m128i bits = _mm_set1_epi32(int32_t(alphaBits));
    // The loads and the store are unaligned, so a run may start at any x.
    for (; n >= 4; n -= 4, span += 4, out += 4) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(span)), low);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(span + 2)), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_packus_epi16(a, b), bits));
    }
#endif
    // Takes the last 0 to 3 pixels after the vector loop, or the whole run without SSE2.
    for (; n > 0; --n)
        *out++ = packPixel(*span++) | alphaBits;
}

void writeColour32(ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel colour)
{
    uint32_t* out = rowSpan<uint32_t>(raster, x0, x1);
    if (out)
        fillWords32(out, size_t(x1 - x0), packPixel(colour));
}

void fillSpan555(RColor* fill, int32_t x0, int32_t x1, bool)
{
    ScanlineRasterizer* raster = fill->raster;
    uint16_t* out = raster ? rowSpan<uint16_t>(raster, x0, x1) : nullptr;
    const RColor::SolidData* data = fill->solidData();
    if (!out || !data)
        return;
    // The colour is already dithered into four pixels per row, so filling is a lookup: x from 6 to
    // 8 takes columns 2, 3 and 0.
    const uint16_t* pattern = data->dither[raster->rowIndex() & 3];
    for (int32_t x = x0; x < x1; ++x)
        *out++ = pattern[x & 3];
}

void fillSpan32(RColor* fill, int32_t x0, int32_t x1, bool opaque)
{
    ScanlineRasterizer* raster = fill->raster;
    uint32_t* out = raster ? rowSpan<uint32_t>(raster, x0, x1) : nullptr;
    const RColor::SolidData* data = fill->solidData();
    if (!out || !data)
        return;
    const uint32_t value = data->packed | (opaque ? 0xff000000u : 0);
    fillWords32(out, size_t(x1 - x0), value);
}

void readSpan555(ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel* out)
{
    const uint16_t* in = rowSpan<uint16_t>(raster, x0, x1);
    if (!in) {
        // The caller's buffer is cleared so that it never blends with stale pixels. The max keeps
        // a reversed range from becoming a huge size.
        std::memset(out, 0, sizeof(IPixel) * size_t(std::max(x1 - x0, 0)));
        return;
    }
    const uint8_t* e = kExpand5;
    for (int32_t n = x1 - x0; n > 0; --n) {
        const uint32_t v = *in++;
        *out++ = makePixel(e[(v >> 10) & 31], e[(v >> 5) & 31], e[v & 31], 255);
    }
}

void readSpan32(ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel* out)
{
    const uint32_t* in = rowSpan<uint32_t>(raster, x0, x1);
    if (!in) {
        std::memset(out, 0, sizeof(IPixel) * size_t(std::max(x1 - x0, 0)));
        return;
    }
    // A premultiplied surface keeps its stored alpha even when the raster asks for opaque
    // read-back.
    const bool forceOpaque = raster->readBackOpaque() && raster->pixelFormat() != kSurface32Premultiplied;
    for (int32_t n = x1 - x0; n > 0; --n)
        *out++ = unpackPixel(forceOpaque ? (*in++ | 0xff000000u) : *in++);
}

void spanNoOp(RColor*, int32_t, int32_t, bool)
{
}

// Both arrays must hold count pixels; a count of zero or less does nothing.
void unpackPixels(const uint32_t* src, IPixel* dst, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = unpackPixel(src[i]);
}

void packPixels(const IPixel* src, uint32_t* dst, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = packPixel(src[i]);
}
