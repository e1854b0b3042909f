// platform/ios/sensors/CTAccelerometerCompanion.cpp
#include "platform/ios/sensors/CTAccelerometerCompanion.h"

#include "platform/ios/sensors/CTAccelerometerEventSource.h"
#include "platform/ios/sensors/MainQueue.h"
#include "platform/ios/sensors/StageOrientation.h"

// Carries motion samples and rotation notices to one source. create wires both feeds, and detach,
// reached from setThis(nullptr) or the destructor, undoes them. The source pointer is read when a
// posted block runs, not when its sample arrives, so clearing it also silences blocks already
// queued.
std::shared_ptr<CTAccelerometerCompanion> CTAccelerometerCompanion::create(
    CTAccelerometerEventSource* source, uint32_t intervalMs)
{
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<CTAccelerometerCompanion> companion(new CTAccelerometerCompanion());
    companion->m_motionManager = std::make_unique<MotionManager>();
    companion->m_this = source;
    companion->updateIntervalMilliseconds(intervalMs);
    // The handler runs on the motion service's thread: it only posts. A
    // weak reference, so the manager the companion owns does not keep it.
    std::weak_ptr<CTAccelerometerCompanion> weak = companion;
    companion->m_motionManager->startAccelerometerUpdates(
        [weak](const MotionManager::AccelerometerData& sample) {
            std::shared_ptr<CTAccelerometerCompanion> held = weak.lock();
            if (!held)
                return;
            MainQueue::shared().post([held, sample] {
                if (CTAccelerometerEventSource* source = held->m_this)
                    source->recordSample(sample.timestamp, sample.x, sample.y, sample.z);
            });
        });
    stageorientation::addObserver(companion.get(), [weak] {
        std::shared_ptr<CTAccelerometerCompanion> held = weak.lock();
        if (held && held->m_this)
            held->m_this->viewDidRotate();
    });
    return companion;
}

CTAccelerometerCompanion::~CTAccelerometerCompanion()
{
    detach();
}

void CTAccelerometerCompanion::updateIntervalMilliseconds(uint32_t milliseconds)
{
    // After detach there is no manager and a late change is ignored. The double divisor keeps the
    // fraction: 50 ms becomes 0.05 s.
    if (m_motionManager)
        m_motionManager->setAccelerometerUpdateInterval(milliseconds / 1000.0);
}

void CTAccelerometerCompanion::setThis(CTAccelerometerEventSource* source)
{
    if (!source)
        detach();
    m_this = source;
}

// Can run twice, from setThis(nullptr) and again from the destructor; the second pass finds no
// manager to stop and a null back pointer.
void CTAccelerometerCompanion::detach()
{
    if (m_motionManager) {
        m_motionManager->stopAccelerometerUpdates();
        m_motionManager.reset();
    }
    stageorientation::removeObserver(this);
    m_this = nullptr;
}
