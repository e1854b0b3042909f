// bench/video/YuvConvertBench.cpp
//
// A 1280 x 720 4:2:0 picture converted whole to 32-bit pixels by the codec
// handle's table-driven conversion beside libyuv's I420ToARGB (the same
// BT.601 video-range matrix, vector code): one thread each, and ours in
// bands on the player's job threads beside libyuv on one. "ratio" is our
// time / the peer's; "max_difference" is the largest channel difference
// between the two outputs.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"
#include "media/video/frames/PictureBands.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// Camera-like samples: smooth gradients with a little noise.
struct Picture {
    int32_t width = int32_t(vhbench::smokeOr(1280, 64));
    int32_t height = int32_t(vhbench::smokeOr(720, 36));
    std::vector<uint8_t> y, u, v;
    PicturePlanes planes;
    VideoCodecContext handle;

    Picture()
        : y(size_t(width * height))
        , u(size_t(width * height / 4))
        , v(size_t(width * height / 4))
    {
        std::mt19937 random(5);
        for (int32_t row = 0; row < height; ++row)
            for (int32_t x = 0; x < width; ++x)
                y[size_t(row * width + x)] = uint8_t(16 + (x + row) * 219 / (width + height) + random() % 4);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(64 + (i * 7) % 128 + random() % 3);
            v[i] = uint8_t(192 - (i * 5) % 128 - random() % 3);
        }
        planes.y = y.data();
        planes.u = u.data();
        planes.v = v.data();
        handle.converter = YuvToRgbConverter::create(0, false);
        handle.width = width;
        handle.height = height;
        handle.planes = &planes;
        handle.lumaStride = width;
        handle.chromaStride = width / 2;
    }
    ~Picture() { YuvToRgbConverter::destroy(handle.converter); }
};

void compareWithLibyuv(benchmark::State& state, bool banded)
{
    static CTGlobals globals;
    std::unique_ptr<BackgroundThreadManager> threads;
    if (banded)
        threads = std::make_unique<BackgroundThreadManager>(&globals);
    Picture picture;
    const int32_t w = picture.width, h = picture.height;
    std::vector<uint32_t> ours(size_t(w * h)), peer(size_t(w * h));
    auto* pixels = reinterpret_cast<uint8_t*>(ours.data());
    vhbench::compareWithPeer(
        state, int64_t(w) * h,
        [&] {
            benchmark::DoNotOptimize(convertPictureInBands(&picture.handle, pixels, w * 4, threads.get()));
            benchmark::ClobberMemory();
        },
        [&] {
            libyuv::I420ToARGB(picture.y.data(), w, picture.u.data(), w / 2, picture.v.data(), w / 2,
                reinterpret_cast<uint8_t*>(peer.data()), w * 4, w, h);
            benchmark::ClobberMemory();
        });
    int maxDifference = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        for (int shift : { 0, 8, 16 })
            maxDifference = std::max(
                maxDifference, std::abs(int((ours[i] >> shift) & 0xFF) - int((peer[i] >> shift) & 0xFF)));
    state.counters["max_difference"] = maxDifference;
}

void BM_YuvToArgb(benchmark::State& state)
{
    compareWithLibyuv(state, false);
}
BENCHMARK(BM_YuvToArgb)->Unit(benchmark::kMillisecond);

void BM_YuvToArgbBanded(benchmark::State& state)
{
    compareWithLibyuv(state, true);
}
BENCHMARK(BM_YuvToArgbBanded)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
