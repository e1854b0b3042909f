// player/sensors/DeviceServices.cpp
#include "player/sensors/DeviceServices.h"

#include "player/core/platform/CTGlobals.h"
#include "player/sensors/AccelerometerEventSource.h"
#include "player/sensors/GeolocationEventSource.h"
#include "player/sensors/RemoteNotificationSource.h"
#include "player/sensors/SensorEventSource.h"

DeviceServices::DeviceServices(CTGlobals* owner)
    : m_owner(owner)
{
}

DeviceServices::~DeviceServices() = default;

void DeviceServices::install()
{
    CTGlobals::DeviceServicesHooks hooks;
    hooks.create = [](CTGlobals* globals) { return new DeviceServices(globals); };
    hooks.destroy = [](DeviceServices* hub) { delete hub; };
    CTGlobals::setDeviceServicesHooks(hooks);
}

std::unique_ptr<AccelerometerEventSource> DeviceServices::createAccelerometerSource()
{
    return nullptr;
}

std::unique_ptr<GeolocationEventSource> DeviceServices::createGeolocationSource()
{
    return nullptr;
}

std::unique_ptr<SensorEventSource> DeviceServices::createDeviceRotationSource()
{
    return nullptr;
}

void DeviceServices::releaseSource(SensorEventSource* source)
{
    if (!source)
        return;
    if (source == m_accelerometerSource.get())
        m_accelerometerSource.reset();
    else if (source == m_geolocationSource.get())
        m_geolocationSource.reset();
    else if (source == m_rotationSource.get())
        m_rotationSource.reset();
}

namespace {

// The getters' shared rule: the cache, else the factory, else the generic
// source when supported.
template <class Source, class Generic, class Factory>
Source* cachedOrMade(std::unique_ptr<Source>& cache, Factory&& factory, bool supported, DeviceServices* hub)
{
    if (!cache)
        cache = factory();
    if (!cache && supported)
        cache = std::make_unique<Generic>(hub);
    return cache.get();
}

} // namespace

AccelerometerEventSource* DeviceServices::accelerometerSource()
{
    return cachedOrMade<AccelerometerEventSource, AccelerometerEventSource>(
        m_accelerometerSource, [&] { return createAccelerometerSource(); }, m_accelerometerSupported, this);
}

GeolocationEventSource* DeviceServices::geolocationSource()
{
    return cachedOrMade<GeolocationEventSource, GeolocationEventSource>(
        m_geolocationSource, [&] { return createGeolocationSource(); }, m_geolocationSupported, this);
}

SensorEventSource* DeviceServices::deviceRotationSource()
{
    return cachedOrMade<SensorEventSource, DeviceRotationEventSource>(
        m_rotationSource, [&] { return createDeviceRotationSource(); }, m_rotationSupported, this);
}

RemoteNotificationSource* DeviceServices::notificationSource()
{
    // Every device has one: the registration is the player's.
    if (!m_notificationSource)
        m_notificationSource = std::make_unique<RemoteNotificationSource>(this);
    return m_notificationSource.get();
}

DeviceServices::MuteSetting DeviceServices::accelerometerMuteSetting() const
{
    if (!m_owner)
        return MuteSetting::Unset;
    switch (m_owner->config().muteAccelerometer) {
    case 0:
        return MuteSetting::Unmuted;
    case 255:
        return MuteSetting::Unset;
    default:
        return MuteSetting::Muted;
    }
}
