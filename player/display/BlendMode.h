// player/display/BlendMode.h
//
// Blend-mode codes as a display node stores them (one byte) and the render
// passes push them: the index of the mode's name in kBlendModeNames, whose
// order is that of the player's interned constant strings. Code 0, "opaque",
// is accepted by the setters but has no name to read back.
#pragma once

#include <cstdint>

enum BlendModeCode : uint8_t {
    kBlendOpaque = 0,
    kBlendNormal = 1,
    kBlendLayer = 2,
    kBlendMultiply = 3,
    kBlendScreen = 4,
    kBlendLighten = 5,
    kBlendDarken = 6,
    kBlendDifference = 7,
    kBlendAdd = 8,
    kBlendSubtract = 9,
    kBlendInvert = 10,
    kBlendAlpha = 11,
    kBlendErase = 12,
    kBlendOverlay = 13,
    kBlendHardlight = 14,
    kBlendShader = 15,
};

inline constexpr int kBlendModeCount = 16;
inline constexpr const char* kBlendModeNames[kBlendModeCount]
    = { "opaque", "normal", "layer", "multiply", "screen", "lighten", "darken", "difference", "add",
          "subtract", "invert", "alpha", "erase", "overlay", "hardlight", "shader" };

// The name of codes 1 to 15; null for any other code.
inline const char* blendModeName(int code)
{
    return code >= 1 && code < kBlendModeCount ? kBlendModeNames[code] : nullptr;
}

// The code of a name (exact, from "opaque" on), -1 for a name outside the
// table.
int blendModeCode(const char* name);

// Whether a surface's texture interface may draw a node of this mode:
// subtract, invert, alpha, erase and shader need the rasteriser.
inline bool blendModeComposites(int code)
{
    return !((code >= kBlendSubtract && code <= kBlendErase) || code == kBlendShader);
}
