// player/sensors/SensorEventInfo.h
//
// SensorEventInfo: the latest reading of a sensor source. Every kind
// starts with its timestamp (milliseconds; only differences between
// readings of one source mean anything: device uptime for motion samples,
// the platform's reference date for location samples). A new reading holds
// NaN in every value, so a listener that reads before the first sample sees
// NaN.
#pragma once

#include <limits>

class SensorEventInfo {
public:
    virtual ~SensorEventInfo() = default;
    // Every value, the timestamp included, becomes NaN.
    virtual void reset() = 0;
    // Copies every value of other, which is of the same kind; a reading of
    // another kind is ignored.
    virtual void copyFrom(const SensorEventInfo& other) = 0;

    static constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
    double timestamp = kNoValue;
};

// reset and copyFrom of a kind: plain value records, so assignment is the
// copy and a default-made record is the reset.
template <class Kind> class SensorEventInfoOf : public SensorEventInfo {
public:
    void reset() override { static_cast<Kind&>(*this) = Kind(); }
    void copyFrom(const SensorEventInfo& other) override
    {
        if (const auto* same = dynamic_cast<const Kind*>(&other))
            static_cast<Kind&>(*this) = *same;
    }
};

// Acceleration along the device's axes, in g.
class AccelerometerEventInfo final : public SensorEventInfoOf<AccelerometerEventInfo> {
public:
    double accelerationX = kNoValue;
    double accelerationY = kNoValue;
    double accelerationZ = kNoValue;
};

// A position (degrees, metres, metres per second) and the last compass
// heading (degrees from true north).
class GeolocationEventInfo final : public SensorEventInfoOf<GeolocationEventInfo> {
public:
    double latitude = kNoValue;
    double longitude = kNoValue;
    double altitude = kNoValue;
    double horizontalAccuracy = kNoValue;
    double verticalAccuracy = kNoValue;
    double speed = kNoValue;
    double heading = kNoValue;
};

// The device attitude: roll, yaw and pitch in degrees, then the attitude
// quaternion.
class DeviceRotationEventInfo final : public SensorEventInfoOf<DeviceRotationEventInfo> {
public:
    double roll = kNoValue;
    double yaw = kNoValue;
    double pitch = kNoValue;
    double quaternionW = kNoValue;
    double quaternionX = kNoValue;
    double quaternionY = kNoValue;
    double quaternionZ = kNoValue;
};
