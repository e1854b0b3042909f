// bench/bitmap/FilterBench.cpp
//
// The software filters beside pixman, in milliseconds per megapixel of
// output. Blur: our box blur at radii 2, 8, 32 and 128 with 1 to 3 passes,
// on premultiplied 32-bit pixels (the blur filter's apply) and on an 8-bit
// mask (the shadow family's passes), beside pixman's box convolution run as
// a row pass and a column pass per pass. Drop shadow and glow: ours beside
// pixman blurring the object's alpha, compositing the colour through it
// OVER the destination at the offset, and the object OVER that. Counters:
// "ms_mp" ours, "peer_ms_mp" pixman's, "ratio" ours / pixman's.
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "bench/bitmap/FilterBenchSupport.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/BoxBlur.h"
#include "render/bitmap/filters/FilterGeometry.h"

#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace filterbench;

// pixman's box blur of width r over an image, pass after pass between two
// images of the same format. Its separable convolution filter evaluates the
// whole product kernel at every pixel (r x r taps), so each pass runs as a
// row kernel (r x 1) and then a column kernel (1 x r), as any separable blur
// is run: 2r taps per pixel, the same result within one unit of rounding.
struct PixmanBlur {
    struct Kernel {
        pixman_fixed_t* params = nullptr;
        int count = 0;
        Kernel(double rx, double ry)
        {
            params = pixman_filter_create_separable_convolution(&count, pixman_double_to_fixed(rx),
                pixman_double_to_fixed(ry), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX,
                PIXMAN_KERNEL_BOX, 0, 0);
        }
        ~Kernel() { free(params); }
        Kernel(const Kernel&) = delete;
        Kernel& operator=(const Kernel&) = delete;
        void apply(pixman_image_t* from, pixman_image_t* to, int w, int h) const
        {
            pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
            pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, w, h);
            pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
    };
    Kernel rows, columns;
    explicit PixmanBlur(double r)
        : rows(r, 1)
        , columns(1, r)
    {
    }
    // Blurs a (through b) passes times.
    void run(pixman_image_t* a, pixman_image_t* b, int passes, int w, int h) const
    {
        for (int p = 0; p < passes; ++p) {
            rows.apply(a, b, w, h);
            columns.apply(b, a, w, h);
        }
    }
};

void BM_Blur32(benchmark::State& state)
{
    const int w = side(), h = side();
    // pixman's kernel grows with the radius: smoke runs keep it small.
    const double radius = double(vhbench::smokeOr(state.range(0), 2));
    const int passes = int(state.range(1));
    std::vector<uint32_t> px = objectPixels(w, h);
    auto src = surfaceOf(px, w, h);
    SBlurFilter blur;
    blur.blurX = blur.blurY = radius;
    blur.quality = passes;
    SurfaceRect out;
    const SurfaceRect bounds { 0, w, 0, h };
    blur.generateRect(bounds, bounds, &out, 1, {});
    int32_t ex, ey;
    blurMargins(blur, {}, &ex, &ey);
    auto dst = std::make_unique<MemoryPixelSurface>(
        nullptr, nullptr, rectWidth(out), rectHeight(out), kSurface32Premultiplied);
    const SurfaceRect dstRect { -ex, rectWidth(out) - ex, -ey, rectHeight(out) - ey };

    std::vector<uint32_t> a(size_t(rectWidth(out)) * rectHeight(out)), b(a.size());
    pixman_image_t* pa = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, rectWidth(out), rectHeight(out), a.data(), rectWidth(out) * 4);
    pixman_image_t* pb = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, rectWidth(out), rectHeight(out), b.data(), rectWidth(out) * 4);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, px.data(), w * 4);
    const PixmanBlur peer(radius);
    const double mp = double(rectWidth(out)) * rectHeight(out) / 1e6;
    timeBeside(
        state, mp,
        [&] { benchmark::DoNotOptimize(blur.apply(src.get(), bounds, dst.get(), dstRect, bounds, {}, {})); },
        [&] {
            std::fill(a.begin(), a.end(), 0u);
            pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pa, 0, 0, 0, 0, ex, ey, w, h);
            peer.run(pa, pb, passes, rectWidth(out), rectHeight(out));
        });
    pixman_image_unref(pa);
    pixman_image_unref(pb);
    pixman_image_unref(ps);
}

void BM_BlurMask(benchmark::State& state)
{
    const int w = side(), h = side();
    // pixman's kernel grows with the radius: smoke runs keep it small.
    const double radius = double(vhbench::smokeOr(state.range(0), 2));
    const int passes = int(state.range(1));
    const std::vector<uint32_t> px = objectPixels(w, h);
    // pixman wants 4-byte strides; the side is a multiple of 4.
    std::vector<uint8_t> mask(size_t(w) * h), scratch(mask.size()), other(mask.size());
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint8_t(px[i] >> 24);
    const std::vector<uint8_t> original = mask;
    pixman_image_t* pa
        = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(mask.data()), w);
    pixman_image_t* pb
        = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(other.data()), w);
    const PixmanBlur peer(radius);
    timeBeside(
        state, double(w) * h / 1e6,
        [&] {
            blurRows8(mask.data(), w, h, w, scratch.data(), h, passes, radius);
            blurRows8(scratch.data(), h, w, h, mask.data(), w, passes, radius);
            benchmark::DoNotOptimize(mask.data());
        },
        [&] { peer.run(pa, pb, passes, w, h); });
    pixman_image_unref(pa);
    pixman_image_unref(pb);
}

// A shadow-family filter beside pixman: alpha, blur, colour through the
// blurred alpha at the offset, the object over.
void shadowBeside(benchmark::State& state, const SDropShadowFilter& f)
{
    const int w = side(), h = side();
    std::vector<uint32_t> px = objectPixels(w, h);
    auto src = surfaceOf(px, w, h);
    const SurfaceRect bounds { 0, w, 0, h };
    SurfaceRect out, probe;
    f.generateRect(bounds, bounds, &out, 1, {});
    f.generateRect(bounds, { 0, 100, 0, 100 }, &probe, 1, {});
    const int ow = rectWidth(out), oh = rectHeight(out);
    auto dst = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, ow, oh, kSurface32Premultiplied);
    const SurfaceRect dstRect { probe.xmin, ow + probe.xmin, probe.ymin, oh + probe.ymin };
    const ShadowGeometry g = shadowGeometry(f, {});

    const int mw = (ow + 3) & ~3;
    std::vector<uint8_t> alpha(size_t(mw) * oh), other(alpha.size());
    std::vector<uint32_t> target(size_t(ow) * oh);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, px.data(), w * 4);
    pixman_image_t* pa
        = pixman_image_create_bits(PIXMAN_a8, mw, oh, reinterpret_cast<uint32_t*>(alpha.data()), mw);
    pixman_image_t* pb
        = pixman_image_create_bits(PIXMAN_a8, mw, oh, reinterpret_cast<uint32_t*>(other.data()), mw);
    pixman_image_t* pt = pixman_image_create_bits(PIXMAN_a8r8g8b8, ow, oh, target.data(), ow * 4);
    const uint32_t c = f.color;
    pixman_color_t colour { uint16_t(((c >> 16) & 0xFF) * 257), uint16_t(((c >> 8) & 0xFF) * 257),
        uint16_t((c & 0xFF) * 257), uint16_t((c >> 24) * 257) };
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    const PixmanBlur peer(std::max(g.bx, 1.0));
    const int ox = -out.xmin, oy = -out.ymin;
    timeBeside(
        state, double(ow) * oh / 1e6,
        [&] { benchmark::DoNotOptimize(f.apply(src.get(), bounds, dst.get(), dstRect, bounds, {}, {})); },
        [&] {
            std::fill(alpha.begin(), alpha.end(), 0);
            pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pa, 0, 0, 0, 0, ox, oy, w, h);
            peer.run(pa, pb, f.quality, ow, oh);
            std::fill(target.begin(), target.end(), 0u);
            pixman_image_composite32(PIXMAN_OP_OVER, solid, pa, pt, 0, 0, 0, 0, g.dx, g.dy, ow, oh);
            pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pt, 0, 0, 0, 0, ox, oy, w, h);
        });
    for (pixman_image_t* i : { ps, pa, pb, pt, solid })
        pixman_image_unref(i);
}

void BM_DropShadow(benchmark::State& state)
{
    SDropShadowFilter shadow;
    shadow.quality = int32_t(state.range(0));
    shadow.blurX = shadow.blurY = 8;
    shadowBeside(state, shadow);
}

void BM_Glow(benchmark::State& state)
{
    SGlowFilter glow;
    glow.quality = int32_t(state.range(0));
    glow.blurX = glow.blurY = 8;
    shadowBeside(state, glow);
}

void radiiAndPasses(benchmark::internal::Benchmark* b)
{
    for (int radius : { 2, 8, 32, 128 })
        for (int passes : { 1, 2, 3 })
            b->Args({ radius, passes });
}

BENCHMARK(BM_Blur32)->Apply(radiiAndPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurMask)->Apply(radiiAndPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropShadow)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glow)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
