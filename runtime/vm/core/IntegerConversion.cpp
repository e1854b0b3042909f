// runtime/vm/core/IntegerConversion.cpp
#include "runtime/vm/core/IntegerConversion.h"

#include <cmath>

namespace tvmplus {

int32_t doubleToInt32(double x)
{
    if (!std::isfinite(x) || x == 0)
        return 0;
    double b = std::floor(std::fabs(x));
    if (b > 4294967295.0)
        b = std::fmod(b, 4294967296.0); // exact: fmod never rounds
    // b is now an integer in [0, 2^32): the cast is defined.
    uint32_t u = uint32_t(b);
    if (x < 0)
        u = 0u - u;
    return int32_t(u); // modular since C++20
}

int32_t truncateSaturated(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return int32_t(x); // in range: truncation toward zero is defined
}

bool doubleIsInt(double x)
{
    if (!(x >= -2147483648.0 && x <= 2147483647.0))
        return false;
    return double(int32_t(x)) == x;
}

bool doubleIsUint(double x)
{
    if (!(x > -1.0 && x <= 4294967295.0))
        return false;
    return double(uint32_t(x)) == x;
}

} // namespace tvmplus
