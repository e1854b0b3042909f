// media/stream/decode/VideoOutputHost.h
//
// VideoOutputHost: where a stream's decoders put their pictures. It gives
// out planar YUV images from a last-in first-out recycling pool, CPU pixel
// surfaces, and the GPU images, textures and hardware surfaces of the view
// that shows the stream, and takes pictures back when the display is done
// with them. It answers none whenever it has nothing to give: without a
// view every view-side request does.
//
// The pool is guarded by the stream's frame lock; requests to the view
// take the view's own lock, always after the frame lock.
#pragma once

#include "media/stream/decode/MediaDecoder.h"

#include <cstdint>
#include <mutex>
#include <vector>

class YUVPlanes;

// A picture carrier made elsewhere (a pixel surface, a GPU image or a
// texture source): released through its own operation.
class VideoCarrier {
public:
    virtual void release() { delete this; }
    // A GPU image's commit of a shown picture.
    virtual void commit(void*) { }
    // A surface that can offer an image of another size.
    virtual VideoCarrier* imageForSize(int32_t, int32_t) { return nullptr; }
    // An image that cannot be drawn into.
    virtual bool unusable() const { return false; }
    virtual void clear() { }

protected:
    virtual ~VideoCarrier() = default;
};

// A CPU surface of 32-bit pixels (B, G, R, A in memory).
class StreamPixelSurface : public VideoCarrier {
public:
    StreamPixelSurface(int32_t width, int32_t height, bool bottomUp = false);
    uint8_t* lock(int32_t& stride);
    void unlock() { }
    bool bottomUp() const { return m_bottomUp; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const uint32_t* pixels() const { return m_pixels.data(); }

private:
    int32_t m_width;
    int32_t m_height;
    bool m_bottomUp;
    std::vector<uint32_t> m_pixels;
};

// What the view that shows a stream offers its host.
class VideoHostView {
public:
    virtual std::recursive_mutex& lock() = 0;
    virtual int32_t displayContextKind() = 0;
    virtual VideoCarrier* createPixelSurface(int32_t width, int32_t height, int32_t format, int32_t flags)
        = 0;
    virtual VideoCarrier* hardwareSurface() = 0;
    // From the display context (hardware: its hardware operation) or,
    // without one, the view's client.
    virtual VideoCarrier* image(int32_t format, int32_t flags, bool hardware) = 0;
    virtual VideoCarrier* videoSource(bool hardware) = 0;

protected:
    ~VideoHostView() = default;
};

// The texture of a Video node shown through a video texture.
class VideoNodeTexture {
public:
    virtual VideoCarrier* currentImage() = 0;
    virtual VideoCarrier* makeImage(int32_t width, int32_t height) = 0;
    virtual VideoCarrier* source() = 0;

protected:
    ~VideoNodeTexture() = default;
};

class VideoOutputHost {
public:
    // frameLock: the stream's; view may be null.
    VideoOutputHost(std::recursive_mutex& frameLock, VideoHostView* view, bool hardwareMode);
    virtual ~VideoOutputHost();
    VideoOutputHost(const VideoOutputHost&) = delete;
    VideoOutputHost& operator=(const VideoOutputHost&) = delete;

    // Flag 0x1000: only a display context of kind 2 may serve it.
    static constexpr int32_t kContextSurfaceOnly = 0x1000;

    virtual VideoCarrier* createPixelSurface(int32_t width, int32_t height, int32_t format, int32_t flags);
    virtual YUVPlanes* acquirePlanarImage();
    virtual VideoCarrier* acquireVideoImage(int32_t width, int32_t height);
    virtual VideoCarrier* acquireTextureImage();
    virtual VideoCarrier* acquireImage(int32_t format);
    virtual VideoCarrier* acquireTextureSource(int32_t format, int32_t codec);
    virtual void releaseObject(VideoCarrier* object);
    virtual void recyclePlanarImage(YUVPlanes* image);
    virtual void presentImage(void* argument);
    virtual void releaseFrame(DecodedFrame& record);
    virtual void setTextureMode(int32_t value) { m_textureMode = value; }
    virtual int32_t textureMode() const { return m_textureMode; }
    virtual VideoNodeTexture* nodeTexture();
    virtual VideoCarrier* hardwareSurfaceForFrame();
    virtual void destroyRecord(DecodedFrame& record);

    // Every pooled picture destroyed, the hardware surface cleared.
    void flush();
    // A new target: the pictures go as in flush, the hardware surface is
    // let go (the next picture asks the view again) and nothing counts as
    // handed out.
    void reset();
    void setView(VideoHostView* view);
    void setNodeTexture(VideoNodeTexture* texture) { m_nodeTexture = texture; }
    bool handedOut() const { return m_handedOut; }
    size_t pooled();

private:
    template <typename T> T* handOut(T* carrier)
    {
        if (carrier)
            m_handedOut = true;
        return carrier;
    }

    bool m_hardwareMode;
    bool m_handedOut = false;
    std::recursive_mutex& m_frameLock;
    std::vector<DecodedFrame> m_framePool;
    VideoHostView* m_view;
    int32_t m_textureMode = 0;
    VideoCarrier* m_hardwareSurface = nullptr;
    VideoNodeTexture* m_nodeTexture = nullptr;
};
