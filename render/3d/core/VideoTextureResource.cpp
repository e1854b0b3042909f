// render/3d/core/VideoTextureResource.cpp: a source's pictures kept for the
// back end.
#include "render/3d/core/VideoTextureResource.h"

#include <cstring>

namespace {

// Stores the newest delivered picture as tightly packed rows and raises two flags under frameLock,
// which FrameHold releases on every way out. A later picture overwrites an earlier one, so
// takeFrameUpdated reports several deliveries as one.
struct FrameHold {
    explicit FrameHold(PlatformCriticalSection& lock)
        : m_lock(lock)
    {
        m_lock.rawLock();
    }
    ~FrameHold() { m_lock.rawUnlock(); }
    FrameHold(const FrameHold&) = delete;
    FrameHold& operator=(const FrameHold&) = delete;

private:
    PlatformCriticalSection& m_lock;
};

} // namespace

bool VideoTextureResource::deliverFrame(const uint8_t* pixels, int32_t rowBytes, int32_t w, int32_t h)
{
    // The side limit is tested before w * 4 is formed, which keeps that product at 32768 or less.
    if (!pixels || w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide || rowBytes < w * 4)
        return false;
    FrameHold hold(frameLock);
    const size_t pitch = size_t(w) * 4;
    m_frame.resize(pitch * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(m_frame.data() + pitch * size_t(y), pixels + size_t(rowBytes) * size_t(y), pitch);
    m_frameWidth = w;
    m_frameHeight = h;
    width = uint32_t(w);
    height = uint32_t(h);
    setVideoSize(uint32_t(w), uint32_t(h));
    m_framePending = true;
    // Separate from m_framePending, so asking the script's question does not consume the picture
    // for the back end.
    m_frameUpdated = true;
    return true;
}

bool VideoTextureResource::takeFrameUpdated()
{
    FrameHold hold(frameLock);
    const bool updated = m_frameUpdated;
    m_frameUpdated = false;
    return updated;
}
