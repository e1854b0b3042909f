// platform/ios/sensors/CTDeviceRotationEventSource.h
//
// CTDeviceRotationEventSource: the device's rotation source. start() makes
// its companion, whose device-motion samples arrive on the main queue; there
// each is recorded, inside the player's entry, as the attitude quaternion
// turned for the device's orientation with roll, pitch and yaw in degrees.
// The hub keeps this source when its last listener leaves (stopped), so a
// later listener sees the last reading until a new sample comes.
#pragma once

#include "platform/ios/sensors/MotionManager.h"
#include "player/sensors/SensorEventSource.h"

#include <memory>

class CTDeviceRotationCompanion;

class CTDeviceRotationEventSource : public DeviceRotationEventSource {
public:
    explicit CTDeviceRotationEventSource(DeviceServices* hub);
    ~CTDeviceRotationEventSource() override;

    // Muted by the user's default first, then by the generic rule.
    bool isMuted() override;
    void start() override;
    void applyInterval() override;
    void stop() override;

    // The companion's entry, on the main thread.
    void recordSample(const MotionManager::DeviceMotion& sample);

    bool isRunning() const { return bool(m_platform); }
    CTDeviceRotationCompanion* companion() const { return m_platform.get(); }

private:
    std::shared_ptr<CTDeviceRotationCompanion> m_platform;
};
