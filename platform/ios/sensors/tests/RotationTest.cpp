// platform/ios/sensors/tests/RotationTest.cpp: the device's rotation source
// over the motion service: the interval its listeners ask for, the
// permission listener that never starts it, the user's mute default, and
// samples turned for the device's orientation.
#include "platform/ios/UserDefaults.h"
#include "platform/ios/sensors/CTDeviceRotationCompanion.h"
#include "platform/ios/sensors/CTDeviceRotationEventSource.h"
#include "platform/ios/sensors/MotionManager.h"
#include "platform/ios/sensors/tests/SensorFixture.h"

#include <cmath>

namespace {

using Rotation = SensorFixture;

// At file scope because the reader is a plain function and has no object to carry the value. A
// test changes it before each sample.
int64_t g_deviceOrientation = 0;
int64_t deviceOrientation()
{
    return g_deviceOrientation;
}

const DeviceRotationEventInfo& rotationOf(SensorEventSource& source)
{
    return static_cast<const DeviceRotationEventInfo&>(source.reading());
}

TEST_F(Rotation, TheMotionIntervalIsTheSmallestAskedAndTheLastListenerStopsIt)
{
    SensorEventSource* source = hub.deviceRotationSource();
    ASSERT_NE(dynamic_cast<CTDeviceRotationEventSource*>(source), nullptr);
    auto* rotation = static_cast<CTDeviceRotationEventSource*>(source);
    RecordingListener slow(player), fast(player);
    // Listeners ask in milliseconds and the motion manager works in seconds. With 100 and 50 asked
    // the interval is 0.05; once the faster listener leaves, it is worked out again from those
    // that remain and becomes 0.1.
    slow.setRequestedInterval(100);
    fast.setRequestedInterval(50);
    source->addListener(&slow);
    ASSERT_TRUE(rotation->isRunning());
    source->addListener(&fast);
    EXPECT_DOUBLE_EQ(rotation->companion()->motionManager()->deviceMotionUpdateInterval(), 0.05);
    source->removeListener(&fast);
    EXPECT_DOUBLE_EQ(rotation->companion()->motionManager()->deviceMotionUpdateInterval(), 0.1);
    source->removeListener(&slow);
    EXPECT_FALSE(rotation->isRunning());
    // The result counts the managers that took the sample, so 0 shows that the service was really
    // stopped, not just that the source calls itself idle.
    EXPECT_EQ(MotionManager::deliverDeviceMotionSample({ 1, 1, 0, 0, 0 }), 0) << "no manager listens";
    EXPECT_EQ(hub.deviceRotationSource(), source) << "the hub keeps its rotation source";
}

TEST_F(Rotation, APermissionListenerAloneNeverStartsTheMotionService)
{
    // Declared before the source, so they outlive it; this test never takes them off.
    RecordingListener permission(player), update(player);
    CTDeviceRotationEventSource source(&hub);
    source.addListener(&permission, "permissionStatus");
    EXPECT_FALSE(source.isRunning());
    // The order matters: an update listener that joins a source which already has a listener does
    // not start it, though it would as the first one.
    source.addListener(&update, "update");
    EXPECT_FALSE(source.isRunning()) << "it is not the only listener";
}

TEST_F(Rotation, TheUsersDefaultMutesTheSource)
{
    CTDeviceRotationEventSource source(&hub);
    EXPECT_FALSE(source.isMuted());
    UserDefaults::standard().setString("VXPIsDeviceRotationMuted", "YES");
    EXPECT_TRUE(source.isMuted());
    // The same source object changes its answer both times, so the default is looked up at each
    // query and not copied when the source is built.
    UserDefaults::standard().remove("VXPIsDeviceRotationMuted");
    EXPECT_FALSE(source.isMuted());
}

TEST_F(Rotation, ASampleIsTurnedForTheDeviceOrientationAndReadInDegrees)
{
    // x and y are what the sample's 0.1 and 0.2 should become. Orientation 2 negates both, 3 gives
    // (-y, x), 4 gives (y, -x), and 1 and 5 leave them alone; w and z never change.
    struct Case {
        int64_t orientation;
        double x, y;
    };
    // The sample's quaternion is (w, x, y, z) = (0.9, 0.1, 0.2, 0.3) each time.
    const Case cases[]
        = { { 1, 0.1, 0.2 }, { 2, -0.1, -0.2 }, { 3, -0.2, 0.1 }, { 4, 0.2, -0.1 }, { 5, 0.1, 0.2 } };
    stageorientation::setDeviceReader(&deviceOrientation);
    for (const Case& c : cases) {
        g_deviceOrientation = c.orientation;
        // A fresh source for each case, so that its reading starts as NaN and no value can be left
        // from the case before.
        CTDeviceRotationEventSource source(&hub);
        RecordingListener listener(player);
        source.addListener(&listener);
        EXPECT_TRUE(std::isnan(rotationOf(source).roll)) << "no sample yet";
        EXPECT_EQ(MotionManager::deliverDeviceMotionSample({ 2.5, 0.9, 0.1, 0.2, 0.3 }), 1);
        EXPECT_TRUE(std::isnan(rotationOf(source).timestamp)) << "recorded on the main thread only";
        runMainQueue();
        const DeviceRotationEventInfo& r = rotationOf(source);
        EXPECT_EQ(r.timestamp, 2500);
        EXPECT_EQ(r.quaternionW, 0.9);
        // Compared exactly, since the turn swaps and negates values without any rounding.
        EXPECT_EQ(r.quaternionX, c.x) << c.orientation;
        EXPECT_EQ(r.quaternionY, c.y) << c.orientation;
        EXPECT_EQ(r.quaternionZ, 0.3);
        const double k = 57.29577951308232;
        // The angles come from the turned x and y. For orientation 1 the roll is atan2(0.3, 0.9),
        // about 18.4 degrees; for orientation 3, where x is -0.2 and y is 0.1, it is atan2(-0.3,
        // 0.9), about -18.4.
        EXPECT_DOUBLE_EQ(
            r.roll, std::atan2(2 * (0.9 * c.x + c.y * 0.3), 1 - 2 * (c.x * c.x + c.y * c.y)) * k);
        EXPECT_DOUBLE_EQ(r.pitch, std::asin(2 * (0.9 * c.y - c.x * 0.3)) * k);
        EXPECT_DOUBLE_EQ(r.yaw, std::atan2(2 * (0.9 * 0.3 + c.x * c.y), 1 - 2 * (c.y * c.y + 0.3 * 0.3)) * k);
        source.removeListener(&listener);
    }
    // The fixture's teardown clears the other reader, not this one, so it has to be put back here.
    // The loop has no ASSERT that could leave the test before this line.
    stageorientation::setDeviceReader(nullptr);
}

TEST_F(Rotation, ASamplePostedBeforeTheLastListenerLeftChangesNothing)
{
    CTDeviceRotationEventSource source(&hub);
    RecordingListener listener(player);
    source.addListener(&listener);
    MotionManager::deliverDeviceMotionSample({ 1, 1, 0, 0, 0 });
    // The source stops while the sample is still queued. It is alive when the queue runs, yet must
    // drop the sample because it no longer listens.
    source.removeListener(&listener);
    runMainQueue();
    EXPECT_TRUE(std::isnan(rotationOf(source).timestamp));
    // Slightly longer than unit length: the pitch is still a number.
    source.addListener(&listener);
    // The pitch takes the arcsine of 2 * 0.7072 * 0.7072, about 1.00026, which would be NaN. The
    // expected 90 degrees requires the value to be limited to 1 first.
    MotionManager::deliverDeviceMotionSample({ 1, 0.7072, 0, 0.7072, 0 });
    runMainQueue();
    EXPECT_DOUBLE_EQ(rotationOf(source).pitch, 90);
    source.removeListener(&listener);
}

} // namespace
