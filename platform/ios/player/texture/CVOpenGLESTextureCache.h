// platform/ios/player/texture/CVOpenGLESTextureCache.h
//
// CVOpenGLESTextureCache: the device's texture cache, which turns a movie
// player's picture (32-bit BGRA rows) into a GL texture of the GL context
// current on the calling thread. The cache keeps the one texture it made
// last and specifies it again for the next picture of the same size; a
// picture of another size gets a new texture (the caller deletes the old
// one). The texture's name stays the caller's: the cache never deletes it.
#pragma once

#include "media/stagevideo/DeviceVideoPlayer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <memory>
#include <vector>

class GLContext3D;

class CVOpenGLESTextureCache {
public:
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kInvalidArgument = -1;
    static constexpr int32_t kAllocationFailed = -2;

    // One texture made from a picture, until the caller releases it.
    struct Texture {
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
    };

    // A cache for the context's GL device; kInvalidArgument (and no cache)
    // without a context.
    static int32_t create(GLContext3D* context, std::unique_ptr<CVOpenGLESTextureCache>* cache);

    // The picture's plane 0 as a texture (internal format RGBA, from BGRA
    // bytes); kInvalidArgument for an empty or damaged picture, one larger
    // than the device takes or a size other than the picture's own, and
    // kAllocationFailed when GL refused the texture. The context must be
    // current.
    int32_t createTextureFromImage(const DeviceVideoPlayer::Picture& picture, GLenum target,
        GLint internalFormat, int32_t width, int32_t height, GLenum format, GLenum type, size_t planeIndex,
        Texture* texture);
    // Whether picture can become a texture of this cache's device: a
    // whole picture, not empty and not larger than the device takes.
    bool accepts(const DeviceVideoPlayer::Picture& picture) const;
    // Pictures taken so far need not be kept.
    void flush();

    GLContext3D* context() const { return m_context; }

private:
    explicit CVOpenGLESTextureCache(GLContext3D* context)
        : m_context(context)
    {
    }

    GLContext3D* m_context;
    GLuint m_name = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint8_t> m_rgba;
};
