// bench/vm/SamplerBench.cpp
//
// The sampler's cost on an allocation-heavy run, beside a CPU profiler's
// cost on the same run (the gperftools profiler, sampling by signals).
//
// The workload is binary trees: for each depth from 4 up to the maximum
// (in steps of 2), build and walk 2^(max - depth + 4) trees of that depth,
// every node a collected object, inside a named call-stack entry so that
// stack samples have a frame. Each iteration runs it four ways:
//
//   off        no sampler
//   attached   a sampler installed as the collector's listener, not sampling
//   sampling   the sampler sampling stacks every millisecond
//   profiler   no sampler, the CPU profiler running
//
// and reports each way's time over "off" ("attached", "sampling",
// "profiler"), and "vs_profiler": the sampler's overhead (sampling - off)
// divided by the profiler's (profiler - off).
#include <benchmark/benchmark.h>

#include <gperftools/profiler.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/BenchSmoke.h"
#include "bench/vm/BenchCore.h"
#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {
namespace {

using Clock = std::chrono::steady_clock;

struct Node : VHgc::GCObject {
    Node* left = nullptr;
    Node* right = nullptr;
};

Node* makeTree(VHgc::GC* gc, int depth)
{
    Node* node = new (gc, VHgc::AllocHasPointers) Node();
    if (depth > 0) {
        node->left = makeTree(gc, depth - 1);
        node->right = makeTree(gc, depth - 1);
    }
    return node;
}

long checkTree(const Node* node)
{
    return node->left ? 1 + checkTree(node->left) + checkTree(node->right) : 1;
}

// The nodes checked, so that nothing is optimised away.
long binaryTrees(TvmCore* core, int maxDepth)
{
    CallStackEntry entry(core, core->internStringLatin1("binaryTrees"));
    long checked = 0;
    for (int depth = 4; depth <= maxDepth; depth += 2) {
        const long iterations = 1L << (maxDepth - depth + 4);
        for (long i = 0; i < iterations; ++i)
            checked += checkTree(makeTree(core->gc(), depth));
    }
    return checked;
}

double secondsOf(TvmCore* core, int maxDepth, long& checked)
{
    const auto start = Clock::now();
    checked += binaryTrees(core, maxDepth);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BinaryTreesSamplerVsCpuProfiler(benchmark::State& state)
{
    const int maxDepth = int(vhbench::smokeOr(14, 6));
    BenchCore bench;
    TvmCore* core = bench.core.get();
    const std::string profile = "/tmp/vh_sampler_bench." + std::to_string(getpid()) + ".prof";
    double off = 0;
    double attached = 0;
    double sampling = 0;
    double profiler = 0;
    long checked = 0;
    for (auto _ : state) {
        off += secondsOf(core, maxDepth, checked);
        {
            Sampler sampler(core);
            attached += secondsOf(core, maxDepth, checked);
            sampler.startSampling();
            sampling += secondsOf(core, maxDepth, checked);
            sampler.stopSampling();
        }
        ProfilerStart(profile.c_str());
        profiler += secondsOf(core, maxDepth, checked);
        ProfilerStop();
    }
    std::remove(profile.c_str());
    benchmark::DoNotOptimize(checked);
    if (off <= 0)
        return;
    state.counters["attached"] = attached / off;
    state.counters["sampling"] = sampling / off;
    state.counters["profiler"] = profiler / off;
    state.counters["vs_profiler"] = profiler > off ? (sampling - off) / (profiler - off) : 0;
}
BENCHMARK(BM_BinaryTreesSamplerVsCpuProfiler)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
