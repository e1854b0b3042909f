// render/gpu/device/GLRenderTexture.cpp
#include "render/gpu/device/GLRenderTexture.h"

#include "media/video/gl/GLRenderSurface.h"
#include "render/gpu/device/BlitProgramSet.h"

namespace {

int32_t roundUp32(int32_t v)
{
    return int32_t((int64_t(v) + 31) & ~int64_t(31));
}

} // namespace

GLRenderTexture::GLRenderTexture() = default;

GLRenderTexture::~GLRenderTexture() = default;

void GLRenderTexture::releaseGL()
{
    width = 0;
    if (texture)
        gl().glDeleteTextures(1, &texture);
    if (framebuffer)
        gl().glDeleteFramebuffers(1, &framebuffer);
    texture = framebuffer = 0;
    if (programs)
        programs->releaseGL();
}

bool drawIntoTexture(GLRenderTexture& t, const BlitColourMatrix* matrix, int32_t width, int32_t height,
    int32_t kind, GLRenderSurface* surface, float lumaOffset, float uScale, float vScale)
{
    // 1. Only a dirty target is redrawn, and it needs a size.
    if (!t.dirty)
        return true;
    t.dirty = false;
    if (width <= 0 || height <= 0)
        return false;
    // 2. A new size needs a new texture; an unchanged one keeps it.
    const bool sizeChanged = width != t.width || height != t.height;
    if (sizeChanged) {
        if (t.texture)
            gl().glDeleteTextures(1, &t.texture);
        t.texture = 0;
        t.width = width;
        t.height = height;
        t.alignedWidth = roundUp32(width);
        t.alignedHeight = roundUp32(height);
    }
    if (!t.texture) {
        // 3. Make the texture, linear and clamped.
        gl().glGenTextures(1, &t.texture);
        if (!t.texture)
            return false;
        gl().glBindTexture(GL_TEXTURE_2D, t.texture);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.alignedWidth, t.alignedHeight, 0, GL_RGBA,
            GL_UNSIGNED_BYTE, nullptr);
        gl().glBindTexture(GL_TEXTURE_2D, 0);
        // A framebuffer made for the old texture takes the new one below.
        if (t.framebuffer)
            gl().glDeleteFramebuffers(1, &t.framebuffer);
        t.framebuffer = 0;
    }
    // 4. Bind the target's framebuffer, made on first use.
    GLint previous = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (t.framebuffer) {
        gl().glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    } else {
        gl().glGenFramebuffers(1, &t.framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    }
    // 5. The blit programs, made once.
    if (!t.programs)
        t.programs = std::make_unique<BlitProgramSet>();
    // 6. A plain state: no scissor, blending, depth, stencil or culling.
    gl().glDisable(GL_SCISSOR_TEST);
    gl().glDisable(GL_BLEND);
    gl().glDisable(GL_DEPTH_TEST);
    gl().glDisable(GL_STENCIL_TEST);
    gl().glDisable(GL_CULL_FACE);
    gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (surface)
        surface->setViewportSize(t.alignedWidth, t.alignedHeight, 1.0f);
    else
        gl().glViewport(0, 0, t.alignedWidth, t.alignedHeight);
    // 7. The upper edge samples v scale x height; the lower edge samples
    // row 0, so the frame's rows 0..height fill the target top to bottom.
    t.prepareSource(*t.programs);
    const float aw = float(t.alignedWidth);
    const float ah = float(t.alignedHeight);
    if (uScale == 1.0f && vScale == 1.0f) {
        uScale = 1.0f / aw;
        vScale = 1.0f / ah;
    }
    const float right = uScale * aw;
    const float top = vScale * float(height);
    const BlitVertex vertices[4] = {
        { 0, 0, 0, top },
        { aw, 0, right, top },
        { 0, ah, 0, 0 },
        { aw, ah, right, 0 },
    };
    // 8. Draw the quad.
    const float projection[4] = { 2.0f / aw, -2.0f / ah, -1.0f, 1.0f };
    drawBlitQuad(*t.programs, projection, vertices, matrix, false, kind, lumaOffset);
    t.finishSource();
    // 9. Restore the previous framebuffer.
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return true;
}
