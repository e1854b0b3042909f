// render/gpu/renderer/OffscreenTarget.h
//
// OffscreenTarget: one of the renderer's own framebuffer targets, for
// layers and filter passes: a texture source (its colour texture) and a
// target state around one framebuffer of the display context, which makes
// them (RendererDisplayContext::createOffscreenTarget) since the GL
// framebuffer objects are the device's.
//
// Kinds: 0 layer targets (own colour texture, multisampled at the
// renderer's level, with depth and stencil), 1 texture targets (render
// into an existing texture: no multisampling, no depth or stencil). A
// pool holds targets of one kind and remembers each one's allocated size.
#pragma once

#include "render/gpu/renderer/GPUTextureSource.h"

#include <cstdint>

class GPUTargetState;

class OffscreenTarget : public GPUTextureSource {
public:
    enum Kind : int32_t { kLayerTarget = 0, kTextureTarget = 1 };

    // The target part the renderer pushes.
    virtual GPUTargetState* targetState() = 0;
    // Gives the target an own colour texture of this size; the next bind
    // builds it.
    virtual void setSize(int32_t width, int32_t height) = 0;
    // Makes the target draw straight into the existing GL texture name of
    // this size (a texture target); the next bind builds it.
    virtual void attachTexture(uint32_t name, int32_t width, int32_t height) = 0;
    // The size last given.
    virtual int32_t wantedWidth() const = 0;
    virtual int32_t wantedHeight() const = 0;
    // 0, 1 or 2: what the next bind of a layer target builds.
    virtual void setMultisampleLevel(int32_t level) = 0;
    // Sets the framebuffer's kind, then begins the target part. False:
    // the target cannot be used.
    virtual bool beginAs(GPURenderer2D& renderer, int32_t kind) = 0;

    int32_t kind = kLayerTarget;
    // The size the pool last handed the target out for.
    int32_t allocatedWidth = 0;
    int32_t allocatedHeight = 0;
};
