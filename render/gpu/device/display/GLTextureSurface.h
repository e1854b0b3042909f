// render/gpu/device/display/GLTextureSurface.h
//
// GLTextureSurface: a pixel surface whose pixels live in a GL texture of a
// GL display context. CPU code locks a rectangle, writes into a staging
// buffer of just that rectangle, and the last unlock uploads it; the 2D
// renderer samples the texture through the surface's texture face.
//
// DirectBackBufferSurface: the direct mode's back buffer. It keeps one
// full-size CPU buffer for the whole life of its texture, packs each
// locked rectangle at the start of it and uploads only that rectangle.
//
// Faces: a RenderResourceNode on the context's list (release drops the
// texture, restore makes it again) and a GPUTextureSource for the
// renderer. Both are members, so the surface's own width and height keep
// their meaning beside the texture's allocated size.
//
// Invariants:
//  1. A texture exists exactly when texture() is non-zero; allocated
//     width and height are 0 without one.
//  2. After releaseTexture the surface is 0 x 0: a restore makes nothing,
//     and its owner makes a new surface.
//  3. The staging buffer exists only between a lock that mapped it and
//     the matching last unlock.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/device/CGPixelSurface.h"
#include "render/gpu/renderer/GPUTextureSource.h"
#include "render/software/surfaces/RenderResourceList.h"

#include <cstdint>
#include <memory>

class GLDisplayContext;

class GLTextureSurface : public CGPixelSurface {
public:
    // Surface flags read here.
    static constexpr uint32_t k16BitTexture = 0x8;
    static constexpr uint32_t kNoCpuPixels = 0x10;
    static constexpr uint32_t kDisplayFramebuffer = 0x800;
    static constexpr uint32_t kSampledDirectly = 0x2000;
    static constexpr uint32_t kRenderable = 0x4000;
    // Bit 0 of the unlock flag: the locked pixels are not uploaded.
    static constexpr uint32_t kDiscard = 0x1;

    GLTextureSurface(GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags);
    ~GLTextureSurface() override;

    bool hasPixels() const override;

    // Also the resource node's restore.
    virtual bool createTexture();
    // Also the resource node's release.
    virtual void releaseTexture();

    GLDisplayContext* displayContext() const { return m_context; }
    GLuint texture() const { return m_texture; }
    int32_t allocatedWidth() const { return m_allocatedWidth; }
    int32_t allocatedHeight() const { return m_allocatedHeight; }
    GLenum textureFormat() const { return m_textureFormat; }
    // GL_UNSIGNED_BYTE, or GL_UNSIGNED_SHORT_4_4_4_4 for a 16-bit texture.
    GLenum textureType() const { return m_textureType; }
    GLenum filter() const { return m_filter; }
    bool hasStagingBuffer() const { return m_staging != nullptr; }
    // 4 (translucent) when the texture is the surface's size, else 0x44
    // (translucent and padded).
    uint32_t textureSourceFlags() const;
    bool bindTexture(int32_t unit, int32_t filter);
    void unbindTexture(int32_t unit);
    GPUTextureSource* textureSource() { return &m_textureFace; }

protected:
    bool mapPixels() override;
    void commit(uint32_t flag) override;
    uint8_t* allocatePixels(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t stride) override;
    // Whether the context draws this surface straight into the display
    // framebuffer (a GPU-mode context with its renderer, flag 0x800).
    bool drawnIntoDisplay() const;
    // A player tearing its GL use down deletes no GL object itself.
    bool playerShuttingDown() const;
    void freeStaging();
    // The locked rectangle's pixels, rows top-down; null when unmapped.
    uint8_t* stagingBuffer() const { return m_staging.get(); }

    GLuint m_texture = 0;
    int32_t m_allocatedWidth = 0;
    int32_t m_allocatedHeight = 0;

private:
    class TextureFace final : public GPUTextureSource {
    public:
        explicit TextureFace(GLTextureSurface& surface)
            : m_surface(surface)
        {
        }
        bool bindTexture(GPURenderer2D&, int32_t unit, int32_t, int32_t filter) override
        {
            return m_surface.bindTexture(unit, filter);
        }
        void unbindTexture(GPURenderer2D&, int32_t unit) override { m_surface.unbindTexture(unit); }
        // The renderer's release of everything it samples: the surface's
        // texture belongs to its owner, not to the renderer.
        void releaseTexture(GPURenderer2D&, bool) override { }
        int32_t width() override { return m_surface.allocatedWidth(); }
        int32_t height() override { return m_surface.allocatedHeight(); }
        uint32_t flags(GPURenderer2D&) override { return m_surface.textureSourceFlags(); }
        int32_t contentWidth() override { return m_surface.width(); }
        int32_t contentHeight() override { return m_surface.height(); }

    private:
        GLTextureSurface& m_surface;
    };
    class ResourceFace final : public RenderResourceNode {
    public:
        ResourceFace(GLTextureSurface& surface, RenderResourceList* owner)
            : RenderResourceNode(owner)
            , m_surface(surface)
        {
        }
        void release() override { m_surface.releaseTexture(); }
        bool ready() override { return m_surface.createTexture(); }

    private:
        GLTextureSurface& m_surface;
    };

    GLDisplayContext* m_context;
    GLenum m_textureFormat = GL_RGBA;
    GLenum m_textureType = GL_UNSIGNED_BYTE;
    GLenum m_filter = GL_NEAREST;
    std::unique_ptr<uint8_t[]> m_staging;
    uint8_t* m_allocation = nullptr;
    TextureFace m_textureFace { *this };
    ResourceFace m_resourceFace;
};

class DirectBackBufferSurface final : public GLTextureSurface {
public:
    DirectBackBufferSurface(GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags);
    ~DirectBackBufferSurface() override;

    size_t byteSize() const override;
    bool createTexture() override;
    void releaseTexture() override;
    bool hasCpuBuffer() const { return m_buffer != nullptr; }
    // Rows uploaded by the commits so far (what crossed to the GPU).
    int64_t uploadedRows() const { return m_uploadedRows; }

protected:
    bool mapPixels() override;
    void commit(uint32_t flag) override;

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    int64_t m_uploadedRows = 0;
};
