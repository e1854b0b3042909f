// platform/linux/HostCamera.h
//
// HostCamera: the host's stand-in for a device camera. It offers the
// capture presets of a phone camera (1280 x 720, 640 x 480, 480 x 360 and
// 194 x 144), delivers 32-bit BGRA frames of the chosen preset's size on a
// serial thread named "CameraFramesQueue" (a moving test pattern, or
// frames a caller hands in), and copies the newest frame into the device's
// frame buffers centred, bottom row first, as a back camera would.
//
// Headless, the cameras run on the session's virtual clock: each frame of
// the session hands its time to advanceHostCameras, which returns once
// every running camera has delivered the frames due by then, so the
// frames come out the same however fast the machine is.
//
// HostCameraBackend: the devices, from the host's settings (how many
// cameras, their names and whether the device model has any).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/capture/PlatformCameraManager.h"

class HostCamera final : public PlatformCamera {
public:
    // Bits of the presets the device offers.
    enum Preset : uint32_t {
        k1280x720 = 1,
        k640x480 = 2,
        kMedium = 4,
        kLow = 8,
        kAllPresets = 15,
    };

    HostCamera(CoreCamera* core, PlatformCameraManager& manager, std::string name,
        uint32_t presets = kAllPresets, bool generate = true);
    ~HostCamera() override;

    std::string getName() const override { return m_name; }
    const char* getPosition() const override { return "back"; }
    void prepare() override { }
    void start() override;
    void stop(int32_t reason) override;
    void listModes(const CaptureMode& request) override;
    void copyFrame(uint8_t* buffer) override;
    void drawFrame(
        const uint8_t* buffer, uint32_t* pixels, int32_t width, int32_t height, int32_t rowBytes) override;
    bool copyPixels(const uint8_t* buffer, const CaptureRect& rect, uint32_t* destination) override;
    int32_t loadPercent() const override { return 1; }
    void yield() override;
    void suspend() override;
    void resume() override;
    bool isSuspended() const override { return m_suspended; }

    bool started() const { return m_started; }
    // A frame of width x height BGRA pixels, top row first, as the newest;
    // reaches the device as the capture thread's frames do.
    void deliverFrame(const uint8_t* pixels, int32_t width, int32_t height);
    // The test pattern's frame number n at width x height.
    static std::vector<uint8_t> testPattern(int32_t width, int32_t height, uint32_t n);

    // Milliseconds of the clock the cameras pace their frames by.
    static int64_t clock();

private:
    friend void advanceHostCameras(int64_t now);
    void teardown();
    void framesLoop(int32_t width, int32_t height, double fps);

    PlatformCameraManager& m_manager;
    std::string m_name;
    uint32_t m_presets;
    bool m_generate;
    std::recursive_mutex m_mutex;
    bool m_started = false;
    bool m_suspended = false;
    std::vector<uint8_t> m_newest;
    int32_t m_newestWidth = 0;
    int32_t m_newestHeight = 0;
    std::thread m_thread;
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stopRequested = false;
    // Virtual clock: when the next frame falls due.
    int64_t m_nextDue = 0;
};

class HostCameraBackend final : public CameraBackend {
public:
    // names: one camera each; model: the device model ("iPad1,1" has none).
    HostCameraBackend(std::vector<std::string> names, std::string model, bool generate = true);
    int32_t deviceCount() override { return int32_t(m_names.size()); }
    std::unique_ptr<PlatformCamera> makeCamera(
        int32_t device, CoreCamera* core, PlatformCameraManager& manager) override;
    bool isSupported() override { return m_model != "iPad1,1"; }
    FrameRateHistory::Clock clock() override { return &HostCamera::clock; }

private:
    std::vector<std::string> m_names;
    std::string m_model;
    bool m_generate;
};

// Headless: the cameras from now on run on the virtual clock, which stands
// at now (milliseconds); returns once each running camera delivered what
// fell due by then.
void useVirtualCameraClock();
void advanceHostCameras(int64_t now);

// From the host settings: VH_CAMERAS (names separated by ';', default one
// "Host Camera"; empty: none) and VH_DEVICE_MODEL.
void installHostCameras();
