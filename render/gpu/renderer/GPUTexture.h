// render/gpu/renderer/GPUTexture.h
//
// GPUTexture: a GL texture of the renderer holding bitmap pixels, a
// gradient ramp or a render-to-texture result. It is allocated at a
// requested size, which the device's texture size limit may lower (the
// allocated size); uploads in requested coordinates are then scaled and
// resampled into the allocated texture.
//
// Invariants:
//  1. uploadFormat is kFormatNone exactly while the texture has no
//     allocated level.
//  2. currentFilter is the minification and magnification filter GL holds
//     for the name, so filters are set only when they change.
#pragma once

#include "render/gpu/renderer/GPUTextureSource.h"
#include "render/gpu/renderer/TextureFormats.h"

#include <GLES2/gl2.h>

#include <cstdint>

class OffscreenTarget;
struct SRECT;

class GPUTexture : public GPUTextureSource {
public:
    GPUTexture(GPURenderer2D* renderer, void* owner);
    // Forgets the GL name without deleting it (GL may be gone by now) and
    // leaves the renderer's texture list. Owners release first.
    ~GPUTexture() override;
    GPUTexture(const GPUTexture&) = delete;
    GPUTexture& operator=(const GPUTexture&) = delete;

    virtual bool isReady() const { return m_name != 0 && !m_dirty; }
    void releaseTexture(GPURenderer2D& renderer, bool keep) override;
    // Filter 2 is GL_LINEAR, anything else GL_NEAREST.
    virtual bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t filter);
    void unbindTexture(GPURenderer2D& renderer, int32_t unit) override;
    // The player's GPU context state: 2 keeps the name and marks the
    // content for re-upload, anything else releases.
    virtual void onContextEvent(GPURenderer2D& renderer);
    virtual bool getHintFlag() const { return m_hint; }
    virtual void onContextEvent2(GPURenderer2D& renderer);
    // False (and released) for a size below 1 or a format above 15.
    virtual bool allocate(GPURenderer2D& renderer, int32_t width, int32_t height, int32_t format);
    // Pixels of format pixelFormat for the requested-size rectangle
    // (x, y, width, height); rowBytes apart. palette: paletteCount words
    // 0xAARRGGBB for the palette formats.
    virtual bool upload(GPURenderer2D& renderer, int32_t x, int32_t y, int32_t width, int32_t height,
        const void* pixels, uint32_t rowBytes, int32_t pixelFormat, const uint32_t* palette = nullptr,
        uint32_t paletteCount = 0);
    virtual bool rendersToTexture(GPURenderer2D& renderer);
    // Draws into the texture through a texture target of the renderer's
    // pool (TextureDraws.cpp). rect and the destination are pixels of the
    // requested size, top row first. False: the texture has no storage, no
    // target could be had, or it could not be bound.
    // colour 0xAARRGGBB (premultiplied) replaces rect's pixels.
    virtual bool fillRect(GPURenderer2D& renderer, const SRECT& rect, uint32_t colour);
    // source's sourceRect (its texture pixels) drawn onto destinationRect
    // with blendMode; false for this texture itself as the source.
    virtual bool copyFrom(GPURenderer2D& renderer, GPUTextureSource* source, const SRECT& sourceRect,
        const SRECT& destinationRect, int32_t blendMode);
    virtual GLuint getName() const { return m_name; }
    virtual int32_t getWidth() const { return m_requestedWidth; }
    virtual int32_t getHeight() const { return m_requestedHeight; }

    // The texture-source face: sizes are the requested ones, so texture
    // coordinates of the bitmap's pixels stay right after a lowered
    // allocation.
    bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) override;
    int32_t width() override { return m_requestedWidth; }
    int32_t height() override { return m_requestedHeight; }
    uint32_t flags(GPURenderer2D& renderer) override;
    void rendererDestroyed(GPURenderer2D& renderer) override;
    // Flags this texture reports besides the swizzle of its format
    // (kTranslucent for pixels with alpha).
    void setSourceFlags(uint32_t flags) { m_sourceFlags = flags; }

    bool isDirty() const { return m_dirty; }
    void markDirty() { m_dirty = true; }
    bool isBound() const { return m_bound; }
    int32_t uploadFormat() const { return m_uploadFormat; }
    int32_t allocatedWidth() const { return m_allocatedWidth; }
    int32_t allocatedHeight() const { return m_allocatedHeight; }
    GLenum currentFilter() const { return m_currentFilter; }
    void* owner() const { return m_owner; }

private:
    void resetFields();
    // A texture target drawing into this texture at its allocated size,
    // begun and pushed; null when none could be had (nothing is left
    // pushed or out of its pool then).
    OffscreenTarget* pushTextureTarget(GPURenderer2D& renderer);
    void popTextureTarget(GPURenderer2D& renderer, OffscreenTarget* target);
    // A rectangle of the requested size in allocated pixels.
    SRECT toAllocated(const SRECT& rect) const;
    // rect (requested pixels, top row first) as the renderer's target
    // rectangle on the texture.
    SRECT rowsOfTexture(GPURenderer2D& renderer, const SRECT& rect) const;

    GPURenderer2D* m_renderer;
    void* m_owner;
    GLuint m_name = 0;
    bool m_dirty = false;
    bool m_hint = false;
    bool m_bound = false;
    int32_t m_uploadFormat = kFormatNone;
    int32_t m_allocatedWidth = 0;
    int32_t m_allocatedHeight = 0;
    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    GLenum m_currentFilter = GL_NEAREST;
    uint32_t m_sourceFlags = 0;
};

// GL_UNPACK_ALIGNMENT for rows at address | rowBytes: 8, 4, 2 or 1.
int32_t unpackAlignmentFor(uintptr_t addressOrRowBytes);
