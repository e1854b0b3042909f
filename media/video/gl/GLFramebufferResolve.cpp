// media/video/gl/GLFramebufferResolve.cpp: binding a chain, carrying what
// was drawn to its final target, and the blit program of the draw step.
#include "media/video/gl/GLDeviceBase.h"
#include "media/video/gl/GLFramebufferChain.h"

namespace {

// Moves a chain's image through three stages. Binding rebuilds a dirty chain, attaches an external
// texture again and leaves framebuffer 0 bound for drawing. Resolving then walks the stored steps
// in order, binding each step's source and destination by index before it blits, resolves, copies
// or draws a textured quad. Resolving refuses a dirty chain, so a successful bind has to come
// first. The quad's program is built from the two texts below when a draw step first needs it, and
// is then kept. The steps change GL state directly, so the surface is told afterwards that its
// drawing state is stale.
const char* const kBlitVertexText = "attribute vec2 posAttr;\n"
                                    "attribute vec2 texAttr;\n"
                                    "varying vec2 texVary;\n"
                                    "void main() {\n"
                                    "    gl_Position.xy = 2.0 * posAttr - 1.0;\n"
                                    "    gl_Position.zw = vec2(0.0, 1.0);\n"
                                    "    texVary = texAttr;\n"
                                    "}\n";
const char* const kBlitFragmentText = "precision mediump float;\n"
                                      "uniform sampler2D img;\n"
                                      "varying vec2 texVary;\n"
                                      "void main() {\n"
                                      "    gl_FragColor = texture2D(img, texVary);\n"
                                      "}\n";

// The conversion truncates toward zero: at scale 1.5 an edge at 5 becomes 7, and at 2.0 the range
// 10 to 20 becomes 20 to 40.
SRECT scaled(const SRECT& r, float scale)
{
    SRECT s;
    s.xmin = int32_t(float(r.xmin) * scale);
    s.xmax = int32_t(float(r.xmax) * scale);
    s.ymin = int32_t(float(r.ymin) * scale);
    s.ymax = int32_t(float(r.ymax) * scale);
    return s;
}

} // namespace

// Returns false when the rebuild fails or a framebuffer is incomplete with the external texture
// attached. A null rect makes the viewport follow the whole chain size and its scale.
bool GLFramebufferChain::bind(const SRECT* rect, bool setViewport)
{
    if (m_dirty && !rebuild())
        return false;
    // The caller may have given the external texture new storage: attach
    // it again to every framebuffer that draws into its slot.
    if (m_externalTexture) {
        for (int32_t i = 0; i < m_framebufferCount; ++i) {
            // The chain's own textures use slots 0 to m_textureCount - 1, so the slot equal to the
            // count stands for the external texture.
            if (m_framebufferTexture[i] != m_textureCount)
                continue;
            bindIndex(GL_FRAMEBUFFER, i, false);
            // In this mode drawing goes to a renderbuffer, and resolve() copies the pixels into
            // the external texture.
            if (m_externalViaColour)
                gl().glFramebufferRenderbuffer(
                    GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[kSingleColour]);
            else
                gl().glFramebufferTexture2D(
                    GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_externalTexture, 0);
            if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                return false;
        }
    }
    if (m_copyBackPending && m_resolveStepCount > 0 && m_isMain && m_textureCount > 0
        && !m_copyBackRect.isEmpty()) {
        // The window's pixels under the rectangle go back into the first
        // texture, so drawing continues over what was shown.
        const SRECT& r = m_copyBackRect;
        // Name 0 makes the window the source of the copy below. The surface does the binding so
        // that its cache stays right.
        m_renderSurface->bindFramebuffer(GL_FRAMEBUFFER, 0, false);
        gl().glActiveTexture(GL_TEXTURE0);
        gl().glBindTexture(GL_TEXTURE_2D, m_textures[0]);
        // The rectangle counts y from the opposite edge to GL, so both offsets are flipped, each
        // with its own height. With a window height of 100, a texture height of 128 and y from 10
        // to 30, rows are read from 70 and written from 98.
        gl().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r.xmin, m_textureSizes[0].height - r.ymax, r.xmin,
            m_height - r.ymax, r.xmax - r.xmin, r.ymax - r.ymin);
    }
    // Cleared even when the copy was skipped, so a request lasts for one bind only.
    m_copyBackPending = false;
    bindIndex(GL_FRAMEBUFFER, 0, false);
    if (setViewport) {
        if (rect)
            m_renderSurface->setViewport(*rect);
        else
            m_renderSurface->setViewportSize(m_width, m_height, m_scale);
    }
    return true;
}

// Reads the bound read framebuffer and writes the texture bound on the active unit, so the caller
// must set both first.
void GLFramebufferChain::copyInto(const SRECT& rs)
{
    const std::vector<SRECT>* rects = m_renderSurface->copyRects();
    if (!rects) {
        gl().glCopyTexSubImage2D(
            GL_TEXTURE_2D, 0, rs.xmin, rs.ymin, rs.xmin, rs.ymin, rs.xmax - rs.xmin, rs.ymax - rs.ymin);
        return;
    }
    // The pieces replace rs altogether. They are in unscaled pixels and are scaled one by one; an
    // empty list copies nothing.
    for (const SRECT& piece : *rects) {
        const SRECT s = scaled(piece, m_scale);
        gl().glCopyTexSubImage2D(
            GL_TEXTURE_2D, 0, s.xmin, s.ymin, s.xmin, s.ymin, s.xmax - s.xmin, s.ymax - s.ymin);
    }
}

// The rectangle is in unscaled pixels, and null means the whole chain. The only failure reported
// is a dirty chain, which is not rebuilt here.
bool GLFramebufferChain::resolve(const SRECT* rect)
{
    if (m_dirty)
        return false;
    SRECT r;
    if (rect) {
        r = *rect;
    } else {
        r.xmin = 0;
        r.xmax = m_width;
        r.ymin = 0;
        r.ymax = m_height;
    }
    // r is used on the target side and rs on the source side: at scale 2.0 a 32x32 target is read
    // from 64x64 pixels.
    const SRECT rs = scaled(r, m_scale);

    // No framebuffer is bound first: the copy reads the one bound on entry, which bind() leaves at
    // index 0.
    if (m_externalViaColour) {
        gl().glActiveTexture(GL_TEXTURE0);
        gl().glBindTexture(GL_TEXTURE_2D, m_externalTexture);
        copyInto(rs);
    }
    for (int32_t i = 0; i < m_resolveStepCount; ++i) {
        const ResolveStep& step = m_resolveSteps[i];
        // A negative index means the step has no such side. Two sides need separate read and draw
        // bindings; a single one is bound to both targets.
        if (step.source >= 0 && step.destination >= 0) {
            bindIndex(GL_READ_FRAMEBUFFER, step.source, false);
            bindIndex(GL_DRAW_FRAMEBUFFER, step.destination, false);
        } else if (step.source >= 0) {
            bindIndex(GL_FRAMEBUFFER, step.source, false);
        } else if (step.destination >= 0) {
            bindIndex(GL_FRAMEBUFFER, step.destination, false);
        }
        if (step.texture >= 0) {
            gl().glActiveTexture(GL_TEXTURE0);
            gl().glBindTexture(GL_TEXTURE_2D, textureAt(step.texture));
        }
        switch (step.kind) {
        case kStepBlit:
            // At scale 1.0 both rectangles are equal and nearest copies pixel for pixel, which a
            // multisampled source requires. Other scales filter linearly.
            m_device->blitFramebuffer(rs.xmin, rs.ymin, rs.xmax, rs.ymax, r.xmin, r.ymin, r.xmax, r.ymax,
                GL_COLOR_BUFFER_BIT, m_scale == 1.0f ? GL_NEAREST : GL_LINEAR);
            break;
        case kStepResolveAPPLE:
            // The APPLE resolve takes no rectangle, so the scissor box is what limits it to rs.
            gl().glEnable(GL_SCISSOR_TEST);
            gl().glScissor(rs.xmin, rs.ymin, rs.xmax - rs.xmin, rs.ymax - rs.ymin);
            m_device->resolveMultisampleAPPLE();
            break;
        case kStepCopy:
            copyInto(rs);
            break;
        case kStepDraw:
            drawStep(r, rs, step.texture);
            break;
        }
        // Must follow the step, because the contents of discarded attachments become undefined.
        if (step.source >= 0 && m_isMain && m_device->hasDiscard())
            discardAfterRead(step.source);
    }
    // The steps may have changed the viewport, scissor, blending or program without going through
    // the surface, so its cached state can't be relied on.
    m_renderSurface->markChanged(GLRenderSurface::kDrawingStateChanged);
    return true;
}

// What was read is not needed again: its depth and stencil, and its
// multisampled colour.
void GLFramebufferChain::discardAfterRead(int32_t source)
{
    GLenum attachments[3];
    GLsizei count = 0;
    if (source == 0) {
        // A packed depth-stencil buffer counts for both attachments, so it adds depth here and
        // stencil below.
        if (m_renderbuffers[kDepth24Stencil8] || m_renderbuffers[kDepth16])
            attachments[count++] = GL_DEPTH_ATTACHMENT;
        if (m_renderbuffers[kDepth24Stencil8] || m_renderbuffers[kStencil8])
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        // Single-sampled colour is kept; only a multisampled buffer is given up after the read.
        const RenderbufferSize& colour = m_renderbufferSizes[kColour];
        if (m_renderbuffers[kColour] && (colour.colourSamples > 1 || colour.coverageSamples > 1))
            attachments[count++] = GL_COLOR_ATTACHMENT0;
    }
    if (count == 0)
        return;
    // After a blit the draw target is still the destination. Without this bind the discard would
    // hit the image just written.
    bindIndex(GL_FRAMEBUFFER, source, false);
    m_device->discardFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

bool GLFramebufferChain::buildBlitProgram()
{
    if (m_blitProgram)
        return true;
    m_blitVertexShader = compileGLShader(GL_VERTEX_SHADER, kBlitVertexText);
    m_blitFragmentShader = compileGLShader(GL_FRAGMENT_SHADER, kBlitFragmentText);
    m_blitProgram = gl().glCreateProgram();
    if (!m_blitVertexShader || !m_blitFragmentShader || !m_blitProgram)
        return false;
    gl().glAttachShader(m_blitProgram, m_blitVertexShader);
    gl().glAttachShader(m_blitProgram, m_blitFragmentShader);
    gl().glLinkProgram(m_blitProgram);
    GLint linked = 0;
    gl().glGetProgramiv(m_blitProgram, GL_LINK_STATUS, &linked);
    // Zeroing the name keeps the early return above from taking a deleted program for a built one.
    if (!linked) {
        gl().glDeleteProgram(m_blitProgram);
        m_blitProgram = 0;
        return false;
    }
    m_posAttr = gl().glGetAttribLocation(m_blitProgram, "posAttr");
    m_texAttr = gl().glGetAttribLocation(m_blitProgram, "texAttr");
    m_imgUniform = gl().glGetUniformLocation(m_blitProgram, "img");
    // glUniform1i acts on the current program. Unit 0 matches the unit on which resolve() binds
    // the step's texture.
    gl().glUseProgram(m_blitProgram);
    gl().glUniform1i(m_imgUniform, 0);
    return true;
}

// Expects resolve() to have bound the destination framebuffer, and the source texture on unit 0.
void GLFramebufferChain::drawStep(const SRECT& r, const SRECT& rs, int32_t texture)
{
    // The viewport spans the whole unscaled target, so positions from 0 to 1 cover it, while the
    // scissor confines writes to r.
    gl().glViewport(0, 0, m_width, m_height);
    gl().glEnable(GL_SCISSOR_TEST);
    gl().glScissor(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
    if (!buildBlitProgram() || m_posAttr < 0 || m_texAttr < 0)
        return;
    // The external slot has no entry in m_textureSizes, so the chain's own size stands in for it.
    const Size sampled = texture == m_textureCount ? Size { m_width, m_height } : m_textureSizes[texture];
    const float w = float(m_width);
    const float h = float(m_height);
    const float tw = float(std::max(sampled.width, 1));
    const float th = float(std::max(sampled.height, 1));
    const GLfloat positions[8]
        = { r.xmin / w, r.ymin / h, r.xmax / w, r.ymin / h, r.xmin / w, r.ymax / h, r.xmax / w, r.ymax / h };
    // Coordinates are fractions of the texture, not of the chain: an rs edge at 64 gives 1.0 in a
    // texture 64 wide but 0.5 in one 128 wide.
    const GLfloat coordinates[8] = { rs.xmin / tw, rs.ymin / th, rs.xmax / tw, rs.ymin / th, rs.xmin / tw,
        rs.ymax / th, rs.xmax / tw, rs.ymax / th };
    gl().glDisable(GL_BLEND);
    gl().glDisable(GL_DEPTH_TEST);
    gl().glDisable(GL_STENCIL_TEST);
    gl().glUseProgram(m_blitProgram);
    // With no buffer bound, the pointers below are read as client memory. The local arrays live
    // until the draw call has used them.
    gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl().glVertexAttribPointer(GLuint(m_posAttr), 2, GL_FLOAT, GL_FALSE, 0, positions);
    gl().glVertexAttribPointer(GLuint(m_texAttr), 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    gl().glEnableVertexAttribArray(GLuint(m_posAttr));
    gl().glEnableVertexAttribArray(GLuint(m_texAttr));
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Gives the last of the chain's own textures, never the external one, and fails when there is
// none. Filter mode 2 is linear; other values are nearest.
bool GLFramebufferChain::bindResultTexture(GLenum unit, int32_t filterMode)
{
    if (m_dirty && !rebuild())
        return false;
    if (m_textureCount < 1)
        return false;
    gl().glActiveTexture(unit);
    gl().glBindTexture(GL_TEXTURE_2D, m_textures[m_textureCount - 1]);
    const GLint filter = filterMode == 2 ? GL_LINEAR : GL_NEAREST;
    if (filter != m_textureFilter) {
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        m_textureFilter = filter;
    }
    return true;
}

// The renderbuffer becomes the colour of the last framebuffer. Without force, a name that is
// already recorded returns at once.
bool GLFramebufferChain::attachPlatformRenderbuffer(GLuint renderbuffer, bool force)
{
    if (m_dirty) {
        // The flag and name are set only while rebuild() runs, and are reset whether or not it
        // succeeds.
        m_platformRenderbufferProvided = true;
        m_providedRenderbuffer = renderbuffer;
        const bool built = rebuild();
        m_platformRenderbufferProvided = false;
        m_providedRenderbuffer = 0;
        if (!built)
            return false;
        // The build attached it to the last framebuffer already.
        if (m_platformAttached) {
            m_renderbuffers[kPlatformColour] = renderbuffer;
            if (!force)
                return true;
        }
    }
    if (!force && m_renderbuffers[kPlatformColour] == renderbuffer)
        return true;
    if (m_framebufferCount < 1)
        return false;
    // Drops errors left by earlier calls, so that the check below sees only those of this
    // attachment.
    clearGLErrors();
    bindIndex(GL_FRAMEBUFFER, m_framebufferCount - 1, false);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    if (gl().glGetError() != GL_NO_ERROR
        || gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Forgetting the name makes a later call with the same renderbuffer try again instead of
        // returning early.
        m_renderbuffers[kPlatformColour] = 0;
        return false;
    }
    m_renderbuffers[kPlatformColour] = renderbuffer;
    return true;
}

void GLFramebufferChain::detachColour()
{
    const int32_t lastSlot = m_externalTexture ? m_textureCount : m_textureCount - 1;
    for (int32_t i = 0; i < m_framebufferCount; ++i) {
        // With no texture at all lastSlot is -1; the second test keeps it from matching a
        // framebuffer whose entry is also -1.
        if (m_framebufferTexture[i] != lastSlot || lastSlot < 0)
            continue;
        bindIndex(GL_FRAMEBUFFER, i, false);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        // The slot may hold a renderbuffer instead of a texture, as in bind(), so both kinds are
        // detached.
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    }
}
