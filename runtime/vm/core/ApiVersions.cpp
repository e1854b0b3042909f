// runtime/vm/core/ApiVersions.cpp
#include "runtime/vm/core/ApiVersions.h"

#include <cstdlib>

namespace tvmplus {

namespace {

// The first ten indexes of each series; from 10 on the rule is regular.
constexpr int8_t kLowIndexes[2][10] = {
    { 0, 1, 3, 3, 4, 6, 6, 8, 8, 9 },
    { 0, 76, 2, 76, 76, 5, 76, 7, 76, 76 },
};

} // namespace

int32_t apiVersionForIndex(int32_t apiIndex, int32_t series)
{
    if (apiIndex < 0 || apiIndex >= kApiIndexCount || (series != 0 && series != 1))
        abort();
    if (apiIndex < 10)
        return kLowIndexes[series][apiIndex];
    if (apiIndex == kApiIndexCount - 1)
        return kApiVersionNone;
    const bool even = apiIndex % 2 == 0;
    if (series == 0)
        return even ? apiIndex + 1 : apiIndex;
    return even ? apiIndex : kApiVersionNone;
}

} // namespace tvmplus
