// player/sensors/AccelerometerEventSource.cpp
#include "player/sensors/AccelerometerEventSource.h"

#include "player/sensors/DeviceServices.h"

AccelerometerEventSource::AccelerometerEventSource(DeviceServices* hub)
    : SensorEventSource(hub, std::make_unique<AccelerometerEventInfo>())
{
}

void AccelerometerEventSource::addListener(SensorObject* listener, const char* /*type*/)
{
    SensorEventSource::addListener(listener, nullptr);
}

bool AccelerometerEventSource::isMuted()
{
    // 1. A set "MuteAccelerometer" answers without asking the hub.
    if (hub()) {
        const DeviceServices::MuteSetting setting = hub()->accelerometerMuteSetting();
        if (setting != DeviceServices::MuteSetting::Unset)
            return setting == DeviceServices::MuteSetting::Muted;
    }
    // 2. No accelerometer, nothing to hear: muted.
    if (!hub() || !hub()->accelerometerSupported())
        return true;
    // 3. Otherwise muted while suspended or unavailable.
    return isSuspended() || isUnavailable();
}

bool AccelerometerEventSource::isUnavailable()
{
    return !hub() || !hub()->accelerometerSupported();
}
