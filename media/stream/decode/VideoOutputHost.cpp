// media/stream/decode/VideoOutputHost.cpp
#include "media/stream/decode/VideoOutputHost.h"

#include "media/stream/decode/YUVPlanes.h"

// Gives decoders somewhere to put their pictures and takes those pictures back when a frame is
// finished with. Planar images come from a pool this code keeps, while other surfaces and images
// come from the attached view or, in texture mode, from the node texture. A released frame record
// sends its planes back to the pool, releases its pixel surface and commits its texture source.
// Pool state is guarded by a frame lock passed in by reference; where the view's lock is needed
// too, the frame lock is taken first. A plain in-memory pixel surface sits beside this, and a
// width or height of zero or less leaves its buffer empty.
StreamPixelSurface::StreamPixelSurface(int32_t width, int32_t height, bool bottomUp)
    : m_width(width)
    , m_height(height)
    , m_bottomUp(bottomUp)
    , m_pixels(size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0))
{
}

uint8_t* StreamPixelSurface::lock(int32_t& stride)
{
    // Four bytes per pixel, so a 320 pixel wide surface has a stride of 1280. It is set even when
    // null is returned, so callers must test the pointer.
    stride = m_width * 4;
    return m_pixels.empty() ? nullptr : reinterpret_cast<uint8_t*>(m_pixels.data());
}

VideoOutputHost::VideoOutputHost(std::recursive_mutex& frameLock, VideoHostView* view, bool hardwareMode)
    : m_hardwareMode(hardwareMode)
    , m_frameLock(frameLock)
    , m_view(view)
{
    m_framePool.reserve(8);
}

VideoOutputHost::~VideoOutputHost()
{
    // This takes the frame lock and may call the hardware surface, so both must outlive the host.
    flush();
}

void VideoOutputHost::setView(VideoHostView* view)
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    m_view = view;
}

VideoCarrier* VideoOutputHost::createPixelSurface(
    int32_t width, int32_t height, int32_t format, int32_t flags)
{
    if (!m_view)
        return nullptr;
    std::lock_guard<std::recursive_mutex> view(m_view->lock());
    // Context kind 2 is asked first. If it yields nothing, kContextSurfaceOnly decides whether the
    // general request below may still be made.
    if (m_view->displayContextKind() == 2)
        if (VideoCarrier* surface = m_view->createPixelSurface(width, height, format, flags))
            return handOut(surface);
    if (flags & kContextSurfaceOnly)
        return nullptr;
    return handOut(m_view->createPixelSurface(width, height, format, flags));
}

YUVPlanes* VideoOutputHost::acquirePlanarImage()
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    while (!m_framePool.empty()) {
        // The last image returned is the first reused. Its planes are not reset here, so they may
        // still hold an earlier picture.
        DecodedFrame record = m_framePool.back();
        m_framePool.pop_back();
        if (record.planarImage)
            return handOut(static_cast<YUVPlanes*>(const_cast<PlanarImage*>(record.planarImage)));
        destroyRecord(record);
    }
    return handOut(new YUVPlanes);
}

VideoCarrier* VideoOutputHost::acquireVideoImage(int32_t width, int32_t height)
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    if (m_textureMode) {
        VideoNodeTexture* texture = nodeTexture();
        if (!texture)
            return nullptr;
        VideoCarrier* image = texture->currentImage();
        // A node without an image gets one made at the requested size; an existing one is asked
        // for an image of that size.
        if (!image)
            image = texture->makeImage(width, height);
        return handOut(image ? image->imageForSize(width, height) : nullptr);
    }
    if (m_hardwareMode && m_view) {
        // The surface is fetched once and kept until reset(). A null result is not remembered, so
        // the next call asks the view again.
        if (!m_hardwareSurface) {
            std::lock_guard<std::recursive_mutex> view(m_view->lock());
            m_hardwareSurface = m_view->hardwareSurface();
        }
        return handOut(m_hardwareSurface ? m_hardwareSurface->imageForSize(width, height) : nullptr);
    }
    return nullptr;
}

VideoCarrier* VideoOutputHost::acquireTextureImage()
{
    if (!m_textureMode)
        return nullptr;
    if (VideoNodeTexture* texture = nodeTexture())
        if (VideoCarrier* image = texture->currentImage())
            return handOut(image);
    if (!m_view)
        return nullptr;
    std::lock_guard<std::recursive_mutex> view(m_view->lock());
    return handOut(m_view->image(7, 1, false));
}

VideoCarrier* VideoOutputHost::acquireImage(int32_t format)
{
    if (!m_view)
        return nullptr;
    std::lock_guard<std::recursive_mutex> view(m_view->lock());
    VideoCarrier* image = nullptr;
    if (m_hardwareMode)
        image = m_view->image(7, 0, true);
    // Hardware mode tries its own request first and falls back to the caller's format when that
    // gives null.
    if (!image)
        image = m_view->image(format, 0, false);
    if (image && image->unusable()) {
        // The caller will get null and so could not release this image itself.
        image->release();
        return nullptr;
    }
    return handOut(image);
}

VideoCarrier* VideoOutputHost::acquireTextureSource(int32_t format, int32_t codec)
{
    if (format != 7)
        return nullptr;
    if (m_textureMode)
        if (VideoNodeTexture* texture = nodeTexture())
            if (VideoCarrier* source = texture->source())
                return handOut(source);
    if (codec == kNoCodec && m_view)
        return handOut(m_view->videoSource(m_hardwareMode));
    return nullptr;
}

void VideoOutputHost::releaseObject(VideoCarrier* object)
{
    if (object)
        object->release();
}

void VideoOutputHost::recyclePlanarImage(YUVPlanes* image)
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    DecodedFrame record;
    record.planarImage = image;
    m_framePool.push_back(record);
}

void VideoOutputHost::presentImage(void* argument)
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    VideoCarrier* target = nullptr;
    if (m_textureMode) {
        if (VideoNodeTexture* texture = nodeTexture())
            target = texture->currentImage();
    } else {
        target = m_hardwareSurface;
    }
    if (target)
        target->commit(argument);
}

// The helpers lock the frame lock again, which works because the mutex is recursive. Clearing the
// record at the end makes a second release of it do nothing.
void VideoOutputHost::releaseFrame(DecodedFrame& record)
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    if (record.planarImage)
        recyclePlanarImage(static_cast<YUVPlanes*>(const_cast<PlanarImage*>(record.planarImage)));
    if (record.pixelSurface)
        releaseObject(static_cast<VideoCarrier*>(record.pixelSurface));
    if (record.textureSource)
        presentImage(record.textureSource);
    record = DecodedFrame {};
}

VideoNodeTexture* VideoOutputHost::nodeTexture()
{
    return m_textureMode ? m_nodeTexture : nullptr;
}

VideoCarrier* VideoOutputHost::hardwareSurfaceForFrame()
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    if (!m_hardwareMode || !m_view)
        return nullptr;
    std::lock_guard<std::recursive_mutex> view(m_view->lock());
    if (!m_hardwareSurface)
        m_hardwareSurface = m_view->hardwareSurface();
    return handOut(m_hardwareSurface);
}

// Frees the planes instead of pooling them, and commits no texture source. Deleting null planes is
// harmless.
void VideoOutputHost::destroyRecord(DecodedFrame& record)
{
    delete static_cast<YUVPlanes*>(const_cast<PlanarImage*>(record.planarImage));
    if (record.pixelSurface)
        static_cast<VideoCarrier*>(record.pixelSurface)->release();
    record = DecodedFrame {};
}

void VideoOutputHost::flush()
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    while (!m_framePool.empty()) {
        DecodedFrame record = m_framePool.back();
        m_framePool.pop_back();
        destroyRecord(record);
    }
    if (m_hardwareSurface)
        m_hardwareSurface->clear();
}

void VideoOutputHost::reset()
{
    // Must run before the pointer is dropped, because flush() clears the hardware surface through
    // it.
    flush();
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    m_hardwareSurface = nullptr;
    m_handedOut = false;
}

size_t VideoOutputHost::pooled()
{
    std::lock_guard<std::recursive_mutex> frames(m_frameLock);
    return m_framePool.size();
}
