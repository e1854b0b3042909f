// bench/gc/PageHeapBench.cpp: page-run allocation and release from the page
// heap against plain anonymous mappings of the same sizes.
#include "runtime/gc/GCHeap.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

namespace {

using VHgc::GCHeap;
using VHgc::GCHeapSettings;
using VHgc::kBlockSize;

void BM_PageHeapAllocFree(benchmark::State& state)
{
    GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    GCHeap* heap = GCHeap::create(settings);
    const size_t blocks = size_t(state.range(0));
    for (auto _ : state) {
        void* run = heap->allocBlocks(blocks, GCHeap::kExpand);
        static_cast<char*>(run)[0] = 1; // touch it, as a user would
        benchmark::DoNotOptimize(run);
        heap->freeBlocks(run);
    }
    GCHeap::destroy();
}
BENCHMARK(BM_PageHeapAllocFree)->Arg(1)->Arg(16)->Arg(200)->Arg(300);

void BM_MmapMunmap(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) * kBlockSize;
    for (auto _ : state) {
        void* run = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        static_cast<char*>(run)[0] = 1;
        benchmark::DoNotOptimize(run);
        munmap(run, bytes);
    }
}
BENCHMARK(BM_MmapMunmap)->Arg(1)->Arg(16)->Arg(200)->Arg(300);

} // namespace
