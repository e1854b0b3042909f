// bench/gc/FixedMallocBench.cpp: FixedMalloc against the C library's malloc
// and mimalloc, on 1, 2 and 4 threads, for sizes from 8 to 2016 bytes. Each
// iteration allocates a batch of 64 items and frees them again.
#include "bench/gc/BenchHeap.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCHeap.h"

#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <cstdlib>

namespace {

using VHgc::FixedMalloc;
using VHgc::GCHeap;

constexpr int kBatch = 64;

// One heap per benchmark run, shared by its threads: made before the
// threads start and destroyed after they end, so the benchmarks registered
// after these find no heap left over.
void createHeap(const benchmark::State&)
{
    GCHeap::create(vhbench::unlimitedHeapSettings());
}

void destroyHeap(const benchmark::State&)
{
    GCHeap::destroy();
}

FixedMalloc* processFixedMalloc()
{
    return FixedMalloc::instance();
}

template <class Alloc, class Free> void runBatches(benchmark::State& state, Alloc alloc, Free free)
{
    const size_t size = size_t(state.range(0));
    void* items[kBatch];
    for (auto _ : state) {
        for (void*& item : items) {
            item = alloc(size);
            static_cast<char*>(item)[0] = 1;
        }
        benchmark::DoNotOptimize(items);
        for (void* item : items)
            free(item);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_FixedMalloc(benchmark::State& state)
{
    FixedMalloc* fm = processFixedMalloc();
    runBatches(
        state, [fm](size_t n) { return fm->alloc(n); }, [fm](void* p) { fm->free(p); });
}

void BM_GlibcMalloc(benchmark::State& state)
{
    runBatches(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_Mimalloc(benchmark::State& state)
{
    runBatches(
        state, [](size_t n) { return mi_malloc(n); }, [](void* p) { mi_free(p); });
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int size : { 8, 64, 256, 1008, 2016 })
        b->Arg(size);
    b->Threads(1)->Threads(2)->Threads(4);
}

BENCHMARK(BM_FixedMalloc)->Apply(sizes)->Setup(createHeap)->Teardown(destroyHeap);
BENCHMARK(BM_GlibcMalloc)->Apply(sizes);
BENCHMARK(BM_Mimalloc)->Apply(sizes);

} // namespace
