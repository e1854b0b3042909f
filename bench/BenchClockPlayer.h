// bench/BenchClockPlayer.h: a player whose clock the benchmark
// sets, for benchmarks that drive a display list without a VM core.
#pragma once

#include "player/core/CorePlayer.h"

namespace vhbench {

class BenchClockPlayer final : public CorePlayer {
public:
    explicit BenchClockPlayer(VHgc::GC* gc)
        : CorePlayer(gc)
    {
    }
    int32_t clock() override { return now; }
    int32_t now = 1000;
};

} // namespace vhbench
