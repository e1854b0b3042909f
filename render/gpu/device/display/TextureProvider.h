// render/gpu/device/display/TextureProvider.h
//
// TextureProvider: whatever a stage plane draws from (a render-target
// surface, a Stage3D plane, a video texture set). FrameConverter: the
// optional step of a plane that turns its current frame into textures
// for one destination before the draw.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class TextureProvider {
public:
    // What every provider answers to providerCode.
    static constexpr int32_t kProviderCode = 230;

    virtual ~TextureProvider() = default;
    // The blit program kind the textures are drawn with.
    virtual int32_t programKind() = 0;
    virtual int32_t providerCode() { return kProviderCode; }
    virtual void bindTextures(int32_t firstUnit) = 0;
    virtual void unbindTextures(int32_t firstUnit) = 0;
    // Multipliers from source texels to texture coordinates.
    virtual void texelScale(float* sx, float* sy) = 0;
    virtual void frameDrawn(const SRECT* destination) = 0;
};

// The colour conversion a plane draws with: the 3 x 3 matrix, then the
// luma offset.
struct PlaneColourMatrix {
    float matrix[9] = {};
    float lumaOffset = 0;
};

class FrameConverter {
public:
    virtual ~FrameConverter() = default;
    // Negative: failed; 0: nothing to draw; positive: textureProvider()
    // is ready. May rewrite the colour matrix.
    virtual int32_t prepareFrame(
        const SRECT& destination, PlaneColourMatrix& colour, const float offsets[4], float lumaOffset)
        = 0;
    virtual TextureProvider* textureProvider() = 0;
};
