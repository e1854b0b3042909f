// platform/ios/sensors/CTDeviceServices.h
//
// CTDeviceServices: the device's sensor hub. The device has all three
// sensors and makes its own source of each. Only the accelerometer source is
// deleted when its last listener leaves; the other two stay cached,
// stopped, until the globals go.
#pragma once

#include "player/sensors/DeviceServices.h"

class CTDeviceServices : public DeviceServices {
public:
    explicit CTDeviceServices(CTGlobals* owner = nullptr);

    // Makes the globals create hubs of this class.
    static void install();

    bool accelerometerSupported() const override { return true; }
    bool geolocationSupported() const override { return true; }
    bool deviceRotationSupported() const override { return true; }
    void releaseSource(SensorEventSource* source) override;
    // The device's density from its model, idiom and scale.
    int32_t screenDpi() const override;
    std::unique_ptr<AccelerometerEventSource> createAccelerometerSource() override;
    std::unique_ptr<GeolocationEventSource> createGeolocationSource() override;
    std::unique_ptr<SensorEventSource> createDeviceRotationSource() override;
};
