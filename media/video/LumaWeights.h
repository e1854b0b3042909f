// media/video/LumaWeights.h: the red and blue weights (Kr, Kb) of the four
// colour matrices, by index: 0 BT.601 (also any unknown index), 1 BT.709,
// 2 SMPTE 240M, 3 FCC.
#pragma once

#include <cstdint>

struct LumaWeights {
    double kr;
    double kb;
};

constexpr LumaWeights lumaWeightsOf(int32_t matrix)
{
    switch (matrix) {
    case 1:
        return { 0.2126, 0.0722 };
    case 2:
        return { 0.212, 0.087 };
    case 3:
        return { 0.3, 0.11 };
    default:
        return { 0.299, 0.114 };
    }
}
