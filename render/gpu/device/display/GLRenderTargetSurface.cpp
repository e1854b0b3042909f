// render/gpu/device/display/GLRenderTargetSurface.cpp
#include "render/gpu/device/display/GLRenderTargetSurface.h"

#include "media/video/gl/GLDeviceBase.h"
#include "media/video/gl/GLFramebufferChain.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/GPUDisplayContext.h"
#include "render/gpu/renderer/BlendModes.h"
#include "render/gpu/renderer/GLScreenTargetResources.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// What one read-back may ask of memory.
constexpr uint64_t kMaxReadBytes = 0x7FFFFFFF;

// Draws into surface through renderer, inside the frame in progress or in
// one of its own over rect (surface coordinates).
template <class Draw>
void drawInto(
    GPURenderer2D& renderer, GPUDisplayContext& context, PixelSurface* surface, const SRECT& rect, Draw draw)
{
    if (renderer.isInFrame()) {
        GPUTargetState* target = context.rendererFace()->targetOfSurface(surface);
        if (!target || !target->begin(renderer, true) || !renderer.pushTarget(target))
            return;
        renderer.pushClip(rect);
        draw();
        renderer.popClip();
        renderer.popTarget();
        target->end(renderer);
        return;
    }
    if (!renderer.beginFrameOnRect(surface, rect, true))
        return;
    draw();
    renderer.endFrame(surface);
}

// One axis of a shift: the destination [r0, r1) cut to [0, size), the
// source [s0, s1) cut by as much on the same side.
void clipShiftAxis(int32_t& s0, int32_t& s1, int32_t& r0, int32_t& r1, int32_t size)
{
    if (r0 < 0) {
        s0 -= r0;
        r0 = 0;
    } else if (r1 > size) {
        s1 += size - r1;
        r1 = size;
    }
}

// The framebuffer and viewport in force when made, bound again through
// the context's state cache when it goes: a read in the middle of drawing
// into another target must not send what follows into the read surface.
class BindingRestore {
public:
    explicit BindingRestore(GPUDisplayContext& context)
        : m_context(context)
        , m_scale(context.viewportScale())
    {
        GLint framebuffer = 0;
        gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        m_framebuffer = GLuint(framebuffer);
        gl().glGetIntegerv(GL_VIEWPORT, m_viewport);
    }
    ~BindingRestore()
    {
        m_context.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer, true);
        const SRECT viewport { m_viewport[0], m_viewport[0] + m_viewport[2], m_viewport[1],
            m_viewport[1] + m_viewport[3] };
        m_context.setViewport(&viewport, m_scale);
    }
    BindingRestore(const BindingRestore&) = delete;
    BindingRestore& operator=(const BindingRestore&) = delete;

private:
    GPUDisplayContext& m_context;
    float m_scale;
    GLuint m_framebuffer = 0;
    GLint m_viewport[4] = { 0, 0, 0, 0 };
};

// A multisampled framebuffer cannot be read: its rectangle is blitted into
// a single-sampled framebuffer of this object's, which is bound for the
// read while the object lives.
class SingleSampledCopy {
public:
    SingleSampledCopy() = default;
    ~SingleSampledCopy()
    {
        if (m_framebuffer)
            gl().glDeleteFramebuffers(1, &m_framebuffer);
        if (m_colour)
            gl().glDeleteRenderbuffers(1, &m_colour);
    }
    SingleSampledCopy(const SingleSampledCopy&) = delete;
    SingleSampledCopy& operator=(const SingleSampledCopy&) = delete;

    // The bound framebuffer's x, y, width, height into the copy at (0, 0).
    bool make(const GLDeviceBase& device, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        if (!device.hasBlit())
            return false;
        GLint source = 0;
        gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &source);
        clearGLErrors();
        gl().glGenRenderbuffers(1, &m_colour);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl().glGenFramebuffers(1, &m_framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(source));
        gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
        gl().glDisable(GL_SCISSOR_TEST);
        device.blitFramebuffer(
            x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        return gl().glGetError() == GL_NO_ERROR;
    }

private:
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
};

// One pixel of a surface format as R, G, B, A; the opaque formats'
// alpha byte means nothing, so it is made opaque.
inline void toRGBA(const uint8_t* from, uint32_t format, uint8_t* to)
{
    if (format == kSurface16Opaque) {
        uint16_t word;
        std::memcpy(&word, from, 2);
        const auto widen = [](uint32_t v) { return uint8_t(v << 3 | v >> 2); };
        to[0] = widen(word >> 10 & 0x1F);
        to[1] = widen(word >> 5 & 0x1F);
        to[2] = widen(word & 0x1F);
        to[3] = 0xFF;
        return;
    }
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = format == kSurface32Opaque ? 0xFF : from[3];
}

} // namespace

GLRenderTargetSurface::GLRenderTargetSurface(
    GPUDisplayContext* context, int32_t width, int32_t height, uint32_t flags)
    : GLTextureSurface(context, width, height, flags)
    , m_gpuContext(context)
{
}

GLRenderTargetSurface::~GLRenderTargetSurface()
{
    GLRenderTargetSurface::releaseTexture();
}

bool GLRenderTargetSurface::hasPixels() const
{
    return (flags() & kDisplayFramebuffer) || m_texture != 0;
}

bool GLRenderTargetSurface::createTexture()
{
    if (width() == 0 || height() == 0)
        return true;
    m_compositing.setReadbackNeeded(true);
    if (!GLTextureSurface::createTexture())
        return false;
    // Renderable and directly sampled surfaces alike sample the main
    // texture (see the header).
    m_texelScale[0] = m_allocatedWidth > 0 ? 1.0f / float(m_allocatedWidth) : 0.0f;
    m_texelScale[1] = m_allocatedHeight > 0 ? 1.0f / float(m_allocatedHeight) : 0.0f;
    return true;
}

void GLRenderTargetSurface::releaseTexture()
{
    if (m_target && !playerShuttingDown()) {
        m_target->detachColour();
        m_gpuContext->returnOffscreenTarget(m_target);
    }
    m_target = nullptr;
    GLTextureSurface::releaseTexture();
}

bool GLRenderTargetSurface::bindAsTarget(const SRECT* viewport, bool singleSample)
{
    // 1. The display framebuffer binds as the display's target.
    if (flags() & kDisplayFramebuffer)
        return m_gpuContext->bindDisplayTarget(false, viewport, true);
    // 2. Otherwise the surface must be renderable and have a texture.
    if (!(flags() & kRenderable) || !m_texture)
        return false;
    // 3. Take an offscreen target of the wanted sampling, giving back one of the other kind.
    if (m_target && m_targetSingleSample != singleSample) {
        m_target->detachColour();
        m_gpuContext->returnOffscreenTarget(m_target);
        m_target = nullptr;
    }
    if (!m_target) {
        m_target = m_gpuContext->takeOffscreenTarget(singleSample, m_allocatedWidth, m_allocatedHeight);
        if (!m_target)
            return false;
        m_targetSingleSample = singleSample;
        // The renderer clips masks and depth layers on every target it
        // draws, whatever the display's own depth-and-stencil setting.
        m_target->setDepthStencil(true);
    }
    // 4. A single-sample chain draws straight into the texture; a
    // multisampled one resolves into it.
    m_target->setExternalTexture(m_texture, m_allocatedWidth, m_allocatedHeight, singleSample);
    const SRECT whole { 0, width(), 0, height() };
    return m_target->bind(viewport ? viewport : &whole, true);
}

void GLRenderTargetSurface::finishTarget(const SRECT* clip)
{
    if (!m_target)
        return;
    m_target->resolve(clip);
    m_target->detachColour();
    m_gpuContext->returnOffscreenTarget(m_target);
    m_target = nullptr;
}

bool GLRenderTargetSurface::readPixels(
    uint8_t* destination, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!destination || width <= 0 || height <= 0)
        return false;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (bytes > kMaxReadBytes)
        return false;
    const BindingRestore restore(*m_gpuContext);
    // Reading whatever framebuffer happens to be bound would hand the
    // caller another surface's pixels.
    if (!bindAsTarget(nullptr, true))
        return false;
    std::unique_ptr<uint8_t[]> rgba(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!rgba)
        return false;
    // The display drawn multisampled is read through a resolved copy.
    SingleSampledCopy copy;
    int32_t readX = x;
    int32_t readY = y;
    const GLFramebufferChain* display = (flags() & kDisplayFramebuffer) && m_gpuContext->offscreenActive()
        ? m_gpuContext->offscreenTarget()
        : nullptr;
    if (display && display->renderbufferSize(GLFramebufferChain::kColour).colourSamples > 1) {
        GLDeviceBase* device = m_gpuContext->device();
        // The blit turns the scissor off behind the context's state cache.
        m_gpuContext->markDirty(GLDisplayContext::kScissorDirty);
        if (!device || !copy.make(*device, x, y, width, height))
            return false;
        readX = readY = 0;
    }
    clearGLErrors();
    gl().glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl().glReadPixels(readX, readY, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.get());
    // A refused read leaves the buffer as it was: nothing was read.
    if (gl().glGetError() != GL_NO_ERROR)
        return false;
    // GL rows run bottom-up: GL row 0 is the last destination row.
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* from = rgba.get() + size_t(row) * size_t(width) * 4;
        uint8_t* to = destination + ptrdiff_t(height - 1 - row) * ptrdiff_t(stride);
        for (int32_t i = 0; i < width; ++i) {
            to[i * 4 + 0] = from[i * 4 + 2];
            to[i * 4 + 1] = from[i * 4 + 1];
            to[i * 4 + 2] = from[i * 4 + 0];
            to[i * 4 + 3] = from[i * 4 + 3];
        }
    }
    return true;
}

bool GLRenderTargetSurface::uploadImageRows(
    const uint8_t* first, int32_t stride, uint32_t format, const SurfaceRect& rect)
{
    const int32_t w = rect.xmax - rect.xmin;
    const int32_t h = rect.ymax - rect.ymin;
    const bool sixteen = textureType() == GL_UNSIGNED_SHORT_4_4_4_4;
    const int32_t texel = sixteen ? 2 : 4;
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * uint64_t(texel);
    if (!first || w <= 0 || h <= 0 || bytes > kMaxReadBytes || !m_texture || !m_gpuContext->makeCurrent())
        return false;
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!rows)
        return false;
    const int32_t sourceBytes = bytesPerSurfacePixel(format);
    // The image's bottom row is the texture's first.
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* from = first + ptrdiff_t(h - 1 - row) * ptrdiff_t(stride);
        uint8_t* to = rows.get() + size_t(row) * size_t(w) * size_t(texel);
        for (int32_t i = 0; i < w; ++i, from += sourceBytes) {
            uint8_t rgba[4];
            toRGBA(from, format, rgba);
            if (sixteen) {
                const uint16_t word = uint16_t(
                    (rgba[0] >> 4) << 12 | (rgba[1] >> 4) << 8 | (rgba[2] >> 4) << 4 | rgba[3] >> 4);
                std::memcpy(to + size_t(i) * 2, &word, 2);
            } else {
                std::memcpy(to + size_t(i) * 4, rgba, 4);
            }
        }
    }
    clearGLErrors();
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, texel);
    gl().glTexSubImage2D(
        GL_TEXTURE_2D, 0, rect.xmin, height() - rect.ymax, w, h, textureFormat(), textureType(), rows.get());
    return drainGLErrors(m_gpuContext->player()) == 0;
}

bool GLRenderTargetSurface::takePixels(PixelSurface* source, const SurfaceRect& rect)
{
    if (!source || source == this || !source->hasPixels() || !m_texture)
        return false;
    const SurfaceRect r { std::max(rect.xmin, 0), std::min({ rect.xmax, width(), source->width() }),
        std::max(rect.ymin, 0), std::min({ rect.ymax, height(), source->height() }) };
    if (r.isEmpty() || !source->lock(&r))
        return false;
    int32_t stride = 0;
    const uint8_t* first = source->pixelAddress(r, &stride);
    // A source already locked for a smaller rectangle does not map this one.
    const SurfaceRect& mapped = source->dirtyRect();
    const bool inside
        = mapped.xmin <= r.xmin && mapped.xmax >= r.xmax && mapped.ymin <= r.ymin && mapped.ymax >= r.ymax;
    const bool taken = first && inside && uploadImageRows(first, stride, source->format(), r);
    source->unlock();
    return taken;
}

bool GLRenderTargetSurface::mapPixels()
{
    if (!GLTextureSurface::mapPixels())
        return false;
    uint8_t* staging = stagingBuffer();
    if (!staging)
        return true;
    const SurfaceRect& dirty = dirtyRect();
    const int32_t w = dirty.xmax - dirty.xmin;
    const int32_t h = dirty.ymax - dirty.ymin;
    // A surface the renderer is drawing into is not read under it.
    const bool read = (flags() & kRenderable) && !m_target
        && readPixels(staging, w * 4, dirty.xmin, height() - dirty.ymax, w, h);
    if (!read)
        std::memset(staging, 0, size_t(w) * 4 * size_t(h));
    return true;
}

void GLRenderTargetSurface::commit(uint32_t flag)
{
    const SurfaceRect& dirty = dirtyRect();
    if (uint8_t* staging = stagingBuffer(); staging && !(flag & kDiscard))
        uploadImageRows(staging, (dirty.xmax - dirty.xmin) * 4, kSurface32Premultiplied, dirty);
    freeStaging();
}

bool GLRenderTargetSurface::describeInto(SBitmapCore& core)
{
    if (!core.hasBits()) {
        if (!core.setup(5, width(), height()))
            return false;
    } else if (!m_compositing.needsReadback()) {
        return true;
    }
    core.lockBits(true);
    uint8_t* pixels = core.getPixelBuffer();
    const bool read = pixels && readPixels(pixels, core.rowBytes(), 0, 0, core.getWidth(), core.getHeight());
    core.unlockBits();
    if (!read)
        return false;
    m_compositing.setReadbackNeeded(false);
    return true;
}

void GLRenderTargetSurface::copyToScratch(const SRECT& rect)
{
    if (!bindAsTarget(nullptr, true))
        return;
    const GLuint scratch = m_gpuContext->ensureScratchTexture(width(), height());
    if (!scratch)
        return;
    const int32_t x = std::max(rect.xmin, 0);
    const int32_t y = std::max(rect.ymin, 0);
    const int32_t w = std::min(width(), rect.xmax) - x;
    const int32_t h = std::min(height(), rect.ymax) - y;
    if (w <= 0 || h <= 0)
        return;
    gl().glBindTexture(GL_TEXTURE_2D, scratch);
    gl().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, w, h);
}

bool GLRenderTargetSurface::fill(const SRECT* rect, uint32_t colour)
{
    GPURenderer2D* renderer = m_gpuContext->getGPURenderer();
    if (!renderer)
        return true;
    const SRECT whole { 0, width(), 0, height() };
    drawInto(*renderer, *m_gpuContext, this, rect ? *rect : whole, [&] {
        if (rect)
            renderer->fillSolidRect(*rect, colour);
        else
            renderer->clearRect(nullptr, colour);
    });
    m_compositing.setReadbackNeeded(true);
    return true;
}

bool GLRenderTargetSurface::copyShifted(int32_t dx, int32_t dy, int32_t height, int32_t width)
{
    // 1. The area to shift, normalised; an empty one needs nothing.
    SRECT s { std::min(width, 0), std::max(width, 0), std::min(height, 0), std::max(height, 0) };
    if (s.xmin >= s.xmax || s.ymin >= s.ymax)
        return true;
    SRECT r { s.xmin + dx, s.xmax + dx, s.ymin + dy, s.ymax + dy };
    // 2. Clip source and destination to the surface.
    const int32_t surfaceWidth = this->width();
    const int32_t surfaceHeight = this->height();
    clipShiftAxis(s.ymin, s.ymax, r.ymin, r.ymax, surfaceHeight);
    clipShiftAxis(s.xmin, s.xmax, r.xmin, r.xmax, surfaceWidth);
    m_lastShift = { s, r };
    if (s.xmin >= s.xmax || s.ymin >= s.ymax || r.xmin >= r.xmax || r.ymin >= r.ymax)
        return true;
    // 3. The source is a scratch copy: drawing from the texture being
    // drawn into would read pixels the same draw overwrites.
    GPURenderer2D* renderer = m_gpuContext->getGPURenderer();
    if (!renderer)
        return true;
    copyToScratch(SRECT { s.xmin, s.xmax, surfaceHeight - s.ymax, surfaceHeight - s.ymin });
    const GLuint scratch = m_gpuContext->scratchTexture();
    if (!scratch)
        return true;
    // 4. Draw the copy at the shifted place; the CPU's pixels are stale now.
    StackTextureRef source(scratch, m_gpuContext->scratchWidth(), m_gpuContext->scratchHeight(), surfaceWidth,
        surfaceHeight, GPUTextureSource::kTranslucent);
    drawInto(*renderer, *m_gpuContext, this, r, [&] {
        if (renderer->drawTexture(&source, s, r, nullptr, nullptr, kBlendOpaque))
            renderer->drawUnitQuad();
    });
    m_compositing.setReadbackNeeded(true);
    return true;
}

GPURenderer2D* GLRenderTargetSurface::setAsTarget(int32_t kind, const SRECT*)
{
    m_targetKind = kind;
    return m_gpuContext->getGPURenderer();
}

void GLRenderTargetSurface::bindForSampling()
{
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
}

void GLRenderTargetSurface::texelScale(float* sx, float* sy) const
{
    *sx = m_texelScale[0];
    *sy = m_texelScale[1];
}

// --- StackTextureRef ------------------------------------------------------------------------

bool StackTextureRef::bindTexture(GPURenderer2D&, int32_t unit, int32_t, int32_t filter)
{
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    const GLint mode = filter == GPUTextureSource::kFilterSmooth ? GL_LINEAR : GL_NEAREST;
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
    return true;
}

void StackTextureRef::unbindTexture(GPURenderer2D&, int32_t unit)
{
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}
