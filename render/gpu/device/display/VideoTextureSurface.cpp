// render/gpu/device/display/VideoTextureSurface.cpp
#include "render/gpu/device/display/VideoTextureSurface.h"

#include "player/display/VideoNodeHooks.h"
#include "render/gpu/device/display/GLDisplayContext.h"

#include <memory>

namespace {

// The surface face's pixel format: 32-bit premultiplied, as the frames
// the textures hold are drawn.
constexpr uint32_t kSurfaceFormat = 2;

// The cast gives null for a null target or another kind of surface, and both are refused. A
// surface switched to RGBA no longer fits either, since its set has no chroma plane to fill.
bool targetFits(PixelSurface* target, int32_t width, int32_t height, bool hasAlpha)
{
    auto* surface = dynamic_cast<VideoTextureSurface*>(target);
    if (!surface || !surface->hasPixels())
        return false;
    const VideoTextureSet& set = surface->textureSet();
    return set.format == VideoTextureSet::kFormatYUV420 && set.frameWidth == width
        && set.frameHeight == height && set.lumaAlpha == hasAlpha;
}

bool uploadPicture(PixelSurface* target, const uint8_t* const planes[4], int32_t rows, int32_t lumaStride,
    int32_t chromaStride, int32_t alphaStride)
{
    auto* surface = dynamic_cast<VideoTextureSurface*>(target);
    if (!surface)
        return false;
    // The four pointers fill the struct in its declaration order. The copy starts at row 0, so
    // rows counts from the top of the picture.
    const VideoFramePlanes frame { planes[0], planes[1], planes[2], planes[3] };
    return surface->copyYUVRows(frame, 0, rows, lumaStride, chromaStride, alphaStride);
}

} // namespace

// Only records sizes and flags; buffers and textures come from setup(), whose result the caller
// must check.
VideoTextureSurface::VideoTextureSurface(
    GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags)
    : PixelSurface(context, nullptr, width, height, kSurfaceFormat, flags)
    , VideoSetFrameSink(width, height, (flags & kLumaAlpha) != 0)
    , m_context(context)
    , m_node(context, *this)
{
}

VideoTextureSurface::~VideoTextureSurface()
{
    // The set holds plain GL names and has no destructor that deletes them, so they must be
    // released here, while m_context can still be made current.
    releaseTextures(false);
    m_set.freeBuffers();
}

// Serves first creation, the node's restore and the switch to RGBA. On a restore the buffers still
// exist and allocateBuffers() returns at once, so the last frame survives and is uploaded into the
// new textures.
bool VideoTextureSurface::setup()
{
    GLPlatformContext* platform = m_context ? m_context->getPlatformContext() : nullptr;
    const bool limited = platform && platform->capabilities().limitedNPOT;
    if (!m_set.allocateBuffers(limited))
        return false;
    if (!m_set.createTextures(m_context ? m_context->player() : nullptr, true)) {
        m_set.freeBuffers();
        return false;
    }
    return true;
}

void VideoTextureSurface::releaseTextures(bool keepNames)
{
    // A creation that failed part-way leaves names behind too.
    bool named = false;
    for (const VideoTextureSet::Plane& plane : m_set.planes)
        named = named || plane.texture != 0;
    // glDeleteTextures acts on the current context, so this one is made current first, but only if
    // there is a name to delete.
    if (named && !keepNames && m_context)
        m_context->makeCurrent();
    m_set.deleteTextures(keepNames);
}

bool VideoTextureSurface::prepareTextures()
{
    std::lock_guard<std::recursive_mutex> hold(m_set.lock);
    // Until a first frame has been copied there is nothing to show, and the caller must not draw.
    if (!m_set.frameReady || m_set.planeCount() == 0)
        return false;
    // Textures dropped by a release are made again here on the next draw, before the upload that
    // needs their storage.
    if (!m_set.texturesCreated && !m_set.createTextures(m_context ? m_context->player() : nullptr, true))
        return false;
    if (m_set.needsUpload)
        m_set.uploadPlanes(0);
    return true;
}

void VideoTextureSurface::bindTextures(int32_t)
{
    // Forces the upload because uploadPlane() is also what binds the textures: with the flag
    // clear, prepareTextures() would return without binding any. Plane i ends up on unit i.
    m_set.needsUpload = true;
    prepareTextures();
}

void VideoTextureSurface::texelScale(float* sx, float* sy)
{
    *sx = m_set.texelScale[0];
    *sy = m_set.texelScale[1];
}

bool VideoTextureSurface::bindPlanes(int32_t firstUnit, int32_t filter)
{
    if (!prepareTextures())
        return false;
    // The filter asked for applies to this draw: kept for a later one, it
    // would smooth the first picture of an unsmoothed video.
    m_set.filter = filter == GPUTextureSource::kFilterSmooth ? GL_LINEAR : GL_NEAREST;
    // Counts down so that firstUnit is the active unit at the end. With two planes and firstUnit
    // 2, chroma goes to unit 3, then luma to unit 2.
    for (int32_t i = m_set.planeCount() - 1; i >= 0; --i) {
        gl().glActiveTexture(GLenum(GL_TEXTURE0 + firstUnit + i));
        gl().glBindTexture(GL_TEXTURE_2D, m_set.planes[i].texture);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(m_set.filter));
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(m_set.filter));
    }
    return true;
}

bool VideoTextureSurface::bindTexture(GPURenderer2D&, int32_t unit, int32_t, int32_t filter)
{
    return bindPlanes(unit, filter);
}

uint32_t VideoTextureSurface::textureFlags() const
{
    return kFlagsBase | (m_set.lumaAlpha ? (kYUVAlpha | kTranslucent) : kYUV);
}

bool VideoTextureSurface::useRGBA()
{
    if (m_set.format == VideoTextureSet::kFormatRGBA)
        return true;
    {
        std::lock_guard<std::recursive_mutex> hold(m_set.lock);
        // The order matters: the buffers must be gone before setup(), or allocateBuffers() would
        // keep the YUV layout. A YUV copy that gets the lock afterwards is refused by its format
        // check.
        releaseTextures(false);
        m_set.freeBuffers();
        m_set.format = VideoTextureSet::kFormatRGBA;
    }
    return setup();
}

void VideoTextureSurface::Node::release()
{
    // Only the textures go. The CPU buffers stay, so ready() can rebuild from them through
    // setup().
    m_surface.releaseTextures(false);
    m_surface.m_set.needsNewFrame = true;
}

PixelSurface* makeVideoTextureSurface(
    GLDisplayContext* context, int32_t width, int32_t height, uint32_t flags)
{
    constexpr uint32_t kTextureSurfaceRequest = 0x1000;
    // Negative sizes pass this test and are refused by allocateBuffers() within setup().
    if (!(flags & kTextureSurfaceRequest) || width == 0 || height == 0)
        return nullptr;
    auto surface = std::make_unique<VideoTextureSurface>(context, width, height, flags);
    if (!surface->setup())
        return nullptr;
    // Ownership passes to the caller. On the failure path above, the unique_ptr destroys the
    // surface, which also deletes textures that were already named.
    return surface.release();
}

// Has to run before frame sources can find these surfaces as targets: fits tests a surface against
// the picture, and upload copies the planes into it.
void installVideoTextureTargets()
{
    VideoTargetHooks hooks;
    hooks.fits = &targetFits;
    hooks.upload = &uploadPicture;
    setVideoTargetHooks(hooks);
}
