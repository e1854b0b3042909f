// player/core/base/TRandomFast.h
//
// TRandomFast: the fast pseudo-random generator, a right-shifting Galois
// register whose steps are whitened by integerNoiseHash. It seeds itself
// from the millisecond clock on first use (state 0 means unseeded). Not
// locked: each instance belongs to one thread or to a holder with a lock.
#pragma once

#include <cstdint>

struct TRandomFast {
    uint32_t state = 0;
    uint32_t tapMask = 0;
    uint32_t rangeMask = 0;

    // Seeds as the first use does, with the given state (non-zero).
    void seed(uint32_t seedState);
};

// Wrapping 32-bit integer noise.
int32_t integerNoiseHash(int32_t x);
// The next value in 0..0x7FFFFFFF.
int32_t nextNoiseRandom(TRandomFast& generator);
