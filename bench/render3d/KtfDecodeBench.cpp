// bench/render3d/KtfDecodeBench.cpp
//
// 2048 x 2048 levels of random DXT1 and ETC1 blocks decoded into 32-bit
// pixels by the texture container's block decoders on the calling thread.
// DXT1 is measured beside libsquish's whole-image decompression of the same
// blocks; the ratio of the two times is the figure to report. ETC1 has no
// Debian decoder library to stand beside here and is reported on its own.
#include <benchmark/benchmark.h>

#include <squish.h>

#include <random>
#include <vector>

#include "bench/BenchSmoke.h"
#include "render/3d/ktf/TextureBlockDecoders.h"

namespace {

uint32_t levelSide()
{
    return uint32_t(vhbench::smokeOr(2048, 64));
}

const std::vector<uint8_t>& randomBlocks()
{
    static const std::vector<uint8_t> made = [] {
        std::vector<uint8_t> out(size_t(levelSide() / 4) * (levelSide() / 4) * 8);
        std::mt19937 random(3);
        for (auto& b : out)
            b = uint8_t(random());
        return out;
    }();
    return made;
}

void BM_KtfDecode_Dxt1(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(levelSide()) * levelSide() * 4);
    for (auto _ : state) {
        decodeDxt1(randomBlocks().data(), out.data(), levelSide(), levelSide());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_KtfDecode_Dxt1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KtfDecode_Dxt1_libsquish(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(levelSide()) * levelSide() * 4);
    for (auto _ : state) {
        squish::DecompressImage(
            out.data(), int(levelSide()), int(levelSide()), randomBlocks().data(), squish::kDxt1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_KtfDecode_Dxt1_libsquish)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KtfDecode_Etc1(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(levelSide()) * levelSide() * 4);
    for (auto _ : state) {
        decodeEtc1(randomBlocks().data(), out.data(), levelSide(), levelSide(), false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_KtfDecode_Etc1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
