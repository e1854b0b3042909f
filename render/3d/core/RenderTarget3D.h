// render/3d/core/RenderTarget3D.h
//
// RenderTarget3D: a device render target the back end makes (the back
// buffer's, or a framebuffer with textures attached) as the core's
// render-target cache uses it. What the two trailing arguments of matches
// mean, and the device work behind each operation, are the back end's.
#pragma once

#include <cstdint>

class TextureResource;

class RenderTarget3D {
public:
    virtual ~RenderTarget3D() = default;
    virtual bool matches(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil,
        uint32_t format, bool optimizeForRenderToTexture, int32_t extra1, int32_t extra2)
        = 0;
    virtual bool configure(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil,
        uint32_t format, bool optimizeForRenderToTexture, bool forBackBuffer)
        = 0;
    virtual void attachColor0(TextureResource* texture, int32_t surfaceSelector) = 0;
    virtual void detachColor0(TextureResource* texture, int32_t surfaceSelector) = 0;
    virtual void attachColor(TextureResource* texture, int32_t surfaceSelector, int32_t slot) = 0;
    virtual void detachColor(TextureResource* texture, int32_t surfaceSelector, int32_t slot) = 0;

    // Set by the core once the back-buffer target is configured.
    bool ready = false;
};
