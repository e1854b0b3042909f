// render/gpu/device/EAGLConfigurations.cpp: the drawable configurations
// the layer offers, made from one row per group of ids.
#include "render/gpu/device/EAGLPlatformContext.h"

#include <array>
#include <cstddef>

namespace {

struct Group {
    int32_t red, green, blue, alpha, colourBits;
    bool retained;
    bool rgb565Layer;
    // Per id of the group: (depth, stencil, samples).
    int32_t count;
    int32_t variants[3][3];
};

constexpr int32_t kD = 24, kS = 8;
// Ids in order: twelve groups of three (samples 2, 1, 0) then of two
// (4 samples, with and without depth and stencil). Ids 28-31 report
// 5-6-5 channels but 32 colour bits and an RGBA8 layer.
constexpr Group kGroups[] = {
    { 8, 8, 8, 8, 32, false, false, 3, { { kD, kS, 2 }, { kD, kS, 1 }, { kD, kS, 0 } } },
    { 8, 8, 8, 8, 32, true, false, 3, { { kD, kS, 2 }, { kD, kS, 1 }, { kD, kS, 0 } } },
    { 5, 6, 5, 0, 16, false, true, 3, { { kD, kS, 2 }, { kD, kS, 1 }, { kD, kS, 0 } } },
    { 5, 6, 5, 0, 16, true, true, 3, { { kD, kS, 2 }, { kD, kS, 1 }, { kD, kS, 0 } } },
    { 8, 8, 8, 8, 32, false, false, 3, { { 0, 0, 2 }, { 0, 0, 1 }, { 0, 0, 0 } } },
    { 8, 8, 8, 8, 32, true, false, 3, { { 0, 0, 2 }, { 0, 0, 1 }, { 0, 0, 0 } } },
    { 5, 6, 5, 0, 16, false, true, 3, { { 0, 0, 2 }, { 0, 0, 1 }, { 0, 0, 0 } } },
    { 5, 6, 5, 0, 16, true, true, 3, { { 0, 0, 2 }, { 0, 0, 1 }, { 0, 0, 0 } } },
    { 8, 8, 8, 8, 32, false, false, 2, { { kD, kS, 4 }, { 0, 0, 4 } } },
    { 8, 8, 8, 8, 32, true, false, 2, { { kD, kS, 4 }, { 0, 0, 4 } } },
    { 5, 6, 5, 0, 32, false, false, 2, { { kD, kS, 4 }, { 0, 0, 4 } } },
    { 5, 6, 5, 0, 32, true, false, 2, { { kD, kS, 4 }, { 0, 0, 4 } } },
};

std::array<EAGLPlatformContext::Configuration, EAGLPlatformContext::kConfigurationCount> makeTable()
{
    std::array<EAGLPlatformContext::Configuration, EAGLPlatformContext::kConfigurationCount> table {};
    int32_t id = 0;
    for (const Group& g : kGroups) {
        for (int32_t i = 0; i < g.count; ++i, ++id) {
            table[size_t(id)] = { g.red, g.green, g.blue, g.alpha, g.colourBits, g.variants[i][0],
                g.variants[i][1], g.variants[i][2], 0, g.retained, g.rgb565Layer, id };
        }
    }
    return table;
}

const auto kConfigurations = makeTable();

} // namespace

const EAGLPlatformContext::Configuration* EAGLPlatformContext::getConfigurations(int32_t& count) const
{
    count = kConfigurationCount;
    return kConfigurations.data();
}
