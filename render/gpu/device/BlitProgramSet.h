// render/gpu/device/BlitProgramSet.h
//
// BlitProgramSet: the small GLSL ES programs that draw textured
// rectangles outside the 2D renderer (the direct-mode back buffer, video
// and camera frames, frames drawn into textures). One program per kind,
// compiled on first use; per kind the set caches the attribute and
// uniform locations and the last uniform values uploaded, so that a
// repeated draw uploads nothing again (drawBlitQuad, GLHelpers.h).
//
// Invariants:
//  1. A location of -2 has not been looked up yet; releaseGL puts every
//     location and last sampler value back to -2, and the cached uniform
//     values back to 0.
//  2. forgetGL (the context was lost) only forgets the program names: the
//     next ensureProgram of a kind compiles again, and a kind's caches are
//     reset whenever a new program is made for it, so nothing cached of a
//     lost program is taken for the new one.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

#include <cstdint>

class BlitProgramSet {
public:
    static constexpr int32_t kKinds = 16;
    static constexpr int32_t kMaxSamplers = 4;
    static constexpr GLint kNotLookedUp = -2;

    BlitProgramSet();
    virtual ~BlitProgramSet();
    BlitProgramSet(const BlitProgramSet&) = delete;
    BlitProgramSet& operator=(const BlitProgramSet&) = delete;

    // Deletes the GL objects (the context is current).
    virtual void releaseGL();
    // The context went away: nothing can be deleted; always true.
    virtual bool forgetGL();

    // The program of kind, compiled on first use; 0 for a kind without a
    // program or one that did not link (tried again next time).
    GLuint ensureProgram(int32_t kind);

    // The caches drawBlitQuad reads and writes.
    GLuint programs[kKinds] = {};
    int32_t samplerCounts[kKinds] = {};
    GLint posLocations[kKinds];
    GLint tex0Locations[kKinds];
    GLint projLocations[kKinds];
    GLint matLocations[kKinds];
    GLint samplerLocations[kKinds][kMaxSamplers];
    float cachedProjections[kKinds][4] = {};
    GLint lastSamplerValues[kKinds];
    float cachedMatrices[kKinds][16] = {};
    // The luma offset uploaded with the cached matrix: a new offset alone
    // changes the uploaded matrix too.
    float cachedLumaOffsets[kKinds] = {};
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    // Draw from GL buffers; nothing sets it, so every draw uses memory.
    bool bufferMode = false;

private:
    void resetCaches();
    void resetKind(int32_t kind);
};
