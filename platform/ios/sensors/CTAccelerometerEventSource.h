// platform/ios/sensors/CTAccelerometerEventSource.h
//
// CTAccelerometerEventSource: the device's accelerometer source. start()
// makes its companion, which runs a motion manager whose samples (arriving
// on the motion service's thread) are posted to the main queue; there each
// is recorded, inside the player's entry, as the negated acceleration
// corrected for the stage orientation. stop() cuts the companion's back
// pointer first, so a sample posted before stop() is dropped when it runs.
// The hub deletes this source with its last listener: a later listener
// gets a fresh one whose reading is NaN.
#pragma once

#include "player/sensors/AccelerometerEventSource.h"

#include <cstdint>
#include <memory>

class CTAccelerometerCompanion;

class CTAccelerometerEventSource : public AccelerometerEventSource {
public:
    explicit CTAccelerometerEventSource(DeviceServices* hub);
    ~CTAccelerometerEventSource() override;

    // Muted by the user's setting first, then by the generic rule.
    bool isMuted() override;
    // Copies the sample, then corrects it for the orientation.
    void setReading(const SensorEventInfo& sample) override;
    void start() override;
    void applyInterval() override;
    void stop() override;

    // The companion's entries, on the main thread.
    void recordSample(double seconds, double x, double y, double z);
    void viewDidRotate();

    uint32_t orientation() const { return m_orientation; }
    bool isRunning() const { return bool(m_platform); }
    CTAccelerometerCompanion* companion() const { return m_platform.get(); }

private:
    void correctForOrientation();

    uint32_t m_orientation;
    std::shared_ptr<CTAccelerometerCompanion> m_platform;
};
