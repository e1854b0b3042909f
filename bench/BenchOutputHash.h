// bench/BenchOutputHash.h: a benchmark's output as one number. A change
// meant to keep the pixels byte for byte is run before and after: the
// label "hash ..." (of the output of one round on the fresh input, before
// the timed rounds pile up) must not move.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vhbench {

// FNV-1a over rows of rowBytes used bytes, stride apart.
inline uint32_t outputHash(const void* data, size_t rowBytes, size_t rows = 1, size_t stride = 0)
{
    uint32_t hash = 2166136261u;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t r = 0; r < rows; ++r, bytes += stride)
        for (size_t i = 0; i < rowBytes; ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

inline void recordOutputHash(benchmark::State& state, uint32_t hash)
{
    char text[24];
    std::snprintf(text, sizeof text, "hash %08x", hash);
    state.SetLabel(text);
}

} // namespace vhbench
