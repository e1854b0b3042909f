// bench/BenchSmoke.h: the smoke mode of the benchmark programs.
//
// CTest runs every benchmark program once with VH_BENCH_SMOKE=1 so that a
// crash fails CI. Benchmarks with fixed iteration counts or large workloads
// ask benchSmoke() and shrink them; the timings of a smoke run mean nothing.
#pragma once

#include <cstdlib>

namespace vhbench {

inline bool benchSmoke()
{
    static const bool smoke = [] {
        const char* value = std::getenv("VH_BENCH_SMOKE");
        return value && *value && *value != '0';
    }();
    return smoke;
}

// A workload size: full in a measured run, small in smoke mode.
inline long smokeOr(long full, long smoke)
{
    return benchSmoke() ? smoke : full;
}

} // namespace vhbench
