// render/gpu/device/display/GLRenderTargetSurface.h
//
// GLRenderTargetSurface: a GL texture surface the 2D renderer draws into
// (cached renderings, filter buffers, bitmaps drawn on the GPU, and in GPU
// mode the display framebuffer itself). While bound as a target it holds
// a framebuffer chain from the display context's pool with its texture
// attached; it reads its pixels back for the CPU, copies framebuffer
// regions into the context's scratch texture and scrolls its content on
// the GPU.
//
// Renderable surfaces sample their main texture: nothing would ever write
// a second sampling texture, so none is made. A scroll therefore draws
// from a scratch copy of the region, never from the texture it draws into.
//
// Every instance is made as a GLWindowSurface, by the GPU-mode context.
//
// Invariants:
//  1. A framebuffer chain is held only between bindAsTarget and
//     finishTarget or releaseTexture.
//  2. needsReadback is set whenever the texture may hold pixels the CPU
//     copy lacks (a new texture, GPU drawing, CPU painting presented
//     through the face); a readback or markCPUCopyCurrent clears it.
//  3. CPU pixels reach the texture in its own layout, the one the renderer
//     draws and readPixels reads: rows bottom-up, bytes R, G, B, A (4-4-4-4
//     words for a 16-bit texture). A lock maps the rectangle's current
//     pixels where the surface can be read, so what is painted over them
//     keeps them; elsewhere it maps transparent black.
#pragma once

#include "render/gpu/device/display/GLTextureSurface.h"
#include "render/gpu/device/display/SurfaceCompositing.h"
#include "render/gpu/device/display/TextureProvider.h"

#include <cstdint>

class GLFramebufferChain;
class GPUDisplayContext;
class SBitmapCore;

class GLRenderTargetSurface : public GLTextureSurface {
public:
    GLRenderTargetSurface(GPUDisplayContext* context, int32_t width, int32_t height, uint32_t flags);
    ~GLRenderTargetSurface() override;

    size_t byteSize() const override { return size_t(width()) * size_t(height()) * 4; }
    bool hasPixels() const override;
    bool describeInto(SBitmapCore& core) override;
    bool createTexture() override;
    void releaseTexture() override;

    // viewport null: the whole surface. singleSample: a plain chain.
    bool bindAsTarget(const SRECT* viewport, bool singleSample);
    // Resolves what was drawn in clip (null: everything) into the texture
    // and hands the chain back to the pool.
    void finishTarget(const SRECT* clip);
    bool holdsTarget() const { return m_target != nullptr; }
    GLFramebufferChain* heldTarget() const { return m_target; }

    // The compositing operations the display code reaches the surface by.
    bool needsReadback() const { return m_compositing.needsReadback(); }
    void markCPUCopyCurrent() { m_compositing.markCPUCopyCurrent(); }
    // The face the display list composites through (its needs-readback
    // flag is the surface's).
    IGPUCompositing* gpuCompositing() override { return &m_compositing; }
    // Copies the surface's framebuffer in rect (clipped to the surface)
    // into the same place of the context's scratch texture.
    void copyToScratch(const SRECT& rect);
    // rect null: clears the whole surface. Answers true.
    bool fill(const SRECT* rect, uint32_t colour);
    // Moves the content by (dx, dy) over a width x height area; true also
    // when nothing was drawn.
    bool copyShifted(int32_t dx, int32_t dy, int32_t height, int32_t width);
    // The source and destination rectangles of the last copyShifted after
    // clipping to the surface.
    struct Shift {
        SRECT source;
        SRECT destination;
    };
    const Shift& lastShift() const { return m_lastShift; }
    // The renderer, which binds its targets itself.
    GPURenderer2D* setAsTarget(int32_t kind, const SRECT* viewport);
    int32_t targetKind() const { return m_targetKind; }
    // width x height pixels at GL (x, y) into destination, rows top-down,
    // bytes B, G, R, A. False, with nothing written, when the surface
    // cannot be bound or the rectangle is refused.
    bool readPixels(
        uint8_t* destination, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height);
    // rect (clipped to both surfaces) of source's CPU pixels into the same
    // rectangle of the texture. False, with the texture unchanged, when
    // there is nothing to take or GL refuses the upload.
    bool takePixels(PixelSurface* source, const SurfaceRect& rect);
    void bindForSampling();
    void texelScale(float* sx, float* sy) const;
    TextureProvider* textureProvider() { return &m_providerFace; }

    GPUDisplayContext* gpuContext() const { return m_gpuContext; }

protected:
    bool mapPixels() override;
    void commit(uint32_t flag) override;

private:
    // Image rows of rect from first (stride bytes apart, pixels of a
    // PixelSurfaceFormat) into the texture.
    bool uploadImageRows(const uint8_t* first, int32_t stride, uint32_t format, const SurfaceRect& rect);

    class ProviderFace final : public TextureProvider {
    public:
        explicit ProviderFace(GLRenderTargetSurface& surface)
            : m_surface(surface)
        {
        }
        int32_t programKind() override { return 0; }
        void bindTextures(int32_t) override { m_surface.bindForSampling(); }
        void unbindTextures(int32_t) override { }
        void texelScale(float* sx, float* sy) override { m_surface.texelScale(sx, sy); }
        void frameDrawn(const SRECT*) override { }

    private:
        GLRenderTargetSurface& m_surface;
    };

    GPUDisplayContext* m_gpuContext;
    SurfaceCompositing m_compositing { *this };
    float m_texelScale[2] = { 0, 0 };
    int32_t m_targetKind = 0;
    GLFramebufferChain* m_target = nullptr;
    bool m_targetSingleSample = false;
    Shift m_lastShift;
    ProviderFace m_providerFace { *this };
};

// A texture name seen as a texture source for one draw, on the stack.
// Its content may be smaller than the texture (a scratch copy).
class StackTextureRef final : public GPUTextureSource {
public:
    StackTextureRef(GLuint texture, int32_t width, int32_t height, int32_t contentWidth,
        int32_t contentHeight, uint32_t flags)
        : m_texture(texture)
        , m_width(width)
        , m_height(height)
        , m_contentWidth(contentWidth)
        , m_contentHeight(contentHeight)
        , m_flags(flags)
    {
    }
    bool bindTexture(GPURenderer2D&, int32_t unit, int32_t, int32_t filter) override;
    void unbindTexture(GPURenderer2D&, int32_t unit) override;
    void releaseTexture(GPURenderer2D&, bool) override { }
    int32_t width() override { return m_width; }
    int32_t height() override { return m_height; }
    uint32_t flags(GPURenderer2D&) override { return m_flags; }
    int32_t contentWidth() override { return m_contentWidth; }
    int32_t contentHeight() override { return m_contentHeight; }

private:
    GLuint m_texture;
    int32_t m_width;
    int32_t m_height;
    int32_t m_contentWidth;
    int32_t m_contentHeight;
    uint32_t m_flags;
};
