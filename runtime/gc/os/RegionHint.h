// runtime/gc/os/RegionHint.h
//
// Random placement hints for new heap regions, so that regions land at
// unpredictable addresses: page-aligned, in the 4 GiB window that starts at
// 64 GiB. A hint is only a hint; the system may place the mapping elsewhere
// (under AddressSanitizer this window is shadow memory and never granted).
#pragma once

#include <cstdint>

namespace VHgc {

constexpr uint64_t kRegionHintBase = uint64_t(1) << 36;
constexpr uint64_t kRegionHintSpan = uint64_t(1) << 32;

// The small fast 32-bit generator: four words, add-rotate-xor steps.
class SmallFastRandom {
public:
    void seed(uint32_t seed);
    uint32_t next();

private:
    uint32_t m_a = 0, m_b = 0, m_c = 0, m_d = 0;
};

// Thread-safe; the first call seeds the process-wide generator from the
// process id and a stack address.
uintptr_t nextRegionHint();

} // namespace VHgc
