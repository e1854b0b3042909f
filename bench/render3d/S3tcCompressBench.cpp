// bench/render3d/S3tcCompressBench.cpp
//
// A 2048 x 2048 bitmap compressed to DXT1 and DXT5 by the 3D core's
// single-pass encoder on the calling thread, beside libsquish at its
// fastest setting (the range fit) doing the same. The target is at most
// 1.5 times libsquish's time. The encoder's bands on the job threads are
// measured too, as uploads run them. libsquish may spread an image over
// threads of its own (OpenMP), whose work the calling thread's CPU time
// does not show: its benchmarks count real time, and OMP_NUM_THREADS=1
// compares one thread with one thread.
#include <benchmark/benchmark.h>

#include <squish.h>

#include <memory>
#include <vector>

#include "bench/BenchSmoke.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "render/3d/core/S3tcCompressor.h"

namespace {

int32_t side()
{
    return int32_t(vhbench::smokeOr(2048, 64));
}

// B, G, R, A pixels of a smooth image with edges; the RGBA copy for
// libsquish.
struct Image {
    std::vector<uint32_t> bgra;
    std::vector<uint8_t> rgba;
};

const Image& image()
{
    static const Image made = [] {
        const int32_t n = side();
        Image im;
        im.bgra.resize(size_t(n) * size_t(n));
        im.rgba.resize(im.bgra.size() * 4);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                const size_t i = size_t(y) * size_t(n) + size_t(x);
                const uint8_t r = uint8_t((x + y) / 3), g = uint8_t(((x / 13 + y / 11) & 1) ? 220 : y / 9),
                              b = uint8_t(x / 8), a = uint8_t((x ^ y) & 0xFF);
                im.bgra[i] = uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
                im.rgba[i * 4] = r;
                im.rgba[i * 4 + 1] = g;
                im.rgba[i * 4 + 2] = b;
                im.rgba[i * 4 + 3] = a;
            }
        return im;
    }();
    return made;
}

void ours(benchmark::State& state, int32_t kind, BackgroundThreadManager* jobs)
{
    const Image& im = image();
    const int32_t n = side();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out;
        size_t length = 0;
        S3tcCompressor::compress(
            reinterpret_cast<const uint8_t*>(im.bgra.data()), n, n, n * 4, kind, 0, &out, &length, jobs);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}

void squishOf(benchmark::State& state, int flags)
{
    const Image& im = image();
    const int32_t n = side();
    std::vector<uint8_t> out(size_t(squish::GetStorageRequirements(n, n, flags)));
    for (auto _ : state) {
        squish::CompressImage(im.rgba.data(), n, n, out.data(), flags | squish::kColourRangeFit);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}

void BM_S3tc_Dxt1(benchmark::State& state)
{
    ours(state, S3tcCompressor::kDxt1, nullptr);
}

void BM_S3tc_Dxt5(benchmark::State& state)
{
    ours(state, S3tcCompressor::kDxt5, nullptr);
}

void BM_S3tc_Dxt5_Bands(benchmark::State& state)
{
    static CTGlobals globals;
    static BackgroundThreadManager jobs(&globals);
    ours(state, S3tcCompressor::kDxt5, &jobs);
}

void BM_Squish_Dxt1_RangeFit(benchmark::State& state)
{
    squishOf(state, squish::kDxt1);
}

void BM_Squish_Dxt5_RangeFit(benchmark::State& state)
{
    squishOf(state, squish::kDxt5);
}

BENCHMARK(BM_S3tc_Dxt1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Squish_Dxt1_RangeFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_S3tc_Dxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Squish_Dxt5_RangeFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_S3tc_Dxt5_Bands)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
