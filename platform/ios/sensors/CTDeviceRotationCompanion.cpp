// platform/ios/sensors/CTDeviceRotationCompanion.cpp
#include "platform/ios/sensors/CTDeviceRotationCompanion.h"

#include "platform/ios/sensors/CTDeviceRotationEventSource.h"
#include "platform/ios/sensors/MainQueue.h"

// Starts device-motion updates and carries each sample from the motion thread to the source on the
// main queue. create() sets the back pointer and interval before the updates begin, so the first
// sample already finds both. A block that runs after setThis(nullptr) finds no source and drops
// its sample.
std::shared_ptr<CTDeviceRotationCompanion> CTDeviceRotationCompanion::create(
    CTDeviceRotationEventSource* source, uint32_t intervalMs)
{
    std::shared_ptr<CTDeviceRotationCompanion> companion(new CTDeviceRotationCompanion());
    companion->m_motionManager = std::make_unique<MotionManager>();
    companion->m_this = source;
    companion->updateIntervalMilliseconds(intervalMs);
    // The handler runs on the motion service's thread: it only posts. A
    // weak reference, so the manager the companion owns does not keep it.
    std::weak_ptr<CTDeviceRotationCompanion> weak = companion;
    companion->m_motionManager->startDeviceMotionUpdates([weak](const MotionManager::DeviceMotion& sample) {
        std::shared_ptr<CTDeviceRotationCompanion> held = weak.lock();
        if (!held)
            return;
        MainQueue::shared().post([held, sample] {
            if (CTDeviceRotationEventSource* source = held->m_this)
                source->recordSample(sample);
        });
    });
    return companion;
}

CTDeviceRotationCompanion::~CTDeviceRotationCompanion()
{
    setThis(nullptr);
}

void CTDeviceRotationCompanion::updateIntervalMilliseconds(uint32_t milliseconds)
{
    // The manager takes seconds, so 50 ms becomes 0.05; dividing by the integer 1000 would give 0.
    if (m_motionManager)
        m_motionManager->setDeviceMotionUpdateInterval(milliseconds / 1000.0);
}

void CTDeviceRotationCompanion::setThis(CTDeviceRotationEventSource* source)
{
    // The updates stop before the manager goes. A second null, as when the destructor follows
    // stop(), finds no manager and only clears the pointer again.
    if (!source && m_motionManager) {
        m_motionManager->stopDeviceMotionUpdates();
        m_motionManager.reset();
    }
    m_this = source;
}
