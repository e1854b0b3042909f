// render/gpu/device/display/GPUDisplayContext.cpp
#include "render/gpu/device/display/GPUDisplayContext.h"

#include "media/video/gl/GLDeviceBase.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/GLStageVideoPlane.h"
#include "render/gpu/device/display/GLWindowSurface.h"
#include "render/gpu/device/display/GPUOffscreenTarget.h"
#include "render/gpu/device/display/Stage3DGLPlane.h"
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/device/display/VideoTextureSurface.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/software/surfaces/DisplayGPULock.h"

GPUDisplayContext::GPUDisplayContext(
    View* view, int32_t width, int32_t height, std::unique_ptr<GLPlatformContext> platform)
    : GLDisplayContext(view, std::move(platform))
    , m_backBuffer(std::make_unique<GLWindowSurface>(this, width, height, kRootFlags))
{
}

GPUDisplayContext::~GPUDisplayContext()
{
    // Comes before the back buffer is destroyed, because the release still drops that surface's
    // texture.
    releaseGPUResources();
    m_backBuffer.reset();
}

PixelSurface* GPUDisplayContext::getRootSurface()
{
    return m_backBuffer.get();
}

bool GPUDisplayContext::resize(const int32_t viewSize[2], const int32_t screenSize[2])
{
    // The raster scale changed: the view makes a new context.
    if (rebuildPending())
        return false;
    if (!resizeDisplay(screenSize))
        return false;
    // The root surface follows the view size, while the display above follows the screen size. An
    // unchanged view size keeps the surface and its texture; any difference, such as 640 x 480 to
    // 640 x 500, replaces it, and pointers taken earlier from getRootSurface then dangle.
    if (m_backBuffer && (m_backBuffer->width() != viewSize[0] || m_backBuffer->height() != viewSize[1])) {
        // Read before the reset, which destroys the surface that holds them.
        const uint32_t flags = m_backBuffer->flags();
        m_backBuffer.reset();
        m_backBuffer = std::make_unique<GLWindowSurface>(this, viewSize[0], viewSize[1], flags);
        if (!m_backBuffer->createTexture())
            return false;
    }
    return m_backBuffer != nullptr;
}

void GPUDisplayContext::gpuCompositeDone()
{
    // Called by the frame after its clear, before the tree. A stream's
    // stage video shows on the window's own plane behind the stage's hole;
    // a frame source's pictures on this context's plane, and the Stage3D,
    // are drawn here, into the frame, under everything the tree draws.
    if (!m_renderer)
        return;
    // The video goes first, so the Stage3D drawn after it lies on top where the two overlap.
    drawVideoUnderlay();
    auto* stage3D = dynamic_cast<Stage3DGLPlane*>(stage3DPlane());
    if (!stage3D || stage3D->isDisposed() || stage3D->presentsDirectly())
        return;
    stage3D->drawUnderlay(*m_renderer);
}

// Needs m_renderer to be set, as it is dereferenced without a test; gpuCompositeDone checks it
// before calling.
void GPUDisplayContext::drawVideoUnderlay()
{
    // The plane shows in its StageVideo's viewport once it holds a picture,
    // into the hole the frame cleared there.
    auto* plane = dynamic_cast<GLStageVideoPlane*>(attachedPlane());
    View* owner = view();
    if (!plane || !owner)
        return;
    const StageVideoEntry* entry = owner->stageVideo().findByPlane(plane);
    if (entry && entry->shown && !entry->pixelRect.isEmpty())
        plane->drawUnderlay(*m_renderer, entry->pixelRect);
}

bool GPUDisplayContext::initialize()
{
    if (!GLDisplayContext::initialize())
        return false;
    // As in direct mode: the display target again, at the drawable's size.
    bindDisplayTarget(true, nullptr, true);
    return true;
}

bool GPUDisplayContext::beginFrame(int32_t)
{
    // A root surface without area leaves the current GL context as it is, but the frame still
    // begins: the result is true either way.
    if (m_backBuffer && m_backBuffer->width() > 0 && m_backBuffer->height() > 0)
        makeCurrent();
    return true;
}

PixelSurface* GPUDisplayContext::createPixelSurface(
    int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    if (flags & kTextureSurface)
        return nullptr;
    // Without the CPU flag a texture-backed surface is tried first. A size over the GL limit gives
    // null with no fallback, while a texture that cannot be made falls through to the base class
    // with the CPU flag added. With a limit of 4096, 5000 x 100 is refused outright.
    if (!(flags & PixelSurface::kCpuAccessible)) {
        GLint limit = 0;
        gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        if (width > limit || height > limit)
            return nullptr;
        GLPlatformContext* platform = getPlatformContext();
        if (platform && platform->capabilities().sixteenBitTextures)
            flags |= GLTextureSurface::k16BitTexture;
        auto surface = std::make_unique<GLWindowSurface>(this, width, height, flags);
        // The caller takes ownership on success. On failure the unique_ptr destroys the surface
        // before the CPU one is made.
        if (surface->createTexture())
            return surface.release();
        // No texture: a surface in CPU memory instead.
        flags |= PixelSurface::kCpuAccessible;
    }
    return GLDisplayContext::createPixelSurface(width, height, format, flags);
}

PixelSurface* GPUDisplayContext::createTextureSurface(int32_t width, int32_t height, uint32_t flags)
{
    // Frame sources ask outside the frame, when another context may be
    // current.
    makeCurrent();
    return makeVideoTextureSurface(this, width, height, flags);
}

void GPUDisplayContext::probeCaps()
{
    m_caps.textureSizeLimit = maxTextureSize();
    m_caps.vendorClass
        = RendererDeviceCaps::vendorClassOf(reinterpret_cast<const char*>(gl().glGetString(GL_VENDOR)));
    const char* extensions = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
    m_caps.framebufferFetch = RendererDeviceCaps::probeFramebufferFetch(extensions);
    // glGetString can return null, so the extension names are searched for only when there is a
    // string.
    m_caps.bgraTextures = extensions
        && (hasGLExtension(extensions, "GL_APPLE_texture_format_BGRA8888")
            || hasGLExtension(extensions, "GL_EXT_texture_format_BGRA8888"));
    GLPlatformContext* platform = getPlatformContext();
    m_caps.sixteenBitTextures = platform && platform->capabilities().sixteenBitTextures;
    // Without a platform context the multisample level keeps its earlier value, whereas the 16-bit
    // flag above turns false.
    if (platform)
        m_caps.maxMultisampleLevel = platform->capabilities().maxMultisampleLevel;
}

GPURenderer2D* GPUDisplayContext::getGPURenderer()
{
    if (m_renderer)
        return m_renderer.get();
    // Comes before the renderer is made, since the renderer reads these capabilities through its
    // face.
    probeCaps();
    auto renderer = std::make_unique<GPURenderer2D>(&m_rendererFace);
    // Not kept on failure: the next call tries again.
    if (!renderer->initialize())
        return nullptr;
    // Stored only after initialize succeeded, so hasGPURenderer answers false while it is still
    // running.
    m_renderer = std::move(renderer);
    return m_renderer.get();
}

void GPUDisplayContext::makeRendererCurrent()
{
    // Inside a frame the renderer's GL context is current already.
    if (m_renderer)
        m_renderer->activate();
}

void GPUDisplayContext::releaseGPUResources()
{
    {
        // The lock covers only this inner block and is let go before the base class releases its
        // own resources.
        DisplayGPULock::Holder lock(gpuLock(), DisplayGPULock::kConfigure, nullptr);
        // GL deletes names in whichever context is current, so this one has to be current before
        // any deletion below.
        makeCurrent();
        if (m_scratchTexture)
            gl().glDeleteTextures(1, &m_scratchTexture);
        // Zeroed so that a second release, such as the destructor's, does not delete the name
        // again, and so that ensureScratchTexture allocates anew.
        m_scratchTexture = 0;
        // The height stays: the next scratch texture keeps it.
        m_scratchWidth = 0;
        if (m_backBuffer)
            m_backBuffer->releaseTexture();
        if (m_renderer) {
            // The renderer gives up its resources while the context is current and the renderer
            // still exists; only then is it destroyed.
            m_renderer->releaseAllResources();
            m_renderer.reset();
        }
    }
    GLDisplayContext::releaseGPUResources();
}

// Grows each axis on its own. Holding 1000 x 200, a request for 500 x 600 makes 1000 x 600, so a
// later request for either size is met without allocating. Growing makes a new texture, and both
// the old name and its contents are lost.
GLuint GPUDisplayContext::ensureScratchTexture(int32_t width, int32_t height)
{
    // The common case returns without taking the lock or changing the current context.
    if (m_scratchTexture && width <= m_scratchWidth && height <= m_scratchHeight)
        return m_scratchTexture;
    DisplayGPULock::Holder lock(gpuLock(), DisplayGPULock::kScratchTexture, nullptr);
    makeCurrent();
    if (m_scratchTexture)
        gl().glDeleteTextures(1, &m_scratchTexture);
    m_scratchTexture = 0;
    m_scratchWidth = std::max(m_scratchWidth, width);
    m_scratchHeight = std::max(m_scratchHeight, height);
    gl().glGenTextures(1, &m_scratchTexture);
    gl().glBindTexture(GL_TEXTURE_2D, m_scratchTexture);
    // The default minifying filter expects mipmaps, and only level 0 is allocated here; without
    // this setting the texture would be incomplete and could not be sampled properly.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only the allocation's own errors count, not those another call left.
    clearGLErrors();
    gl().glTexImage2D(
        GL_TEXTURE_2D, 0, GL_RGBA, m_scratchWidth, m_scratchHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (drainGLErrors(player()) != 0) {
        gl().glDeleteTextures(1, &m_scratchTexture);
        // With the name back at 0, the next call gets past the early return and tries the
        // allocation again.
        m_scratchTexture = 0;
        return 0;
    }
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    // Turns pixels into texture coordinates by the allocated size, not the requested one: in a
    // texture 1000 wide the scale is 0.001, so a 500-pixel copy ends at 0.5.
    m_scratchTexelScale[0] = 1.0f / float(m_scratchWidth);
    m_scratchTexelScale[1] = 1.0f / float(m_scratchHeight);
    return m_scratchTexture;
}

// --- The renderer's face ------------------------------------------------------------------

GPUTargetState* GPUDisplayContext::RendererFace::targetOfSurface(PixelSurface* surface)
{
    // A null surface stands for the root surface. A surface of another class has no target state
    // here and gives null.
    auto* window = dynamic_cast<GLWindowSurface*>(surface ? surface : m_context.getRootSurface());
    return window ? window->getTargetState() : nullptr;
}

void GPUDisplayContext::RendererFace::reportOutOfMemory()
{
    noteGPUOutOfMemory(m_context.player());
}

OffscreenTarget* GPUDisplayContext::RendererFace::createOffscreenTarget()
{
    // The context keeps no pointer to the new target, so its lifetime is up to the caller.
    return new GPUOffscreenTarget(&m_context);
}

void GPUDisplayContext::RendererFace::clearBuffers(const float rgba[4], bool depthAndStencil)
{
    // One flag drives both the depth and the stencil clear. The qualified name calls the base
    // class version directly, without virtual dispatch.
    m_context.GLDisplayContext::clearBuffers(
        depthAndStencil, depthAndStencil, 0xff, rgba[0], rgba[1], rgba[2], rgba[3], 1.0f);
}

void GPUDisplayContext::RendererFace::setScissor(const SRECT& rect)
{
    // No area at all marks the scissor empty: the renderer then skips draws.
    if (rect.isEmpty() || rect.xmin >= rect.xmax || rect.ymin >= rect.ymax) {
        // Emptiness is passed as an empty rectangle, since a null pointer is how disableScissor
        // turns scissoring off and would let every draw through. A rectangle with xmin and xmax
        // both 10 has no width and ends up here.
        SRECT empty;
        empty.setEmpty();
        m_context.GLDisplayContext::setScissor(&empty);
        return;
    }
    m_context.GLDisplayContext::setScissor(&rect);
}

bool GPUDisplayContext::RendererFace::scissorEmpty()
{
    // An empty rectangle counts only while scissoring is on; with it off, nothing is clipped and
    // the answer is false.
    return m_context.GLDisplayContext::scissorEnabled() && m_context.GLDisplayContext::scissorEmpty();
}
