// runtime/builtins/classes/DateClockJitter.h
//
// The timing jitter around clock readings that script code makes: the
// budget (microseconds, TvmCore::timerJitterMicros) is split at random into
// two waits, and the clock is read between them. Every reading then costs
// the whole budget and falls at a random point inside it, so scripts cannot
// time events finer than the budget. A budget of 0 waits for nothing.
#pragma once

#include <cstdint>

#include "runtime/gc/platform/MonotonicClock.h"

namespace tvmplus {

// Returns read()'s result, read between the waits; wait(ticks) spins.
template <typename Read, typename Wait>
auto readWithClockJitter(uint32_t budgetMicros, Read&& read, Wait&& wait)
{
    if (budgetMicros == 0)
        return read();
    uint64_t randomTicks = 0;
    uint64_t restTicks = 0;
    randomJitterTicks(budgetMicros, randomTicks, restTicks);
    wait(randomTicks);
    auto result = read();
    wait(restTicks);
    return result;
}

template <typename Read> auto readWithClockJitter(uint32_t budgetMicros, Read&& read)
{
    return readWithClockJitter(budgetMicros, read, [](uint64_t ticks) { spinWaitTicks(ticks); });
}

} // namespace tvmplus
