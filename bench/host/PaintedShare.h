// bench/host/PaintedShare.h: how much of a presented stage the bench
// movies' shapes cover, so that a frame bench showing a blank stage (a movie
// that failed to draw) is seen in its counters rather than timed as fast.
#pragma once

#include <cstdint>
#include <vector>

namespace vhbench {

// The share of the pixels that are not the bench movies' background.
inline double paintedShare(const std::vector<uint32_t>& shown)
{
    constexpr uint32_t kBackground = 0xF0E8D8;
    int64_t painted = 0;
    for (uint32_t pixel : shown)
        painted += (pixel & 0xFFFFFF) != kBackground ? 1 : 0;
    return shown.empty() ? 0 : double(painted) / double(shown.size());
}

} // namespace vhbench
