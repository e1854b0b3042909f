// render/gpu/device/display/Stage3DGLPlane.cpp
#include "render/gpu/device/display/Stage3DGLPlane.h"

#include "media/video/gl/GLDeviceBase.h"
#include "player/core/CorePlayer.h"
#include "player/display/BlendMode.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/GLRenderTargetSurface.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/software/surfaces/DisplayGPULock.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <cstring>
#include <vector>

Stage3DGLPlane::Stage3DGLPlane(GLDisplayContext* context, int32_t stage3DIndex)
    : StagePlane(context->view())
    , m_context(context)
    , m_index(stage3DIndex)
{
    if (m_index == 0)
        m_context->setStage3DPlane(this);
}

Stage3DGLPlane::~Stage3DGLPlane()
{
    m_context->setStage3DDirect(false);
    if (m_index == 0 && m_context->stage3DPlane() == this)
        m_context->setStage3DPlane(nullptr);
}

bool Stage3DGLPlane::presentsDirectly() const
{
    return m_context->getContextKind() == DisplayContext::kDirect;
}

void Stage3DGLPlane::applyGeometry()
{
    // An underlay leaves presenting to the display.
    m_context->setStage3DDirect(
        presentsDirectly() && m_screen.xmin != m_screen.xmax && m_screen.ymin != m_screen.ymax);
}

void Stage3DGLPlane::showTexture(uint32_t texture, int32_t width, int32_t height)
{
    m_texture = texture;
    m_textureWidth = width;
    m_textureHeight = height;
}

bool Stage3DGLPlane::drawUnderlay(GPURenderer2D& renderer)
{
    needsDrawing = false;
    const SRECT& d = m_screen;
    const SRECT& s = sourceRect();
    if (m_disposed || !m_context3D || !m_texture || m_textureWidth <= 0 || m_textureHeight <= 0
        || d.xmin >= d.xmax || d.ymin >= d.ymax || s.xmin >= s.xmax || s.ymin >= s.ymax)
        return false;
    // The frame's top row is the texture's first, while a renderer that
    // flips takes a texture's rows as a target it drew holds them, bottom
    // first: the source is named upside down, its content as high as the
    // frame, which turns the rows back.
    const bool flipped = renderer.getFlipY();
    StackTextureRef frame(GLuint(m_texture), m_textureWidth, m_textureHeight, m_textureWidth,
        flipped ? s.ymax : m_textureHeight, GPUTextureSource::kTranslucent);
    const SRECT source = flipped ? SRECT { s.xmin, s.xmax, s.ymax, s.ymin } : s;
    // Over the stage's background colour: the frame's own alpha decides
    // what of it shows.
    if (renderer.drawTexture(&frame, source, d, nullptr, nullptr, kBlendNormal) && !renderer.drawsSkipped())
        renderer.drawUnitQuad();
    frame.unbindTexture(renderer, 0);
    return true;
}

void Stage3DGLPlane::resizeContent(int32_t width, int32_t height)
{
    setContentSize(width, height);
    updatePlaneGeometry(false, true);
}

DisplayGPULock& Stage3DGLPlane::getGPULock() const
{
    return m_context->gpuLock();
}

bool Stage3DGLPlane::attachContext3D(Context3D* context3D)
{
    if (m_disposed || !context3D)
        return false;
    {
        DisplayGPULock::Holder held(getGPULock(), DisplayGPULock::kPresent, nullptr);
        m_context->resetGLState();
        m_context->beginPresent();
    }
    m_context3D = context3D;
    return true;
}

void Stage3DGLPlane::dispose()
{
    m_context->setStage3DDirect(false);
    m_context3D = nullptr;
    m_disposed = true;
    delete this;
}

bool Stage3DGLPlane::present()
{
    // 1. Nothing to present once disposed or without a context.
    if (m_disposed || !m_context3D)
        return false;
    // 2. The source is the whole back buffer, and a frame is there.
    setSourceRect({ 0, m_context3D->backBufferWidth(), 0, m_context3D->backBufferHeight() });
    setHasFrame();
    // An underlay is drawn by the display's next frame, which presents it.
    if (!presentsDirectly()) {
        needsDrawing = true;
        m_presented = true;
        return true;
    }
    // 3. Present the content under the GPU lock.
    DisplayGPULock::Holder held(getGPULock(), DisplayGPULock::kPresent, nullptr);
    m_context->resetGLState();
    m_context->presentContent();
    // 4. Swap the drawable, timed.
    CorePlayer* player = m_context->player();
    {
        VHgc::TelemetrySpan span(CorePlayer::telemetryOf(player), ".rend.gl.swap");
        if (GLPlatformContext* platform = m_context->getPlatformContext())
            platform->presentDrawable();
    }
    m_presented = true;
    return true;
}

bool Stage3DGLPlane::endFrame(bool invalidate)
{
    // 1. Nothing to do once disposed or without a context.
    if (m_disposed || !m_context3D)
        return false;
    // 2. Mark everything dirty when asked.
    if (invalidate)
        m_context->markDirty(GLDisplayContext::kAllDirty);
    // 3. Only after a presented frame; the screen around an underlay is
    // the display's own.
    if (!m_presented)
        return true;
    m_presented = false;
    if (!presentsDirectly())
        return true;
    // 4. Nothing else on the screen: only the border needs clearing.
    const bool otherPlanes = m_context->attachedPlane() != nullptr;
    if (!otherPlanes) {
        clearOutsideViewport();
        return true;
    }
    // 5. Other planes share the screen: start a full present.
    m_context->beginPresent();
    return true;
}

bool Stage3DGLPlane::drawToBitmapData(PixelSurface* surface)
{
    if (m_disposed || !m_context3D || !surface
        || (surface->format() != kSurface32Opaque && surface->format() != kSurface32Premultiplied))
        return false;
    if (!surface->lock(nullptr))
        return true;
    uint8_t* pixels = surface->getPixels();
    const int32_t height = surface->height();
    const int32_t rowBytes = surface->getRowBytes();
    if (pixels
        && m_context3D->readBackBuffer(
            pixels, surface->width(), height, rowBytes, surface->format() == kSurface32Opaque)
        && surface->isBottomUp()) {
        // The copy came top row first.
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            uint8_t* a = pixels + size_t(top) * size_t(rowBytes);
            uint8_t* b = pixels + size_t(bottom) * size_t(rowBytes);
            std::memcpy(row.data(), a, row.size());
            std::memcpy(a, b, row.size());
            std::memcpy(b, row.data(), row.size());
        }
    }
    surface->unlock();
    return true;
}

void Stage3DGLPlane::clearOutsideViewport()
{
    const int32_t w = rootWidth();
    const int32_t h = rootHeight();
    const SRECT& s = m_screen;
    struct Strip {
        GLint x, y;
        GLsizei width, height;
    };
    Strip strips[4];
    int32_t count = 0;
    if (s.ymin > 0)
        strips[count++] = { 0, h - s.ymin, w, s.ymin };
    if (h - s.ymax > 0)
        strips[count++] = { 0, 0, w, h - s.ymax };
    if (s.xmin > 0)
        strips[count++] = { 0, h - s.ymax, s.xmin, s.ymax - s.ymin };
    if (w - s.xmax > 0)
        strips[count++] = { s.xmax, h - s.ymax, w - s.xmax, s.ymax - s.ymin };
    if (count == 0)
        return;
    gl().glEnable(GL_SCISSOR_TEST);
    for (int32_t i = 0; i < count; ++i) {
        gl().glScissor(strips[i].x, strips[i].y, strips[i].width, strips[i].height);
        m_context->clear();
    }
    gl().glDisable(GL_SCISSOR_TEST);
    // The scissor changed behind the cache.
    m_context->markDirty(GLDisplayContext::kScissorDirty);
}

bool Stage3DGLPlane::configureBackBuffer(int32_t flags, bool depthAndStencil)
{
    if (m_disposed)
        return false;
    m_backBufferFlags = flags;
    CorePlayer* player = m_context->player();
    const bool agrees
        = !player || !player->depthAndStencilSet() || player->depthAndStencil() == depthAndStencil;
    m_context->setStage3DDirect(agrees && presentsDirectly());
    return agrees;
}

void Stage3DGLPlane::setAntiAlias(int32_t level)
{
    if (m_disposed)
        return;
    const int32_t samples = level <= 0 ? level : std::min(1 << std::min(level, 8), kMaxSamples);
    if (GLPlatformContext* platform = m_context->getPlatformContext())
        platform->requestSamples(samples);
}

void Stage3DGLPlane::bindScreenFramebuffer()
{
    if (m_disposed)
        return;
    m_context->markDirty(GLDisplayContext::kFramebufferDirty);
    m_context->bindDisplayTarget(false, nullptr, false);
}

uint32_t Stage3DGLPlane::textureTarget() const
{
    return GL_TEXTURE_2D;
}

bool Stage3DGLPlane::needsPowerOfTwo() const
{
    GLPlatformContext* platform = m_context->getPlatformContext();
    return !m_disposed && platform && platform->capabilities().limitedNPOT;
}

bool Stage3DGLPlane::hasExtension(const char* name) const
{
    if (m_disposed || !name)
        return false;
    const char* list = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    return list && hasGLExtension(list, name);
}

int32_t Stage3DGLPlane::getGLMajorVersion() const
{
    GLPlatformContext* platform = m_context->getPlatformContext();
    GLDeviceBase* device = platform ? platform->device() : nullptr;
    return device ? device->majorVersion() : 0;
}

int32_t Stage3DGLPlane::rootWidth() const
{
    PixelSurface* root = m_context->getRootSurface();
    return root ? root->width() : 0;
}

int32_t Stage3DGLPlane::rootHeight() const
{
    PixelSurface* root = m_context->getRootSurface();
    return root ? root->height() : 0;
}

int32_t Stage3DGLPlane::viewportY() const
{
    return rootHeight() - m_screen.ymax;
}
