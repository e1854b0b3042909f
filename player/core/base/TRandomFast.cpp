// player/core/base/TRandomFast.cpp
#include "player/core/base/TRandomFast.h"

#include "runtime/gc/platform/MonotonicClock.h"

namespace {

constexpr uint32_t kTapMask = 0x48000000;
constexpr uint32_t kRangeMask = 0x7FFFFFFF;

uint32_t elapsedMillis()
{
    return uint32_t(tvmplus::monotonicTicks() / (tvmplus::monotonicTicksPerSecond() / 1000));
}

} // namespace

void TRandomFast::seed(uint32_t seedState)
{
    state = seedState;
    tapMask = kTapMask;
    rangeMask = kRangeMask;
}

int32_t integerNoiseHash(int32_t x)
{
    // Signed shifts are arithmetic; products wrap in unsigned arithmetic.
    const uint32_t ux = uint32_t(x);
    uint32_t y = (ux ^ (ux << 13)) - uint32_t(x >> 21);
    const uint32_t z = ((y * y * 15731u + 789221u) * y + 1376312589u) & 0x7FFFFFFFu;
    y = z + y;
    return int32_t((y ^ (y << 13)) - uint32_t(int32_t(y) >> 21));
}

int32_t nextNoiseRandom(TRandomFast& generator)
{
    if (generator.state == 0) {
        // A register at 0 would stay there.
        const uint32_t millis = elapsedMillis();
        generator.seed(millis ? millis : 1);
    }
    const uint32_t state = generator.state;
    uint32_t next = state >> 1;
    if (state & 1)
        next ^= generator.tapMask;
    generator.state = next;
    return int32_t(uint32_t(integerNoiseHash(int32_t(next * 71u))) & 0x7FFFFFFFu);
}
