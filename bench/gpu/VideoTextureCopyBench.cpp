// bench/gpu/VideoTextureCopyBench.cpp: copying decoded YUV 4:2:0 frames
// into a video texture set (the luma plane, and the two chroma planes
// interleaved into one) beside libyuv's I420ToNV12 doing the same
// interleave into a luma plane and an interleaved chroma plane. Each round
// copies one 1280 x 720 frame on both sides.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/gpu/BenchNoise.h"
#include "render/gpu/device/display/VideoTextureSet.h"

#include <benchmark/benchmark.h>
#include <libyuv/convert_from.h>

#include <cstdint>
#include <vector>

namespace {

void BM_CopyYUVFrameIntoTextureSet(benchmark::State& state)
{
    const int32_t w = int32_t(vhbench::smokeOr(1280, 64));
    const int32_t h = int32_t(vhbench::smokeOr(720, 36));
    const int32_t cw = (w + 1) / 2;
    const int32_t ch = (h + 1) / 2;
    const std::vector<uint8_t> luma = vhbench::noise(size_t(w) * h, 2463534242u);
    const std::vector<uint8_t> u = vhbench::noise(size_t(cw) * ch, 88675123u);
    const std::vector<uint8_t> v = vhbench::noise(size_t(cw) * ch, 521288629u);
    VideoTextureSet set(w, h, false);
    if (!set.allocateBuffers(false)) {
        state.SkipWithError("no buffers");
        return;
    }
    const VideoFramePlanes planes { luma.data(), u.data(), v.data(), nullptr };
    std::vector<uint8_t> peerLuma(size_t(w) * h);
    std::vector<uint8_t> peerChroma(size_t(cw) * 2 * ch);
    auto native = [&] {
        set.copyYUVRows(planes, 0, h, w, cw, 0);
        benchmark::DoNotOptimize(set.planes[1].buffer);
    };
    auto peer = [&] {
        libyuv::I420ToNV12(
            luma.data(), w, u.data(), cw, v.data(), cw, peerLuma.data(), w, peerChroma.data(), cw * 2, w, h);
        benchmark::DoNotOptimize(peerChroma.data());
    };
    vhbench::compareWithPeer(state, int64_t(w) * h, native, peer);
}

BENCHMARK(BM_CopyYUVFrameIntoTextureSet)->Unit(benchmark::kMicrosecond);

} // namespace
