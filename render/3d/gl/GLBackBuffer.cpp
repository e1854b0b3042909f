// render/3d/gl/GLBackBuffer.cpp
#include "render/3d/gl/GLBackBuffer.h"

#include "media/video/gl/GLDeviceBase.h"
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLErrors.h"
#include "render/3d/gl/GLTextures3D.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/Stage3DGLPlane.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Allocates and manages the framebuffer that 3D content draws into: either the device's own
// surface or a framebuffer object with a colour texture, optional multisampled colour and optional
// depth and stencil storage. configure and resize keep the present storage when it fits and
// otherwise go to create, which releases the old objects first. Drawing starts with bind, textures
// can be attached and detached as targets in between, and finishFrame hands back the texture to
// show. Methods that change GL bindings also correct the context's GLStateCache, because bind
// skips the work that the cache reports as done.
constexpr uint32_t kBGRA = 1;

// Smallest power of two not below v: 300 gives 512, 256 stays, 0 gives 1. The bound on p matters
// for v above 0x80000000, where another shift would wrap p to 0 and the loop would not end.
uint32_t nextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

} // namespace

GLBackBuffer::GLBackBuffer(GLContext3D* context, Stage3DGLDevice* device, bool padTo32)
    : m_context(context)
    , m_device(device)
    , m_padTo32(padTo32)
{
}

// Issues GL deletes and asks the device for its plane, so the device must still exist and the GL
// context must be current.
GLBackBuffer::~GLBackBuffer()
{
    release();
}

// Turns a requested size into the size to allocate, in place. matches and create must both round
// through here, or an unchanged request would look different from its own allocation and be
// rebuilt. When both rules apply, 16 stays 16 by the first and becomes 32 by the second.
void GLBackBuffer::roundSize(uint32_t& width, uint32_t& height) const
{
    if (m_device && m_device->needsPowerOfTwoTargets()) {
        width = nextPowerOfTwo(width);
        height = nextPowerOfTwo(height);
    }
    if (m_padTo32 && !(m_device && m_device->drawsToSurface())) {
        // Adding 31 and clearing the low five bits rounds up to a multiple of 32: 100 becomes 128,
        // and 128 stays.
        width = (width + 31) & ~31u;
        height = (height + 31) & ~31u;
    }
}

// Compares with the allocation and not with the logical size, so requests that round alike match:
// padded to 32, both 100 and 120 become 128. The rounding works on copies and does not reach the
// caller. The last two arguments are ignored.
bool GLBackBuffer::matches(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil,
    uint32_t format, bool optimizeForRenderToTexture, int32_t, int32_t)
{
    roundSize(width, height);
    const Config& a = m_allocated;
    return width == a.width && height == a.height && depthAndStencil == a.depthAndStencil
        && antiAlias == a.antiAlias && format == a.format
        && optimizeForRenderToTexture == a.optimizeForRenderToTexture;
}

// Keeps the storage on an exact match after rounding. The logical size is still recorded, because
// several requested sizes can share one allocation.
bool GLBackBuffer::configure(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil,
    uint32_t format, bool optimizeForRenderToTexture, bool forBackBuffer)
{
    if (matches(width, height, antiAlias, depthAndStencil, format, optimizeForRenderToTexture, 0, 0)) {
        m_width = int32_t(width);
        m_height = int32_t(height);
        return true;
    }
    return create(
        width, height, antiAlias, depthAndStencil, format, optimizeForRenderToTexture, forBackBuffer);
}

// Looser than configure: larger storage is reused, so shrinking from 800 x 600 to 640 x 480 and
// growing back allocates nothing. Depth and stencil storage that is no longer wanted is kept too.
// Another sample setting, format or kind of surface forces a rebuild.
bool GLBackBuffer::resize(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil,
    uint32_t format, bool forBackBuffer)
{
    const bool deviceSurface = forBackBuffer && m_device && m_device->drawsToSurface();
    // A zero width means that nothing is allocated, after release or a failed create.
    if (m_allocated.width != 0 && m_usesDeviceSurface == deviceSurface && width <= m_allocated.width
        && height <= m_allocated.height && (m_allocated.depthAndStencil || !depthAndStencil)
        && antiAlias == m_antiAlias && format == m_allocated.format) {
        m_width = int32_t(width);
        m_height = int32_t(height);
        m_depthAndStencil = depthAndStencil;
        return true;
    }
    return create(width, height, antiAlias, depthAndStencil, format, false, forBackBuffer);
}

// Creates an empty level 0 and attaches it as colour attachment 0 of whatever framebuffer is
// bound, so the caller must have bound its own. The texture made last ends up attached, which
// create relies on when it clears the second one. Returns 0 when no name could be made.
GLuint GLBackBuffer::makeColorTexture(
    GLenum internalFormat, GLenum format, GLenum type, uint32_t width, uint32_t height)
{
    const GLenum target = m_device ? m_device->backBufferTextureTarget() : GL_TEXTURE_2D;
    GLuint name = 0;
    gl().glGenTextures(1, &name);
    if (!name)
        return 0;
    gl().glBindTexture(target, name);
    gl().glTexImage2D(
        target, 0, GLint(internalFormat), GLsizei(width), GLsizei(height), 0, format, type, nullptr);
    gl().glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl().glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl().glBindTexture(target, 0);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, 0);
    return name;
}

// Puts multisampled storage in place of the colour texture, which then receives the resolved
// pixels. On failure the texture is attached again with m_multisampled false, and create goes on
// without antialiasing. This must run before makeDepthStencil, which needs the sample count
// settled here.
void GLBackBuffer::makeMultisampledColor(GLsizei wanted, uint32_t width, uint32_t height)
{
    const bool es3 = m_device->majorVersion() >= 3;
    GLuint rb = 0;
    gl().glGenRenderbuffers(1, &rb);
    if (!rb)
        return;
    m_msaaRenderbuffers[0] = rb;
    gl().glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // Errors left over from earlier calls would otherwise look like a refused sample count.
    drainGLErrors();
    // A device may refuse a count it reported: halve until one is taken.
    GLsizei n = wanted;
    // From 8 the loop tries 8, 4, 2 and 1, and n ends at 0 if even one sample is refused.
    for (; n > 0; n /= 2) {
        if (es3)
            gl().glRenderbufferStorageMultisample(
                GL_RENDERBUFFER, n, GL_RGBA8_OES, GLsizei(width), GLsizei(height));
        else
            gl().glRenderbufferStorageMultisampleAPPLE(
                GL_RENDERBUFFER, n, GL_RGBA8_OES, GLsizei(width), GLsizei(height));
        if (!drainGLErrors())
            break;
    }
    m_samples = n;
    if (n > 0) {
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        // Storage that was accepted may still give an incomplete framebuffer, so this check has
        // the last word on multisampling.
        m_multisampled = gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!m_multisampled) {
        // Back to the texture as the colour attachment.
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        gl().glFramebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_device->backBufferTextureTarget(), m_colorTextures[0], 0);
        gl().glDeleteRenderbuffers(1, &m_msaaRenderbuffers[0]);
        m_msaaRenderbuffers[0] = 0;
        m_samples = 0;
    }
}

// Tries one packed renderbuffer with 24-bit depth and 8-bit stencil, and learns from GL errors
// whether the driver takes it. The fallback uses separate buffers: 24-bit depth where the
// extension offers it, else 16-bit, plus a stencil that is dropped if the framebuffer is
// incomplete with it.
void GLBackBuffer::makeDepthStencil(uint32_t width, uint32_t height)
{
    auto storage = [&](GLuint& rb, GLenum format, GLsizei samples) {
        gl().glGenRenderbuffers(1, &rb);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 0 && m_device->majorVersion() >= 3)
            gl().glRenderbufferStorageMultisample(
                GL_RENDERBUFFER, samples, format, GLsizei(width), GLsizei(height));
        else if (samples > 0)
            gl().glRenderbufferStorageMultisampleAPPLE(
                GL_RENDERBUFFER, samples, format, GLsizei(width), GLsizei(height));
        else
            gl().glRenderbufferStorage(GL_RENDERBUFFER, format, GLsizei(width), GLsizei(height));
    };
    drainGLErrors();
    // Depth and colour must have the same number of samples for a complete framebuffer, hence
    // m_samples and not the count first asked for.
    storage(m_depthStencil, GL_DEPTH24_STENCIL8_OES, m_multisampled ? m_samples : 0);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    if (drainGLErrors()) {
        // No packed storage here: separate single-sampled depth and stencil.
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl().glDeleteRenderbuffers(1, &m_depthStencil);
        // With this at 0, bind also skips its first clear, which is tied to packed storage.
        m_depthStencil = 0;
        bool depth24 = false;
        if (m_device->hasExtension("GL_OES_depth24")) {
            storage(m_depth, GL_DEPTH_COMPONENT24_OES, 0);
            depth24 = !drainGLErrors();
            if (!depth24) {
                gl().glDeleteRenderbuffers(1, &m_depth);
                m_depth = 0;
            }
        }
        if (!depth24)
            storage(m_depth, GL_DEPTH_COMPONENT16, 0);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        storage(m_stencil, GL_STENCIL_INDEX8, 0);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencil);
        if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl().glDeleteRenderbuffers(1, &m_stencil);
            m_stencil = 0;
        }
    }
    gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// Rebuilds the storage from nothing. m_allocated is written at the very end, so after a failure it
// stays zeroed by release and resize cannot take the remains for usable storage. Those remains go
// with the next release.
bool GLBackBuffer::create(uint32_t width, uint32_t height, uint32_t antiAlias, bool depthAndStencil,
    uint32_t format, bool optimizeForRenderToTexture, bool forBackBuffer)
{
    if (!m_context || !m_device)
        return false;
    // The caller's size is the logical one; the allocation may be larger.
    const uint32_t logicalWidth = width;
    const uint32_t logicalHeight = height;
    roundSize(width, height);
    // What the buffer held is released and the cached viewport and scissor forgotten.
    release();
    GLContext3D::GLStateCache& cache = m_context->stateCache();
    cache.viewportValid = false;
    cache.scissorValid = false;
    if (forBackBuffer && m_device->drawsToSurface()) {
        // The device's surface.
        m_usesDeviceSurface = true;
        if (format != kBGRA
            || !m_device->configureSurface(
                int32_t(width), int32_t(height), int32_t(antiAlias), depthAndStencil))
            return false;
        m_device->setSurfaceSamples(int32_t(antiAlias));
        m_multisampled = antiAlias != 0;
        // antiAlias is an exponent: 0, 1 and 2 mean 1, 2 and 4 samples, and from 3 on the count
        // stays at 4.
        m_samples = antiAlias < 3 ? 1 << antiAlias : 4;
        if (!m_device->bindSurfaceFramebuffer())
            return false;
    } else {
        // A framebuffer of our own.
        m_usesDeviceSurface = false;
        gl().glGenFramebuffers(1, &m_framebuffer);
        if (!m_framebuffer)
            return false;
        // Must stay bound through the rest of this branch, as the helpers attach to the
        // framebuffer that is bound.
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        m_samples = 0;
        GLsizei wanted = 0;
        if (antiAlias != 0) {
            drainGLErrors();
            GLint maxSamples = 0;
            gl().glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamples);
            // An error means that the driver does not know the query; wanted then stays 0 and no
            // multisampling is tried. Otherwise antiAlias 2 asks for 4 samples, cut to the
            // driver's maximum. The limit of 16 keeps the shift within 32 bits.
            if (!drainGLErrors())
                wanted = std::min<GLsizei>(1 << std::min(antiAlias, 16u), maxSamples);
        }
        // The colour texture.
        const GLFormatEntry* entry = m_context->glFormat(format);
        if (!entry)
            return false;
        m_colorTextures[0]
            = makeColorTexture(entry->internalFormat, entry->pixelFormat, entry->pixelType, width, height);
        if (!m_colorTextures[0])
            return false;
        // Multisampled colour, resolved into the texture.
        if (format == kBGRA && wanted > 0
            && (m_device->majorVersion() >= 3 || m_device->hasExtension("GL_APPLE_framebuffer_multisample")))
            makeMultisampledColor(wanted, width, height);
        // The depth and stencil buffer when asked for.
        if (depthAndStencil)
            makeDepthStencil(width, height);
        // A second texture to show while the next frame is drawn.
        if (!m_multisampled && forBackBuffer) {
            // A multisampled buffer does without it, since drawing goes to the renderbuffer and
            // leaves the shown texture alone until the resolve.
            m_colorTextures[1] = makeColorTexture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, width, height);
            if (!m_colorTextures[1])
                return false;
            // The second texture is the one attached now, and new storage has undefined content.
            // After the clear the first texture returns as the drawing target, which matches
            // m_currentTexture being 0.
            gl().glClearColor(0, 0, 0, 1);
            gl().glClear(GL_COLOR_BUFFER_BIT);
            gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                m_device->backBufferTextureTarget(), m_colorTextures[0], 0);
        }
        // An incomplete framebuffer fails the configuration.
        if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    // The state cache forgets the bindings; the logical size is kept.
    cache.unit0Texture = 0;
    // Zero differs from the name of a framebuffer of our own, so the next bind really binds it.
    cache.framebuffer = 0;
    m_currentTexture = 0;
    m_width = int32_t(logicalWidth);
    m_height = int32_t(logicalHeight);
    // Keeps the rounded size for later matches, while m_width and m_height keep the requested one:
    // 128 against 100 when padded to 32.
    m_allocated = { width, height, antiAlias, depthAndStencil, format, optimizeForRenderToTexture };
    m_antiAlias = antiAlias;
    m_depthAndStencil = depthAndStencil;
    return true;
}

// Makes this buffer the drawing target and skips the GL call when the cache already names it. The
// draw-buffer list and the first clear come after the bind because both act on the bound
// framebuffer.
bool GLBackBuffer::bind()
{
    if (!m_context)
        return false;
    GLContext3D::GLStateCache& cache = m_context->stateCache();
    if (cache.framebuffer != int64_t(m_framebuffer)) {
        cache.framebuffer = m_framebuffer;
        cache.viewportValid = false;
        cache.scissorValid = false;
        if (m_usesDeviceSurface) {
            if (!m_device->bindSurfaceFramebuffer())
                return false;
        } else {
            gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        }
    }
    // Attachments 1 to 3 draw only once GL is told of them.
    if (!m_usesDeviceSurface && m_context->profile() > 3 && m_drawBuffersDirty) {
        // GL keeps this list in the framebuffer object, so it is sent again just after an
        // attachment changed or the storage was rebuilt.
        gl().glDrawBuffers(4, m_drawBuffers);
        m_drawBuffersDirty = false;
    }
    // Fresh packed depth-stencil storage starts cleared (depth 0, stencil 0).
    if (m_depthStencil && !ready) {
        gl().glClearStencil(0);
        // Clears obey the write masks; one left closed by earlier drawing would keep the storage
        // from being cleared.
        gl().glStencilMask(0xFF);
        gl().glClearDepthf(0.0f);
        gl().glDepthMask(GL_TRUE);
        gl().glClearColor(0, 0, 0, 1);
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl().glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ready = true;
    }
    return true;
}

// Returns to the device's surface, or to framebuffer 0 when the device has none. A cached 0 counts
// as unbound, and the call then does nothing.
void GLBackBuffer::unbind()
{
    if (!m_context)
        return;
    GLContext3D::GLStateCache& cache = m_context->stateCache();
    if (cache.framebuffer == 0)
        return;
    cache.framebuffer = 0;
    if (m_device && m_device->drawsToSurface())
        m_device->bindSurfaceFramebuffer();
    else
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Ends a frame and returns the texture that holds it. The result is 0 on the device's surface,
// without a framebuffer or texture, and when the resolve is impossible or fails. Once past the
// early returns the cached framebuffer is set to 0, so that the next bind binds again.
GLuint GLBackBuffer::finishFrame()
{
    if (m_usesDeviceSurface || !m_framebuffer || !m_device || !m_context)
        return 0;
    const GLenum target = m_device->backBufferTextureTarget();
    GLuint shown = m_colorTextures[m_currentTexture];
    if (!shown)
        return 0;
    GLint scissor = 0;
    gl().glGetIntegerv(GL_SCISSOR_TEST, &scissor);
    if (m_multisampled) {
        // Samples cannot be sampled: resolve them into the texture.
        GLDisplayContext* display = m_device->plane() ? m_device->plane()->getDisplayContext() : nullptr;
        GLDeviceBase* blitter = display ? display->device() : nullptr;
        if (!blitter || !blitter->hasBlit())
            return 0;
        GLuint resolved = 0;
        gl().glGenFramebuffers(1, &resolved);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, resolved);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, shown, 0);
        // Binding GL_FRAMEBUFFER sets the read and the draw target together, so the two separate
        // binds have to follow the attachment above.
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        gl().glDisable(GL_SCISSOR_TEST);
        const auto w = GLint(m_allocated.width);
        const auto h = GLint(m_allocated.height);
        blitter->blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl().glDeleteFramebuffers(1, &resolved);
        if (drainGLErrors())
            shown = 0;
    } else if (m_colorTextures[1]) {
        // Flips between 0 and 1: the finished texture can be shown while the next frame is drawn
        // into the other.
        m_currentTexture ^= 1;
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl().glFramebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, m_colorTextures[m_currentTexture], 0);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (scissor)
        gl().glEnable(GL_SCISSOR_TEST);
    m_context->stateCache().framebuffer = 0;
    return shown;
}

// Deletes the GL objects and returns the fields to the unallocated state. It may run on an empty
// buffer, because GL ignores the name 0 in deletes. The plane's texture is compared only when it
// is non-zero, as empty slots hold 0 too and would match.
void GLBackBuffer::release()
{
    // A plane showing one of these textures shows nothing from now on.
    if (Stage3DGLPlane* plane = m_device ? m_device->plane() : nullptr; plane && plane->shownTexture()
        && (plane->shownTexture() == m_colorTextures[0] || plane->shownTexture() == m_colorTextures[1]))
        plane->showTexture(0, 0, 0);
    gl().glDeleteTextures(2, m_colorTextures);
    gl().glDeleteRenderbuffers(4, m_msaaRenderbuffers);
    GLuint depth[3] = { m_depthStencil, m_depth, m_stencil };
    gl().glDeleteRenderbuffers(3, depth);
    if (m_framebuffer)
        gl().glDeleteFramebuffers(1, &m_framebuffer);
    m_colorTextures[0] = m_colorTextures[1] = 0;
    std::fill(std::begin(m_msaaRenderbuffers), std::end(m_msaaRenderbuffers), 0);
    m_depthStencil = m_depth = m_stencil = 0;
    m_framebuffer = 0;
    m_multisampled = false;
    m_samples = 0;
    m_allocated = {};
    m_width = m_height = 0;
    // New storage starts undefined and must be cleared by bind, and a new framebuffer starts with
    // GL's default draw buffers, so the list must be sent again.
    ready = false;
    m_drawBuffersDirty = true;
}

// Binds the framebuffer without the draw-buffer and clearing steps of bind. The callers check
// m_context first, since it is used here without a test.
void GLBackBuffer::bindOwnFramebuffer()
{
    GLContext3D::GLStateCache& cache = m_context->stateCache();
    if (m_usesDeviceSurface || cache.framebuffer == int64_t(m_framebuffer))
        return;
    cache.framebuffer = m_framebuffer;
    cache.viewportValid = false;
    cache.scissorValid = false;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
}

void GLBackBuffer::attachColor0(TextureResource* texture, int32_t face)
{
    attachColorAt(texture, face, 0);
}

void GLBackBuffer::attachColor(TextureResource* texture, int32_t face, int32_t index)
{
    if (index >= 1 && index <= 3)
        attachColorAt(texture, face, index);
}

void GLBackBuffer::detachColor0(TextureResource* texture, int32_t face)
{
    detachColorAt(texture, face, 0);
}

void GLBackBuffer::detachColor(TextureResource* texture, int32_t face, int32_t index)
{
    if (index >= 1 && index <= 3)
        detachColorAt(texture, face, index);
}

// Makes a texture face the target of a colour slot. The slot must be free, so the old texture has
// to be detached first. The device's surface is refused, as m_framebuffer is 0 there. Without
// multisampling the texture is attached directly; otherwise drawing goes to a renderbuffer and
// reaches the texture through the resolve in detachColorAt.
bool GLBackBuffer::attachColorAt(TextureResource* texture, int32_t face, int32_t index)
{
    GLTextureObject* object = gltexture::objectOf(texture);
    if (!m_context || !m_framebuffer || !object || m_attachments[index].texture)
        return false;
    m_attachments[index] = { texture, face };
    if (!gltexture::beginRenderTo(texture, face))
        return false;
    GLContext3D::GLStateCache& cache = m_context->stateCache();
    const GLenum target = gltexture::faceTarget(*object, face);
    const auto attachment = GLenum(GL_COLOR_ATTACHMENT0 + index);
    // Unit 0 serves as scratch space here, which is why its cache entries are reset further down.
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glBindTexture(object->target, object->mainName);
    bool attachedNow = true;
    if (!m_multisampled) {
        bindOwnFramebuffer();
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, object->mainName, 0);
    } else if (index == 0) {
        // A texture not cleared since it became a target takes what the
        // samples hold, which its next resolve overwrites anyway.
        if (!texture->cleared)
            resolve(0, object->mainName, target);
    } else {
        GLuint& rb = m_msaaRenderbuffers[index];
        // Slots 1 to 3 get their renderbuffer on first use and keep it until release, even while
        // no texture is attached.
        if (!rb) {
            drainGLErrors();
            gl().glGenRenderbuffers(1, &rb);
            gl().glBindRenderbuffer(GL_RENDERBUFFER, rb);
            gl().glRenderbufferStorageMultisample(
                GL_RENDERBUFFER, m_samples, GL_RGBA8_OES, GLsizei(m_width), GLsizei(m_height));
            gl().glBindRenderbuffer(GL_RENDERBUFFER, 0);
            if (drainGLErrors()) {
                gl().glDeleteRenderbuffers(1, &rb);
                rb = 0;
            }
        }
        bindOwnFramebuffer();
        if (rb)
            gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
        attachedNow = rb && gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (index == 0) {
        // Attaching an already cleared texture marks the buffer ready, so bind skips its first
        // depth and stencil clear.
        if (!ready && texture->cleared)
            ready = true;
        texture->cleared = false;
    } else if (attachedNow) {
        m_drawBuffers[index] = attachment;
        m_drawBuffersDirty = true;
    }
    gl().glBindTexture(object->target, 0);
    object->invalidateSampler();
    cache.unit0Texture = 0;
    cache.units[0] = -1;
    cache.viewportValid = false;
    return attachedNow;
}

// Takes a texture out of its slot if both texture and face are the ones attached; other calls are
// ignored. With multisampling this is where the drawn samples reach the texture, so its content is
// out of date before that.
void GLBackBuffer::detachColorAt(TextureResource* texture, int32_t face, int32_t index)
{
    Attachment& a = m_attachments[index];
    if (!m_context || !texture || a.texture != texture || a.face != face)
        return;
    a = {};
    GLTextureObject* object = gltexture::objectOf(texture);
    bindOwnFramebuffer();
    const GLenum target = gltexture::faceTarget(*object, face);
    const auto attachment = GLenum(GL_COLOR_ATTACHMENT0 + index);
    if (gltexture::endRenderTo(texture, face)) {
        if (m_multisampled) {
            resolve(index, object->mainName, target);
            // resolve ends with this buffer's framebuffer bound, so the detach reaches the right
            // one. Slot 0 keeps its renderbuffer, which is the buffer's own colour storage.
            if (index > 0)
                gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
        } else {
            // Some drivers finish a cube face only when it is read from.
            if (index == 0 && object->target == GL_TEXTURE_CUBE_MAP && m_context->cubeFaceCopyFlush()) {
                gl().glActiveTexture(GL_TEXTURE0);
                gl().glBindTexture(object->target, object->mainName);
                // A copy of zero by zero pixels leaves the texture's content as it is but still
                // reads from the framebuffer.
                gl().glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, 0, 0);
                gl().glBindTexture(object->target, 0);
                m_context->stateCache().unit0Texture = -1;
                m_context->stateCache().units[0] = -1;
            }
            gl().glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, 0, 0);
        }
    }
    if (index > 0) {
        // The next bind sends the changed list, and GL_NONE makes later drawing skip this slot.
        m_drawBuffers[index] = GL_NONE;
        m_drawBuffersDirty = true;
    }
    m_context->stateCache().viewportValid = false;
}

// Resolves a renderbuffer into a texture through two temporary framebuffers. It uses the core blit
// from version 3 on, else the display device's blit, else the APPLE resolve, which works on the
// same read and draw bindings. m_device must be set. It ends with the buffer's own framebuffer
// bound and cached, which detachColorAt depends on.
void GLBackBuffer::blitInto(GLuint readRenderbuffer, GLuint textureName, GLenum target)
{
    GLDisplayContext* display = m_device->plane() ? m_device->plane()->getDisplayContext() : nullptr;
    GLDeviceBase* blitter = display ? display->device() : nullptr;
    GLuint framebuffers[2] = { 0, 0 };
    gl().glGenFramebuffers(2, framebuffers);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, readRenderbuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, textureName, 0);
    gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    // The blit honours the scissor box: the whole target is resolved.
    m_context->stateCache().scissorValid = false;
    gl().glDisable(GL_SCISSOR_TEST);
    const auto w = GLint(m_width);
    const auto h = GLint(m_height);
    if (m_device->majorVersion() >= 3)
        gl().glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else if (blitter && blitter->hasBlit())
        blitter->blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        gl().glResolveMultisampleFramebufferAPPLE();
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl().glDeleteFramebuffers(2, framebuffers);
    m_context->stateCache().framebuffer = m_framebuffer;
}

// Does nothing without multisampling or for a slot that has no renderbuffer.
void GLBackBuffer::resolve(int32_t index, GLuint textureName, GLenum target)
{
    if (!m_multisampled || !m_msaaRenderbuffers[index] || !textureName)
        return;
    blitInto(m_msaaRenderbuffers[index], textureName, target);
}

// Copies the logical area into the named texture. A resolve writes into the texture's existing
// storage, whereas the plain path redefines level 0 as RGB at the logical size and so drops alpha.
void GLBackBuffer::copyToTexture(GLuint name)
{
    if (!m_context || !name)
        return;
    const GLenum target = m_device ? m_device->backBufferTextureTarget() : GL_TEXTURE_2D;
    if (m_multisampled) {
        resolve(0, name, target);
        return;
    }
    bindOwnFramebuffer();
    gl().glBindTexture(target, name);
    gl().glCopyTexImage2D(target, 0, GL_RGB, 0, 0, GLsizei(m_width), GLsizei(m_height), 0);
    gl().glBindTexture(target, 0);
    m_context->stateCache().unit0Texture = 0;
    m_context->stateCache().units[0] = -1;
}

// Takes effect at the next readPixels, which raises a negative origin to 0 and takes a width or
// height of 0 or less as the full logical size.
void GLBackBuffer::setReadbackSource(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_readX = x;
    m_readY = y;
    m_readWidth = width;
    m_readHeight = height;
}

void GLBackBuffer::setReadbackDestination(int32_t x, int32_t y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void GLBackBuffer::getSize(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
}

namespace {

// The bound framebuffer's rectangle blitted into a single-sampled one of
// this object's, bound while it lives; nothing when the bound framebuffer
// is not multisampled or the device cannot blit.
class SingleSampledRead {
public:
    SingleSampledRead() = default;
    SingleSampledRead(const SingleSampledRead&) = delete;
    SingleSampledRead& operator=(const SingleSampledRead&) = delete;
    ~SingleSampledRead() { restore(); }

    // Call it with the source framebuffer bound. On true the copy is bound instead and holds the
    // rectangle at its origin, so the caller must read from 0, 0. On false the source is bound as
    // before.
    bool make(const Stage3DGLDevice* device, GLint x, GLint y, GLsizei width, GLsizei height)
    {
        GLint samples = 0;
        gl().glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
        // The display's device knows which blit the driver offers.
        GLDisplayContext* display
            = device && device->plane() ? device->plane()->getDisplayContext() : nullptr;
        GLDeviceBase* blitter = display ? display->device() : nullptr;
        if (samples <= 0 || !blitter || !blitter->hasBlit())
            return false;
        // Saved before the bindings change, since restore goes back to these values.
        gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_source);
        gl().glGetIntegerv(GL_SCISSOR_TEST, &m_scissor);
        gl().glGenRenderbuffers(1, &m_colour);
        gl().glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        gl().glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl().glGenFramebuffers(1, &m_framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        if (gl().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            restore();
            return false;
        }
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_source));
        gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
        // With the scissor test on, pixels outside its box would be missing from the copy.
        gl().glDisable(GL_SCISSOR_TEST);
        blitter->blitFramebuffer(
            x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        if (drainGLErrors()) {
            restore();
            return false;
        }
        return true;
    }

    // The surface bound again as it was.
    void restore()
    {
        // Nothing to undo if make stopped early or restore has run already: readPixels calls it,
        // and the destructor calls it again.
        if (!m_framebuffer && !m_colour)
            return;
        gl().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_source));
        if (m_scissor)
            gl().glEnable(GL_SCISSOR_TEST);
        gl().glDeleteFramebuffers(1, &m_framebuffer);
        gl().glDeleteRenderbuffers(1, &m_colour);
        m_framebuffer = m_colour = 0;
    }

private:
    GLint m_source = 0;
    GLint m_scissor = 0;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
};

} // namespace

// Reads the rectangle set by setReadbackSource into 32-bit rows, at the offset set by
// setReadbackDestination. Unusable arguments or a rectangle clipped to nothing leave the
// destination untouched.
void GLBackBuffer::readPixels(
    uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, bool forceOpaque)
{
    // Pixels to read into, of whole 32-bit rows.
    const int32_t bytesPerPixel = width > 0 ? rowBytes / width : 4;
    if (bytesPerPixel == 0 || rowBytes < width || !pixels || width <= 0 || height <= 0)
        return;
    // The rectangle, within the destination and the logical size.
    int32_t rx = std::max(m_readX, 0);
    int32_t ry = std::max(m_readY, 0);
    int32_t rw = m_readWidth > 0 ? m_readWidth : m_width;
    int32_t rh = m_readHeight > 0 ? m_readHeight : m_height;
    const int32_t ox = std::max(m_offsetX, 0);
    const int32_t oy = std::max(m_offsetY, 0);
    // Clipped by the space beyond the offset and by what remains of the buffer: with m_width 80,
    // rx 10, width 100 and ox 40, a full-width request gives min(80, 60, 70) = 60.
    rw = std::min({ rw, width - ox, m_width - rx });
    rh = std::min({ rh, height - oy, m_height - ry });
    // A written row ends 4 * (rw + ox) bytes in, so the example above needs rows of 400 bytes.
    if (rw <= 0 || rh <= 0 || rowBytes < 4 * (rw + ox))
        return;
    // The buffer's own framebuffer, unless it is the device's surface.
    if (!m_usesDeviceSurface)
        gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // One read; a driver without BGRA reads gets RGBA with red and blue swapped.
    const int32_t vx = m_usesDeviceSurface ? m_device->viewportX() : 0;
    const int32_t vy = m_usesDeviceSurface ? m_device->viewportY() : 0;
    const int32_t vh = m_usesDeviceSurface ? m_device->viewportHeight() : m_height;
    // Rows without gaps: at 4 bytes per pixel they also meet GL's default pack alignment of 4.
    std::vector<uint8_t> rows(size_t(rw) * size_t(rh) * 4);
    // Emptied first, so that an error after the read can be taken as a refusal of BGRA.
    drainGLErrors();
    GLint glx = vx + rx;
    // GL counts rows from the bottom: with vy 0, vh 100, ry 10 and rh 20 the read starts at row
    // 70.
    GLint gly = vy + vh - rh - ry;
    // A multisampled surface (the GPU display's, shared with the 2D frame)
    // refuses reads: the rectangle is resolved into a copy, read from there.
    SingleSampledRead resolved;
    if (m_usesDeviceSurface && resolved.make(m_device, glx, gly, rw, rh))
        glx = gly = 0;
    gl().glReadPixels(glx, gly, rw, rh, GL_BGRA_EXT, GL_UNSIGNED_BYTE, rows.data());
    bool swap = false;
    if (drainGLErrors()) {
        gl().glReadPixels(glx, gly, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        swap = true;
    }
    resolved.restore();
    // Cannot be negative, since rh was cut to height - oy, so the rows written below stay inside
    // the destination.
    const int32_t firstRow = height - rh - oy;
    for (int32_t row = 0; row < rh; ++row) {
        // A framebuffer of ours holds the frame upside down (3D content is
        // drawn flipped into targets); the device's surface holds it as
        // shown, GL row 0 at the bottom.
        const int32_t toRow = m_usesDeviceSurface ? firstRow + rh - 1 - row : firstRow + row;
        // In a full read of four rows, GL row 0 goes to row 3 from the surface and to row 0 from a
        // framebuffer of ours.
        uint8_t* to = pixels + size_t(toRow) * size_t(rowBytes) + size_t(ox) * 4;
        const uint8_t* from = rows.data() + size_t(row) * size_t(rw) * 4;
        std::memcpy(to, from, size_t(rw) * 4);
        for (int32_t x = 0; x < rw; ++x) {
            uint8_t* p = to + size_t(x) * 4;
            if (swap)
                std::swap(p[0], p[2]);
            if (forceOpaque)
                p[3] = 0xFF;
        }
    }
    // The state cache knows which framebuffer is bound.
    if (!m_usesDeviceSurface && m_context)
        m_context->stateCache().framebuffer = m_framebuffer;
}
