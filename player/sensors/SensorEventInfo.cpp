// player/sensors/SensorEventInfo.cpp
#include "player/sensors/SensorEventInfo.h"

void DeviceRotationEventInfo::reset()
{
    *this = DeviceRotationEventInfo();
}

void DeviceRotationEventInfo::copyFrom(const SensorEventInfo& other)
{
    if (const auto* rotation = dynamic_cast<const DeviceRotationEventInfo*>(&other))
        *this = *rotation;
}
