// media/capture/PlatformCameraManager.h
//
// PlatformCameraManager: the process-wide list of cameras, one
// PlatformCamera (with its CoreCamera) per video capture device, scanned
// from the back end the platform registers at start-up. Only one camera
// captures at a time: starting one suspends the others and stopping it
// resumes a suspended one. Every list walk runs under the manager's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/capture/CoreCamera.h"
#include "media/capture/PlatformCamera.h"

class PlatformCameraManager;

// The platform's capture devices.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual int32_t deviceCount() = 0;
    // The platform half of device (0-based), feeding core.
    virtual std::unique_ptr<PlatformCamera> makeCamera(
        int32_t device, CoreCamera* core, PlatformCameraManager& manager)
        = 0;
    // The device model has cameras.
    virtual bool isSupported() = 0;
    // The clock the devices pace their frames by (null: elapsed time).
    virtual FrameRateHistory::Clock clock() { return nullptr; }
};

class PlatformCameraManager {
public:
    // A camera of the list: the platform half and the record it feeds.
    struct Camera {
        std::unique_ptr<CoreCamera> core;
        std::unique_ptr<PlatformCamera> platform;
    };
    using CameraList = std::vector<std::unique_ptr<Camera>>;

    static PlatformCameraManager& instance();
    // Any thread, before the first scan; null withdraws the back end (and
    // forgets the cameras).
    void setBackend(std::unique_ptr<CameraBackend> backend);
    CameraBackend* backend() const { return m_backend.get(); }
    bool isSupported();

    void scan();
    // After a scan, the camera whose core is named name.
    CoreCamera* find(const char* name);
    // Scans again; the cameras of vanished devices and earlier retired
    // ones are handed back.
    CameraList rescan();
    // A camera still in use loses its index and stays in the list.
    void retire(std::unique_ptr<Camera> camera);
    void suspendOthers(PlatformCamera* camera);
    void resumeSuspended(PlatformCamera* camera);

    std::recursive_mutex& lock() { return m_lock; }
    // The list, under lock().
    const CameraList& cameras() const { return m_cameras; }

private:
    std::recursive_mutex m_lock;
    std::unique_ptr<CameraBackend> m_backend;
    CameraList m_cameras;
    // 0: the next lookup scans.
    int32_t m_count = 0;
};
