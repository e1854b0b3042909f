// platform/ios/player/texture/CVOpenGLESTextureCache.cpp
#include "platform/ios/player/texture/CVOpenGLESTextureCache.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLErrors.h"

// Turns decoded BGRA pictures into RGBA textures for GL ES, holding one texture and one conversion
// buffer between calls. create() empties the caller's pointer first and fills it only for a
// context that has a device. createTextureFromImage() checks the request with accepts(), converts
// the pixels, and then overwrites its last texture if the size is unchanged or generates a new
// one.
int32_t CVOpenGLESTextureCache::create(GLContext3D* context, std::unique_ptr<CVOpenGLESTextureCache>* cache)
{
    cache->reset();
    if (!context || !context->device())
        return kInvalidArgument;
    cache->reset(new CVOpenGLESTextureCache(context));
    return kSuccess;
}

int32_t CVOpenGLESTextureCache::createTextureFromImage(const DeviceVideoPlayer::Picture& picture,
    GLenum target, GLint internalFormat, int32_t width, int32_t height, GLenum format, GLenum type,
    size_t planeIndex, Texture* texture)
{
    *texture = {};
    // Exactly one combination is served, the whole picture as plane 0. The output was emptied
    // beforehand, so a refusal leaves the caller with no texture name.
    if (target != GL_TEXTURE_2D || internalFormat != GL_RGBA || type != GL_UNSIGNED_BYTE || planeIndex != 0
        || format != GL_BGRA_EXT || width != picture.width || height != picture.height || !accepts(picture))
        return kInvalidArgument;
    // BGRA bytes to the RGBA every GL ES device takes.
    m_rgba.resize(picture.pixels.size() * 4);
    const auto* bgra = reinterpret_cast<const uint8_t*>(picture.pixels.data());
    for (size_t i = 0; i < m_rgba.size(); i += 4) {
        // Red and blue trade places: the bytes 10, 20, 30, 255 become 30, 20, 10, 255.
        m_rgba[i] = bgra[i + 2];
        m_rgba[i + 1] = bgra[i + 1];
        m_rgba[i + 2] = bgra[i];
        m_rgba[i + 3] = bgra[i + 3];
    }
    // Discards errors left by earlier GL calls, so the check after the upload reports only its
    // own.
    drainGLErrors();
    // On reuse the same name is handed out again with new pixels, so a caller still holding it
    // sees the picture change.
    const bool reuse = m_name != 0 && width == m_width && height == m_height;
    if (!reuse) {
        // The texture of the last size is the caller's to delete.
        m_name = 0;
        gl().glGenTextures(1, &m_name);
        if (!m_name)
            return kAllocationFailed;
    }
    gl().glActiveTexture(GL_TEXTURE0);
    gl().glBindTexture(GL_TEXTURE_2D, m_name);
    // Rows of four-byte pixels are always a multiple of 4 long, so no padding is expected whatever
    // the width; 3 pixels make 12 bytes.
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (reuse)
        gl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA,
            GL_UNSIGNED_BYTE, m_rgba.data());
    else
        gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA,
            GL_UNSIGNED_BYTE, m_rgba.data());
    gl().glBindTexture(GL_TEXTURE_2D, 0);
    // The binds above bypassed the context's state cache, so its entry for unit 0 is invalidated
    // to keep a later bind from being skipped as redundant.
    m_context->stateCache().unit0Texture = -1;
    if (drainGLErrors()) {
        gl().glDeleteTextures(1, &m_name);
        // Forgetting name and size makes the next call generate a texture instead of updating a
        // deleted one.
        m_name = 0;
        m_width = m_height = 0;
        return kAllocationFailed;
    }
    m_width = width;
    m_height = height;
    texture->name = m_name;
    texture->target = GL_TEXTURE_2D;
    return kSuccess;
}

bool CVOpenGLESTextureCache::accepts(const DeviceVideoPlayer::Picture& picture) const
{
    const int32_t largest = m_context ? int32_t(m_context->maxRenderTargetSize()) : 0;
    // A limit of 0 or less means no upper bound is checked. The sides are widened before they are
    // multiplied, so the product cannot overflow 32-bit arithmetic, and the pixels must fill the
    // picture exactly, without row padding.
    return picture.width >= 1 && picture.height >= 1
        && (largest <= 0 || (picture.width <= largest && picture.height <= largest))
        && picture.pixels.size() == size_t(picture.width) * size_t(picture.height);
}

void CVOpenGLESTextureCache::flush()
{
    // The one texture and the conversion buffer are kept for the next
    // picture; nothing else is held between pictures.
}
