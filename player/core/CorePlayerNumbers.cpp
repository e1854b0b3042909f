// player/core/CorePlayerNumbers.cpp: legacy values as 32-bit integers.
#include "player/core/CorePlayer.h"

#include <cmath>

int32_t CorePlayer::valueToInteger(ScriptAtom value)
{
    if (value.typeCode() == kAtomTypeInteger)
        return value.intValue();
    // ToInt32: NaN and the infinities give 0, the rest wraps modulo 2^32.
    const double d = toNumber(value, false);
    if (!std::isfinite(d))
        return 0;
    double wrapped = std::fmod(std::trunc(d), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return int32_t(uint32_t(wrapped));
}
