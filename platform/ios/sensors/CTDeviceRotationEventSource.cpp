// platform/ios/sensors/CTDeviceRotationEventSource.cpp
#include "platform/ios/sensors/CTDeviceRotationEventSource.h"

#include "platform/ios/sensors/CTDeviceRotationCompanion.h"
#include "platform/ios/sensors/SourceEntry.h"
#include "platform/ios/sensors/StageOrientation.h"
#include "platform/ios/sensors/WholeMilliseconds.h"
#include "render/gpu/device/CTPlayerConfiguration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

CTDeviceRotationEventSource::CTDeviceRotationEventSource(DeviceServices* hub)
    : DeviceRotationEventSource(hub)
{
}

CTDeviceRotationEventSource::~CTDeviceRotationEventSource()
{
    stop();
}

bool CTDeviceRotationEventSource::isMuted()
{
    if (CTPlayerConfiguration::isDeviceRotationMuted())
        return true;
    return DeviceRotationEventSource::isMuted();
}

void CTDeviceRotationEventSource::start()
{
    if (m_platform)
        return;
    m_platform = CTDeviceRotationCompanion::create(this, wholeMilliseconds(interval()));
}

void CTDeviceRotationEventSource::applyInterval()
{
    if (m_platform)
        m_platform->updateIntervalMilliseconds(wholeMilliseconds(interval()));
}

void CTDeviceRotationEventSource::stop()
{
    if (!m_platform)
        return;
    m_platform->setThis(nullptr);
    m_platform.reset();
}

void CTDeviceRotationEventSource::recordSample(const MotionManager::DeviceMotion& sample)
{
    enterSourcePlayer(*this, [&] {
        // The attitude is the device's; turn its x and y axes to the way
        // the device is held, so the angles read as the user sees them.
        double x = sample.x;
        double y = sample.y;
        switch (stageorientation::deviceOrientation()) {
        case 2: // upside down
            x = -sample.x;
            y = -sample.y;
            break;
        case 3: // landscape left
            x = -sample.y;
            y = sample.x;
            break;
        case 4: // landscape right
            x = sample.y;
            y = -sample.x;
            break;
        default:
            break;
        }
        const double w = sample.w;
        const double z = sample.z;
        auto& reading = static_cast<DeviceRotationEventInfo&>(mutableReading());
        reading.timestamp = sample.timestamp * 1000;
        reading.quaternionW = w;
        reading.quaternionX = x;
        reading.quaternionY = y;
        reading.quaternionZ = z;
        reading.roll = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)) * kDegreesPerRadian;
        // A quaternion a rounding away from unit length must not read as no
        // pitch at all.
        reading.pitch = std::asin(std::clamp(2 * (w * y - x * z), -1.0, 1.0)) * kDegreesPerRadian;
        reading.yaw = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * kDegreesPerRadian;
    });
}
