// bench/software/FillBench.cpp
//
// The raster's fills and blits beside their peers: full-frame (1024 x 768)
// linear (tilted) and radial gradients beside cairo's; a scaled, rotated bilinear
// bitmap fill, a smoothed portrait with alpha at 1:1 and at half size, a
// large source-over blit and a surface alpha transform beside pixman's.
// Each times ours as the loop and the peer over as many rounds; "ratio" is
// our time / the peer's.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pixman.h>

#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Both frame sides come through smokeOr, and the gradient's radius, centre and work count are
// derived from the returned values, so either size works. The small size, 64 x 48, keeps the 4:3
// shape of 1024 x 768.
int32_t frameWidth()
{
    return int32_t(vhbench::smokeOr(1024, 64));
}
int32_t frameHeight()
{
    return int32_t(vhbench::smokeOr(768, 48));
}

// A fill painted over every row of a locked surface through its callback.
void paintRows(ScanlineRasterizer& raster, RColor& fill, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        // paintSpan is given only an x range, so the row has to be set on the raster first. The
        // fill must already have had buildCache called with this same raster.
        raster.setRow(y);
        fill.paintSpan(&fill, 0, width, true);
    }
}

// Sets up one three-stop gradient twice, as our fill and as a cairo pattern, with the same centre,
// radius and stops, then times both. A change to a stop, the angle or the radius has to be made on
// both sides, or the ratio compares different pictures.
void gradientFrame(benchmark::State& state, bool linear)
{
    initRasterTables();
    const int32_t w = frameWidth(), h = frameHeight();
    MemoryPixelSurface surface(nullptr, nullptr, w, h, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.attach(&surface, nullptr, 1);
    GradientRampKey stops;
    stops.count = 3;
    stops.ratios[1] = 128;
    stops.ratios[2] = 255;
    stops.colours[0] = 0xFFC02000;
    stops.colours[1] = 0xFF40A040;
    stops.colours[2] = 0xFF1020C0;
    RColor fill;
    // The identity matrix only gets the gradient data set up; the sampling steps that place the
    // gradient on the frame are written over it below, before buildCache.
    fill.setGradient(nullptr, linear, 1 << 2, 0, MATRIX::identity(), stops);
    // The linear gradient runs at 30 degrees: a horizontal one is the same on
    // every row, and the peer copies such a row instead of computing it, so
    // the two would not do the same work. Both frames agree within 1 a
    // channel (the radial within 2).
    const double radius = w / 3.0, k = 16384.0 * 256.0 / radius;
    const double cosine = linear ? std::cos(M_PI / 6) : 1.0, sine = linear ? std::sin(M_PI / 6) : 0.0;
    // The steps a, c and d carry eight more fraction bits than the offsets tx and ty, hence the
    // extra 256. At w = 1024 the radius is 341.33, k is 12288 and a radial step is 3145728 a
    // pixel, so one radius comes to 2^30 and still fits an int32_t. The 0.5 samples pixel centres:
    // at x = 512 the steps give 1610612736 and tx * 256 gives -1609039872, leaving 1572864, half a
    // pixel's step right of the centre.
    GradientSampling& m = fill.gradientData()->sampling;
    m.a = int32_t(k * 256.0 * cosine);
    m.c = int32_t(k * 256.0 * sine);
    m.d = int32_t(k * 256.0);
    m.tx = int32_t(k * ((0.5 - w / 2.0) * cosine + (0.5 - h / 2.0) * sine));
    m.ty = int32_t(k * (0.5 - h / 2.0));
    // Built after the sampling is replaced, so the cache is prepared from the final values.
    fill.buildCache(&raster);

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(target);
    // The linear ramp spans two radii, from one side of the centre to the other, while the radial
    // one spans a single radius outwards. At 1024 x 768 the linear axis runs from about (216, 213)
    // to (808, 555).
    cairo_pattern_t* pattern = linear
        ? cairo_pattern_create_linear(w / 2.0 - radius * cosine, h / 2.0 - radius * sine,
            w / 2.0 + radius * cosine, h / 2.0 + radius * sine)
        : cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, radius);
    cairo_pattern_add_color_stop_rgb(pattern, 0, 0xC0 / 255.0, 0x20 / 255.0, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 128 / 255.0, 0x40 / 255.0, 0xA0 / 255.0, 0x40 / 255.0);
    cairo_pattern_add_color_stop_rgb(pattern, 1, 0x10 / 255.0, 0x20 / 255.0, 0xC0 / 255.0);
    // The ramp ends inside the frame, so the extend mode decides many of its pixels; cairo's
    // default for gradients would hold the end colour instead. A corner of the 1024 x 768 frame is
    // 640 pixels from the centre, 1.875 radii, which reflects back to 0.125 of the radial ramp.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REFLECT);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr, pattern);

    vhbench::compareWithPeer(
        state, int64_t(w) * h, [&] { paintRows(raster, fill, w, h); },
        [&] {
            cairo_paint(cr);
            cairo_surface_flush(target);
        });
    fill.freeCache();
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    surface.unlock();
}

void BM_GradientFrame(benchmark::State& state)
{
    // The argument is named "radial", so 0 selects the linear gradient and 1 the radial one.
    gradientFrame(state, state.range(0) == 0);
}
BENCHMARK(BM_GradientFrame)->Arg(0)->Arg(1)->ArgName("radial");

// Makes premultiplied ARGB pixels, about a quarter of them opaque. The generator is seeded by the
// caller, so a benchmark gets the same pixels on each run.
std::vector<uint32_t> randomPixels(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(n);
    for (uint32_t& p : pixels) {
        const uint32_t alpha = random() % 4 == 0 ? 255 : random() % 256;
        // A premultiplied channel may not exceed its alpha: with alpha 128 the channels fall in 0
        // to 128, and with alpha 0 they are all 0.
        auto c = [&] { return uint32_t(random() % (alpha + 1)); };
        p = alpha << 24 | c() << 16 | c() << 8 | c();
    }
    return pixels;
}

void BM_RotatedBilinearBitmapFill(benchmark::State& state)
{
    initRasterTables();
    const int32_t w = frameWidth(), h = frameHeight();
    const int32_t sw = 512, sh = 512;
    SBitmapCore core;
    core.setup(SBitmapCore::kFormat32, sw, sh);
    core.setTransparent(false);
    core.lockBits(true);
    std::vector<uint32_t> source = randomPixels(size_t(sw) * sh, 3);
    for (uint32_t& p : source)
        p |= 0xFF000000u; // opaque: the fill paints, no compositing
    // A single copy for the whole image relies on the core's rows lying exactly sw * 4 bytes
    // apart.
    std::memcpy(core.getPixelBuffer(), source.data(), source.size() * 4);
    core.unlockBits();

    MemoryPixelSurface surface(nullptr, nullptr, w, h, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.attach(&surface, nullptr, 1);
    raster.setQualityFlags(1);
    const double angle = 0.5, scale = 0.45;
    // Maps destination pixels to source pixels in 16.16 fixed point, so a scale of 0.45 enlarges
    // the bitmap about 2.2 times. Here a is 25881 and b is 14139, and destination (0, 0) reads
    // source (100, 20).
    MATRIX m;
    m.a = int32_t(std::lround(scale * std::cos(angle) * 65536));
    m.b = int32_t(std::lround(scale * std::sin(angle) * 65536));
    m.c = -m.b;
    m.d = m.a;
    m.tx = 100 << 16;
    m.ty = 20 << 16;
    RColor fill;
    fill.setBitmap(nullptr, &core, m, 0, true);
    fill.buildCache(&raster);

    std::vector<uint32_t> peerOut(size_t(w) * h);
    // pixman works directly on the vectors' memory and does not free it, so source and peerOut
    // must outlive the two images and must not be resized.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, source.data(), sw * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, peerOut.data(), w * 4);
    // pixman's matrix is written by rows, x' = a x + c y + tx, so c sits beside a and b beside d.
    // Its numbers are 16.16 as well and need no conversion.
    pixman_transform_t transform = { { { m.a, m.c, m.tx }, { m.b, m.d, m.ty }, { 0, 0, pixman_fixed_1 } } };
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The frame reads beyond the 512 x 512 source: at full size the bottom left corner maps to x
    // of about -65 and the bottom right to y of about 544. Without repeating, pixman would fetch
    // transparent pixels there.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);

    vhbench::compareWithPeer(
        state, int64_t(w) * h, [&] { paintRows(raster, fill, w, h); },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h); });
    fill.freeCache();
    pixman_image_unref(src);
    pixman_image_unref(dst);
    surface.unlock();
}
BENCHMARK(BM_RotatedBilinearBitmapFill);

// A 93-pixel portrait with alpha, smoothed and clamped, composited over a
// row span as the raster does for each row it covers: at 1:1 from a whole
// pixel (half = 0) and at half size (half = 1), the thumbnails' two cases;
// beside pixman compositing it over with its bilinear filter.
void BM_PortraitBitmapFill(benchmark::State& state)
{
    initRasterTables();
    const bool half = state.range(0) != 0;
    // Half size rounds up, so 93 becomes 47 and the last source column and row are still reached:
    // destination pixel 46 steps to source 92.
    const int32_t side = 93, drawn = half ? (side + 1) / 2 : side;
    SBitmapCore core;
    core.setup(SBitmapCore::kFormat32, side, side);
    core.setTransparent(true);
    core.lockBits(true);
    std::vector<uint32_t> source = randomPixels(size_t(side) * side, 5);
    std::memcpy(core.getPixelBuffer(), source.data(), source.size() * 4);
    core.unlockBits();

    const int32_t left = 20, top = 12, w = left + drawn + 4, h = top + drawn;
    MemoryPixelSurface surface(nullptr, nullptr, w, h, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.attach(&surface, nullptr, 1);
    raster.setQualityFlags(1);
    // Destination pixels to source pixels.
    MATRIX m;
    m.a = m.d = half ? 0x20000 : 0x10000;
    m.b = m.c = 0;
    // Moves the portrait's first pixel to (left, top). At half size tx is -20 * 0x20000, so
    // destination x = 20 reads source x = 0.
    m.tx = -left * m.a;
    m.ty = -top * m.d;
    RColor fill;
    fill.setBitmap(nullptr, &core, m, BitmapFillData::kClamp, true);
    fill.buildCache(&raster);
    // Holds just the drawn columns, its first entry standing for x = left, and starts from the
    // same opaque colour as the peer's pixels. It is not refilled between rows or rounds, so each
    // row composites over what the previous one left.
    std::vector<IPixel> span(size_t(drawn), unpackPixel(0xFF204060u));

    std::vector<uint32_t> peerOut(size_t(w) * h, 0xFF204060u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, source.data(), side * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, peerOut.data(), w * 4);
    // No translation here, unlike in our matrix: the composite call passes left and top as the
    // destination origin, and pixman counts source positions from there.
    pixman_transform_t transform = { { { m.a, 0, 0 }, { 0, m.d, 0 }, { 0, 0, pixman_fixed_1 } } };
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // At half size the last pixel's centre, 46.5, maps to 93.0, the image's very edge, where the
    // bilinear filter also needs a neighbour outside. Padding repeats the edge pixel, matching the
    // clamp on our fill.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);

    vhbench::compareWithPeer(
        state, int64_t(drawn) * drawn,
        [&] {
            for (int32_t y = top; y < top + drawn; ++y) {
                raster.setRow(y);
                fill.compositeSpan(&fill, left, left + drawn, span.data());
            }
            benchmark::DoNotOptimize(span.data());
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, left, top, drawn, drawn);
        });
    fill.freeCache();
    pixman_image_unref(src);
    pixman_image_unref(dst);
    surface.unlock();
}
BENCHMARK(BM_PortraitBitmapFill)->Arg(0)->Arg(1)->ArgName("half");

// Copies tightly packed pixels in, and needs at least width * height of them. The surface is
// unlocked again on return, so a caller that reads its pixels has to lock it itself.
void fillSurface(PixelSurface& surface, const std::vector<uint32_t>& pixels)
{
    surface.lock(nullptr);
    // Goes row by row because the surface's row stride is its own and need not equal width * 4.
    for (int32_t y = 0; y < surface.height(); ++y)
        std::memcpy(surface.getPixels() + y * surface.getRowBytes(),
            pixels.data() + size_t(y) * surface.width(), size_t(surface.width()) * 4);
    surface.unlock();
}

void BM_LargeBlitOver(benchmark::State& state)
{
    const int32_t w = frameWidth(), h = frameHeight();
    std::vector<uint32_t> src = randomPixels(size_t(w) * h, 1);
    std::vector<uint32_t> dstPixels = randomPixels(size_t(w) * h, 2);
    MemoryPixelSurface source(nullptr, nullptr, w, h, kSurface32Premultiplied);
    MemoryPixelSurface target(nullptr, nullptr, w, h, kSurface32Premultiplied);
    fillSurface(source, src);
    fillSurface(target, dstPixels);
    BlitSource from;
    from.initFromSurface(&source);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, src.data(), w * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dstPixels.data(), w * 4);
    auto ours = [&] {
        // The rectangle lists both x bounds before both y bounds, { 0, w, 0, h }, not two corners.
        blitPixels(from, &target, { 0, w, 0, h }, { 0, 0 }, nullptr, nullptr, false, nullptr, nullptr);
    };
    // The hash is taken after exactly one blit. Each further blit composites onto the previous
    // result, so a hash taken after the timed rounds would depend on how many were run.
    ours();
    target.lock(nullptr);
    vhbench::recordOutputHash(state,
        vhbench::outputHash(target.getPixels(), size_t(w) * 4, size_t(h), size_t(target.getRowBytes())));
    target.unlock();
    vhbench::compareWithPeer(state, int64_t(w) * h, ours,
        [&] { pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h); });
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_LargeBlitOver);

// Alpha times 255/256: our surface colour transform beside pixman's IN with
// a solid source of that alpha (close to 1, so repeated rounds keep the
// pixels from fading to nothing).
void BM_SurfaceAlphaTransform(benchmark::State& state)
{
    const int32_t w = frameWidth(), h = frameHeight();
    std::vector<uint32_t> pixels = randomPixels(size_t(w) * h, 4);
    MemoryPixelSurface surface(nullptr, nullptr, w, h, kSurface32Premultiplied);
    fillSurface(surface, pixels);
    ColorTransform cx;
    cx.alphaMultiplier = 255;
    // Has to follow the change to the multiplier, since the flags are brought up to date from the
    // transform's values.
    cx.updateFlags();
    // The peer changes the vector in place while the surface holds its own copy, so neither side's
    // repeated rounds alter the other's pixels.
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
    const pixman_color_t nearlyOpaque = { 0, 0, 0, 0xFF00 };
    pixman_image_t* solid = pixman_image_create_solid_fill(&nearlyOpaque);
    vhbench::compareWithPeer(
        state, int64_t(w) * h,
        [&] {
            applyColorTransformToSurface(&surface, { 0, w, 0, h }, cx, nullptr);
        },
        [&] { pixman_image_composite32(PIXMAN_OP_IN, solid, nullptr, d, 0, 0, 0, 0, 0, 0, w, h); });
    pixman_image_unref(solid);
    pixman_image_unref(d);
}
BENCHMARK(BM_SurfaceAlphaTransform);

} // namespace
