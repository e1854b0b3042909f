// render/gpu/renderer/BlendModes.h
//
// The renderer's blend modes (the display list's codes, BlendMode.h; code 0
// draws without blending, 15 is not drawn by this renderer): the effective mode of a draw under its
// ancestors' blend stack, which modes need a layer of their own, the fixed-function state of each mode, and
// the fragment code each mode adds to a program.
//
// Without framebuffer fetch several modes share one GL state (screen and
// lighten are drawn as add, darken and overlay as multiply, hardlight as
// normal); equal keys mean equal GL state, so the renderer skips a state
// change when the key is unchanged.
#pragma once

#include "player/display/BlendMode.h"
#include "render/gpu/renderer/RendererDeviceCaps.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

class GLSLProgramBuilder;

// The blend stack of the node being drawn, as the transform state holds
// it: for each ancestor from the outermost, its layer id and blend mode.
// count is at most kMaxEntries; both arrays hold count entries.
struct BlendStackView {
    static constexpr int32_t kMaxEntries = 24;
    int32_t count = 0;
    const uint16_t* layerIds = nullptr;
    const uint8_t* blendModes = nullptr;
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
int32_t effectiveBlendMode(const BlendStackView* stack, int32_t mode);
bool blendModeNeedsLayer(const BlendStackView* stack, int32_t mode, bool force);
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
