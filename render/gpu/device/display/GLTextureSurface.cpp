// render/gpu/device/display/GLTextureSurface.cpp
#include "render/gpu/device/display/GLTextureSurface.h"

#include "media/video/gl/GLDeviceBase.h"
#include "player/core/CorePlayer.h"
#include "render/gpu/device/GLHelpers.h"
#include "render/gpu/device/display/GLDisplayContext.h"
#include "render/gpu/device/display/TextureSizes.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <GLES2/gl2ext.h>

#include <cstdlib>
#include <new>

namespace {

// What one buffer may ask of memory; rectangles come from content.
constexpr uint64_t kMaxBufferBytes = 0x7FFFFFFF;

// The context may be null; the lookup then receives a null player instead of reading through the
// context.
VHgc::TelemetrySession* surfaceTelemetry(GLDisplayContext* context)
{
    return CorePlayer::telemetryOf(context ? context->player() : nullptr);
}

} // namespace

GLTextureSurface::GLTextureSurface(GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags)
    : CGPixelSurface(context, width, height, kSurface32Premultiplied, flags)
    , m_context(context)
    , m_resourceFace(*this, context)
{
}

GLTextureSurface::~GLTextureSurface()
{
    // Virtual dispatch no longer reaches a derived class from here, so the call names the version
    // that runs; a derived surface frees its own buffer in its own destructor.
    GLTextureSurface::releaseTexture();
    freeStaging();
    releaseBitmapContext();
    std::free(m_allocation);
}

uint8_t* GLTextureSurface::allocatePixels(int32_t, int32_t height, int32_t, int32_t stride)
{
    // The surface owns one allocation at a time, so a new request ends every pointer into the
    // previous one. calloc makes the new rows start as zero bytes, and a failed allocation is
    // passed on as null.
    std::free(m_allocation);
    m_allocation = static_cast<uint8_t*>(std::calloc(size_t(stride) * size_t(height), 1));
    return m_allocation;
}

bool GLTextureSurface::playerShuttingDown() const
{
    CorePlayer* player = m_context ? m_context->player() : nullptr;
    return player && player->isShuttingDown();
}

bool GLTextureSurface::drawnIntoDisplay() const
{
    return (flags() & kDisplayFramebuffer) && m_context && m_context->hasGPURenderer();
}

bool GLTextureSurface::hasPixels() const
{
    // A surface drawn into the display framebuffer counts as having pixels although its m_texture
    // stays 0.
    return drawnIntoDisplay() || m_texture != 0;
}

uint32_t GLTextureSurface::textureSourceFlags() const
{
    // createTexture rounds the sides up, so a 100 x 64 surface lies in a 128 x 64 texture and is
    // reported as padded, while a 128 x 64 surface fills its texture exactly.
    const bool exact = m_allocatedWidth == width() && m_allocatedHeight == height();
    return exact ? GPUTextureSource::kTranslucent
                 : GPUTextureSource::kTranslucent | GPUTextureSource::kPadded;
}

bool GLTextureSurface::createTexture()
{
    // 1. An empty surface needs no texture.
    if (width() == 0 || height() == 0)
        return true;
    // 2. A surface with CPU pixels gets its drawing context, in BGRA where the context takes it.
    if (!(flags() & kNoCpuPixels)) {
        // Without the extension m_textureFormat keeps its value. Both commit methods upload in
        // this same format, so it has to be settled before the storage is allocated below.
        if (m_context && m_context->getContextKind() == DisplayContext::kDirect) {
            const char* extensions = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
            if (extensions && hasGLExtension(extensions, "GL_APPLE_texture_format_BGRA8888"))
                m_textureFormat = GL_BGRA_EXT;
        }
        if (!createBitmapContext())
            return false;
    }
    // 3. Refuse sizes above the texture limit.
    const int32_t limit = m_context ? m_context->maxTextureSize() : 0;
    // Without a context the limit is 0 and every positive size is refused here, which is why the
    // code below may use m_context unchecked.
    if (width() > limit || height() > limit)
        return false;
    // 4. The allocated size: powers of two where required, rounded up to 32.
    GLPlatformContext* platform = m_context->getPlatformContext();
    int32_t w = width();
    int32_t h = height();
    // A side of 300 becomes 512 where powers of two are required and 320 elsewhere; a side of 20
    // becomes 32 in both cases.
    if (platform && platform->capabilities().limitedNPOT) {
        w = nextPowerOfTwo(w);
        h = nextPowerOfTwo(h);
    }
    m_allocatedWidth = roundUpTo32(w);
    m_allocatedHeight = roundUpTo32(h);
    // 5. Drawn straight into the display framebuffer: no texture.
    if (drawnIntoDisplay())
        return true;
    // A texture from an earlier call is kept; generating another name would lose the first one.
    if (m_texture)
        return true;
    // 6. Create the texture and allocate its storage.
    gl().glGenTextures(1, &m_texture);
    if (m_texture == 0) {
        m_allocatedWidth = m_allocatedHeight = 0;
        return false;
    }
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    GLenum type = GL_UNSIGNED_BYTE;
    if (m_context->hasGPURenderer()) {
        if (flags() & k16BitTexture)
            type = GL_UNSIGNED_SHORT_4_4_4_4;
    } else {
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // Only the allocation's own errors count, not those another call left.
    m_textureType = type;
    clearGLErrors();
    gl().glTexImage2D(
        GL_TEXTURE_2D, 0, GL_RGBA, m_allocatedWidth, m_allocatedHeight, 0, m_textureFormat, type, nullptr);
    // 7. The texture name stays for releaseTexture.
    if (drainGLErrors(m_context->player()) != 0)
        return false;
    // 8. Set filtering and edge clamping.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(m_filter));
    // The texture starts with m_filter because bindTexture compares against that field to decide
    // whether to set the filters; the two must agree.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(m_filter));
    // Core GLES 2 samples a texture whose sides are not powers of two, such as 320, only with
    // clamped edges and no mipmap filter.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void GLTextureSurface::releaseTexture()
{
    // A surface drawn straight into the display framebuffer has no texture
    // and keeps its size.
    if (!m_texture) {
        m_allocatedWidth = m_allocatedHeight = 0;
        return;
    }
    // Texture names belong to a GL context, so the delete is issued only once this one is current.
    // During shutdown, or when that fails, the name is merely forgotten.
    if (!playerShuttingDown() && m_context && m_context->makeCurrent())
        gl().glDeleteTextures(1, &m_texture);
    m_texture = 0;
    m_allocatedWidth = m_allocatedHeight = 0;
    // The surface becomes empty, so a later createTexture succeeds without making a texture until
    // a size is set again.
    setSize(0, 0);
}

bool GLTextureSurface::bindTexture(int32_t unit, int32_t filter)
{
    if (!m_texture)
        return false;
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    const GLenum wanted = filter == GPUTextureSource::kFilterSmooth ? GL_LINEAR : GL_NEAREST;
    // Filtering belongs to the texture object, not to the unit, so it is sent only when it differs
    // from the last value set.
    if (wanted != m_filter) {
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(wanted));
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(wanted));
        m_filter = wanted;
    }
    return true;
}

void GLTextureSurface::unbindTexture(int32_t unit)
{
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}

bool GLTextureSurface::mapPixels()
{
    // These surfaces succeed without staging memory or a mapping; commit then finds no m_staging
    // and does nothing.
    if (m_context && m_context->hasGPURenderer() && (flags() & (kDisplayFramebuffer | kNoCpuPixels)))
        return true;
    const SurfaceRect& dirty = dirtyRect();
    // The products are formed in 64 bits: a 40000 x 20000 rectangle needs 3200000000 bytes, which
    // would overflow 32-bit signed arithmetic and is refused by the cap. Empty or inverted
    // rectangles are refused too.
    const int64_t rowBytes = int64_t(dirty.xmax - dirty.xmin) * 4;
    const int64_t bytes = rowBytes * int64_t(dirty.ymax - dirty.ymin);
    if (rowBytes <= 0 || bytes <= 0 || uint64_t(bytes) > kMaxBufferBytes)
        return false;
    freeStaging();
    m_staging.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!m_staging)
        return false;
    uint8_t* buffer = m_staging.get();
    // Surface coordinates inside the dirty rectangle address the buffer.
    uint8_t* pixels = buffer - ptrdiff_t(dirty.xmin) * 4 - ptrdiff_t(dirty.ymin) * ptrdiff_t(rowBytes);
    // For x from 10 to 30 and y from 5 to 15, rowBytes is 80 and pixels lies 440 bytes before the
    // buffer; pixel (10, 5) adds 5 * 80 + 10 * 4 = 440 and lands on byte 0.
    setMapping(pixels, int32_t(rowBytes), buffer + bytes);
    return true;
}

void GLTextureSurface::commit(uint32_t flag)
{
    if (!m_staging)
        return;
    // Discarding skips only the upload; the staging memory is freed either way.
    if (!(flag & kDiscard) && m_texture) {
        const SurfaceRect& dirty = dirtyRect();
        gl().glBindTexture(GL_TEXTURE_2D, m_texture);
        gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The upload passes no row stride, so it relies on mapPixels having packed the rows at
        // exactly the rectangle's width times 4 bytes.
        gl().glTexSubImage2D(GL_TEXTURE_2D, 0, dirty.xmin, dirty.ymin, dirty.xmax - dirty.xmin,
            dirty.ymax - dirty.ymin, m_textureFormat, GL_UNSIGNED_BYTE, m_staging.get());
    }
    freeStaging();
}

void GLTextureSurface::freeStaging()
{
    if (!m_staging)
        return;
    // The mapping points into the staging memory, so both go together. The early return above
    // leaves alone a mapping that DirectBackBufferSurface set on its own buffer.
    m_staging.reset();
    setMapping(nullptr, 0, nullptr);
}

// --- DirectBackBufferSurface -----------------------------------------------------------------

DirectBackBufferSurface::DirectBackBufferSurface(
    GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags)
    : GLTextureSurface(context, width, height, flags)
{
}

DirectBackBufferSurface::~DirectBackBufferSurface()
{
    m_buffer.reset();
    setMapping(nullptr, 0, nullptr);
}

size_t DirectBackBufferSurface::byteSize() const
{
    // The owned buffer counts at full surface size, however small the last mapped rectangle was.
    // Other pixels are counted by their stride, whose sign is dropped.
    if (m_buffer)
        return size_t(width()) * 4 * size_t(height());
    return getPixels() ? size_t(height()) * size_t(std::abs(getRowBytes())) : 0;
}

bool DirectBackBufferSurface::createTexture()
{
    if (!GLTextureSurface::createTexture())
        return false;
    // Pixels the surface already has serve as its CPU copy, so no buffer is allocated beside them.
    if (getPixels())
        return true;
    const uint64_t bytes = uint64_t(uint32_t(width())) * 4 * uint64_t(uint32_t(height()));
    if (bytes == 0)
        return true;
    if (bytes > kMaxBufferBytes)
        return false;
    m_buffer.reset(new (std::nothrow) uint8_t[size_t(bytes)]());
    if (!m_buffer)
        return false;
    // Only the end is recorded now; the pixel address depends on the dirty rectangle and is set by
    // mapPixels.
    setMapping(nullptr, 0, m_buffer.get() + bytes);
    return true;
}

void DirectBackBufferSurface::releaseTexture()
{
    // The mapping is cleared before the memory it points into is freed. The base call comes last
    // and, where a texture exists, sets the size to 0.
    if (m_buffer) {
        setMapping(nullptr, 0, nullptr);
        m_buffer.reset();
    }
    GLTextureSurface::releaseTexture();
}

bool DirectBackBufferSurface::mapPixels()
{
    VHgc::TelemetrySpan span(surfaceTelemetry(displayContext()), ".rend.gl.lock");
    if (!m_buffer)
        return false;
    const SurfaceRect& dirty = dirtyRect();
    const int32_t rowBytes = (dirty.xmax - dirty.xmin) * 4;
    // The dirty rectangle is packed at the start of the buffer.
    uint8_t* pixels = m_buffer.get() - ptrdiff_t(dirty.xmin) * 4 - ptrdiff_t(dirty.ymin) * rowBytes;
    // The end remains that of the whole buffer: a 20 x 10 rectangle of a 100 x 100 surface fills
    // only the first 800 of 40000 bytes. The packing relies on the rectangle lying within the
    // surface.
    setMapping(pixels, rowBytes, m_buffer.get() + size_t(width()) * 4 * size_t(height()));
    // External pixels receive the real start of the buffer, where the rectangle's first pixel
    // lies, not the shifted address used for surface coordinates.
    if (flags() & kExternalPixels)
        setExternalPixels(m_buffer.get());
    return true;
}

void DirectBackBufferSurface::commit(uint32_t flag)
{
    VHgc::TelemetrySpan span(surfaceTelemetry(displayContext()), ".rend.gl.unlock");
    if (!m_texture || (flag & kDiscard) || !displayContext() || !displayContext()->makeCurrent())
        return;
    const SurfaceRect& dirty = dirtyRect();
    gl().glBindTexture(GL_TEXTURE_2D, m_texture);
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (m_buffer) {
        // Reads from the start of the buffer, matching the packing done by mapPixels, while the
        // offsets place the rows within the texture.
        gl().glTexSubImage2D(GL_TEXTURE_2D, 0, dirty.xmin, dirty.ymin, dirty.xmax - dirty.xmin,
            dirty.ymax - dirty.ymin, textureFormat(), GL_UNSIGNED_BYTE, m_buffer.get());
        m_uploadedRows += dirty.ymax - dirty.ymin;
        // Drops the pixel address but keeps the buffer, so the next lock maps again without
        // allocating.
        setMapping(nullptr, 0, m_buffer.get() + size_t(width()) * 4 * size_t(height()));
    }
    if (flags() & kExternalPixels)
        releaseExternalContext();
}
