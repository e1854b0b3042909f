// runtime/vm/core/Random.h
//
// The VM's small pseudo-random generator: a 31-bit Galois shift register
// whose state is passed through an integer noise function. Used by the Math
// class's random method and by the random eviction of the recently-built
// caches. Not for anything that needs unpredictability.
#pragma once

#include <cstdint>

namespace tvmplus {

struct RandomState {
    uint32_t state = 0; // 0: not seeded yet (next() seeds on first use)
    uint32_t taps = 0x48000000;
    uint32_t mask = 0x7FFFFFFF;
};

namespace Random {

// state = the low 32 bits of the monotonic clock, and the standard taps and
// mask; or, once a host has fixed a seed (a repeatable run), that seed.
void seed(RandomState& gen);
// Every generator seeded from now on starts from value (0 is taken as 1,
// as 0 means "not seeded"), until clearFixedSeed.
void setFixedSeed(uint32_t value);
void clearFixedSeed();
// The next 31-bit value, 0 to 2^31 - 1.
uint32_t next(RandomState& gen);
// 0 when n <= 0, else next() modulo n.
int32_t nextInRange(RandomState& gen, int32_t n);
// next() * 2^-31: a double in [0, 1).
double nextDouble(RandomState& gen);

} // namespace Random
} // namespace tvmplus
