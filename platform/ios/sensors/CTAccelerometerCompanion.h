// platform/ios/sensors/CTAccelerometerCompanion.h
//
// CTAccelerometerCompanion: the platform half of the accelerometer source.
// It owns the motion manager and holds a plain back pointer to its source,
// which only the source clears (setThis(nullptr), on stop). Blocks posted to
// the main queue keep the companion alive and read the back pointer when
// they run, so nothing reaches a stopped or deleted source.
#pragma once

#include "platform/ios/sensors/MotionManager.h"

#include <cstdint>
#include <memory>

class CTAccelerometerEventSource;

class CTAccelerometerCompanion : public std::enable_shared_from_this<CTAccelerometerCompanion> {
public:
    // The initialiser: the manager at intervalMs, orientation notifications,
    // accelerometer updates posting each sample to the main queue.
    static std::shared_ptr<CTAccelerometerCompanion> create(
        CTAccelerometerEventSource* source, uint32_t intervalMs);
    ~CTAccelerometerCompanion();

    void updateIntervalMilliseconds(uint32_t milliseconds);
    // Null stops the updates, drops the manager and the rotation observer,
    // then clears the back pointer.
    void setThis(CTAccelerometerEventSource* source);
    CTAccelerometerEventSource* source() const { return m_this; }
    MotionManager* motionManager() const { return m_motionManager.get(); }

private:
    CTAccelerometerCompanion() = default;
    void detach();

    CTAccelerometerEventSource* m_this = nullptr;
    std::unique_ptr<MotionManager> m_motionManager;
};
