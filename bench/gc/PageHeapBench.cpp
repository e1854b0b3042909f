// bench/gc/PageHeapBench.cpp: page-run allocation and release from the page
// heap against plain anonymous mappings of the same sizes, and the heap's
// decommit pass.
//
//   BM_PageHeapFreeRuns/<runs>
//       <runs> runs of 16 to 23 blocks, each fenced off by one block in
//       use, so that many free runs share the sorted lists. One iteration
//       frees every run and allocates it again; the time per run should not
//       grow with their number.
//
//   BM_PageHeapDecommitPass/<runs>/<kept>
//       the pattern a sweep leaves behind: <runs> free runs of 15 touched
//       blocks, each fenced off by one block still in use. One iteration
//       frees them, lets decommit give the excess back, then allocates and
//       touches them again (recommitting what was given back). <kept> is
//       the heap's keptFreeBlocks: 0 gives back the whole excess over a
//       quarter free each pass, the default 4096 keeps a burst of up to
//       16 MB committed from one cycle to the next.
//
//   BM_PageHeapGrowth/<MB>
//       one growth of a heap that holds <MB> megabytes in single blocks:
//       the table of one entry per block moves into the new memory with
//       each growth that outgrows it. The time is the thread's CPU time of
//       the allocation that grew the heap (kernel work included), so that
//       other load on the machine does not count.
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "runtime/gc/GCHeap.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <ctime>

#include <vector>

namespace {

using VHgc::GCHeap;
using VHgc::GCHeapSettings;
using VHgc::kBlockSize;

void BM_PageHeapAllocFree(benchmark::State& state)
{
    vhbench::ScopedBenchHeap scoped;
    GCHeap* heap = scoped.heap();
    const size_t blocks = size_t(state.range(0));
    for (auto _ : state) {
        void* run = heap->allocBlocks(blocks, GCHeap::kExpand);
        static_cast<char*>(run)[0] = 1; // touch it, as a user would
        benchmark::DoNotOptimize(run);
        heap->freeBlocks(run);
    }
}
BENCHMARK(BM_PageHeapAllocFree)->Arg(1)->Arg(16)->Arg(200)->Arg(300);

void BM_PageHeapFreeRuns(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    // One region that holds everything, carved from its front in order, so
    // that every run has its fence right behind it.
    GCHeapSettings settings = vhbench::unlimitedHeapSettings();
    settings.returnMemory = false;
    settings.initialSize = count * 25 + 64;
    vhbench::ScopedBenchHeap scoped(settings);
    GCHeap* heap = scoped.heap();
    std::vector<void*> fences;
    std::vector<void*> runs(count);
    // Each size of 16 to 23 blocks count / 8 times; every round hands the
    // sizes out in another order, and each finds a hole of its own size.
    auto sizeOf = [](size_t i, size_t round) { return 16 + (i * 7 + round) % 8; };
    for (size_t i = 0; i < count; ++i) {
        runs[i] = heap->allocBlocks(sizeOf(i, 0), GCHeap::kExpand);
        fences.push_back(heap->allocBlocks(1, GCHeap::kExpand));
    }
    // One round untimed: its clearing at free brings every page in.
    for (void* run : runs)
        heap->freeBlocks(run);
    for (size_t i = 0; i < count; ++i)
        runs[i] = heap->allocBlocks(sizeOf(i, 0), GCHeap::kExpand);
    size_t round = 0;
    for (auto _ : state) {
        ++round;
        for (void* run : runs)
            heap->freeBlocks(run);
        for (size_t i = 0; i < count; ++i)
            runs[i] = heap->allocBlocks(sizeOf(i, round), GCHeap::kExpand);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
    for (void* run : runs)
        heap->freeBlocks(run);
    for (void* fence : fences)
        heap->freeBlocks(fence);
}
BENCHMARK(BM_PageHeapFreeRuns)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void touchBlocks(void* run, size_t blocks)
{
    for (size_t i = 0; i < blocks; ++i)
        static_cast<char*>(run)[i * kBlockSize] = 1;
}

void BM_PageHeapDecommitPass(benchmark::State& state)
{
    constexpr size_t kRunBlocks = 15;
    GCHeapSettings settings = vhbench::unlimitedHeapSettings();
    settings.initialSize = 64;
    settings.keptFreeBlocks = size_t(state.range(1));
    vhbench::ScopedBenchHeap scoped(settings);
    GCHeap* heap = scoped.heap();
    const size_t count = size_t(state.range(0));
    std::vector<void*> fences;
    std::vector<void*> runs(count);
    for (size_t i = 0; i < count; ++i) {
        fences.push_back(heap->allocBlocks(1, GCHeap::kExpand));
        runs[i] = heap->allocBlocks(kRunBlocks, GCHeap::kExpand);
        touchBlocks(runs[i], kRunBlocks);
    }
    size_t given = 0;
    for (auto _ : state) {
        for (void* run : runs)
            heap->freeBlocks(run);
        const size_t before = heap->decommittedBlocks();
        heap->decommit();
        given += heap->decommittedBlocks() - before;
        for (void*& run : runs) {
            run = heap->allocBlocks(kRunBlocks, GCHeap::kExpand);
            touchBlocks(run, kRunBlocks);
        }
    }
    state.counters["decommitted_per_pass"] = double(given) / double(state.iterations());
    for (void* run : runs)
        heap->freeBlocks(run);
    for (void* fence : fences)
        heap->freeBlocks(fence);
}
BENCHMARK(BM_PageHeapDecommitPass)
    ->ArgsProduct({ { 16, 256 }, { 0, long(GCHeapSettings().keptFreeBlocks) } })
    ->Unit(benchmark::kMicrosecond);

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_PageHeapGrowth(benchmark::State& state)
{
    vhbench::ScopedBenchHeap scoped;
    GCHeap* heap = scoped.heap();
    std::vector<void*> held;
    const size_t blocks = size_t(state.range(0)) * 256;
    while (held.size() < blocks)
        held.push_back(heap->allocBlocks(1, GCHeap::kExpand));
    for (auto _ : state) {
        for (;;) {
            const size_t before = heap->blockCount();
            const double start = threadSeconds();
            held.push_back(heap->allocBlocks(1, GCHeap::kExpand));
            if (heap->blockCount() != before) {
                state.SetIterationTime(threadSeconds() - start);
                break;
            }
        }
    }
    state.counters["table_blocks"] = double(heap->blockCount()) * 56.0 / double(kBlockSize);
    for (void* run : held)
        heap->freeBlocks(run);
}
// A fixed count of growths: each iteration keeps what it grew, and with the
// manual time (a growth takes milliseconds) the default rule would grow the
// heap until the iterations added up to the minimum time, many gigabytes.
BENCHMARK(BM_PageHeapGrowth)
    ->Arg(vhbench::smokeOr(64, 1))
    ->Arg(vhbench::smokeOr(256, 2))
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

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
