// bench/vm/TqbParserBench.cpp: parsing a block of the game's size (about
// 18,000 method signatures and 5,000 classes, written by
// runtime/vm/exec/tests/make_test_blocks.py --bench), reported per method
// signature.
#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/vm/BenchCore.h"
#include "gen/vmtest/GameSizeBlockPath.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/TqbParser.h"

namespace tvmplus {
namespace {

std::vector<uint8_t> readGameSizeBlock()
{
    std::ifstream in(VH_GAME_SIZE_BLOCK_PATH, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_TqbParseGameSizeBlock(benchmark::State& state)
{
    const std::vector<uint8_t> block = readGameSizeBlock();
    if (block.empty()) {
        state.SkipWithError("no block at " VH_GAME_SIZE_BLOCK_PATH);
        return;
    }
    // Descriptors outlive the collector: a pool leaves its descriptor's
    // list when it dies.
    std::deque<CompiledBlockDescriptor> descriptors;
    BenchCore bench;
    uint32_t methods = 0;
    for (auto _ : state) {
        // A descriptor per round, so that no round reuses the last pool.
        CompiledBlockDescriptor& d = descriptors.emplace_back();
        d.block = block.data();
        d.blockLength = block.size();
        BlockBindings bindings(&d, nullptr, nullptr, BlockBindings::Bytes::Temporary);
        PoolObject* pool = TqbParser::decodeBlock(
            bench.core.get(), block.data(), block.size(), nullptr, nullptr, &bindings, 0);
        methods = pool->methodCount();
        benchmark::DoNotOptimize(pool);
        state.PauseTiming();
        bench.gc->collect(false, true);
        state.ResumeTiming();
    }
    state.counters["methods"] = double(methods);
    state.counters["per_method"] = benchmark::Counter(
        double(methods), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}
BENCHMARK(BM_TqbParseGameSizeBlock)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
