// player/sensors/DeviceServices.cpp
#include "player/sensors/DeviceServices.h"

#include "player/sensors/SensorEventSource.h"

DeviceServices::~DeviceServices() = default;

void DeviceServices::releaseSource(SensorEventSource* source)
{
    if (source && source == m_rotationSource.get())
        m_rotationSource.reset();
}

SensorEventSource* DeviceServices::deviceRotationSource()
{
    if (!m_rotationSource)
        m_rotationSource = createDeviceRotationSource();
    if (!m_rotationSource && m_rotationSupported)
        m_rotationSource = std::make_unique<DeviceRotationEventSource>(this);
    return m_rotationSource.get();
}
