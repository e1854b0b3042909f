// render/gpu/renderer/BitmapCoreTextures.h
//
// The renderer's side of bitmap-core textures: the texture face a core
// shows the renderer (sampled by bitmap fills, listed with the renderer's
// textures) and the BitmapTextureHooks through which the core reaches
// GPUTexture. Every renderer installs the hooks when it is made.
#pragma once

#include "render/gpu/renderer/GPUTextureSource.h"

class GPUBitmapFill;
class SBitmapCore;

class BitmapCoreTexture final : public GPUTextureSource {
public:
    explicit BitmapCoreTexture(SBitmapCore& core)
        : m_core(core)
    {
    }
    bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) override;
    void unbindTexture(GPURenderer2D& renderer, int32_t unit) override;
    void releaseTexture(GPURenderer2D& renderer, bool keep) override;
    int32_t width() override;
    int32_t height() override;
    uint32_t flags(GPURenderer2D& renderer) override;
    void rendererDestroyed(GPURenderer2D& renderer) override;
    SBitmapCore& core() const { return m_core; }

private:
    SBitmapCore& m_core;
};

// Installs the hooks unless a set is installed already.
void installBitmapCoreTextures();

// What a bitmap fill samples: the texture it was given, else its core's
// texture face.
GPUTextureSource* fillTextureSource(const GPUBitmapFill& fill);
