// render/gpu/renderer/GPUTexture.cpp
#include "render/gpu/renderer/GPUTexture.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "player/core/CorePlayer.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/PixelRowConverter.h"
#include "render/gpu/renderer/RowServices.h"

#include <GLES2/gl2ext.h>

#include <memory>
#include <new>

namespace {

// The driver's hint that the next level may be kept in a compact form
// while it is being specified.
constexpr GLenum kStorageHint = 0x84C1;
// The largest conversion buffer (the allocator's limit).
constexpr uint64_t kMaxConversionBytes = 0xfffffffeu;

} // namespace

// The low three bits index the table, which gives the largest power of two, up to 8, dividing the
// value. ORing address and row bytes makes the result fit both: an address ending in 0 with 12
// byte rows gives 12 & 7 = 4, so alignment 4.
int32_t unpackAlignmentFor(uintptr_t addressOrRowBytes)
{
    static constexpr int32_t kAlignment[8] = { 8, 1, 2, 1, 4, 1, 2, 1 };
    return kAlignment[addressOrRowBytes & 7];
}

// Registering lets the renderer reach this object through rendererDestroyed(); a null renderer is
// allowed and leaves the texture unlisted.
GPUTexture::GPUTexture(GPURenderer2D* renderer, void* owner)
    : m_renderer(renderer)
    , m_owner(owner)
{
    if (m_renderer)
        m_renderer->registerTexture(this);
}

GPUTexture::~GPUTexture()
{
    if (m_renderer)
        m_renderer->unregisterTexture(this);
    resetFields();
}

void GPUTexture::rendererDestroyed(GPURenderer2D& renderer)
{
    // A call from another renderer changes nothing. Once cleared, the destructor skips
    // unregisterTexture() and so never touches the dead renderer.
    if (m_renderer == &renderer)
        m_renderer = nullptr;
}

// Clears what describes the GL storage; m_hint, m_sourceFlags and the owner stay. The filter
// returns to GL_NEAREST, which allocate() then writes to the next name.
void GPUTexture::resetFields()
{
    m_name = 0;
    m_dirty = false;
    m_bound = false;
    m_uploadFormat = kFormatNone;
    m_allocatedWidth = m_allocatedHeight = 0;
    m_requestedWidth = m_requestedHeight = 0;
    m_currentFilter = GL_NEAREST;
}

void GPUTexture::releaseTexture(GPURenderer2D& renderer, bool keep)
{
    if (!keep && m_name) {
        renderer.activate();
        gl().glDeleteTextures(1, &m_name);
    }
    const bool hint = m_hint;
    resetFields();
    m_hint = hint;
}

bool GPUTexture::bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t filter)
{
    renderer.activate();
    if (!m_name)
        return false;
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, m_name);
    const GLenum wanted = filter == kFilterSmooth ? GL_LINEAR : GL_NEAREST;
    // GL keeps filters per texture object, so the cached value stays right while other textures
    // are bound in between.
    if (wanted != m_currentFilter) {
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(wanted));
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(wanted));
        m_currentFilter = wanted;
    }
    m_bound = true;
    return true;
}

bool GPUTexture::bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t, int32_t filter)
{
    return bindTexture(renderer, unit, filter);
}

void GPUTexture::unbindTexture(GPURenderer2D& renderer, int32_t unit)
{
    renderer.activate();
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}

// The swizzle bit follows the allocated format, so the result can change after allocate() or a
// release.
uint32_t GPUTexture::flags(GPURenderer2D& renderer)
{
    uint32_t flags = m_sourceFlags;
    if (m_uploadFormat != kFormatNone && renderer.formatNeedsSwizzle(m_uploadFormat))
        flags |= kSwapRedBlue;
    return flags;
}

// Without a player the texture is released, as for a context that was not kept.
void GPUTexture::onContextEvent(GPURenderer2D& renderer)
{
    CorePlayer* player = renderer.player();
    if (player && player->gpuContextState() == CorePlayer::kGPUContextKept)
        m_dirty = true;
    else
        releaseTexture(renderer, false);
}

// Unlike onContextEvent(), this releases in both cases; a kept context also sets m_hint, which
// survives the release and makes the next allocate() wrap its glTexImage2D in the storage hint.
void GPUTexture::onContextEvent2(GPURenderer2D& renderer)
{
    CorePlayer* player = renderer.player();
    if (player && player->gpuContextState() == CorePlayer::kGPUContextKept)
        m_hint = true;
    releaseTexture(renderer, false);
}

bool GPUTexture::rendersToTexture(GPURenderer2D& renderer)
{
    return renderer.rendersToTexture();
}

bool GPUTexture::allocate(GPURenderer2D& renderer, int32_t width, int32_t height, int32_t format)
{
    renderer.activate();
    if (width < 1 || height < 1 || format < 0 || format >= kTextureFormatCount) {
        // Bad arguments also drop the storage held so far, so a failed call does not leave the old
        // texture usable.
        releaseTexture(renderer, false);
        return false;
    }
    const auto upload = int32_t(renderer.textureFormat(format).uploadIndex);
    // Compares the requested size, not the allocated one, so a texture lowered by the size limit
    // is still recognised when asked for again. The old texels stay, and clearing m_dirty makes
    // isReady() true before any upload.
    if (m_name && upload == m_uploadFormat && width == m_requestedWidth && height == m_requestedHeight) {
        m_dirty = false;
        return true;
    }
    if (!m_name) {
        gl().glGenTextures(1, &m_name);
        if (!m_name)
            return false;
    }
    m_uploadFormat = upload;
    m_requestedWidth = m_allocatedWidth = width;
    m_requestedHeight = m_allocatedHeight = height;
    renderer.clampTextureSize(m_allocatedWidth, m_allocatedHeight);
    const TextureFormat& f = renderer.textureFormat(upload);
    gl().glBindTexture(GL_TEXTURE_2D, m_name);
    if (m_hint)
        gl().glHint(kStorageHint, 0);
    gl().glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internalFormat), m_allocatedWidth, m_allocatedHeight, 0,
        f.format, f.type, nullptr);
    // The hint is context state, so it is set back before other textures are specified.
    if (m_hint)
        gl().glHint(kStorageHint, 1);
    // A new GL name starts with a mipmapped minification filter, and with only level 0 it would be
    // incomplete and sample as black. Writing m_currentFilter also makes the cached value true for
    // this name.
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(m_currentFilter));
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(m_currentFilter));
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    m_dirty = false;
    return true;
}

// Leaves m_dirty alone: only allocate() and resetFields() clear it, so a texture marked dirty
// needs allocate() again before isReady() holds.
bool GPUTexture::upload(GPURenderer2D& renderer, int32_t x, int32_t y, int32_t width, int32_t height,
    const void* pixels, uint32_t rowBytes, int32_t pixelFormat, const uint32_t* palette,
    uint32_t paletteCount)
{
    // 1. Data, a name and a rectangle inside the requested size.
    if (!pixels || !m_name)
        return false;
    // The sums are taken in 64 bits because x + width could overflow 32 bits and pass the check.
    if (x < 0 || y < 0 || width < 1 || height < 1 || int64_t(x) + width > m_requestedWidth
        || int64_t(y) + height > m_requestedHeight || pixelFormat < 0 || pixelFormat >= kTextureFormatCount)
        return false;
    renderer.activate();

    // 2. Into allocated coordinates (64 bits: x times the width may pass 2^31).
    int64_t sx = x, sy = y, sw = width, sh = height;
    const bool scaled = m_allocatedWidth != m_requestedWidth || m_allocatedHeight != m_requestedHeight;
    if (scaled) {
        // With 4096 requested and 2048 allocated, x = 100 and width = 50 become 50 and 25. A width
        // of 1 becomes 0, which the conversion branch handles.
        sx = sx * m_allocatedWidth / m_requestedWidth;
        sw = sw * m_allocatedWidth / m_requestedWidth;
        sy = sy * m_allocatedHeight / m_requestedHeight;
        sh = sh * m_allocatedHeight / m_requestedHeight;
    }

    // 3. Whether the pixels can go to GL as they are.
    const TextureFormat& target = renderer.textureFormat(m_uploadFormat);
    const uint64_t bits = target.bitsPerPixel;
    // Compared in bits: at 32 bits per pixel and 100 pixels, 400 byte rows match and 416 byte rows
    // carry padding.
    const bool rowsMatch = uint64_t(rowBytes) * 8 == bits * uint64_t(sw);
    // Padding alone forces a copy only where the device cannot skip it; another format or a scaled
    // rectangle always does.
    const bool convert
        = pixelFormat != m_uploadFormat || scaled || (!rowsMatch && !renderer.unpackRowLength());

    // 4. Conversion into a buffer of the texture's format.
    std::unique_ptr<uint8_t[]> buffer;
    const void* data = pixels;
    uint64_t dataRowBytes = rowBytes;
    if (convert) {
        if (sw < 1 || sh < 1)
            return true; // scaled to nothing: no texel changes
        dataRowBytes = (bits * uint64_t(sw)) / 8;
        const uint64_t bytes = dataRowBytes * uint64_t(sh);
        if (bytes > kMaxConversionBytes)
            return false;
        // A failed allocation returns false here, before the texture or the unpack state has been
        // changed.
        buffer.reset(new (std::nothrow) uint8_t[bytes]);
        if (!buffer)
            return false;
        // The source converter only reads the caller's pixels.
        auto source = makePixelRowConverter(pixelFormat, static_cast<uint8_t*>(const_cast<void*>(pixels)),
            rowBytes, uint32_t(width), uint32_t(height), palette, paletteCount);
        // The source has the caller's size and the destination the allocated one, so
        // resampleRows() changes format and size in one pass.
        auto destination = makePixelRowConverter(
            m_uploadFormat, buffer.get(), uint32_t(dataRowBytes), uint32_t(sw), uint32_t(sh));
        if (!source || !destination)
            return false;
        resampleRows(*source, *destination);
        data = buffer.get();
    }

    // 5. Rows with extra bytes on a device that can skip them.
    const bool setRowLength = !convert && !rowsMatch;
    if (setRowLength)
        gl().glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, GLint(uint64_t(rowBytes) * 8 / bits));

    // 6. Alignment from the data address and its row bytes.
    gl().glPixelStorei(
        GL_UNPACK_ALIGNMENT, unpackAlignmentFor(reinterpret_cast<uintptr_t>(data) | uintptr_t(dataRowBytes)));

    // 7. A sub-rectangle, or the whole level anew.
    gl().glBindTexture(GL_TEXTURE_2D, m_name);
    if (sx != 0 || sy != 0 || sw != m_allocatedWidth || sh != m_allocatedHeight)
        gl().glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(sx), GLint(sy), GLsizei(sw), GLsizei(sh), target.format,
            target.type, data);
    else
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GLint(target.internalFormat), GLsizei(sw), GLsizei(sh), 0,
            target.format, target.type, data);

    // 8. Errors, then the state back.
    const bool failed = renderer.drainGLErrors();
    // Row length is context state and would distort later uploads, so it is reset even when this
    // one failed.
    if (setRowLength)
        gl().glPixelStorei(GL_UNPACK_ROW_LENGTH_EXT, 0);
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    return !failed;
}
