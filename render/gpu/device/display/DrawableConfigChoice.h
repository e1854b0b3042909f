// render/gpu/device/display/DrawableConfigChoice.h
//
// The choice of a drawable configuration from the platform's table, and
// the anti-alias level a quality asks for. Pure functions over the table,
// so the scoring is exercised without a GL context.
#pragma once

#include "render/gpu/device/display/GLPlatformContext.h"

#include <cstdint>

struct ConfigurationWants {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 0;
    int32_t depth = 0;
    int32_t stencil = 0;
    bool colourMatching = false;
    bool alphaMatching = false;
    bool coverageSamplesSupported = false;
    bool retainedBackingAllowed = false;
};

// The wanted depth and stencil bits: 24 and 8 with the player's
// depthAndStencil setting on; else 8 and 8 for a GPU-mode context's
// normal choice, none for the fallback choice and the other modes.
void setWantedDepthStencil(ConfigurationWants& wants, bool depthAndStencil, bool gpuMode, bool fallback);

// The index of the best record for type (0 no multisampling, 1 light,
// 2 heavy; other types take any samples); -1 when no record passes. The
// first record wins ties.
int32_t pickConfiguration(
    const DrawableConfig* table, int32_t count, int32_t type, const ConfigurationWants& wants);

// Quality below 2 gives level 0, 2 gives 1, more gives 2; never above
// the platform's AA kind count.
int32_t antiAliasLevelFor(int32_t quality, int32_t aaKindCount);
