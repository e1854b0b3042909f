// render/gpu/device/display/GLDisplayFrame.cpp: the frame side of the GL
// display context: present, the GL state reset after another GL user,
// clearing, and drawing stage planes through the blit programs.
#include "render/gpu/device/display/GLDisplayContext.h"

#include "media/video/gl/GLFramebufferChain.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/renderer/GLScreenTargetResources.h"
#include "render/software/surfaces/DisplayGPULock.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <cstring>

namespace {

// The view's render mode that draws on a transparent stage.
constexpr int32_t kTransparentRenderMode = 5;
// Texture units reset: the direct mode's blit uses the first three.
constexpr GLint kDirectTextureUnits = 3;
constexpr GLint kGPUTextureUnits = 16;
// A driver that answers nonsense for its attribute count still gets a
// bounded loop.
constexpr GLint kMaxVertexAttributes = 64;

float channel(uint32_t colour, int shift, float alpha)
{
    return float((colour >> shift) & 0xff) / 255.0f * alpha;
}

} // namespace

void GLDisplayContext::present(int32_t)
{
    // 1. Present only when the request asks for it.
    if (!m_request.firstFlag)
        return;
    // 2. Time the screen update.
    VHgc::TelemetrySession* telemetry = CorePlayer::telemetryOf(player());
    VHgc::TelemetrySpan screenSpan(telemetry, ".rend.screen");
    // 3. Direct 3D content presents itself.
    if (m_stage3DDirect)
        return;
    // 4. Take the GPU lock, noting whether another user had it since.
    DisplayGPULock& lock = gpuLock();
    const int32_t previousUse = lock.lastUse();
    const DisplayContext* previousUser = lock.lastUser();
    DisplayGPULock::Holder held(lock, DisplayGPULock::kPresent, this);
    const bool disturbed = previousUse != DisplayGPULock::kPresent || previousUser != this;
    // 5. - 7. Make the context current, bind the target and resolve the offscreen one.
    if (!makeCurrent())
        return;
    if (!bindDisplayTarget(false, nullptr, true))
        return;
    if (m_offscreenActive && m_offscreenTarget && !m_offscreenTarget->resolve(nullptr))
        return;
    // 8., 9. Reset the GL state if another use came between, then present.
    if (disturbed)
        resetGLState();
    beginPresent();
    presentContent();
    // 10. Clear any errors the driver has left.
    drainGLErrors(player());
    // 11. Swap the drawable, timed.
    {
        VHgc::TelemetrySpan swapSpan(telemetry, ".rend.gl.swap");
        m_platform->presentDrawable();
    }
}

void GLDisplayContext::resetGLState()
{
    const bool direct = getContextKind() == kDirect;
    const GLint units = direct ? kDirectTextureUnits : kGPUTextureUnits;
    for (GLint unit = 0; unit < units; ++unit) {
        gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        gl().glBindTexture(GL_TEXTURE_2D, 0);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, direct ? GL_NEAREST : GL_LINEAR);
        gl().glTexParameteri(
            GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, direct ? GL_NEAREST : GL_NEAREST_MIPMAP_LINEAR);
    }
    gl().glUseProgram(0);
    gl().glDisable(GL_BLEND);
    gl().glCullFace(GL_BACK);
    gl().glDisable(GL_CULL_FACE);
    gl().glDepthFunc(GL_LESS);
    gl().glDepthMask(GL_FALSE);
    gl().glDisable(GL_DEPTH_TEST);
    gl().glStencilMask(0xffffffff);
    gl().glDisable(GL_STENCIL_TEST);
    gl().glDisable(GL_SCISSOR_TEST);
    // The scissor went off behind the cache.
    m_dirty |= kScissorDirty;
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLint attributes = 0;
    gl().glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    attributes = std::clamp(attributes, 0, kMaxVertexAttributes);
    for (GLint i = 0; i < attributes; ++i)
        gl().glDisableVertexAttribArray(GLuint(i));
}

void GLDisplayContext::clear()
{
    // 1. A display list without a background colour keeps the platform's.
    uint32_t colour = m_platform ? m_platform->defaultColour() : 0;
    const bool transparent = view()->getRenderMode() == kTransparentRenderMode;
    const DisplayList& list = view()->displayList();
    if (!transparent && list.backgroundColor() >= 0)
        colour = uint32_t(list.backgroundColor());
    const float alpha = transparent ? 0.0f : 1.0f;
    // 2. Clear to that colour.
    gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl().glClearColor(
        channel(colour, 16, alpha), channel(colour, 8, alpha), channel(colour, 0, alpha), alpha);
    gl().glClear(GL_COLOR_BUFFER_BIT);
    // 3. Direct mode blends its back buffer over this clear once planes
    // were drawn: where a stage video shows, the clear must leave the
    // screen transparent too, or the plane behind stays covered.
    if (getContextKind() == kDirect)
        punchVideoHoles();
}

void GLDisplayContext::punchVideoHoles()
{
    StageVideoState& videos = view()->stageVideo();
    const StageVideoEntry* first = videos.head;
    if (!first || !first->plane || !first->shown)
        return;
    // A letterboxed or scaled screen moves the stage's pixels away from
    // the planes' rectangles.
    SRECT source;
    SRECT viewport;
    SRECT borders[2];
    if (getScreenLayout(&source, &viewport, borders, nullptr) != 0 || !(source == viewport))
        return;
    if (view()->displayList().presentCount() <= 0)
        return;
    PixelSurface* root = getRootSurface();
    const int32_t height = root ? root->height() : drawableHeight();
    bool scissored = false;
    for (const StageVideoEntry* e = first; e; e = e->next) {
        auto* plane = dynamic_cast<StagePlane*>(e->plane);
        if (!plane || !e->shown)
            continue;
        const SRECT& d = plane->screenRect();
        if (d.isEmpty() || d.xmax <= d.xmin || d.ymax <= d.ymin)
            continue;
        if (!scissored) {
            gl().glEnable(GL_SCISSOR_TEST);
            gl().glClearColor(0, 0, 0, 0);
            scissored = true;
        }
        gl().glScissor(d.xmin, height - d.ymax, d.xmax - d.xmin, d.ymax - d.ymin);
        gl().glClear(GL_COLOR_BUFFER_BIT);
    }
    if (scissored) {
        gl().glDisable(GL_SCISSOR_TEST);
        // The scissor changed behind the cache.
        m_dirty |= kScissorDirty;
    }
}

void GLDisplayContext::clearBuffers(
    bool depth, bool stencil, int32_t stencilValue, float r, float g, float b, float a, float depthValue)
{
    gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl().glClearColor(r, g, b, a);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth) {
        gl().glEnable(GL_DEPTH_TEST);
        gl().glDepthFunc(GL_ALWAYS);
        gl().glDepthMask(GL_TRUE);
        gl().glClearDepthf(depthValue);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil) {
        gl().glStencilMask(255);
        gl().glClearStencil(stencilValue);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    gl().glClear(mask);
}

// --- Planes -------------------------------------------------------------------------------

bool GLDisplayContext::drawPlane(StagePlane* plane)
{
    if (!plane)
        return false;
    // 1. The plane is being drawn now.
    plane->needsDrawing = false;
    // 2. The plane's colour matrix, and a texture provider for its frame.
    PlaneColourMatrix colour;
    std::memcpy(colour.matrix, plane->colourMatrix(), sizeof colour.matrix);
    colour.lumaOffset = plane->lumaOffset();
    const SRECT destination = plane->screenRect();
    TextureProvider* provider = nullptr;
    if (FrameConverter* converter = plane->frameConverter()) {
        const float offsets[4] = {};
        const int32_t prepared = converter->prepareFrame(destination, colour, offsets, colour.lumaOffset);
        if (prepared < 0)
            return false;
        if (prepared == 0)
            return true;
        provider = converter->textureProvider();
    } else {
        provider = plane->textureProvider();
    }
    if (!provider)
        return false;
    // 3. Bind the provider's textures and get its texel scale.
    const int32_t kind = provider->programKind();
    float sx = 1;
    float sy = 1;
    provider->texelScale(&sx, &sy);
    provider->bindTextures(0);
    // 4. The quad from the plane's source to its screen rectangle.
    const SRECT& d = destination;
    const SRECT& s = plane->sourceRect();
    const float u0 = sx * float(s.xmin);
    const float u1 = sx * float(s.xmax);
    const float v0 = sy * float(s.ymin);
    const float v1 = sy * float(s.ymax);
    const BlitVertex vertices[4] = {
        { float(d.xmin), float(d.ymin), u0, v0 },
        { float(d.xmax), float(d.ymin), u1, v0 },
        { float(d.xmin), float(d.ymax), u0, v1 },
        { float(d.xmax), float(d.ymax), u1, v1 },
    };
    // 5. Draw it through the colour matrix.
    BlitColourMatrix matrix;
    std::copy(std::begin(colour.matrix), std::end(colour.matrix), matrix.values);
    drawBlitQuad(getBlitNode(), m_projection, vertices, &matrix, false, kind, colour.lumaOffset);
    // 6. Unbind and tell the provider the frame was drawn.
    provider->unbindTextures(0);
    provider->frameDrawn(&destination);
    return true;
}

bool GLDisplayContext::directStage3DRect(SRECT* rect)
{
    if (!m_stage3DDirect || !m_stage3DPlane || m_stage3DPlane->isDisposed())
        return false;
    *rect = m_stage3DPlane->screenRect();
    return !rect->isEmpty();
}

bool GLDisplayContext::planesNeedDrawing()
{
    if (m_attachedPlane && m_attachedPlane->needsDrawing)
        return true;
    return m_stage3DPlane && !m_stage3DPlane->isDisposed() && m_stage3DPlane->needsDrawing;
}

void GLDisplayContext::invalidatePlaneAreas()
{
    if (!getGPURenderer())
        return;
    DisplayList& list = view()->displayList();
    if (m_attachedPlane)
        list.invalidateRect(m_attachedPlane->screenRect());
    if (m_stage3DPlane && !m_stage3DPlane->isDisposed()) {
        const RenderTarget* root = list.rootTarget();
        const int64_t scale = root ? root->rasterScale() : 1;
        const SRECT& r = m_stage3DPlane->screenRect();
        const auto scaled = [scale](int32_t v) {
            return int32_t(std::clamp<int64_t>(v * scale, SRECT::kLargestMin, SRECT::kLargestMax));
        };
        SRECT area { scaled(r.xmin), scaled(r.xmax), scaled(r.ymin), scaled(r.ymax) };
        if (r.isEmpty() || area.xmin > area.xmax || area.ymin > area.ymax)
            area.setEmpty();
        if (!area.isEmpty())
            list.invalidateRect(area);
    }
}

bool GLDisplayContext::compositeAllPlanes()
{
    bool drawn = false;
    if (m_attachedPlane)
        drawn = drawPlane(m_attachedPlane) || drawn;
    // A Stage3D plane presents its frame itself.
    if (m_stage3DPlane && !m_stage3DPlane->isDisposed())
        drawn = true;
    return drawn;
}
