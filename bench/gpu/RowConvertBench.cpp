// bench/gpu/RowConvertBench.cpp: the texture upload's row converters and
// nearest-neighbour resampling beside pixman converting and scaling the
// same rows. Each round converts one 1024 x 256 image (or halves a
// 2048 x 512 one) between the same pixel layouts on both sides.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/gpu/BenchNoise.h"
#include "render/gpu/renderer/PixelRowConverter.h"
#include "render/gpu/renderer/RowServices.h"
#include "render/gpu/renderer/TextureFormats.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

namespace {

struct Layout {
    int32_t format; // the converter's
    pixman_format_code_t peer;
    int32_t bytesPerPixel;
};

// source layout into destination layout, w x h at scale 1 or 1/2.
void convertRows(benchmark::State& state, Layout from, Layout to, int32_t w, int32_t h, bool half)
{
    const int32_t dw = half ? w / 2 : w;
    const int32_t dh = half ? h / 2 : h;
    std::vector<uint8_t> source = vhbench::noise(size_t(w) * h * size_t(from.bytesPerPixel));
    std::vector<uint8_t> ours(size_t(dw) * dh * size_t(to.bytesPerPixel));
    std::vector<uint8_t> theirs(ours.size());
    auto native = [&] {
        auto reader = makePixelRowConverter(
            from.format, source.data(), uint32_t(w * from.bytesPerPixel), uint32_t(w), uint32_t(h));
        auto writer = makePixelRowConverter(
            to.format, ours.data(), uint32_t(dw * to.bytesPerPixel), uint32_t(dw), uint32_t(dh));
        resampleRows(*reader, *writer);
        benchmark::DoNotOptimize(ours.data());
    };
    pixman_image_t* src = pixman_image_create_bits(
        from.peer, w, h, reinterpret_cast<uint32_t*>(source.data()), w * from.bytesPerPixel);
    pixman_image_t* dst = pixman_image_create_bits(
        to.peer, dw, dh, reinterpret_cast<uint32_t*>(theirs.data()), dw * to.bytesPerPixel);
    if (half) {
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
        pixman_image_set_transform(src, &scale);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    auto peer = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, dw, dh);
        benchmark::DoNotOptimize(theirs.data());
    };
    vhbench::compareWithPeer(state, int64_t(dw) * dh, native, peer);
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

// Bytes B, G, R, A in memory are pixman's a8r8g8b8 on this host; R, G, B, A
// its a8b8g8r8.
const Layout kBGRA { kFormatBGRA, PIXMAN_a8r8g8b8, 4 };
const Layout kRGBA { kFormatRGBA, PIXMAN_a8b8g8r8, 4 };
const Layout kRGB565 { kFormatRGB565, PIXMAN_r5g6b5, 2 };
// pixman has no alpha-last 4-4-4-4: its alpha-first one takes the same work.
const Layout kRGBA4444 { kFormatRGBA4444, PIXMAN_a4b4g4r4, 2 };

int32_t side(int32_t full)
{
    return int32_t(vhbench::smokeOr(full, 64));
}

void BM_ConvertBGRAToRGBA(benchmark::State& state)
{
    convertRows(state, kBGRA, kRGBA, side(1024), side(256), false);
}

void BM_Convert565ToRGBA(benchmark::State& state)
{
    convertRows(state, kRGB565, kRGBA, side(1024), side(256), false);
}

// Ours dithers before dropping to four bits; pixman only truncates.
void BM_ConvertRGBATo4444(benchmark::State& state)
{
    convertRows(state, kRGBA, kRGBA4444, side(1024), side(256), false);
}

void BM_ResampleHalfBGRA(benchmark::State& state)
{
    convertRows(state, kBGRA, kBGRA, side(2048), side(512), true);
}

BENCHMARK(BM_ConvertBGRAToRGBA)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert565ToRGBA)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertRGBATo4444)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResampleHalfBGRA)->Unit(benchmark::kMicrosecond);

} // namespace
