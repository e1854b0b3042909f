// player/sensors/AccelerometerEventSource.h
//
// AccelerometerEventSource: the generic accelerometer source. It reads no
// hardware (a platform's source derives from it and feeds samples); its
// first listener always starts it, whatever the listener's type.
//
// Muting, first rule that applies: the "MuteAccelerometer" setting of the
// runtime's configuration when it is set; muted when the device has no
// accelerometer; muted when suspended or unavailable.
#pragma once

#include "player/sensors/SensorEventSource.h"

class AccelerometerEventSource : public SensorEventSource {
public:
    explicit AccelerometerEventSource(DeviceServices* hub);

    void addListener(SensorObject* listener, const char* type = nullptr) override;
    bool isMuted() override;
    bool isUnavailable() override;
};
