// media/capture/CoreCamera.h
//
// CoreCamera: the platform-independent record of one physical camera,
// shared by every camera instance that shows or publishes it. It keeps the
// capture settings scripts set, chooses a capture mode among the sizes the
// device offers, owns two frame buffers the main thread fills from the
// platform's newest frame and reads, paces frame intake to the chosen rate
// and lowers that rate under processor load. Capture runs while the
// instances' use count is positive.
//
// Threads: the main thread runs every setter, the use count and the frame
// processing under m_lock; the platform's capture thread runs only
// frameArrived, which never takes m_lock: it tries the back buffer's write
// guard and writes m_lastFrameTime and m_currentFps. Guards never block;
// only freeBuffers waits, until each guard is free.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/capture/PlatformCamera.h"
#include "media/video/FrameRateHistory.h"
#include "media/video/frames/SorensonVideoEncoder.h"
#include "platform/ios/ThreadEvent.h"

class CoreCamera {
public:
    static constexpr int32_t kMaxDimension = 1920;
    static constexpr double kMaxFps = 60;

    // What a lock on a frame buffer gave.
    struct Ticket {
        bool acquired = false;
        bool writer = false;
        int32_t index = 0;
    };

    // name: the device's index in decimal, or "-1" once it vanished.
    explicit CoreCamera(const char* name, FrameRateHistory::Clock clock = nullptr);
    ~CoreCamera();
    CoreCamera(const CoreCamera&) = delete;
    CoreCamera& operator=(const CoreCamera&) = delete;

    // Stores the platform half (not owned) and applies the defaults.
    void attachPlatformCamera(PlatformCamera* platform);
    PlatformCamera* platform() const { return m_platform; }

    void setMode(int32_t width, int32_t height, bool favorArea, double fps);
    void setQuality(int32_t bandwidth, int32_t quality);
    void setMotionLevel(int32_t level, int32_t timeout);
    void setKeyFrameInterval(int32_t interval);
    void setLoopback(bool on);

    // +1 when an instance begins using the device, -1 when it stops, 0 to
    // re-apply the count.
    void addUse(int32_t delta);
    void startCapture();
    void stopCapture(int32_t reason);

    // On the capture thread, for every frame the platform receives.
    void frameArrived(bool adaptive);

    Ticket lockBuffer(bool write, int32_t index);
    void unlockBuffer(const Ticket& ticket);
    void allocateBuffers(size_t size);
    void freeBuffers();

    std::recursive_mutex& lock() { return m_lock; }
    const std::string& name() const { return m_name; }
    void setName(const char* name) { m_name = name; }

    bool capturing() const { return m_capturing; }
    int32_t keyFrameInterval() const { return m_encoder.keyFrameInterval; }
    int32_t bandwidth() const { return m_encoder.bandwidth; }
    int32_t quality() const { return m_encoder.quality; }
    int32_t motionLevel() const { return m_motionLevel; }
    int32_t motionTimeout() const { return m_motionTimeout; }
    bool loopback() const { return m_loopback; }
    uint8_t codecId() const { return SorensonVideoEncoder::kCodecId; }
    uint8_t rawSourceKind() const { return 0; }
    int32_t useCount() const { return m_useCount; }
    uint64_t modeSerial() const { return m_modeSerial; }
    const VideoEncoderSettings& encoderSettings() const { return m_encoder; }

    // The platform half fills this list from listModes.
    std::vector<CaptureMode>& modes() { return m_modes; }
    const CaptureMode* chosenMode() const { return m_chosenMode.get(); }
    // The last request handed to the platform.
    const CaptureMode& lastRequest() const { return m_lastRequest; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    double targetFps() const { return m_targetFps; }
    double currentFps() const { return m_currentFps.load(std::memory_order_relaxed); }
    bool favorArea() const { return m_favorArea; }
    int64_t lastFrameTime() const { return m_lastFrameTime.load(std::memory_order_acquire); }

    uint8_t* buffer(int32_t index) const { return m_buffers[index]; }
    int32_t front() const { return m_front; }
    void flipFront() { m_front = uint8_t(1 - m_front); }
    int32_t bytesPerPixel() const { return m_bytesPerPixel; }
    void setBytesPerPixel(int32_t bytes) { m_bytesPerPixel = bytes; }

private:
    struct Guard {
        std::mutex lock;
        // 0 free, -1 one writer, n > 0 readers.
        int32_t state = 0;
    };

    bool takeGuard(Guard& guard, bool write);
    void releaseGuard(Guard& guard, bool write);

    ThreadEvent m_event;
    std::recursive_mutex m_lock;
    std::string m_name;
    bool m_capturing = false;
    VideoEncoderSettings m_encoder;
    int32_t m_motionLevel = 50;
    int32_t m_motionTimeout = 2000;
    bool m_loopback = false;
    int32_t m_useCount = 0;
    uint64_t m_modeSerial = 0;
    std::vector<CaptureMode> m_modes;
    std::unique_ptr<CaptureMode> m_chosenMode;
    CaptureMode m_lastRequest;
    int32_t m_width = -1;
    int32_t m_height = -1;
    double m_targetFps = -1;
    bool m_favorArea = false;
    std::atomic<double> m_currentFps { -1 };
    FrameRateHistory m_intake;
    std::atomic<int64_t> m_lastFrameTime { 0 };
    uint8_t* m_buffers[2] = { nullptr, nullptr };
    int32_t m_bytesPerPixel = 3;
    bool m_buffersOwned = true;
    Guard m_guards[2];
    uint8_t m_front = 0;
    PlatformCamera* m_platform = nullptr;
};
