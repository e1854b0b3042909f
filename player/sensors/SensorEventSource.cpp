// player/sensors/SensorEventSource.cpp
#include "player/sensors/SensorEventSource.h"

#include <algorithm>
#include <cstring>

#include "player/sensors/DeviceServices.h"
#include "player/sensors/SensorObject.h"

namespace {

// Room for this many listeners from the start.
constexpr size_t kInitialListenerCapacity = 128;

} // namespace

SensorEventSource::SensorEventSource(DeviceServices* hub, std::unique_ptr<SensorEventInfo> reading)
    : m_hub(hub)
    , m_reading(std::move(reading))
{
    m_listeners.reserve(kInitialListenerCapacity);
    m_reading->reset();
}

SensorEventSource::~SensorEventSource()
{
    // Listed objects outlive a source whose hub is torn down first.
    const std::vector<SensorObject*> listed = m_listeners;
    m_listeners.clear();
    for (SensorObject* listener : listed)
        listener->sourceDeleted(this);
}

bool SensorEventSource::isListed(SensorObject* listener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

void SensorEventSource::addListener(SensorObject* listener, const char* type)
{
    if (!listener || isListed(listener))
        return;
    m_listeners.push_back(listener);
    if (m_listeners.size() == 1 && !(type && std::strcmp(type, "permissionStatus") == 0))
        start();
    recomputeInterval();
}

void SensorEventSource::removeListener(SensorObject* listener)
{
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found == m_listeners.end())
        return;
    m_listeners.erase(found);
    recomputeInterval();
    if (!m_listeners.empty())
        return;
    stop();
    if (m_hub)
        m_hub->releaseSource(this);
}

void SensorEventSource::recomputeInterval()
{
    double interval = kIdleInterval;
    for (SensorObject* listener : m_listeners)
        // A NaN request is no request.
        if (listener->requestedInterval() < interval)
            interval = listener->requestedInterval();
    m_interval = interval;
    applyInterval();
}

DeviceRotationEventSource::DeviceRotationEventSource(DeviceServices* hub)
    : SensorEventSource(hub, std::make_unique<DeviceRotationEventInfo>())
{
}

bool DeviceRotationEventSource::isUnavailable()
{
    return !hub() || !hub()->deviceRotationSupported();
}
