// bench/bitmap/FilterBenchSupport.h: what the filter benchmarks share:
// the side of their images, a soft-edged test object, its surface, and the
// timing of ours beside a peer in milliseconds per megapixel of output
// (counters "ms_mp", "peer_ms_mp" and "ratio", ours / the peer's).
#pragma once

#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "render/bitmap/core/PixelSurface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace filterbench {

inline int side()
{
    return int(vhbench::smokeOr(512, 32));
}

// Times ours as the loop, then pixman over as many rounds, or fewer (at
// least one) once it has run for two seconds: its kernels' cost grows with
// the radius.
template <class Ours, class Peer>
inline void timeBeside(benchmark::State& state, double megapixels, Ours&& ours, Peer&& peer)
{
    using Clock = std::chrono::steady_clock;
    int64_t rounds = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        ours();
        ++rounds;
    }
    const double oursMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto peerStart = Clock::now();
    int64_t peerRounds = 0;
    double peerMs = 0;
    while (peerRounds < std::max<int64_t>(rounds, 1) && (peerRounds == 0 || peerMs < 2000)) {
        peer();
        ++peerRounds;
        peerMs = std::chrono::duration<double, std::milli>(Clock::now() - peerStart).count();
    }
    const double oursPerMp = oursMs / (megapixels * double(std::max<int64_t>(rounds, 1)));
    const double peerPerMp = peerMs / (megapixels * double(peerRounds));
    state.counters["ms_mp"] = oursPerMp;
    state.counters["peer_ms_mp"] = peerPerMp;
    state.counters["ratio"] = peerPerMp > 0 ? oursPerMp / peerPerMp : 0;
}

// A soft-edged disc of colour on transparency, premultiplied.
inline std::vector<uint32_t> objectPixels(int w, int h)
{
    std::vector<uint32_t> px(size_t(w) * h);
    std::mt19937 random(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0, d = std::sqrt(dx * dx + dy * dy) / (w * 0.35);
            const uint32_t a = d < 0.9 ? 255 : d < 1.0 ? uint32_t((1.0 - d) * 2550) : 0;
            const uint32_t c = uint32_t(random() % (a + 1));
            px[size_t(y) * w + x] = a << 24 | c << 16 | (a / 2) << 8 | (a - c);
        }
    return px;
}

inline std::unique_ptr<MemoryPixelSurface> surfaceOf(const std::vector<uint32_t>& px, int w, int h)
{
    auto s = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, w, h, kSurface32Premultiplied);
    s->lock(nullptr);
    for (int y = 0; y < h; ++y)
        std::memcpy(s->getPixels() + ptrdiff_t(y) * s->getRowBytes(), &px[size_t(y) * w], size_t(w) * 4);
    s->unlock();
    return s;
}

} // namespace filterbench
