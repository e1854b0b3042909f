// platform/ios/sensors/CTDeviceRotationCompanion.h
//
// CTDeviceRotationCompanion: the platform half of the rotation source. It
// owns a motion manager running device-motion updates and a plain back
// pointer to its source, which only the source clears (setThis(nullptr), on
// stop). Each sample is posted to the main queue with the companion held,
// and reads the back pointer when it runs, so nothing reaches a stopped or
// deleted source.
#pragma once

#include "platform/ios/sensors/MotionManager.h"

#include <cstdint>
#include <memory>

class CTDeviceRotationEventSource;

class CTDeviceRotationCompanion {
public:
    // The initialiser: the manager at intervalMs, then device-motion
    // updates posting each sample to the main queue.
    static std::shared_ptr<CTDeviceRotationCompanion> create(
        CTDeviceRotationEventSource* source, uint32_t intervalMs);
    ~CTDeviceRotationCompanion();

    void updateIntervalMilliseconds(uint32_t milliseconds);
    // Null stops the updates and drops the manager, then clears the back
    // pointer.
    void setThis(CTDeviceRotationEventSource* source);
    CTDeviceRotationEventSource* source() const { return m_this; }
    MotionManager* motionManager() const { return m_motionManager.get(); }

private:
    CTDeviceRotationCompanion() = default;

    CTDeviceRotationEventSource* m_this = nullptr;
    std::unique_ptr<MotionManager> m_motionManager;
};
