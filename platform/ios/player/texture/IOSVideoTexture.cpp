// platform/ios/player/texture/IOSVideoTexture.cpp
#include "platform/ios/player/texture/IOSVideoTexture.h"

#include "media/stagevideo/MovieFilePath.h"
#include "media/stagevideo/MovieUrlText.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/gl/GLEntryPoints.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "render/3d/gl/Context3DForView.h"
#include "render/3d/gl/GLContextOwnership.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLErrors.h"
#include "render/3d/gl/Stage3DGLDevice.h"
#include "render/3d/natives/TextureVideo3DObject.h"
#include "runtime/vm/core/TvmCore.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

VideoTextureResource* IOSGLContext3D::createVideoTexture()
{
    auto* texture = new IOSVideoTexture(this);
    addResource(texture);
    return texture;
}

Context3DCore* createIOSContext3DForView(View* view, int32_t profile, bool& retry, int32_t stage3DIndex)
{
    return createContext3DForView(
        view, profile, retry, stage3DIndex, [](Stage3DGLDevice* device, int32_t asked) -> GLContext3D* {
            return new IOSGLContext3D(device, asked);
        });
}

IOSVideoTexture::IOSVideoTexture(GLContext3D* context)
    : GLVideoTexture3D(context)
{
    m_binding.internalFormat = GL_RGBA;
    m_binding.pixelFormat = GL_RGBA;
    m_binding.pixelType = GL_UNSIGNED_BYTE;
}

IOSVideoTexture::~IOSVideoTexture()
{
    stopSystemPlayback();
}

void IOSVideoTexture::orphan()
{
    // The GL names go while the context can still delete them.
    stopSystemPlayback();
    GLVideoTexture3D::orphan();
}

bool IOSVideoTexture::isReady() const
{
    return m_systemPlayback || GLVideoTexture3D::isReady();
}

bool IOSVideoTexture::hasTexture() const
{
    return m_systemPlayback || GLVideoTexture3D::hasFrame();
}

bool IOSVideoTexture::hasFrame() const
{
    return m_systemPlayback ? m_textureName != 0 : GLVideoTexture3D::hasFrame();
}

GLTextureObject* IOSVideoTexture::textureBinding()
{
    if (!m_systemPlayback)
        return GLVideoTexture3D::textureBinding();
    return m_textureName ? &m_binding : nullptr;
}

std::string IOSVideoTexture::filePathOf(VideoTextureTarget* target, const std::string& url)
{
    using namespace tvmplus;
    const std::string trimmed = movieurl::withoutLeadingSpace(url);
    auto* texture = dynamic_cast<TextureVideo3DObject*>(target);
    if (!texture
        || !(tvmplus::filepaths::startsWithIgnoringCase(trimmed, "app:/")
            || tvmplus::filepaths::startsWithIgnoringCase(trimmed, "app-storage:/")))
        return {};
    return movieurl::checkedFilePath(texture->toplevel(), trimmed);
}

int32_t IOSVideoTexture::playURL(const std::string& url, VideoTextureTarget* target)
{
    // The device player's pictures from here on, under the frame lock.
    CriticalSectionLocker hold(&frameLock);
    m_systemPlayback = true;
    // A cache that cannot be made leaves the pictures unshown; the play
    // goes on.
    if (const int32_t made = CVOpenGLESTextureCache::create(glContext(), &m_textureCache))
        std::fprintf(stderr, "Error at CVOpenGLESTextureCacheCreate %d\n", made);
    // A controller of its own tells the texture of the play.
    m_controller = std::make_unique<CTVideoTextureController>();
    m_controller->setVideoTexture(target);
    // An application file is played by its path once its access is checked; anything else as given.
    std::string movie;
    const std::string trimmed = movieurl::withoutLeadingSpace(url);
    if (tvmplus::filepaths::startsWithIgnoringCase(trimmed, "app:/")
        || tvmplus::filepaths::startsWithIgnoringCase(trimmed, "app-storage:/")) {
        const std::string path = filePathOf(target, trimmed);
        std::error_code failed;
        if (!path.empty() && std::filesystem::is_regular_file(path, failed))
            movie = "file:" + path;
    } else if (movieurl::isUrlText(url)) {
        movie = url;
    }
    // A movie plays; none is a URL error.
    if (!movie.empty()) {
        m_controller->initAndPlayMovie(movie);
        m_playStarted = true;
    } else {
        m_controller->urlError();
    }
    return 0;
}

bool IOSVideoTexture::updateFrame(bool* switched)
{
    // The lock is recursive: the plain path takes it again.
    CriticalSectionLocker hold(&frameLock);
    if (!m_systemPlayback)
        return GLVideoTexture3D::updateFrame(switched);
    // The display link runs again and the newest picture is taken.
    m_frameUploaded = false;
    if (!m_controller)
        return false;
    m_controller->resumeDisplayLink();
    const DeviceVideoPlayer::Picture* picture = m_controller->getPixelBufferRef();
    if (!picture)
        return false;
    // A picture that can never be a texture (damaged, or larger than the
    // device takes) leaves the last one shown, whatever its size.
    if (!m_textureCache || !m_textureCache->accepts(*picture)) {
        std::fprintf(stderr, "Movie CVOpenGLESTextureCacheCreateTextureFromImage failed (error: %d)\n",
            CVOpenGLESTextureCache::kInvalidArgument);
        return false;
    }
    // A picture of a new size: the texture of the old one goes first.
    if (picture->width != m_frameWidth || picture->height != m_frameHeight) {
        if (m_textureName) {
            gl().glDeleteTextures(1, &m_textureName);
            m_textureName = 0;
        }
        m_frameWidth = picture->width;
        m_frameHeight = picture->height;
    }
    // A picture that cannot be made a texture leaves the last one shown.
    CVOpenGLESTextureCache::Texture texture;
    const int32_t made = m_textureCache->createTextureFromImage(*picture, GL_TEXTURE_2D, GL_RGBA,
        picture->width, picture->height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &texture);
    if (made != CVOpenGLESTextureCache::kSuccess || !texture.name) {
        std::fprintf(stderr, "Movie CVOpenGLESTextureCacheCreateTextureFromImage failed (error: %d)\n", made);
        return false;
    }
    // The new texture is what the draws sample.
    if (texture.name != m_textureName)
        m_binding.invalidateSampler();
    m_textureName = texture.name;
    m_binding.mainName = m_binding.currentName = m_textureName;
    m_binding.target = texture.target;
    if (switched)
        *switched = true;
    drainGLErrors();
    gl().glBindTexture(texture.target, m_textureName);
    gl().glTexParameteri(texture.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl().glTexParameteri(texture.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl().glTexParameteri(texture.target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glTexParameteri(texture.target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (gl().glGetError() != GL_NO_ERROR)
        std::fprintf(stderr, "Error uploading texture\n");
    gl().glBindTexture(texture.target, 0);
    if (GLContext3D* context = glContext())
        context->stateCache().unit0Texture = -1;
    // The frame counts as uploaded and the cache lets go of what it no longer shows.
    m_frameUploaded = true;
    m_textureCache->flush();
    return true;
}

void IOSVideoTexture::stopSystemPlayback()
{
    if (!m_systemPlayback)
        return;
    if (m_playStarted) {
        m_playStarted = false;
        if (m_controller) {
            m_controller->setStartInitialization(false);
            m_controller->stop();
            m_controller->playComplete();
        }
    }
    releaseSystemResources();
    m_systemPlayback = false;
}

void IOSVideoTexture::releaseSystemResources()
{
    if (m_textureName) {
        if (GLContext3D* context = glContext()) {
            GLContextScope scope(context->device(), GLContextOwnership::kResource, context,
                GLContextOwnership::kDraw, context);
            if (!scope.beginFailed())
                gl().glDeleteTextures(1, &m_textureName);
            context->stateCache().unit0Texture = -1;
        }
        m_textureName = 0;
    }
    m_binding.mainName = m_binding.currentName = 0;
    m_binding.invalidateSampler();
    m_frameWidth = m_frameHeight = 0;
    m_frameUploaded = false;
    m_controller.reset();
    if (m_textureCache)
        m_textureCache->flush();
    m_textureCache.reset();
}

float IOSVideoTexture::getVideoDuration() const
{
    return m_controller ? m_controller->getVideoDuration() : 0;
}

int32_t IOSVideoTexture::getVideoWidth() const
{
    return m_controller ? int32_t(m_controller->getWidth()) : 0;
}

int32_t IOSVideoTexture::getVideoHeight() const
{
    return m_controller ? int32_t(m_controller->getHeight()) : 0;
}

void IOSVideoTexture::pause(bool paused)
{
    if (m_controller)
        m_controller->pause(paused);
}

bool IOSVideoTexture::seek(int32_t milliseconds)
{
    // The time of milliseconds at a timescale of 1000.
    return m_controller && m_controller->seek(double(milliseconds) / 1000.0);
}

float IOSVideoTexture::getTime() const
{
    return m_controller ? float(m_controller->getTime()) : 0;
}

int64_t IOSVideoTexture::getBytesTotal() const
{
    return m_controller ? int64_t(m_controller->getBytesTotal()) : 0;
}
