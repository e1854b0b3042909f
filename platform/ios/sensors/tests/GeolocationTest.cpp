// platform/ios/sensors/tests/GeolocationTest.cpp: the device's location
// source over the location service: starting, the permission flow, mute
// and permission notifications, samples, errors and teardown.
#include "platform/ios/sensors/CTGeolocationCompanion.h"
#include "platform/ios/sensors/CTGeolocationEventSource.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "platform/ios/sensors/tests/SensorFixture.h"

#include <cmath>

namespace {

using Geolocation = SensorFixture;
using Strings = std::vector<std::string>;

// The cast is unchecked, so the source passed in has to be one whose reading is a
// GeolocationEventInfo. The result refers to the source's own reading and must not be used after
// the source has gone.
const GeolocationEventInfo& placeOf(SensorEventSource& source)
{
    return static_cast<const GeolocationEventInfo&>(source.reading());
}

// Builds a location sample whose time is in seconds. The reading holds milliseconds, so
// somewhere(101) is expected back as 101000. The other values are fixed, so tests can compare them
// exactly.
LocationManager::Location somewhere(double seconds)
{
    LocationManager::Location place;
    place.timestamp = seconds;
    place.latitude = 52.5;
    place.longitude = 13.4;
    place.altitude = 34;
    place.horizontalAccuracy = 5;
    place.verticalAccuracy = 8;
    place.speed = 1.5;
    return place;
}

TEST_F(Geolocation, ALonePermissionListenerStartsNothingUntilPermissionIsAsked)
{
    CTGeolocationEventSource source(&hub);
    RecordingListener listener(player);
    source.addListener(&listener, "permissionStatus");
    EXPECT_EQ(source.companion(), nullptr) << "no location updates";
    EXPECT_EQ(source.desiredAccuracy(), LocationAccuracy::Best) << "before the first start";
    EXPECT_FALSE(source.pausesLocationUpdatesAutomatically());
    // Asking is what starts the source here: the companion, null until now, exists afterwards and
    // its manager updates both location and heading.
    source.requestPermission();
    ASSERT_NE(source.companion(), nullptr);
    // Fetched after the request, since there is no companion to ask before it. The pointer is
    // still used once the listener has gone, which works because stopping the source keeps the
    // companion.
    LocationManager* manager = source.companion()->locationManager();
    EXPECT_TRUE(manager->isUpdatingLocation());
    EXPECT_TRUE(manager->isUpdatingHeading());
    // The stand-in bundle declares the when-in-use descriptions; the system
    // is below version 11.
    EXPECT_EQ(manager->whenInUseRequests(), 1);
    EXPECT_EQ(manager->alwaysRequests(), 0);
    source.removeListener(&listener);
    EXPECT_FALSE(manager->isUpdatingLocation()) << "stopped with its last listener";
    EXPECT_NE(source.companion(), nullptr) << "the companion stays";
}

TEST_F(Geolocation, AuthorisationChangesReachListenersOnce)
{
    CTGeolocationEventSource source(&hub);
    EXPECT_TRUE(source.isMuted()) << "not yet authorised";
    RecordingListener asked(player);
    RecordingListener other(player);
    source.addListener(&asked, "update");
    source.addListener(&other, "status");
    // The two listeners differ in this flag, not just in the event they registered for. Both hear
    // the mute change, but the permission answer goes to the one with the flag up.
    asked.setPermissionRequested(true);
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedWhenInUse);
    runMainQueue();
    EXPECT_EQ(asked.heard, (Strings { "unmuted", "onlyWhenInUse" }));
    EXPECT_EQ(other.heard, (Strings { "unmuted" })) << "only objects that asked hear the answer";
    EXPECT_FALSE(asked.permissionRequested()) << "the answer clears the request";
    EXPECT_FALSE(source.isMuted());
    // The same status again. The earlier answer has already lowered the request flag, so what
    // could still show up here is a second "unmuted", and neither listener may record one.
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedWhenInUse);
    runMainQueue();
    EXPECT_EQ(asked.heard.size(), 2u) << "4 to 4 tells nothing";
    EXPECT_EQ(other.heard.size(), 1u);
    // The flag has to be raised again because the first answer cleared it; without it the denial
    // would add "muted" but not "denied".
    asked.setPermissionRequested(true);
    LocationManager::setAuthorizationStatus(LocationManager::kDenied);
    runMainQueue();
    EXPECT_EQ(asked.heard, (Strings { "unmuted", "onlyWhenInUse", "muted", "denied" }));
    // Both listeners are declared after the source and so are destroyed before it. They are taken
    // off while all three still exist.
    source.removeListener(&asked);
    source.removeListener(&other);
}

TEST_F(Geolocation, APositiveAnswerStartsTheSourceWithoutListeners)
{
    CTGeolocationEventSource source(&hub);
    RecordingListener listener(player);
    source.addListener(&listener, "permissionStatus");
    source.requestPermission();
    // Removing the last listener stops the updates that the request began, so the manager is idle
    // before the answer comes and any later updating must be the answer's doing.
    source.removeListener(&listener);
    LocationManager* manager = source.companion()->locationManager();
    EXPECT_FALSE(manager->isUpdatingLocation());
    // The answer arrives when the source has no listeners. A granting status is still enough to
    // start the manager again, once the main queue has run.
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedAlways);
    runMainQueue();
    EXPECT_TRUE(manager->isUpdatingLocation());
    EXPECT_TRUE(listener.heard.empty()) << "no listener, nothing told";
}

TEST_F(Geolocation, LocationsAndHeadingsGoIntoTheReading)
{
    // Authorised before the source is built, so the source begins unmuted. Set later, the change
    // would put an "unmuted" into the listener's record, which this test expects to stay empty.
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedAlways);
    runMainQueue();
    CTGeolocationEventSource source(&hub);
    RecordingListener listener(player);
    source.addListener(&listener, "update");
    // The heading goes first so that the location after it would show up any overwriting. The
    // reading ends with the location's time, 101 s as 101000, and still holds the heading of 270.
    LocationManager::deliverHeading({ 100, 270 });
    LocationManager::deliverLocation(somewhere(101));
    runMainQueue();
    const GeolocationEventInfo& reading = placeOf(source);
    EXPECT_EQ(reading.timestamp, 101000);
    EXPECT_EQ(reading.latitude, 52.5);
    EXPECT_EQ(reading.speed, 1.5);
    EXPECT_EQ(reading.heading, 270) << "kept from the heading sample";
    EXPECT_TRUE(listener.heard.empty()) << "already unmuted: nothing to tell";
    source.removeListener(&listener);
}

TEST_F(Geolocation, ADeniedErrorMutesAndClearsTheReading)
{
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedAlways);
    runMainQueue();
    CTGeolocationEventSource source(&hub);
    RecordingListener listener(player);
    source.addListener(&listener, "update");
    // The location and the error are both delivered before the queue runs. The location on its own
    // would leave a timestamp of 5000, so the NaN shows that the error clears the reading as well
    // as muting the source.
    LocationManager::deliverLocation(somewhere(5));
    LocationManager::deliverError(LocationManager::kErrorDenied);
    runMainQueue();
    EXPECT_TRUE(std::isnan(placeOf(source).timestamp)) << "no update follows";
    EXPECT_EQ(listener.heard, (Strings { "muted" }));
    // A later location unmutes.
    LocationManager::deliverLocation(somewhere(6));
    runMainQueue();
    EXPECT_EQ(listener.heard, (Strings { "muted", "unmuted" }));
    EXPECT_EQ(placeOf(source).timestamp, 6000);
    source.removeListener(&listener);
}

TEST_F(Geolocation, TheCompanionForwardsItsSettings)
{
    CTGeolocationEventSource source(&hub);
    // The accuracy lives in the companion's manager, not in the source. Before a start there is
    // nowhere to keep it, so the value is lost and has to be set again after start().
    source.setDesiredAccuracy(LocationAccuracy::Kilometer);
    EXPECT_EQ(source.desiredAccuracy(), LocationAccuracy::Best) << "dropped without a companion";
    // Starts the source directly, without a listener, to get a companion. With no last listener to
    // stop it, the test calls stop() itself at the end.
    source.start();
    source.setDesiredAccuracy(LocationAccuracy::Kilometer);
    EXPECT_EQ(source.companion()->locationManager()->desiredAccuracy(), 1000);
    EXPECT_EQ(source.desiredAccuracy(), LocationAccuracy::Kilometer);
    // Set behind the source's back to show that the getter translates the manager's number each
    // time: 1000 reads as Kilometer, while 7 matches no named accuracy and falls back to Best.
    // Best is also the answer without a companion, so it does not prove that Best was set.
    source.companion()->locationManager()->setDesiredAccuracy(7);
    EXPECT_EQ(source.desiredAccuracy(), LocationAccuracy::Best) << "an accuracy of no name";
    source.setPausesLocationUpdatesAutomatically(false);
    EXPECT_FALSE(source.pausesLocationUpdatesAutomatically());
    source.setLocationAlwaysUsePermission(true);
    EXPECT_TRUE(source.locationAlwaysUsePermission());
    source.stop();
}

TEST_F(Geolocation, AReportUnderWayWhenTheSourceGoesReachesNothing)
{
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedAlways);
    runMainQueue();
    // Declared outside the block so that it outlives the source and its record can be checked
    // after the queue has run.
    RecordingListener listener(player);
    {
        CTGeolocationEventSource source(&hub);
        source.addListener(&listener, "update");
        // Both reports are made while the source is alive and listened to, but the queue is not
        // run inside the block. Whatever they posted is therefore still waiting when the source is
        // destroyed.
        LocationManager::deliverLocation(somewhere(1));
        LocationManager::setAuthorizationStatus(LocationManager::kDenied);
        source.removeListener(&listener);
    }
    // Runs the leftover work after the source's end. It must notice that the source has gone;
    // touching it here would be a use of a destroyed object.
    runMainQueue();
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(Geolocation, ThePermissionManagerFollowsTheAuthorisation)
{
    // Restricted and denied share one text. The last row is a number that none of the named
    // statuses above it covers: it must read as "denied", not "unknown", so an unexpected status
    // grants nothing.
    const std::pair<int, const char*> cases[] = {
        { LocationManager::kNotDetermined, "unknown" },
        { LocationManager::kRestricted, "denied" },
        { LocationManager::kDenied, "denied" },
        { LocationManager::kAuthorizedAlways, "granted" },
        { LocationManager::kAuthorizedWhenInUse, "onlyWhenInUse" },
        { 9, "denied" },
    };
    for (const auto& [status, text] : cases) {
        LocationManager::setAuthorizationStatus(status);
        runMainQueue();
        EXPECT_STREQ(PermissionManager::statusText(
                         PermissionManager::getInstance().status(PermissionManager::Location)),
            text)
            << status;
        // Both authorised statuses allow location, even though their texts differ. The
        // undetermined one does not, so "unknown" counts as no.
        EXPECT_EQ(PermissionManager::getInstance().allowsLocation(),
            status == LocationManager::kAuthorizedAlways || status == LocationManager::kAuthorizedWhenInUse);
    }
}

} // namespace
