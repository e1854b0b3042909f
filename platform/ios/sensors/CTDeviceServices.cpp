// platform/ios/sensors/CTDeviceServices.cpp
#include "platform/ios/sensors/CTDeviceServices.h"

#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/sensors/CTAccelerometerEventSource.h"
#include "platform/ios/sensors/CTDeviceRotationEventSource.h"
#include "platform/ios/sensors/CTGeolocationEventSource.h"
#include "player/core/platform/CTGlobals.h"

// Plugs the device's sensor sources into the generic hub. install() hands the globals a pair of
// hooks, one that makes a hub with new and one that deletes it, so it has to run before the
// globals create their hub. The hub then makes each source on request and passes itself to it.
CTDeviceServices::CTDeviceServices(CTGlobals* owner)
    : DeviceServices(owner)
{
}

void CTDeviceServices::install()
{
    CTGlobals::DeviceServicesHooks hooks;
    hooks.create = [](CTGlobals* globals) -> DeviceServices* { return new CTDeviceServices(globals); };
    hooks.destroy = [](DeviceServices* hub) { delete hub; };
    CTGlobals::setDeviceServicesHooks(hooks);
}

int32_t CTDeviceServices::screenDpi() const
{
    return PlatformCapabilities::screenDPIOf(PlatformCapabilities::device());
}

void CTDeviceServices::releaseSource(SensorEventSource* source)
{
    // Any other source is left untouched here, which is what keeps it cached. The null test
    // matters because a null source would equal an empty accelerometer cache.
    if (source && source == cachedAccelerometerSource())
        DeviceServices::releaseSource(source);
}

std::unique_ptr<AccelerometerEventSource> CTDeviceServices::createAccelerometerSource()
{
    return std::make_unique<CTAccelerometerEventSource>(this);
}

std::unique_ptr<GeolocationEventSource> CTDeviceServices::createGeolocationSource()
{
    return std::make_unique<CTGeolocationEventSource>(this);
}

std::unique_ptr<SensorEventSource> CTDeviceServices::createDeviceRotationSource()
{
    return std::make_unique<CTDeviceRotationEventSource>(this);
}
