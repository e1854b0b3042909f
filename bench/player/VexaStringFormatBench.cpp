// bench/player/VexaStringFormatBench.cpp: the player's format engine beside
// fmt, on a log line of the kind the player writes (text, integers, a
// zero-padded clock, a number).
#include "bench/BenchSmoke.h"
#include "player/core/base/VexaString.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

void BM_AppendFormat_LogLine(benchmark::State& state)
{
    for (auto _ : state) {
        VexaString line;
        line.appendFormat("%2:%2:%2 [%s] frame %d took %f ms\n", 9, 5, 7, "render", 123456, 16.6667);
        benchmark::DoNotOptimize(line.c_str());
    }
}
BENCHMARK(BM_AppendFormat_LogLine);

void BM_Fmt_LogLine(benchmark::State& state)
{
    for (auto _ : state) {
        std::string line;
        fmt::format_to(std::back_inserter(line), "{:02}:{:02}:{:02} [{}] frame {} took {} ms\n", 9, 5, 7,
            "render", 123456, 16.6667);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_Fmt_LogLine);

// Many small appends to one growing string.
void BM_AppendFormat_Grow(benchmark::State& state)
{
    const long count = vhbench::smokeOr(1000, 10);
    for (auto _ : state) {
        VexaString text;
        for (long i = 0; i < count; ++i)
            text.appendFormat("%d,", int(i));
        benchmark::DoNotOptimize(text.c_str());
    }
}
BENCHMARK(BM_AppendFormat_Grow);

void BM_Fmt_Grow(benchmark::State& state)
{
    const long count = vhbench::smokeOr(1000, 10);
    for (auto _ : state) {
        std::string text;
        for (long i = 0; i < count; ++i)
            fmt::format_to(std::back_inserter(text), "{},", int(i));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Fmt_Grow);

} // namespace
