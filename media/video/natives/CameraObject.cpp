// media/video/natives/CameraObject.cpp
#include "media/video/natives/CameraObject.h"

#include <atomic>

namespace tvmplus {

namespace {

std::atomic<CameraDeviceManagerFactory> g_factory { nullptr };

// The manager of a device without a camera.
class NoCamera final : public CameraDeviceManager {
public:
    bool isSupported() const override { return false; }
};

} // namespace

void registerCameraDeviceManager(CameraDeviceManagerFactory factory)
{
    // The release store pairs with the acquire load in deviceManager(), so whatever the
    // registering thread wrote beforehand is visible to the thread that calls the factory.
    g_factory.store(factory, std::memory_order_release);
}

CameraClass::~CameraClass() = default;

CameraDeviceManager& CameraClass::deviceManager()
{
    // A manager once made is kept, so registering or withdrawing a factory later does not change
    // this class object.
    if (!m_deviceManager) {
        CameraDeviceManagerFactory factory = g_factory.load(std::memory_order_acquire);
        m_deviceManager = factory ? factory() : nullptr;
        // A factory that returns null ends up here too, so the dereference below has an object
        // either way.
        if (!m_deviceManager)
            m_deviceManager = std::make_unique<NoCamera>();
    }
    return *m_deviceManager;
}

} // namespace tvmplus
