// media/capture/CoreCamera.cpp
#include "media/capture/CoreCamera.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// The clock used when the constructor gets none. It is monotonic, so a change of the system time
// does not disturb the pacing of frames.
int64_t elapsedMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The mode's size cropped to the request's aspect ratio.
void cropToAspect(int32_t& w, int32_t& h, float aspect)
{
    // Only one side shrinks and neither grows: 640x480 asked for at 16:9 becomes 640x360, and
    // 1280x720 asked for at 4:3 becomes 960x720.
    const float own = float(w) / float(h);
    if (own < aspect)
        h = int32_t(float(w) / aspect + 0.5f);
    else if (own > aspect)
        w = int32_t(aspect * float(h) + 0.5f);
}

// Lower is better, and a mode faster than asked gains nothing: for 30 frames a second, a mode of
// 15 scores 50 and modes of 30 and 60 both score 0.
float rateScore(const CaptureMode& mode, const CaptureMode& request)
{
    const float ratio = float(mode.fps) * 100.0f / float(std::max(request.fps, 1));
    return ratio < 100 ? 100 - ratio : 0;
}

// Lower is better; p is the cropped area in percent of the area asked for. For 320x240, a mode of
// that size scores 0, 640x480 has p = 400 and scores 325, and 160x120 has p = 25 and scores 108.
float areaScore(const CaptureMode& mode, const CaptureMode& request)
{
    int32_t w = mode.width;
    int32_t h = mode.height;
    cropToAspect(w, h, float(request.width) / float(request.height));
    const int64_t wanted = int64_t(request.width) * request.height;
    const float p = float(int64_t(w) * h) * 100.0f / float(wanted > 0 ? wanted : 1);
    if (p >= 100 && p <= 133)
        return p - 100;
    if (p >= 75 && p < 100)
        return p - 41;
    if (p <= 74)
        return 133 - p;
    return p - 75;
}

} // namespace

CoreCamera::CoreCamera(const char* name, FrameRateHistory::Clock clock)
    : m_name(name ? name : "")
    , m_intake(clock ? clock : elapsedMs)
{
}

CoreCamera::~CoreCamera()
{
    // Waits for both guards, so no ticket may still be held when the camera is destroyed.
    freeBuffers();
    m_intake.clear();
}

void CoreCamera::attachPlatformCamera(PlatformCamera* platform)
{
    // Must come first: without a platform, setMode returns before it lists or chooses a mode.
    m_platform = platform;
    setMode(160, 120, true, 15);
    setQuality(16384, 0);
    setMotionLevel(50, 2000);
    setKeyFrameInterval(15);
    setLoopback(false);
    m_platform->close();
}

// Capture stays stopped on return, and the serial rises even when no mode gets chosen. addUse(0)
// starts capture again if the use count is positive.
void CoreCamera::setMode(int32_t width, int32_t height, bool favorArea, double fps)
{
    std::lock_guard guard(m_lock);
    // A new mode means new buffers; instances notice the serial.
    stopCapture(1);
    ++m_modeSerial;
    // Sane and bounded sizes; the shorter side keeps the aspect.
    width = std::max(width, 1);
    height = std::max(height, 1);
    fps = std::max(fps, 0.0);
    // Both limits can apply in turn: 2000x4000 becomes 1920x3840 here and 960x1920 in the next
    // step.
    if (width > kMaxDimension) {
        height = int32_t(float(height) * float(kMaxDimension) / float(width));
        width = kMaxDimension;
    }
    if (height > kMaxDimension) {
        width = int32_t(float(width) * float(kMaxDimension) / float(height));
        height = kMaxDimension;
    }
    fps = std::min(fps, kMaxFps);
    // The platform lists what it offers for the request.
    CaptureMode request;
    request.width = width;
    request.height = height;
    request.fps = int32_t(fps + 0.5);
    request.favorArea = favorArea;
    m_lastRequest = request;
    if (!m_platform)
        return;
    m_platform->listModes(request);
    // Without any mode, the earlier size, rate and chosen mode stay in force.
    if (m_modes.empty())
        return;
    // Four passes, alternating the criteria and starting with the one
    // favoured; each of the first three drops the modes clearly worse than
    // the best, the last one's best is the choice.
    for (CaptureMode& mode : m_modes)
        mode.excluded = 0;
    const CaptureMode* best = nullptr;
    for (int32_t pass = 0; pass < 4; ++pass) {
        // With favorArea, passes 0 and 2 judge by area and passes 1 and 3 by rate; without it, the
        // other way round.
        const bool byRate = ((pass & 1) != 0) == favorArea;
        auto score = [&](const CaptureMode& mode) {
            return byRate ? rateScore(mode, request) : areaScore(mode, request);
        };
        best = nullptr;
        float bestScore = 0;
        for (const CaptureMode& mode : m_modes) {
            if (mode.excluded)
                continue;
            const float s = score(mode);
            const int64_t area = int64_t(mode.width) * mode.height;
            // Equal scores go to the mode with the smaller uncropped area, and after that to the
            // one listed first.
            if (!best || s < bestScore || (s == bestScore && area < int64_t(best->width) * best->height)) {
                best = &mode;
                bestScore = s;
            }
        }
        if (!best || pass == 3)
            break;
        float threshold = bestScore;
        // The first two passes are lenient: a rate score of 20 still keeps a mode of 24 frames a
        // second when 30 are asked for. The third keeps only modes level with its best. The best
        // one itself is never dropped, so the next pass has at least one candidate.
        if (pass < 2)
            threshold = std::max(bestScore, byRate ? 20.0f : 58.0f);
        for (CaptureMode& mode : m_modes)
            if (!mode.excluded && score(mode) > threshold + 0.001f)
                mode.excluded = 1;
    }
    const CaptureMode& chosen = best ? *best : m_modes.front();
    // The capture size: the mode cropped to the request's aspect, no
    // wider than asked.
    int32_t captureWidth = chosen.width;
    int32_t captureHeight = chosen.height;
    cropToAspect(captureWidth, captureHeight, float(request.width) / float(request.height));
    // The picture is never enlarged: for 320x240, a 640x480 mode gives 320x240, while a 160x120
    // mode stays 160x120.
    if (captureWidth > request.width) {
        captureWidth = request.width;
        captureHeight = request.height;
    }
    // The rate is the one asked for, no faster than the mode gives.
    m_favorArea = favorArea;
    m_targetFps = fps < chosen.fps ? fps : double(chosen.fps);
    // This also drops any lowering that frameArrived made under load for the earlier mode.
    m_currentFps.store(m_targetFps, std::memory_order_relaxed);
    // A copy, because chosen points into m_modes, which the platform fills again at the next
    // request.
    m_chosenMode = std::make_unique<CaptureMode>(chosen);
    m_width = captureWidth;
    m_height = captureHeight;
    m_intake.clear();
}

void CoreCamera::setQuality(int32_t bandwidth, int32_t quality)
{
    std::lock_guard guard(m_lock);
    // Clamping comes before the (0, 0) test, so two negative values also keep the old settings. A
    // single zero is stored.
    quality = std::clamp(quality, 0, 100);
    bandwidth = std::max(bandwidth, 0);
    // (0, 0) keeps what was set.
    if (quality == 0 && bandwidth == 0)
        return;
    m_encoder.bandwidth = bandwidth;
    m_encoder.quality = quality;
}

void CoreCamera::setMotionLevel(int32_t level, int32_t timeout)
{
    std::lock_guard guard(m_lock);
    m_motionLevel = std::clamp(level, 0, 100);
    // -1 asks for the default of 2000, while other negative values become 0.
    m_motionTimeout = timeout == -1 ? 2000 : std::max(timeout, 0);
}

void CoreCamera::setKeyFrameInterval(int32_t interval)
{
    std::lock_guard guard(m_lock);
    m_encoder.keyFrameInterval = interval < 2 ? 1 : std::min(interval, 300);
}

void CoreCamera::setLoopback(bool on)
{
    std::lock_guard guard(m_lock);
    m_loopback = on;
}

void CoreCamera::addUse(int32_t delta)
{
    std::lock_guard guard(m_lock);
    // The count changes even while no modes are known, so a later call with 0 can start capture
    // once there are some. Starting twice or stopping twice has no effect.
    m_useCount += delta;
    if (m_modes.empty())
        return;
    if (m_useCount >= 1)
        startCapture();
    else
        stopCapture(0);
}

void CoreCamera::startCapture()
{
    std::lock_guard guard(m_lock);
    if (m_capturing || !m_platform)
        return;
    m_platform->prepare();
    m_intake.clear();
    // The buffers must exist before the platform starts, since frameArrived ignores frames without
    // one. Each pixel gets 4 bytes, so 320x240 takes 307200; a size still at -1 counts as 0.
    allocateBuffers(size_t(std::max(m_width, 0)) * size_t(std::max(m_height, 0)) * 4);
    m_platform->start();
    m_capturing = true;
}

void CoreCamera::stopCapture(int32_t reason)
{
    std::lock_guard guard(m_lock);
    if (!m_capturing)
        return;
    m_capturing = false;
    // The platform stops before the buffers go. A frameArrived still running holds its guard, and
    // freeBuffers waits for it.
    m_platform->stop(reason);
    freeBuffers();
    m_platform->close();
}

void CoreCamera::frameArrived(bool adaptive)
{
    // Only the frame's time is recorded here, no pixels are copied. If the back buffer is held,
    // the frame is skipped.
    Guard& guard = m_guards[1 - m_front];
    if (!takeGuard(guard, true))
        return;
    const double current = m_currentFps.load(std::memory_order_relaxed);
    if (m_buffers[1 - m_front] && current > 0) {
        int64_t taken = 0;
        // The release store pairs with the acquire load in lastFrameTime.
        if (m_intake.accept(&taken, current))
            m_lastFrameTime.store(taken, std::memory_order_release);
        if (adaptive && m_platform) {
            // Half a frame a second at a time, never below 5 frames a
            // second by this path and never above the target.
            const int32_t load = m_platform->loadPercent();
            // Loads from 70 to 80 change nothing, which keeps the rate from swinging. With a
            // target of 15, a load of 85 gives 14.5, and a later load of 60 brings back 15.
            if (load >= 81 && current > 5)
                m_currentFps.store(current - 0.5, std::memory_order_relaxed);
            else if (load <= 69 && current < m_targetFps)
                m_currentFps.store(current + 0.5, std::memory_order_relaxed);
        } else {
            m_currentFps.store(m_targetFps, std::memory_order_relaxed);
        }
    }
    releaseGuard(guard, true);
}

// Readers share a guard, while a writer needs it free. A second write attempt by the same thread
// fails too, and a caller that got false must not release.
bool CoreCamera::takeGuard(Guard& guard, bool write)
{
    std::lock_guard hold(guard.lock);
    if (guard.state == 0) {
        guard.state = write ? -1 : 1;
        return true;
    }
    if (guard.state > 0 && !write) {
        ++guard.state;
        return true;
    }
    return false;
}

void CoreCamera::releaseGuard(Guard& guard, bool write)
{
    {
        std::lock_guard hold(guard.lock);
        if (write)
            guard.state = 0;
        else if (guard.state > 0)
            --guard.state;
    }
    // freeBuffers may be waiting for this guard.
    m_event.signal();
}

CoreCamera::Ticket CoreCamera::lockBuffer(bool write, int32_t index)
{
    Ticket ticket;
    ticket.writer = write;
    // Only the lowest bit counts, so 2 means buffer 0 and 3 means buffer 1. The caller must check
    // acquired before touching the buffer.
    ticket.index = index & 1;
    ticket.acquired = takeGuard(m_guards[ticket.index], write);
    return ticket;
}

void CoreCamera::unlockBuffer(const Ticket& ticket)
{
    // A ticket is not marked as spent, so unlock it once: a second unlock could free a guard that
    // someone else has taken since.
    if (ticket.acquired)
        releaseGuard(m_guards[ticket.index], ticket.writer);
}

void CoreCamera::allocateBuffers(size_t size)
{
    for (int32_t i = 0; i < 2; ++i) {
        // An existing buffer is kept whatever its size, so a new size takes effect only after
        // freeBuffers.
        if (m_buffers[i])
            continue;
        if (!takeGuard(m_guards[i], true))
            continue;
        if (size > 4294967294u)
            std::abort();
        // The memory starts zeroed. At least one byte is asked for, because calloc may return null
        // for a size of 0 and that would abort below.
        m_buffers[i] = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size, 1), 1));
        if (!m_buffers[i])
            std::abort();
        releaseGuard(m_guards[i], true);
    }
    m_buffersOwned = true;
}

// Must not be called by a thread that holds a ticket itself, as the wait has no time limit.
// Calling it twice is harmless, since the pointers are null by then.
void CoreCamera::freeBuffers()
{
    for (int32_t i = 0; i < 2; ++i) {
        // Each release signals the event, so the wait ends once the holder
        // lets go; a signal meant for another round only repeats the try.
        while (!takeGuard(m_guards[i], true))
            m_event.wait(-1);
        if (m_buffersOwned) {
            std::free(m_buffers[i]);
            m_buffers[i] = nullptr;
        }
        releaseGuard(m_guards[i], true);
    }
    // Back to the starting value, as the picture this time belonged to is gone.
    m_lastFrameTime.store(0, std::memory_order_release);
    m_buffersOwned = false;
}
