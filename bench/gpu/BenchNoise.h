// bench/gpu/BenchNoise.h: reproducible pixel bytes for the benchmarks
// (a xorshift stream from seed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vhbench {

inline std::vector<uint8_t> noise(size_t bytes, uint32_t seed = 2463534242u)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        b = uint8_t(seed);
    }
    return out;
}

} // namespace vhbench
