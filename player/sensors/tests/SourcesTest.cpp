// player/sensors/tests/SourcesTest.cpp: the hub's getters and release, the
// generic accelerometer and geolocation sources, the accelerometer's mute
// rule and the readings' kinds.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "player/core/platform/CTGlobals.h"
#include "player/sensors/AccelerometerEventSource.h"
#include "player/sensors/DeviceServices.h"
#include "player/sensors/GeolocationEventSource.h"
#include "player/sensors/SensorObject.h"

namespace {

TEST(Sources, TheBaseHubGivesNoSourceUntilASensorIsSupported)
{
    DeviceServices hub;
    EXPECT_EQ(hub.accelerometerSource(), nullptr);
    EXPECT_EQ(hub.geolocationSource(), nullptr);
    EXPECT_EQ(hub.deviceRotationSource(), nullptr);
    hub.setAccelerometerSupported(true);
    hub.setGeolocationSupported(true);
    EXPECT_NE(hub.accelerometerSource(), nullptr);
    EXPECT_NE(hub.geolocationSource(), nullptr);
    EXPECT_EQ(hub.accelerometerSource(), hub.accelerometerSource()) << "cached";
}

TEST(Sources, TheAccelerometerSourceGoesWithItsLastListener)
{
    DeviceServices hub;
    hub.setAccelerometerSupported(true);
    SensorObject first;
    SensorObject second;
    AccelerometerEventSource* source = hub.accelerometerSource();
    // The type given here belongs to geolocation; the accelerometer lists the object just as it
    // would without one.
    source->addListener(&first, "permissionStatus");
    EXPECT_EQ(source->listenerCount(), 1u) << "the accelerometer ignores the listener's type";
    source->addListener(&second);
    AccelerometerEventInfo sample;
    sample.timestamp = 10;
    sample.accelerationX = 0.5;
    source->setReading(sample);
    source->removeListener(&first);
    EXPECT_EQ(hub.accelerometerSource(), source) << "one listener left";
    // A second removal of the same object must not count against the remaining listener: if it
    // did, the source would be deleted here with second still listed.
    source->removeListener(&first);
    EXPECT_EQ(source->listenerCount(), 1u) << "removing an unlisted object changes nothing";
    // From here on source points to a deleted object, so the checks below go through the hub.
    source->removeListener(&second);
    // The hub deleted it: a new source, whose reading is NaN.
    const auto& reading = static_cast<const AccelerometerEventInfo&>(hub.accelerometerSource()->reading());
    EXPECT_TRUE(std::isnan(reading.timestamp));
    EXPECT_TRUE(std::isnan(reading.accelerationX));
}

TEST(Sources, TheBaseHubReleasesTheGeolocationSourceToo)
{
    DeviceServices hub;
    hub.setGeolocationSupported(true);
    SensorObject listener;
    GeolocationEventSource* source = hub.geolocationSource();
    GeolocationEventInfo sample;
    sample.timestamp = 1;
    source->addListener(&listener);
    // Leaves a timestamp of 1 in the source, which would still be read at the end if the hub had
    // kept it.
    source->setReading(sample);
    source->removeListener(&listener);
    EXPECT_TRUE(std::isnan(hub.geolocationSource()->reading().timestamp));
}

// The configuration byte decides first, and only the unset value 255 leaves the answer to whether
// the hub supports an accelerometer.
TEST(Sources, TheAccelerometerMuteRule)
{
    struct Case {
        uint8_t setting; // the configuration's byte: 255 unset
        bool supported;
        bool muted;
    };
    const Case cases[] = {
        { 0, false, false }, // set false: unmuted without asking the hub
        { 1, true, true }, // set true: muted on a device that has one
        { 255, false, true }, // unset: no accelerometer is muted
        { 255, true, false },
    };
    for (const Case& c : cases) {
        // Each case has its own globals, hub and source, so no setting carries over. The source
        // stands on the stack and is not the hub's cached one; it needs the hub only for the
        // support flag and the configuration.
        CTGlobals globals;
        globals.config().muteAccelerometer = c.setting;
        DeviceServices hub(&globals);
        hub.setAccelerometerSupported(c.supported);
        AccelerometerEventSource source(&hub);
        EXPECT_EQ(source.isMuted(), c.muted) << int(c.setting) << " " << c.supported;
    }
}

TEST(Sources, TheGenericGeolocationSourceAnswersItsDefaults)
{
    DeviceServices hub;
    hub.setGeolocationSupported(true);
    GeolocationEventSource* source = hub.geolocationSource();
    // Each setter is given the opposite of the default, so the checks below show that the generic
    // source ignores them.
    source->setLocationAlwaysUsePermission(true);
    source->setPausesLocationUpdatesAutomatically(false);
    source->setDesiredAccuracy(LocationAccuracy::Kilometer);
    EXPECT_FALSE(source->locationAlwaysUsePermission());
    EXPECT_TRUE(source->pausesLocationUpdatesAutomatically());
    EXPECT_EQ(source->desiredAccuracy(), LocationAccuracy::Best);
    EXPECT_FALSE(source->isMuted());
    // Without a hub there is no support to report, so the source counts as muted, whereas the
    // supported one above does not.
    GeolocationEventSource unsupported(nullptr);
    EXPECT_TRUE(unsupported.isMuted());
}

TEST(Sources, AccuracyNamesGoBothWays)
{
    // Casting the counter relies on the accuracy values being consecutive from 0 and on
    // ThreeKilometers being the last of them.
    for (int i = 0; i <= int(LocationAccuracy::ThreeKilometers); ++i)
        EXPECT_EQ(locationAccuracyNamed(locationAccuracyName(LocationAccuracy(i))), LocationAccuracy(i));
    EXPECT_STREQ(locationAccuracyName(LocationAccuracy::HundredMeters), "locationAccuracyHundredMeters");
    // Names that are not known, and a null name, both give Best, so a caller cannot tell them from
    // a real request for the best accuracy.
    EXPECT_EQ(locationAccuracyNamed("locationAccuracyNowhere"), LocationAccuracy::Best);
    EXPECT_EQ(locationAccuracyNamed(nullptr), LocationAccuracy::Best);
}

TEST(Sources, AReadingCopiesOnlyItsOwnKind)
{
    GeolocationEventInfo place;
    place.timestamp = 3;
    place.heading = 90;
    AccelerometerEventInfo motion;
    // The kinds differ, so nothing is copied, not even the timestamp of 3 that both kinds have a
    // field for.
    motion.copyFrom(place);
    EXPECT_TRUE(std::isnan(motion.timestamp));
    GeolocationEventInfo copy;
    copy.copyFrom(place);
    EXPECT_EQ(copy.heading, 90);
    copy.reset();
    EXPECT_TRUE(std::isnan(copy.heading));
}

// A notification reaches every object listed when it starts, once, held
// for its whole run, even when an earlier handler removes a later one.
class NotifyingSource : public GeolocationEventSource {
public:
    using GeolocationEventSource::GeolocationEventSource;
    // Makes the inherited notification callable from a test, with dispatchStatus(true) as the
    // message for each object.
    void notifyAll()
    {
        notifyListeners([](SensorObject* object) { object->dispatchStatus(true); });
    }
};

// Counts holds instead of keeping a flag, so a hold that is not matched by a release leaves a
// count other than 0.
class HoldingListener : public SensorObject {
public:
    void dispatchStatus(bool) override
    {
        // Has to be read during the dispatch, since the hold is gone once the notification has
        // ended.
        heardWhileHeld = holds > 0;
        ++heard;
        // Calling an empty std::function throws, and only one listener in the test sets a handler.
        if (onStatus)
            onStatus();
    }
    void holdDuringNotification(bool hold) override { holds += hold ? 1 : -1; }
    std::function<void()> onStatus;
    int holds = 0;
    int heard = 0;
    bool heardWhileHeld = false;
};

TEST(Sources, ANotificationHoldsEveryListedObjectToItsEnd)
{
    HoldingListener first;
    HoldingListener second;
    HoldingListener late;
    // Declared after the three listeners and so destroyed before them, which means the objects
    // still listed exist when the source goes.
    NotifyingSource source(nullptr);
    source.addListener(&first);
    source.addListener(&second);
    // Changes the list in the middle of a notification: second is removed before its turn and late
    // is added. The run keeps to the list as it was at the start, so second is still told and late
    // is not.
    first.onStatus = [&] {
        source.removeListener(&second);
        source.addListener(&late);
        EXPECT_EQ(second.holds, 1) << "the removed one is still held";
    };
    source.notifyAll();
    EXPECT_EQ(first.heard, 1);
    EXPECT_EQ(second.heard, 1) << "listed when the notification started";
    EXPECT_TRUE(second.heardWhileHeld);
    EXPECT_EQ(late.heard, 0) << "added meanwhile";
    EXPECT_EQ(first.holds + second.holds + late.holds, 0) << "every hold released";
}

} // namespace

namespace {

// Records the source announced as deleted. An object that keeps a pointer to its source needs this
// call to know that the pointer has become invalid.
class ForgettingListener : public SensorObject {
public:
    void sourceDeleted(SensorEventSource* source) override { deleted = source; }
    SensorEventSource* deleted = nullptr;
};

TEST(Sources, ADeletedSourceTellsTheObjectsStillListed)
{
    ForgettingListener listener;
    SensorEventSource* gone = nullptr;
    {
        // The hub's scope ends before the listener's, so the source is destroyed with the hub
        // while the listener is still registered.
        DeviceServices hub;
        hub.setGeolocationSupported(true);
        gone = hub.geolocationSource();
        gone->addListener(&listener);
    }
    // gone is compared only as an address; the object it pointed to no longer exists.
    EXPECT_EQ(listener.deleted, gone);
}

} // namespace
