// player/sensors/tests/RotationSourceTest.cpp: the generic rotation source
// and the interval rule every source follows.
#include <cmath>

#include <gtest/gtest.h>

#include "player/sensors/DeviceServices.h"
#include "player/sensors/SensorEventSource.h"
#include "player/sensors/SensorObject.h"

namespace {

TEST(RotationSource, ANewSourceIsIdleWithNoReading)
{
    DeviceServices hub;
    // The hub gives no rotation source until support is declared.
    hub.setDeviceRotationSupported(true);
    SensorEventSource* source = hub.deviceRotationSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->interval(), 86400000);
    // A dynamic_cast to a reference throws when the type does not match, so this line also checks
    // that the source's reading is of the rotation kind.
    const auto& reading = dynamic_cast<const DeviceRotationEventInfo&>(source->reading());
    for (double value : { reading.timestamp, reading.roll, reading.yaw, reading.pitch, reading.quaternionW,
             reading.quaternionX, reading.quaternionY, reading.quaternionZ })
        EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(hub.deviceRotationSource(), source) << "the hub keeps its source";
    EXPECT_FALSE(source->isMuted());
}

TEST(RotationSource, TheHubMakesNoSourceWithoutRotation)
{
    DeviceServices hub;
    EXPECT_EQ(hub.deviceRotationSource(), nullptr);
}

TEST(RotationSource, TheIntervalIsTheSmallestRequest)
{
    // With no hub there is nobody to hand the source back to, so it survives the loss of its last
    // listener and its idle interval can still be read. The interval is worked out again at each
    // change of the list: 50, then 20, then 50, then idle.
    DeviceRotationEventSource source(nullptr);
    SensorObject slow;
    SensorObject fast;
    slow.setRequestedInterval(50);
    fast.setRequestedInterval(20);
    source.addListener(&slow);
    EXPECT_EQ(source.interval(), 50);
    source.addListener(&fast);
    EXPECT_EQ(source.interval(), 20);
    source.addListener(&fast);
    EXPECT_EQ(source.listenerCount(), 2u) << "a listener is listed once";
    source.removeListener(&fast);
    EXPECT_EQ(source.interval(), 50);
    source.removeListener(&slow);
    EXPECT_EQ(source.interval(), 86400000);
    // A request that is not a number asks for nothing.
    SensorObject odd;
    odd.setRequestedInterval(std::nan(""));
    source.addListener(&odd);
    EXPECT_EQ(source.interval(), 86400000);
    // odd is destroyed before source, and a source notifies the objects still listed when it goes,
    // so odd has to leave the list first.
    source.removeListener(&odd);
}

TEST(RotationSource, TheLastListenerHandsTheSourceBack)
{
    DeviceServices hub;
    hub.setDeviceRotationSupported(true);
    SensorObject listener;
    listener.setRequestedInterval(16);
    // The source is fetched from the hub for each call and no pointer is kept, because removing
    // the last listener deletes it.
    hub.deviceRotationSource()->addListener(&listener);
    EXPECT_EQ(hub.deviceRotationSource()->interval(), 16);
    hub.deviceRotationSource()->removeListener(&listener);
    // A new one, idle, when asked again.
    EXPECT_EQ(hub.deviceRotationSource()->interval(), 86400000);
    EXPECT_EQ(hub.deviceRotationSource()->listenerCount(), 0u);
}

TEST(RotationSource, TheGenericSourceKeepsItsReadingOnlyFromSamples)
{
    DeviceRotationEventSource source(nullptr);
    EXPECT_TRUE(source.isMuted()) << "without a hub the device has no rotation";
    DeviceRotationEventInfo sample;
    // Only the timestamp and roll are filled in; the fields left alone stay NaN and are stored
    // that way.
    sample.timestamp = 5;
    sample.roll = 10;
    source.setReading(sample);
    const auto& reading = dynamic_cast<const DeviceRotationEventInfo&>(source.reading());
    EXPECT_EQ(reading.roll, 10);
    EXPECT_TRUE(std::isnan(reading.pitch));
}

} // namespace
