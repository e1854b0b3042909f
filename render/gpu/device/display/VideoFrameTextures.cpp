// render/gpu/device/display/VideoFrameTextures.cpp
#include "render/gpu/device/display/VideoFrameTextures.h"

#include "render/gpu/device/display/GLVideoPlane.h"

// Keeps one video frame as CPU buffers plus the GL textures made from them, all in a shared
// texture set guarded by its recursive lock. Writers change the buffers under that lock; a change
// of size or format reallocates them and marks the textures as not created. Drawing goes through
// prepareTextures, which creates or refreshes textures as needed before they are bound.
VideoFrameTextures::VideoFrameTextures(GLVideoPlane* owner, int32_t width, int32_t height, bool limitedNPOT)
    : VideoSetFrameSink(width, height, false)
    , m_owner(owner)
    , m_limitedNPOT(limitedNPOT)
{
    m_set.allocateBuffers(limitedNPOT);
}

VideoFrameTextures::~VideoFrameTextures()
{
    deleteTextures();
    m_set.freeBuffers();
}

bool VideoFrameTextures::resize(int32_t width, int32_t height)
{
    // The lock is recursive, so a thread already inside lockForWrite can call this without
    // deadlocking.
    std::lock_guard<std::recursive_mutex> hold(m_set.lock);
    if (width == m_set.frameWidth && height == m_set.frameHeight)
        return true;
    m_set.freeBuffers();
    m_set.frameWidth = width;
    m_set.frameHeight = height;
    // Forces the next prepareTextures down the creation path, since textures of the old size no
    // longer fit the new buffers.
    m_set.texturesCreated = false;
    m_set.needsUpload = true;
    return m_set.allocateBuffers(m_limitedNPOT);
}

void VideoFrameTextures::lockForWrite(int32_t code)
{
    // The mutex stays locked after return, until unlockWrite; the code and held flag are written
    // only once it is owned.
    m_set.lock.lock();
    m_code = code;
    m_held = true;
}

void VideoFrameTextures::unlockWrite()
{
    // Without a write in progress there is no lock to release, and unlocking a mutex that is not
    // owned is undefined.
    if (!m_held)
        return;
    m_held = false;
    m_code = 0;
    m_needsStorage = false;
    m_set.lock.unlock();
}

bool VideoFrameTextures::useRGBA()
{
    std::lock_guard<std::recursive_mutex> hold(m_set.lock);
    // Repeated calls cost nothing; only the first switch discards the buffers, along with any
    // frame they held.
    if (m_set.format == VideoTextureSet::kFormatRGBA)
        return true;
    m_set.freeBuffers();
    m_set.format = VideoTextureSet::kFormatRGBA;
    m_set.texturesCreated = false;
    m_set.needsUpload = true;
    return m_set.allocateBuffers(m_limitedNPOT);
}

bool VideoFrameTextures::prepareTextures()
{
    std::lock_guard<std::recursive_mutex> hold(m_set.lock);
    if (m_set.planeCount() == 0 || !m_set.hasBuffers())
        return false;
    // Creation returns directly without reaching the upload step below, which serves textures that
    // already exist.
    if (!m_set.texturesCreated)
        return m_set.createTextures(m_owner ? m_owner->player() : nullptr, false);
    if (m_set.needsUpload)
        m_set.uploadPlanes(0);
    return true;
}

GLuint VideoFrameTextures::uploadPlane(int32_t unit, int32_t index)
{
    // The index is tested before any GL work: with three planes, 0 to 2 pass and 3 gives 0.
    if (index < 0 || index >= m_set.planeCount() || !prepareTextures())
        return 0;
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, m_set.planes[index].texture);
    return m_set.planes[index].texture;
}

void VideoFrameTextures::deleteTextures()
{
    std::lock_guard<std::recursive_mutex> hold(m_set.lock);
    m_set.deleteTextures(false);
}

void VideoFrameTextures::bindTextures(int32_t firstUnit)
{
    if (!prepareTextures())
        return;
    for (int32_t i = 0; i < m_set.planeCount(); ++i) {
        // Planes take consecutive units: firstUnit 2 with three planes fills units 2, 3 and 4, and
        // unit 4 stays active.
        gl().glActiveTexture(GLenum(GL_TEXTURE0 + firstUnit + i));
        gl().glBindTexture(GL_TEXTURE_2D, m_set.planes[i].texture);
    }
}

void VideoFrameTextures::unbindTextures(int32_t)
{
    for (int32_t i = 0; i < m_set.planeCount(); ++i) {
        gl().glActiveTexture(GLenum(GL_TEXTURE0 + i));
        gl().glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl().glActiveTexture(GL_TEXTURE0);
}

void VideoFrameTextures::texelScale(float* sx, float* sy)
{
    *sx = m_set.texelScale[0];
    *sy = m_set.texelScale[1];
}

void VideoFrameTextures::frameDrawn(const SRECT* destination)
{
    if (m_owner)
        m_owner->frameDrawn(destination);
}
