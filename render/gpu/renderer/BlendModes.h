// render/gpu/renderer/BlendModes.h
//
// The renderer's blend modes (the display list's numbering, 0 none to 14
// hardlight): the effective mode of a draw under its ancestors' blend
// stack, which modes need a layer of their own, the fixed-function state
// of each mode, and the fragment code each mode adds to a program.
//
// Without framebuffer fetch several modes share one GL state (screen and
// lighten are drawn as add, darken and overlay as multiply, hardlight as
// normal); equal keys mean equal GL state, so the renderer skips a state
// change when the key is unchanged.
#pragma once

#include "render/gpu/renderer/RendererDeviceCaps.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

class GLSLProgramBuilder;

enum BlendMode : int32_t {
    kBlendNone = 0,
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
};

// The ancestors' layers and blend modes of the node being drawn, entry i at
// index i, outermost first.
struct BlendStack {
    static constexpr int32_t kMaxEntries = 24;
    uint8_t count = 0;
    uint16_t layerIds[kMaxEntries] = {};
    uint8_t blendModes[kMaxEntries] = {};
};

struct FixedBlendState {
    GLenum sourceRGB;
    GLenum destinationRGB;
    GLenum sourceAlpha;
    GLenum destinationAlpha;
    GLenum equationRGB;
    int32_t key;
};

// A draw with normal (or no) blending inherits the first non-normal mode
// among the ancestors that share its layer.
int32_t effectiveBlendMode(const BlendStack* stack, int32_t mode);
bool blendModeNeedsLayer(const BlendStack* stack, int32_t mode, bool force);
// The table row of modes 1 to 14; for any other mode every factor is ZERO
// and the key 0.
const FixedBlendState& fixedBlendState(int32_t mode);

// The fetch directive (with its newline) a mode's shader piece needs, or
// "" when it needs none. The composer writes it first in the fragment
// declarations: the shading language takes extension directives only
// before any other token.
const char* blendDirective(int32_t mode, RendererDeviceCaps::FramebufferFetch fetch);
// Appends the mode's fragment body (before the final colour write).
void appendBlendPiece(GLSLProgramBuilder& builder, int32_t mode, RendererDeviceCaps::FramebufferFetch fetch);
