// render/gpu/device/display/GLDisplayState.cpp: the cache of GL binding
// state (framebuffer, viewport, scissor), the drawable size and the faces
// framebuffer chains use.
#include "render/gpu/device/display/GLDisplayChainNode.h"
#include "render/gpu/device/display/GLDisplayContext.h"

#include "media/video/gl/GLFramebufferChain.h"
#include "render/gpu/renderer/GLScreenTargetResources.h"

#include <algorithm>
#include <cmath>

namespace {

// A scaled scissor coordinate, truncated; clamped so that no scale or
// marker value leaves the int range.
GLint scaledCoordinate(float scale, int64_t value)
{
    // The product is taken in double because value may be a 64-bit difference of two edges.
    // Truncation goes towards zero: scale 0.5 turns 101 into 50 and -3 into -1.
    const double v = std::trunc(double(scale) * double(value));
    // Only NaN differs from itself. Clamp would let it through, and converting NaN to an integer
    // is undefined.
    if (!(v == v))
        return 0;
    return GLint(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

int32_t roundedScaled(float ratio, int32_t value)
{
    const float v = ratio * float(value);
    if (!(v == v))
        return 0;
    // Clamped in double since float cannot hold INT32_MAX exactly. In GL's usual round-to-even
    // mode, 2.5 becomes 2 and 3.5 becomes 4.
    return int32_t(std::clamp(double(std::nearbyint(v)), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// Reaches GL only when the name differs from the cached one or the dirty bit was already set, so
// code that binds behind this cache has to set that bit.
void GLDisplayContext::bindFramebuffer(GLuint name)
{
    if (name != m_boundFramebuffer)
        m_dirty |= kFramebufferDirty;
    if (!(m_dirty & kFramebufferDirty))
        return;
    m_boundFramebuffer = name;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, name);
    m_dirty &= ~uint32_t(kFramebufferDirty);
}

// Makes the next bind of this name reach GL although the cache already holds it. Another name
// needs no mark, because bindFramebuffer sees the difference itself.
void GLDisplayContext::markFramebufferDirty(GLuint name)
{
    if (name == m_boundFramebuffer)
        m_dirty |= kFramebufferDirty;
}

// A null rect means the whole drawable. The viewport goes to GL on every call; the scale bit stays
// set on purpose, for setScissor to consume, since the scissor box depends on the scale.
void GLDisplayContext::setViewport(const SRECT* rect, float scale)
{
    const SRECT r = rect ? *rect : SRECT { 0, m_drawableWidth, 0, m_drawableHeight };
    if (scale != m_viewportScale)
        m_dirty |= kViewportScaleDirty;
    if (!(r == m_viewport))
        m_dirty |= kViewportRectDirty;
    m_viewportScale = scale;
    m_viewport = r;
    // GL wants a size where SRECT holds edges; the 64-bit subtraction keeps far-apart edges from
    // overflowing.
    gl().glViewport(r.xmin, r.ymin, GLsizei(int64_t(r.xmax) - r.xmin), GLsizei(int64_t(r.ymax) - r.ymin));
    m_dirty &= ~uint32_t(kViewportRectDirty);
}

void GLDisplayContext::setViewportSize(int32_t width, int32_t height, float scale)
{
    const SRECT rect { 0, width, 0, height };
    setViewport(&rect, scale);
}

// Null turns the scissor test off. The box is multiplied by the scale of the last setViewport, so
// the viewport has to be set first.
void GLDisplayContext::setScissor(const SRECT* rect)
{
    const bool enabled = rect != nullptr;
    if (enabled != m_scissorEnabled || (rect && !(*rect == m_scissor)))
        m_dirty |= kScissorDirty;
    // A changed viewport scale alone is enough to go on: the same rectangle then gives another GL
    // box.
    if (!(m_dirty & (kViewportScaleDirty | kScissorDirty)))
        return;
    if (rect) {
        m_scissorEmpty = rect->xmin == SRECT::kEmpty;
        SRECT r = *rect;
        if (!m_scissorEmpty && m_scaleScissor && m_referenceWidth != 0 && m_referenceHeight != 0) {
            // Reference units to drawable pixels: a drawable 1920 wide with a reference of 960
            // gives rx 2, so edges 10 and 110 become 20 and 220.
            const float rx = float(m_drawableWidth) / float(m_referenceWidth);
            const float ry = float(m_drawableHeight) / float(m_referenceHeight);
            r = { roundedScaled(rx, r.xmin), roundedScaled(rx, r.xmax), roundedScaled(ry, r.ymin),
                roundedScaled(ry, r.ymax) };
        }
        m_scissor = r;
        m_scissorEnabled = true;
        const float s = m_viewportScale;
        gl().glEnable(GL_SCISSOR_TEST);
        // Position and size are scaled separately: with s 0.5, edges 20 and 220 give x 10 and
        // width 100.
        gl().glScissor(scaledCoordinate(s, r.xmin), scaledCoordinate(s, r.ymin),
            scaledCoordinate(s, int64_t(r.xmax) - r.xmin), scaledCoordinate(s, int64_t(r.ymax) - r.ymin));
    } else {
        m_scissorEnabled = false;
        m_scissorEmpty = false;
        gl().glDisable(GL_SCISSOR_TEST);
    }
    // The scale bit may go even when the test was just disabled: enabling it again sets the
    // scissor bit, and the box is then computed with the current scale.
    m_dirty &= ~uint32_t(kViewportScaleDirty | kScissorDirty);
}

void GLDisplayContext::setReferenceSize(int32_t width, int32_t height, bool scaleScissor)
{
    // A zero in either size switches reference scaling off, which also guards the divisions in
    // setScissor.
    m_referenceWidth = width;
    m_referenceHeight = height;
    m_scaleScissor = scaleScissor;
}

bool GLDisplayContext::bindDisplayTarget(bool sizeChanged, const SRECT* viewport, bool setViewportToo)
{
    if (m_offscreenActive && m_offscreenTarget) {
        // A released chain is set up as after a size change: built without
        // its size and the platform's colour buffer it would draw into no
        // colour at all.
        const bool setUp = sizeChanged || m_offscreenTarget->needsSetup();
        if (setUp) {
            // The size comes before the platform's attachment, and both before the bind. The chain
            // is marked as set up only after the bind succeeded, so a failure on the way leaves it
            // unmarked.
            m_offscreenTarget->setMainSize(m_drawableWidth, m_drawableHeight);
            if (m_platformDrawsOffscreen && !m_platform->attachTarget(m_offscreenTarget))
                return false;
        }
        if (!m_offscreenTarget->bind(viewport, setViewportToo))
            return false;
        if (setUp)
            m_offscreenTarget->markSetUp();
        return true;
    }
    bindFramebuffer(0);
    if (setViewportToo)
        setViewport(viewport, 1.0f);
    return true;
}

void GLDisplayContext::updateDrawableSize()
{
    int32_t width = 0;
    int32_t height = 0;
    // Without an answer from the platform the previous size and projection stay in force.
    if (!m_platform || !m_platform->getDrawableSize(width, height))
        return;
    m_drawableWidth = width;
    m_drawableHeight = height;
    if (width >= 1 && height >= 1) {
        // Scales, then offsets, from pixels to clip space with y flipped: at width 800, x 400
        // gives 400 * 0.0025 - 1 = 0, and y 0 gives 1. An empty drawable keeps the old values
        // rather than dividing by zero.
        m_projection[0] = 2.0f / float(width);
        m_projection[1] = -2.0f / float(height);
        m_projection[2] = -1.0f;
        m_projection[3] = 1.0f;
    }
}

// --- What framebuffer chains ask ----------------------------------------------------------

GLDeviceBase* GLDisplayContext::device()
{
    return m_platform ? m_platform->device() : nullptr;
}

void GLDisplayContext::bindFramebuffer(GLenum target, GLuint framebuffer, bool force)
{
    if (target == GL_FRAMEBUFFER) {
        // Setting the bit first makes the cached bind below go to GL even for an unchanged name.
        if (force)
            m_dirty |= kFramebufferDirty;
        bindFramebuffer(framebuffer);
        return;
    }
    // A read or draw binding changes what GL_FRAMEBUFFER names: the cache
    // no longer knows it.
    gl().glBindFramebuffer(target, framebuffer);
    m_dirty |= kFramebufferDirty;
}

void GLDisplayContext::adoptChain(GLFramebufferChain* chain)
{
    m_chainNodes.push_back(std::make_unique<ChainNode>(this, chain));
}

void GLDisplayContext::removeChain(GLFramebufferChain* chain)
{
    // The main chain is a node of the list itself and never passes here.
    std::erase(m_pool, chain);
    // The chain has to leave all three containers: a pointer left in the pool would still be
    // handed out by takeOffscreenTarget. A container that lacks it is left unchanged.
    m_singleSample.erase(chain);
    std::erase_if(
        m_chainNodes, [chain](const std::unique_ptr<ChainNode>& node) { return node->chain == chain; });
}
