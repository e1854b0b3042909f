// render/3d/gl/GLBackBuffer.h
//
// GLBackBuffer: one render target of a GLContext3D: the context's own back
// buffer (the device's surface when the device draws to one) or a target
// of the core's render-to-texture pool. It owns its GL framebuffer, colour
// texture or multisampled colour storage and depth and stencil storage.
// It opens no GLContextScope: it runs inside its caller's.
//
// The allocation may be larger than the logical size the caller asked for
// (power-of-two devices, padTo32); getSize gives the logical one. When the
// device refuses a sample count the target halves it until one is
// accepted, down to single sampling; when packed depth-stencil storage is
// refused it falls back to separate depth (24 bits where offered, else 16)
// and stencil storage, dropping the stencil when the result is incomplete.
#pragma once

#include "render/3d/core/RenderTarget3D.h"

#include <GLES3/gl3.h>

#include <cstdint>

class GLContext3D;
class Stage3DGLDevice;

class GLBackBuffer final : public RenderTarget3D {
public:
    GLBackBuffer(GLContext3D* context, Stage3DGLDevice* device, bool padTo32);
    ~GLBackBuffer() override;

    bool matches(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil, uint32_t format,
        bool optimizeForRenderToTexture, int32_t, int32_t) override;
    bool configure(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil, uint32_t format,
        bool optimizeForRenderToTexture, bool forBackBuffer) override;
    // Rendering into a texture's face at colour attachment 0, or 1 to 3.
    // A texture without a GL texture object, a taken attachment or a
    // texture that refuses to be a target is not attached. On detach a
    // multisampled target resolves its samples into the texture.
    void attachColor0(TextureResource* texture, int32_t face) override;
    void detachColor0(TextureResource* texture, int32_t face) override;
    void attachColor(TextureResource* texture, int32_t face, int32_t index) override;
    void detachColor(TextureResource* texture, int32_t face, int32_t index) override;
    // The texture attached at index, or null.
    TextureResource* attached(int32_t index) const
    {
        return index >= 0 && index < 4 ? m_attachments[index].texture : nullptr;
    }
    // Copies what the target holds now into level 0 of texture name.
    void copyToTexture(GLuint name);

    bool bind();
    void unbind();
    bool resize(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil, uint32_t format,
        bool forBackBuffer);
    bool create(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil, uint32_t format,
        bool optimizeForRenderToTexture, bool forBackBuffer);
    void release();
    void setReadbackSource(int32_t x, int32_t y, int32_t width, int32_t height);
    void setReadbackDestination(int32_t x, int32_t y);
    // Reads the read-back rectangle into rows of rowBytes, bottom row first.
    void readPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool forceOpaque);
    bool isSingleSampled() const { return !m_multisampled; }
    // For a back buffer of its own framebuffer: the colour texture holding
    // the frame drawn so far (multisampled colour resolved into it), after
    // which the framebuffer draws into the other texture, so that what is
    // shown stays whole while the next frame is drawn. 0: none.
    GLuint finishFrame();
    void getSize(int32_t& width, int32_t& height) const;

    // For tests and the draw path.
    uint32_t allocatedWidth() const { return m_allocated.width; }
    uint32_t allocatedHeight() const { return m_allocated.height; }
    int32_t samples() const { return m_samples; }
    bool usesDeviceSurface() const { return m_usesDeviceSurface; }
    GLuint framebuffer() const { return m_framebuffer; }
    GLuint colorTexture() const { return m_colorTextures[m_currentTexture]; }
    GLuint depthStencilRenderbuffer() const { return m_depthStencil; }
    GLuint depthRenderbuffer() const { return m_depth; }
    GLuint stencilRenderbuffer() const { return m_stencil; }

private:
    struct Config {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t antiAlias = 0;
        bool depthAndStencil = false;
        uint32_t format = 0;
        bool optimizeForRenderToTexture = false;
    };

    void roundSize(uint32_t& width, uint32_t& height) const;
    GLuint makeColorTexture(
        GLenum internalFormat, GLenum format, GLenum type, uint32_t width, uint32_t height);
    void makeMultisampledColor(GLsizei wanted, uint32_t width, uint32_t height);
    void makeDepthStencil(uint32_t width, uint32_t height);
    void bindOwnFramebuffer();
    bool attachColorAt(TextureResource* texture, int32_t face, int32_t index);
    void detachColorAt(TextureResource* texture, int32_t face, int32_t index);
    // The samples of msaaRenderbuffers[index] into level 0 of a texture.
    void resolve(int32_t index, GLuint textureName, GLenum target);
    void blitInto(GLuint readRenderbuffer, GLuint textureName, GLenum target);

    GLContext3D* m_context;
    Stage3DGLDevice* m_device;
    bool m_padTo32;
    bool m_usesDeviceSurface = false;
    GLuint m_framebuffer = 0;
    GLuint m_colorTextures[2] = { 0, 0 };
    int32_t m_currentTexture = 0;
    GLuint m_msaaRenderbuffers[4] = { 0, 0, 0, 0 };
    GLuint m_depthStencil = 0;
    GLuint m_depth = 0;
    GLuint m_stencil = 0;
    bool m_multisampled = false;
    int32_t m_samples = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    Config m_allocated;
    uint32_t m_antiAlias = 0;
    bool m_depthAndStencil = false;
    int32_t m_readX = 0, m_readY = 0, m_readWidth = 0, m_readHeight = 0;
    int32_t m_offsetX = 0, m_offsetY = 0;
    struct Attachment {
        TextureResource* texture = nullptr;
        int32_t face = 0;
    };
    Attachment m_attachments[4];
    GLenum m_drawBuffers[4] = { GL_COLOR_ATTACHMENT0, GL_NONE, GL_NONE, GL_NONE };
    bool m_drawBuffersDirty = true;
};
