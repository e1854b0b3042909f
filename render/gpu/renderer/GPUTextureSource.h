// render/gpu/renderer/GPUTextureSource.h
//
// GPUTextureSource: what every holder of a texture the renderer samples
// offers it (renderer textures, gradient ramps, offscreen targets, bitmap
// textures). Sizes are those texture coordinates are normalised by; the
// content may be smaller (flag kPadded).
#pragma once

#include <cstdint>

class GPURenderer2D;

class GPUTextureSource {
public:
    enum Flag : uint32_t {
        kSwapRedBlue = 0x1,
        kTranslucent = 0x4,
        kYUV = 0x8,
        kYUVAlpha = 0x10,
        kMipmapped = 0x20,
        kPadded = 0x40,
        kYUVMatrix709 = 0x80,
        kYUVMatrix240M = 0x100,
        kYUVMatrixFCC = 0x200,
        kYUVFullRange = 0x400,
    };
    // Filter codes of bindTexture: 2 smooth, 1 or 3 not.
    enum Filter : int32_t { kFilterNearest = 1, kFilterSmooth = 2, kFilterNearestScaled = 3 };

    virtual ~GPUTextureSource() = default;
    virtual bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) = 0;
    virtual void unbindTexture(GPURenderer2D& renderer, int32_t unit) = 0;
    // Drops the GPU storage (keep: forget it without deleting it in GL).
    virtual void releaseTexture(GPURenderer2D& renderer, bool keep) = 0;
    virtual int32_t width() = 0;
    virtual int32_t height() = 0;
    virtual uint32_t flags(GPURenderer2D& renderer) = 0;
    virtual int32_t contentWidth() { return width(); }
    virtual int32_t contentHeight() { return height(); }
    // For holders that are not textures themselves, the one they hold.
    virtual GPUTextureSource* heldTexture() { return this; }
    // The renderer whose texture list holds this object is going away: an
    // object that outlives it must not reach it any more.
    virtual void rendererDestroyed(GPURenderer2D&) { }
};
