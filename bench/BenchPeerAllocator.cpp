// bench/BenchPeerAllocator.cpp: fixes the C library allocator's thresholds
// before main, so the first benchmark's peer runs in the same allocator as
// the last one's (BenchPeerAllocator.h).
#include "bench/BenchPeerAllocator.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace vhbench {

namespace {

bool fixThresholds()
{
    // Setting either threshold stops glibc from moving both; each call
    // answers 1 when it took the value.
    const bool mapping = mallopt(M_MMAP_THRESHOLD, int(kPeerMapFromBytes)) == 1;
    const bool trimming = mallopt(M_TRIM_THRESHOLD, int(kPeerKeepFreeBytes)) == 1;
    return mapping && trimming;
}

const bool g_fixed = [] {
    const bool fixed = fixThresholds();
    benchmark::AddCustomContext("peer allocator",
        fixed ? "as the page heap: maps blocks from 1 MiB apart, keeps 16 MiB free, whatever ran before"
              : "not fixed (malloc is not the C library's)");
    return fixed;
}();

} // namespace

bool peerAllocatorFixed()
{
    return g_fixed;
}

} // namespace vhbench
