// platform/ios/sensors/CTAccelerometerEventSource.cpp
#include "platform/ios/sensors/CTAccelerometerEventSource.h"

#include "platform/ios/sensors/CTAccelerometerCompanion.h"
#include "platform/ios/sensors/SourceEntry.h"
#include "platform/ios/sensors/StageOrientation.h"
#include "platform/ios/sensors/WholeMilliseconds.h"
#include "render/gpu/device/CTPlayerConfiguration.h"

// Turns raw device samples into readings along the stage's axes. start creates a companion that
// feeds recordSample and viewDidRotate until stop, and a set m_platform marks the source as
// running. Recorded and copied readings both go through correctForOrientation, which uses the
// orientation code cached at construction and refreshed on rotation.
CTAccelerometerEventSource::CTAccelerometerEventSource(DeviceServices* hub)
    : AccelerometerEventSource(hub)
    , m_orientation(stageorientation::currentCode())
{
}

CTAccelerometerEventSource::~CTAccelerometerEventSource()
{
    // A queued block may keep the companion alive longer than this object, so its plain pointer
    // here has to be cleared first.
    stop();
}

bool CTAccelerometerEventSource::isMuted()
{
    if (CTPlayerConfiguration::isAccelerometerMuted())
        return true;
    return AccelerometerEventSource::isMuted();
}

void CTAccelerometerEventSource::setReading(const SensorEventInfo& sample)
{
    AccelerometerEventSource::setReading(sample);
    correctForOrientation();
}

void CTAccelerometerEventSource::start()
{
    // A second start keeps the running companion; replacing it would skip the setThis(nullptr)
    // that stop performs.
    if (m_platform)
        return;
    m_platform = CTAccelerometerCompanion::create(this, wholeMilliseconds(interval()));
}

void CTAccelerometerEventSource::applyInterval()
{
    if (m_platform)
        m_platform->updateIntervalMilliseconds(wholeMilliseconds(interval()));
}

void CTAccelerometerEventSource::stop()
{
    if (!m_platform)
        return;
    m_platform->setThis(nullptr);
    m_platform.reset();
}

void CTAccelerometerEventSource::recordSample(double seconds, double x, double y, double z)
{
    enterSourcePlayer(*this, [&] {
        auto& reading = static_cast<AccelerometerEventInfo&>(mutableReading());
        // Seconds become milliseconds: 2.5 is stored as 2500.
        reading.timestamp = seconds * 1000;
        reading.accelerationX = -x;
        reading.accelerationY = -y;
        reading.accelerationZ = -z;
        correctForOrientation();
    });
}

void CTAccelerometerEventSource::viewDidRotate()
{
    // The stored reading is not turned again; the new code applies from the next sample.
    m_orientation = stageorientation::currentCode();
}

// Turns the reading in place, so it must run once per fresh reading: a second call would rotate it
// again. With code 3, x 0.2 and y 0.9 become -0.9 and 0.2. Codes without a case leave the reading
// as it is.
void CTAccelerometerEventSource::correctForOrientation()
{
    auto& reading = static_cast<AccelerometerEventInfo&>(mutableReading());
    // Both axes are copied first because the quarter turns overwrite accelerationX before
    // computing accelerationY from the old x.
    const double x = reading.accelerationX;
    const double y = reading.accelerationY;
    // accelerationZ never changes: the screen's normal is the same in every
    // orientation.
    switch (m_orientation) {
    case 2: // "upsideDown"
        reading.accelerationX = -x;
        reading.accelerationY = -y;
        break;
    case 3: // "rotatedRight"
        reading.accelerationX = -y;
        reading.accelerationY = x;
        break;
    case 4: // "rotatedLeft"
        reading.accelerationX = y;
        reading.accelerationY = -x;
        break;
    default:
        break;
    }
}
