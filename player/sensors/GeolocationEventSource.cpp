// player/sensors/GeolocationEventSource.cpp
#include "player/sensors/GeolocationEventSource.h"

#include "player/sensors/DeviceServices.h"

#include <cstring>
#include <iterator>

namespace {

constexpr const char* kAccuracyNames[] = {
    "locationAccuracyBestForNavigation",
    "locationAccuracyBest",
    "locationAccuracyNearestTenMeters",
    "locationAccuracyHundredMeters",
    "locationAccuracyKilometer",
    "locationAccuracyThreeKilometers",
};
static_assert(std::size(kAccuracyNames) == size_t(LocationAccuracy::ThreeKilometers) + 1);

} // namespace

const char* locationAccuracyName(LocationAccuracy accuracy)
{
    return kAccuracyNames[size_t(accuracy)];
}

LocationAccuracy locationAccuracyNamed(const char* name)
{
    for (size_t i = 0; name && i < std::size(kAccuracyNames); ++i)
        if (std::strcmp(name, kAccuracyNames[i]) == 0)
            return LocationAccuracy(i);
    return LocationAccuracy::Best;
}

GeolocationEventSource::GeolocationEventSource(DeviceServices* hub)
    : SensorEventSource(hub, std::make_unique<GeolocationEventInfo>())
{
}

bool GeolocationEventSource::isUnavailable()
{
    return !hub() || !hub()->geolocationSupported();
}
