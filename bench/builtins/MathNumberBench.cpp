// bench/builtins/MathNumberBench.cpp
//
// Math.floor, Math.sin and Number.prototype.toFixed(2) through the natives
// that serve them (MathClass::floor, MathClass::sin, and the text
// conversion behind Number's _convert, which makes a String), beside the
// same C library calls and std::to_chars. Each native benchmark also times
// its peer over the same inputs and reports the ratio native / peer as the
// counter "ratio".
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/vm/BenchCore.h"
#include "runtime/builtins/classes/MathClass.h"
#include "runtime/builtins/classes/NumberClass.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {
namespace {

constexpr size_t kInputs = 1024;

const std::vector<double>& inputs()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> spread(-1e6, 1e6);
        std::vector<double> v(kInputs);
        for (double& x : v)
            x = spread(random);
        return v;
    }();
    return values;
}

using Clock = std::chrono::steady_clock;

// Runs body over every input `rounds` times; the seconds it took.
template <class Body> double timeRounds(int64_t rounds, Body&& body)
{
    const auto start = Clock::now();
    for (int64_t r = 0; r < rounds; ++r)
        for (double x : inputs())
            body(x);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The native over the inputs as the benchmark's loop, then the peer over
// as many rounds outside it; "ratio" is native time / peer time.
template <class Native, class Peer>
void compareWithPeer(benchmark::State& state, Native&& native, Peer&& peer)
{
    int64_t rounds = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (double x : inputs())
            native(x);
        ++rounds;
    }
    const double nativeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double peerSeconds = timeRounds(rounds, peer);
    state.SetItemsProcessed(rounds * int64_t(kInputs));
    state.counters["ratio"] = peerSeconds > 0 ? nativeSeconds / peerSeconds : 0;
}

void BM_MathFloor(benchmark::State& state)
{
    compareWithPeer(
        state, [](double x) { benchmark::DoNotOptimize(MathClass::floor(x)); },
        [](double x) { benchmark::DoNotOptimize(std::floor(x)); });
}
BENCHMARK(BM_MathFloor);

void BM_MathSin(benchmark::State& state)
{
    compareWithPeer(
        state, [](double x) { benchmark::DoNotOptimize(MathClass::sin(x)); },
        [](double x) { benchmark::DoNotOptimize(std::sin(x)); });
}
BENCHMARK(BM_MathSin);

// toFixed(2): the native makes a collected String, as script code gets it.
void BM_NumberToFixed(benchmark::State& state)
{
    BenchCore bench;
    TvmCore* core = bench.core.get();
    char buffer[64];
    compareWithPeer(
        state,
        [&](double x) { benchmark::DoNotOptimize(NumberClass::convertText(core, x, 2, DTOSTR_FIXED)); },
        [&](double x) {
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
            benchmark::DoNotOptimize(end.ptr);
        });
}
BENCHMARK(BM_NumberToFixed);

// The C library's own fixed form, for a second peer.
void BM_NumberToFixed_snprintf(benchmark::State& state)
{
    char buffer[64];
    for (auto _ : state)
        for (double x : inputs())
            benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.2f", x));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kInputs));
}
BENCHMARK(BM_NumberToFixed_snprintf);

} // namespace
} // namespace tvmplus
