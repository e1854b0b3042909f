// bench/stream/YuvPlanesConvertBench.cpp
//
// A 640 x 480 4:2:0 picture as a stream's decoder hands it out (YUVPlanes
// copied out of the codec's planes) converted whole to 32-bit pixels by
// its cached converter, beside libswscale's YUV420P to BGRA conversion of
// the same planes at the same size (BT.601 video range, one thread each).
// "ratio" is our time / the peer's; "max_difference" is the largest
// channel difference between the two outputs.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "media/stream/decode/YUVPlanes.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

void BM_YuvPlanesToArgb(benchmark::State& state)
{
    const int32_t w = int32_t(vhbench::smokeOr(640, 64));
    const int32_t h = int32_t(vhbench::smokeOr(480, 48));
    std::vector<uint8_t> y(size_t(w * h)), u(size_t(w * h / 4)), v(size_t(w * h / 4));
    std::mt19937 random(11);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t x = 0; x < w; ++x)
            y[size_t(row * w + x)] = uint8_t(16 + (x + row) * 219 / (w + h) + random() % 4);
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = uint8_t(64 + (i * 7) % 128 + random() % 3);
        v[i] = uint8_t(192 - (i * 5) % 128 - random() % 3);
    }
    YUVPlanes planes;
    planes.copyFrom(CodecPicture { y.data(), u.data(), v.data(), nullptr, w, w / 2, 0, w, h }, 0, 0);
    planes.setColorSpace(0, 0);
    std::vector<uint32_t> ours(size_t(w * h)), peer(size_t(w * h));

    SwsContext* scaler = sws_getContext(
        w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* sources[3] = { planes.planes[0], planes.planes[1], planes.planes[2] };
    const int sourceStrides[3] = { planes.pitches[0], planes.pitches[1], planes.pitches[2] };
    uint8_t* destination[1] = { reinterpret_cast<uint8_t*>(peer.data()) };
    const int destinationStride[1] = { w * 4 };
    vhbench::compareWithPeer(
        state, int64_t(w) * h,
        [&] {
            benchmark::DoNotOptimize(planes.convertToArgb(ours.data(), w));
            benchmark::ClobberMemory();
        },
        [&] {
            sws_scale(scaler, sources, sourceStrides, 0, h, destination, destinationStride);
            benchmark::ClobberMemory();
        });
    sws_freeContext(scaler);
    int maxDifference = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        for (int shift : { 0, 8, 16 })
            maxDifference = std::max(
                maxDifference, std::abs(int((ours[i] >> shift) & 0xFF) - int((peer[i] >> shift) & 0xFF)));
    state.counters["max_difference"] = maxDifference;
}
BENCHMARK(BM_YuvPlanesToArgb)->Unit(benchmark::kMillisecond);

} // namespace
