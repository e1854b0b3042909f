// render/gpu/shapes/glyphs/TextureHolder.h
//
// TextureHolder: a glyph cache object that the renderer samples as a
// texture (an atlas page, a device-text run). It holds one renderer texture
// of coverage, forwards the binds and releases to it, and answers the size
// the texture was made at; the holder is always translucent.
#pragma once

#include "render/gpu/renderer/GPUTextureSource.h"

#include <cstdint>

class GPUTexture;

class TextureHolder : public GPUTextureSource {
public:
    TextureHolder() = default;
    // Deletes the texture after releasing its storage.
    ~TextureHolder() override;

    bool bindTexture(GPURenderer2D& with, int32_t unit, int32_t lodBias, int32_t filter) override;
    void unbindTexture(GPURenderer2D& with, int32_t unit) override;
    void releaseTexture(GPURenderer2D& with, bool keep) override;
    int32_t width() override { return textureWidth; }
    int32_t height() override { return textureHeight; }
    uint32_t flags(GPURenderer2D&) override { return kTranslucent; }
    void rendererDestroyed(GPURenderer2D& gone) override;

    // The texture with usable storage.
    bool isValid() const;
    void dropTexture();

    // The renderer the texture was made by (null once it went).
    GPURenderer2D* renderer = nullptr;
    GPUTexture* texture = nullptr;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
};
