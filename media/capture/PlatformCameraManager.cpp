// media/capture/PlatformCameraManager.cpp
#include "media/capture/PlatformCameraManager.h"

#include <string>

// Keeps one process-wide list of cameras, filled from the back end when a lookup finds the count
// at zero. Lookups, rescans, retirement and the hand-over of capture run under one recursive lock,
// so a method holding it can call another that takes it again. An index exists only as the core's
// name, "0", "1" and so on, while "-1" marks a retired camera that no longer belongs to a scanned
// device.
PlatformCameraManager& PlatformCameraManager::instance()
{
    static PlatformCameraManager manager;
    return manager;
}

void PlatformCameraManager::setBackend(std::unique_ptr<CameraBackend> backend)
{
    std::lock_guard guard(m_lock);
    // The cameras go while the back end that made them still exists; the zero count makes the next
    // lookup scan the new one.
    m_cameras.clear();
    m_count = 0;
    m_backend = std::move(backend);
}

bool PlatformCameraManager::isSupported()
{
    std::lock_guard guard(m_lock);
    return m_backend && m_backend->isSupported();
}

void PlatformCameraManager::scan()
{
    std::lock_guard guard(m_lock);
    if (m_count != 0 || !m_backend)
        return;
    const int32_t devices = m_backend->deviceCount();
    for (int32_t device = 0; device < devices; ++device) {
        auto camera = std::make_unique<Camera>();
        camera->core = std::make_unique<CoreCamera>(std::to_string(m_count).c_str(), m_backend->clock());
        camera->platform = m_backend->makeCamera(device, camera->core.get(), *this);
        // A device without a platform half uses up no index: if device 1 of 0 to 2 fails, device 2
        // becomes camera "1".
        if (!camera->platform)
            continue;
        camera->core->attachPlatformCamera(camera->platform.get());
        m_cameras.push_back(std::move(camera));
        ++m_count;
    }
}

CoreCamera* PlatformCameraManager::find(const char* name)
{
    std::lock_guard guard(m_lock);
    // Does nothing once a scan has found cameras.
    scan();
    for (const auto& camera : m_cameras)
        if (camera->core->name() == name)
            return camera->core.get();
    return nullptr;
}

PlatformCameraManager::CameraList PlatformCameraManager::rescan()
{
    std::lock_guard guard(m_lock);
    CameraList old = std::move(m_cameras);
    m_cameras.clear();
    // Without the zero count, scan() would return at once.
    m_count = 0;
    scan();
    CameraList fresh = std::move(m_cameras);
    CameraList result;
    // A device seen before keeps its objects (and its running session) and
    // takes its new index; its new twin goes.
    for (auto& camera : fresh) {
        auto same = old.begin();
        for (; same != old.end(); ++same)
            if ((*same)->core->name() != "-1" && (*same)->platform->getName() == camera->platform->getName())
                break;
        if (same != old.end()) {
            (*same)->core->setName(camera->core->name().c_str());
            result.push_back(std::move(*same));
            // A matched entry leaves the old list, so two devices sharing a display name pair with
            // two different old cameras.
            old.erase(same);
        } else {
            result.push_back(std::move(camera));
        }
    }
    m_cameras = std::move(result);
    m_count = int32_t(m_cameras.size());
    // What is left matched no device, retired cameras included; the caller owns it and must retire
    // again whatever is still in use.
    return old;
}

void PlatformCameraManager::retire(std::unique_ptr<Camera> camera)
{
    std::lock_guard guard(m_lock);
    camera->core->setName("-1");
    m_cameras.push_back(std::move(camera));
}

void PlatformCameraManager::suspendOthers(PlatformCamera* camera)
{
    std::lock_guard guard(m_lock);
    for (const auto& other : m_cameras)
        if (other->platform.get() != camera)
            other->platform->suspend();
}

void PlatformCameraManager::resumeSuspended(PlatformCamera* camera)
{
    std::lock_guard guard(m_lock);
    // Wakes only the first suspended camera in list order, as one camera captures at a time.
    for (const auto& other : m_cameras)
        if (other->platform.get() != camera && other->platform->isSuspended()) {
            other->platform->resume();
            return;
        }
}
