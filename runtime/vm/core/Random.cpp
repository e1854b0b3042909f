// runtime/vm/core/Random.cpp
#include "runtime/vm/core/Random.h"

#include "runtime/gc/platform/MonotonicClock.h"

namespace tvmplus::Random {

namespace {
// Set by the host before any player runs (or a test, which clears it).
uint32_t g_fixedSeed = 0;
} // namespace

void setFixedSeed(uint32_t value)
{
    g_fixedSeed = value ? value : 1;
}

void clearFixedSeed()
{
    g_fixedSeed = 0;
}

void seed(RandomState& gen)
{
    gen.state = g_fixedSeed ? g_fixedSeed : uint32_t(monotonicTicks());
    gen.taps = 0x48000000;
    gen.mask = 0x7FFFFFFF;
}

// Arithmetic right shift of the 32-bit pattern read as signed (defined in
// C++20 for negative values).
static uint32_t shiftRightSigned(uint32_t value, int bits)
{
    return uint32_t(int32_t(value) >> bits);
}

uint32_t next(RandomState& gen)
{
    if (gen.state == 0)
        seed(gen);

    // 1. One step of the Galois shift register.
    const uint32_t old = gen.state;
    uint32_t s = old >> 1;
    if (old & 1)
        s ^= gen.taps;
    gen.state = s;

    // 2. Integer noise over the new state. Every product and sum wraps at
    //    32 bits, so it is done in unsigned arithmetic.
    const uint32_t n = s * 71u;
    uint32_t c = ((n << 13) ^ n) - shiftRightSigned(n, 21);
    const uint32_t t = ((c * c * 15731u + 789221u) * c + 1376312589u) & gen.mask;
    c = t + c;
    return ((c ^ (c << 13)) - shiftRightSigned(c, 21)) & gen.mask;
}

int32_t nextInRange(RandomState& gen, int32_t n)
{
    if (n <= 0)
        return 0;
    return int32_t(next(gen) % uint32_t(n));
}

double nextDouble(RandomState& gen)
{
    return double(next(gen)) * (1.0 / 2147483648.0);
}

} // namespace tvmplus::Random
