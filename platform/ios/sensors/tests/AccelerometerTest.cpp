// platform/ios/sensors/tests/AccelerometerTest.cpp: the device's
// accelerometer source over the motion service: recording, orientation,
// stopping, and the device hub that deletes it with its last listener.
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/UserDefaults.h"
#include "platform/ios/sensors/CTAccelerometerCompanion.h"
#include "platform/ios/sensors/CTAccelerometerEventSource.h"
#include "platform/ios/sensors/MotionManager.h"
#include "platform/ios/sensors/tests/SensorFixture.h"
#include "player/sensors/GeolocationEventSource.h"

#include <cmath>

namespace {

using Accelerometer = SensorFixture;

// Most tests follow one path: a listener starts the source, a sample is delivered to the motion
// managers, and draining the main queue lets the source record it. Checking before and after the
// drain separates what happens at delivery from what happens on the main thread. A NaN timestamp
// means that nothing has been recorded yet. The orientation is file-wide state, which the source
// sees through the registered reader.
const char* g_orientation = nullptr;
const char* currentOrientation()
{
    return g_orientation;
}

// The cast is unchecked, so pass accelerometer sources only. The result refers to the source's own
// reading and must not outlive the source.
const AccelerometerEventInfo& accelerationOf(SensorEventSource& source)
{
    return static_cast<const AccelerometerEventInfo&>(source.reading());
}

// Negating the raw sample gives (-0.5, -0.25, -1), which "default" and the unknown name "sideways"
// leave as it is. "upsideDown" flips x and y back to (0.5, 0.25). "rotatedRight" gives (-y, x) of
// the negated pair, so (0.25, -0.5), and "rotatedLeft" gives (y, -x), so (-0.25, 0.5).
TEST_F(Accelerometer, ASampleIsNegatedAndTurnedWithTheStage)
{
    struct Case {
        const char* orientation;
        double x, y, z;
    };
    // The raw sample is (0.5, 0.25, 1.0) in every case; z is never turned.
    const Case cases[] = {
        { "default", -0.5, -0.25, -1.0 },
        { "upsideDown", 0.5, 0.25, -1.0 },
        { "rotatedRight", 0.25, -0.5, -1.0 },
        { "rotatedLeft", -0.25, 0.5, -1.0 },
        { "sideways", -0.5, -0.25, -1.0 },
    };
    stageorientation::setReader(&currentOrientation);
    for (const Case& c : cases) {
        // Set before the source is made, because this test posts no rotation that would make it
        // read the name again.
        g_orientation = c.orientation;
        CTAccelerometerEventSource source(&hub);
        RecordingListener listener(player);
        source.addListener(&listener);
        ASSERT_TRUE(source.isRunning());
        // A count of 1 shows that adding the listener started this source's manager, and that no
        // manager from an earlier case is still started.
        EXPECT_EQ(MotionManager::deliverAccelerometerSample({ 2.5, 0.5, 0.25, 1.0 }), 1);
        EXPECT_TRUE(std::isnan(accelerationOf(source).timestamp)) << "recorded on the main thread only";
        runMainQueue();
        // The service counts in seconds and the reading in milliseconds: 2.5 becomes 2500. The
        // values here are exact in binary, so plain equality works.
        EXPECT_EQ(accelerationOf(source).timestamp, 2500) << c.orientation;
        EXPECT_EQ(accelerationOf(source).accelerationX, c.x) << c.orientation;
        EXPECT_EQ(accelerationOf(source).accelerationY, c.y) << c.orientation;
        EXPECT_EQ(accelerationOf(source).accelerationZ, c.z) << c.orientation;
        source.removeListener(&listener);
    }
}

// Registering the reader is not enough for a running source: it takes up the new orientation when
// the rotation is posted.
TEST_F(Accelerometer, AViewRotationChangesTheCorrection)
{
    CTAccelerometerEventSource source(&hub);
    EXPECT_EQ(source.orientation(), 1u) << "no stage yet";
    RecordingListener listener(player);
    source.addListener(&listener);
    stageorientation::setReader(&currentOrientation);
    g_orientation = "upsideDown";
    stageorientation::postViewDidRotate();
    EXPECT_EQ(source.orientation(), 2u);
    // setReading corrects too.
    AccelerometerEventInfo sample;
    sample.timestamp = 1;
    sample.accelerationX = 0.5;
    sample.accelerationY = 0.25;
    sample.accelerationZ = 1;
    // Only the turn is applied on this path, not the negation: upside down, x goes from 0.5 to
    // -0.5 while z stays 1. A device sample with the same z would end as -1.
    source.setReading(sample);
    EXPECT_EQ(accelerationOf(source).accelerationX, -0.5);
    EXPECT_EQ(accelerationOf(source).accelerationZ, 1);
    // From here on the source is stopped, so the rotation to "rotatedLeft" (code 4) must leave its
    // code at 2.
    source.removeListener(&listener);
    g_orientation = "rotatedLeft";
    stageorientation::postViewDidRotate();
    EXPECT_EQ(source.orientation(), 2u) << "a stopped source hears no rotation";
}

// The sample is already in the main queue when the source stops, so stopping the updates cannot
// hold it back; the block itself has to find the source stopped when it runs.
TEST_F(Accelerometer, ASamplePostedBeforeStopIsDropped)
{
    CTAccelerometerEventSource source(&hub);
    RecordingListener listener(player);
    source.addListener(&listener);
    MotionManager::deliverAccelerometerSample({ 1, 0.5, 0.5, 0.5 });
    source.removeListener(&listener);
    EXPECT_FALSE(source.isRunning());
    // Adds nothing to the queue, so the drain below runs only the block posted for the first
    // sample.
    EXPECT_EQ(MotionManager::deliverAccelerometerSample({ 2, 0.5, 0.5, 0.5 }), 0) << "updates stopped";
    runMainQueue();
    EXPECT_TRUE(std::isnan(accelerationOf(source).timestamp));
}

TEST_F(Accelerometer, ASamplePostedBeforeTheSourceIsDeletedReachesNothing)
{
    // The hub deletes its source with the last listener; the posted block
    // still holds the companion, whose back pointer is cleared.
    RecordingListener listener(player);
    hub.accelerometerSource()->addListener(&listener);
    MotionManager::deliverAccelerometerSample({ 1, 0.5, 0.5, 0.5 });
    hub.accelerometerSource()->removeListener(&listener);
    runMainQueue();
    // The hub makes another source on this call, so the NaN shows that the late block did not
    // reach the new source either.
    EXPECT_TRUE(std::isnan(hub.accelerometerSource()->reading().timestamp)) << "a fresh source";
}

// The source runs and the sample is posted as usual, but the recording needs a player to enter.
// With none, the drained block leaves the reading untouched.
TEST_F(Accelerometer, ASampleWithoutAPlayerLeavesTheReading)
{
    CTAccelerometerEventSource source(&hub);
    RecordingListener orphan; // belongs to no player
    source.addListener(&orphan);
    MotionManager::deliverAccelerometerSample({ 1, 0.5, 0.5, 0.5 });
    runMainQueue();
    EXPECT_TRUE(std::isnan(accelerationOf(source).timestamp));
    source.removeListener(&orphan);
}

// 40.7 ms is cut to 40 whole milliseconds, which is 0.04 s; without the cut it would be 0.0407.
TEST_F(Accelerometer, TheIntervalReachesTheMotionServiceInSeconds)
{
    CTAccelerometerEventSource source(&hub);
    RecordingListener listener(player);
    listener.setRequestedInterval(40.7);
    source.addListener(&listener);
    ASSERT_NE(source.companion(), nullptr);
    EXPECT_EQ(source.companion()->motionManager()->accelerometerUpdateInterval(), 0.04)
        << "whole milliseconds";
    // 5e12 ms is about 57870 days, so the limit of one day decides: 86400000 ms, or 86400 s. The
    // listener stays attached, so the test calls recomputeInterval to have the new request taken
    // up.
    listener.setRequestedInterval(5e12);
    source.recomputeInterval();
    EXPECT_EQ(source.companion()->motionManager()->accelerometerUpdateInterval(), 86400.0)
        << "one day at most";
    source.removeListener(&listener);
}

TEST_F(Accelerometer, TheUsersSettingMutesFirst)
{
    CTAccelerometerEventSource source(&hub);
    EXPECT_FALSE(source.isMuted());
    UserDefaults::standard().setString("VXPIsAccelerometerMuted", "1");
    EXPECT_TRUE(source.isMuted());
    // Removed first, so that the next muted answer can come only from the configuration.
    UserDefaults::standard().remove("VXPIsAccelerometerMuted");
    globals.config().muteAccelerometer = 1;
    EXPECT_TRUE(source.isMuted()) << "then the configuration";
    globals.config().muteAccelerometer = 255;
}

// Compares how the hub treats its sources once they are released: geolocation and rotation come
// back as the same object, while the accelerometer source is made anew.
TEST_F(Accelerometer, TheDeviceHubKeepsAllButTheAccelerometer)
{
    EXPECT_TRUE(hub.accelerometerSupported() && hub.geolocationSupported() && hub.deviceRotationSupported());
    RecordingListener listener(player);
    SensorEventSource* geolocation = hub.geolocationSource();
    geolocation->addListener(&listener);
    geolocation->removeListener(&listener);
    EXPECT_EQ(hub.geolocationSource(), geolocation) << "stays cached, stopped";
    AccelerometerEventSource* accelerometer = hub.accelerometerSource();
    EXPECT_NE(dynamic_cast<CTAccelerometerEventSource*>(accelerometer), nullptr);
    EXPECT_EQ(hub.accelerometerSource(), accelerometer);
    // An explicit release leaves the geolocation source cached, just as losing its last listener
    // did above.
    hub.releaseSource(geolocation);
    EXPECT_EQ(hub.geolocationSource(), geolocation);
    SensorEventSource* rotation = hub.deviceRotationSource();
    hub.releaseSource(rotation);
    EXPECT_EQ(hub.deviceRotationSource(), rotation);

    // The accelerometer is made again after its release.
    accelerometer->addListener(&listener);
    // Removing the last listener deletes the source, so the accelerometer pointer must not be used
    // after this line.
    accelerometer->removeListener(&listener);
    AccelerometerEventSource* again = hub.accelerometerSource();
    ASSERT_NE(again, nullptr);
    // Judged by content, not by pointer, because a new source may be allocated at the old one's
    // address.
    EXPECT_TRUE(std::isnan(accelerationOf(*again).accelerationX)) << "a fresh source";
    // One day in milliseconds, the interval of a source that no listener has asked anything of.
    EXPECT_EQ(again->interval(), 86400000);
    EXPECT_EQ(static_cast<CTAccelerometerEventSource*>(again)->orientation(), 1u) << "no stage: default";
}

// The device description is shared by the whole process, so it is saved first and put back at the
// end. The checks are EXPECT and not ASSERT, so a failing one still reaches the restore.
TEST_F(Accelerometer, TheDeviceHubAnswersTheDevicesDensity)
{
    DeviceDescription device = PlatformCapabilities::device();
    const DeviceDescription saved = device;
    device.model = "iPhone10,3";
    PlatformCapabilities::setDevice(device);
    EXPECT_EQ(hub.screenDpi(), 458);
    // The set value has to differ from 458, or the next check could not tell which of the two was
    // answered.
    hub.setScreenDpi(100);
    EXPECT_EQ(hub.screenDpi(), 458) << "the device's own, not the setting";
    // The base class knows no device and answers 72 even while the iPhone description is set.
    DeviceServices generic;
    EXPECT_EQ(generic.screenDpi(), 72);
    PlatformCapabilities::setDevice(saved);
}

} // namespace
