// platform/ios/sensors/MotionManager.cpp
#include "platform/ios/sensors/MotionManager.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Every live manager. The lock is held while handlers run, so a manager
// being stopped or destroyed on the main thread never has its handler
// called afterwards.
std::recursive_mutex& managersLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::vector<MotionManager*>& managers()
{
    static std::vector<MotionManager*> list;
    return list;
}

} // namespace

MotionManager::MotionManager()
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    managers().push_back(this);
}

MotionManager::~MotionManager()
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    auto& list = managers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void MotionManager::setAccelerometerUpdateInterval(double seconds)
{
    m_interval = seconds;
}

double MotionManager::accelerometerUpdateInterval() const
{
    return m_interval;
}

void MotionManager::startAccelerometerUpdates(Handler handler)
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    m_handler = std::move(handler);
}

void MotionManager::stopAccelerometerUpdates()
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    m_handler = nullptr;
}

bool MotionManager::isAccelerometerActive() const
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    return bool(m_handler);
}

int MotionManager::deliverAccelerometerSample(const AccelerometerData& sample)
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    int taken = 0;
    for (MotionManager* manager : managers())
        if (manager->m_handler) {
            manager->m_handler(sample);
            ++taken;
        }
    return taken;
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds)
{
    m_motionInterval = seconds;
}

double MotionManager::deviceMotionUpdateInterval() const
{
    return m_motionInterval;
}

void MotionManager::startDeviceMotionUpdates(MotionHandler handler)
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    m_motionHandler = std::move(handler);
}

void MotionManager::stopDeviceMotionUpdates()
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    m_motionHandler = nullptr;
}

bool MotionManager::isDeviceMotionActive() const
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    return bool(m_motionHandler);
}

int MotionManager::deliverDeviceMotionSample(const DeviceMotion& sample)
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    int taken = 0;
    for (MotionManager* manager : managers())
        if (manager->m_motionHandler) {
            manager->m_motionHandler(sample);
            ++taken;
        }
    return taken;
}
