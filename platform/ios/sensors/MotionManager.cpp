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
    // Recursive because deliver holds it while a handler runs: a handler that stops its manager or
    // asks whether it is active locks it again on the same thread.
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

// Waits for a delivery in progress on another thread. The handlers are members, destroyed after
// this body, by which time no delivery can find the manager in the list.
MotionManager::~MotionManager()
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    auto& list = managers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Also serves as stop, by storing an empty handler. type_identity_t keeps the handler out of
// template deduction, so Sample comes from updates alone and nullptr converts to an empty
// function.
template <class Sample>
void MotionManager::start(
    Updates<Sample>& updates, std::type_identity_t<std::function<void(const Sample&)>> handler)
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    updates.handler = std::move(handler);
}

template <class Sample> bool MotionManager::isActive(const Updates<Sample>& updates)
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    return bool(updates.handler);
}

// The member pointer chooses which updates to look at in each manager. With three managers alive
// and two of them started for that kind, it returns 2.
template <class Sample> int MotionManager::deliver(Updates<Sample> MotionManager::*kind, const Sample& sample)
{
    std::lock_guard<std::recursive_mutex> hold(managersLock());
    int taken = 0;
    for (MotionManager* manager : managers()) {
        const Updates<Sample>& updates = manager->*kind;
        if (updates.handler) {
            updates.handler(sample);
            ++taken;
        }
    }
    return taken;
}

// The templates are defined here but called from inline methods in the header, so both sample
// types are instantiated explicitly for other source files to link. A new sample type needs its
// own three lines.
template void MotionManager::start(
    Updates<AccelerometerData>&, std::function<void(const AccelerometerData&)>);
template void MotionManager::start(Updates<DeviceMotion>&, std::function<void(const DeviceMotion&)>);
template bool MotionManager::isActive(const Updates<AccelerometerData>&);
template bool MotionManager::isActive(const Updates<DeviceMotion>&);
template int MotionManager::deliver(Updates<AccelerometerData> MotionManager::*, const AccelerometerData&);
template int MotionManager::deliver(Updates<DeviceMotion> MotionManager::*, const DeviceMotion&);
