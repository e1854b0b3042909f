// runtime/gc/platform/MonotonicClock.h
//
// The monotonic high-resolution clock, the timing jitter that blurs clock
// readings for script code, and the platform's start-up initialisation.
#pragma once

#include <cstdint>

namespace tvmplus {

// The system's monotonic counter (nanoseconds on Linux).
uint64_t monotonicTicks();

// Counter ticks per second: 1e9 / (timebase numerator / denominator),
// computed once and cached. The Linux timebase is 1/1.
uint64_t monotonicTicksPerSecond();

// Busy-waits until the counter has reached its value at entry + ticks;
// returns the last reading.
uint64_t spinWaitTicks(uint64_t ticks);

// Splits a budget (microseconds) into a random part and the rest, both in
// ticks, random + rest = the budget in ticks. Returns ticks per second.
// Callers spin for the random part before reading the clock and for the
// rest afterwards, so every reading costs the whole budget and falls at a
// random point inside it. A budget of less than one tick gives 0 and 0.
uint64_t randomJitterTicks(uint32_t budgetMicros, uint64_t& randomTicks, uint64_t& restTicks);

// The arithmetic of randomJitterTicks on an explicit generator state (the
// minimal standard generator, multiplier 48271 modulo 2^31 - 1, with
// rejection so that every remainder of budgetTicks is equally likely).
// state must be in [1, 2^31 - 2].
void splitJitterBudget(uint64_t budgetTicks, uint64_t& state, uint64_t& randomTicks, uint64_t& restTicks);

// Computes the ticks per second, then marks the platform initialised (which
// makes pageSize answer 4096). Runs once as a static initialiser; calling it
// again does no harm.
void platformStartupInit();

bool isPlatformInitialised();

// Tests only: returns to the state before platformStartupInit.
void platformResetForTesting();

} // namespace tvmplus
