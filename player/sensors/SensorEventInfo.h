// player/sensors/SensorEventInfo.h
//
// SensorEventInfo: the latest reading of a sensor source. Every kind
// starts with its timestamp (milliseconds; only differences between
// readings of one source mean anything). A new reading holds NaN in every
// value, so a listener that reads before the first sample sees NaN.
#pragma once

#include <limits>

class SensorEventInfo {
public:
    virtual ~SensorEventInfo() = default;
    // Every value, the timestamp included, becomes NaN.
    virtual void reset() = 0;
    // Copies every value of other, which is of the same kind.
    virtual void copyFrom(const SensorEventInfo& other) = 0;

    static constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
    double timestamp = kNoValue;
};

// The device attitude: roll, yaw and pitch in degrees, then the attitude
// quaternion.
class DeviceRotationEventInfo final : public SensorEventInfo {
public:
    void reset() override;
    void copyFrom(const SensorEventInfo& other) override;

    double roll = kNoValue;
    double yaw = kNoValue;
    double pitch = kNoValue;
    double quaternionW = kNoValue;
    double quaternionX = kNoValue;
    double quaternionY = kNoValue;
    double quaternionZ = kNoValue;
};
