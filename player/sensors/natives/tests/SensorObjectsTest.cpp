// player/sensors/natives/tests/SensorObjectsTest.cpp: the sensor classes
// over the device's hub: construction in the application sandbox only,
// registration and the poll timer, the interval request, the delivery rule
// and its timestamps, muting, the rotation's identity reading, and the
// geolocation permission API.
#include "player/sensors/natives/SensorObjects.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/sensors/CTDeviceServices.h"
#include "platform/ios/sensors/LocationManager.h"
#include "platform/ios/sensors/MainQueue.h"
#include "player/core/IntervalMgr.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/sensors/AccelerometerEventSource.h"
#include "player/sensors/GeolocationEventSource.h"
#include "player/sensors/SensorEventSource.h"
#include "player/sensors/natives/SensorTimer.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cmath>

namespace tvmplus::player_vm_test {
namespace {

// The globals the test players belong to; their hub is the device's.
CTGlobals& testGlobals()
{
    // A function-local static is built at first use and shared by every test in the process, so
    // whatever a test changes here must be put back by the fixture's destructor.
    static CTGlobals globals;
    return globals;
}

// A player whose platform asks for 15 ms at least, as the device's does.
class DevicePacedPlayer final : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    uint32_t minimumSensorInterval() override { return 15; }
};

// SensorObjectsTest hands this function to its base as the way to make the player; the device's
// services are installed before the player is constructed on testGlobals().
CorePlayer* makeDevicePlayer(VHgc::GC* gc)
{
    CTDeviceServices::install();
    return new DevicePacedPlayer(&testGlobals(), gc);
}

// Gives each test a player on the device's hub, application-sandbox content and a location device
// in its reset state. The globals, the location device and the main queue outlive a test, so the
// constructor and the destructor between them bring these back to a known state.
class SensorObjectsTest : public RaisingFixture {
protected:
    SensorObjectsTest()
        : RaisingFixture(&makeDevicePlayer)
        , frame(core(), toplevel->codeContext())
    {
        // Types 4 and 5 pass the check made at construction and 0 to 3 raise error 3205, so
        // without this line make() would fail in most tests.
        toplevel->codeContext()->securityContext()->setSandboxType(5);
        // Content that asks for the location permission itself.
        player()->setRootMovieVersion(70);
        // The location device is static state: an authorization set by an earlier user of it would
        // otherwise show up in this test's first permission status.
        LocationManager::resetDevice();
    }
    // This body runs before the base's destructor, so the hub is released while the player still
    // exists. The mute byte goes back to 255, its unset value, and the queue is drained before the
    // device is reset so that work posted by this test does not run in the next one.
    ~SensorObjectsTest() override
    {
        testGlobals().releaseDeviceServices();
        testGlobals().config().muteAccelerometer = 255;
        MainQueue::shared().drain();
        LocationManager::resetDevice();
    }

    // Constructs the platform class as script would with no arguments: argv[0] is the receiver and
    // the count is 0. The cast to Object is not checked, so the template type must be the native
    // type of classNumber or one of its bases.
    template <class Object> Object* make(int32_t classNumber)
    {
        ClassClosure* type = platformClass(classNumber);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<Object*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    AccelerometerObject* accelerometer()
    {
        return make<AccelerometerObject>(platformlib::classes::Accelerometer);
    }
    DeviceRotationObject* rotation()
    {
        return make<DeviceRotationObject>(platformlib::classes::DeviceRotation);
    }
    GeolocationObject* geolocation() { return make<GeolocationObject>(platformlib::classes::Geolocation); }

    DeviceServices& hub() { return *testGlobals().deviceServices(); }
    // A listener that keeps each event's timestamp.
    TestListener* stamping(std::vector<double>& stamps)
    {
        // The listener holds a reference to stamps, so the vector must outlive every poll that can
        // reach it. The value is read through the public property, which makes it the time that
        // script sees and not the sensor's own time.
        return hold(listener([this, &stamps](EventObject* event) {
            stamps.push_back(
                core()->atomToNumber(toplevel->getPublicProperty(event->toAtom(), str("timestamp"))));
        }));
    }
    // Puts a sample straight into the hub's source. Nothing is dispatched here; the sample reaches
    // listeners at the next poll(). The timestamp is on the sensor's clock, in milliseconds.
    void setAcceleration(double timestamp)
    {
        AccelerometerEventInfo sample;
        sample.timestamp = timestamp;
        sample.accelerationX = sample.accelerationY = sample.accelerationZ = 0.5;
        hub().accelerometerSource()->setReading(sample);
    }

    // A derived member is built after the base and destroyed before it, so the frame can use
    // core() and toplevel and is gone before the base takes them down.
    CodeContextFrameGuard frame;
};

TEST_F(SensorObjectsTest, OnlyApplicationContentMakesASensor)
{
    // Each pair is a sandbox type and the error expected from it, with 0 for no error. Every pair
    // is tried on all three sensor classes, 18 constructions in all.
    const std::pair<int32_t, int32_t> cases[]
        = { { 0, 3205 }, { 1, 3205 }, { 2, 3205 }, { 3, 3205 }, { 4, 0 }, { 5, 0 } };
    for (const auto& [sandbox, error] : cases) {
        toplevel->codeContext()->securityContext()->setSandboxType(sandbox);
        for (int32_t number : { platformlib::classes::Accelerometer, platformlib::classes::DeviceRotation,
                 platformlib::classes::Geolocation }) {
            // A new string for each construction, so a message left from the previous one cannot
            // satisfy the comparison.
            std::string message;
            EXPECT_EQ(raised([&] { make<SensorObject>(number); }, &message), error) << sandbox;
            if (error) {
                EXPECT_EQ(message, "Error #3205: Only application-sandbox content can access this feature.");
            }
        }
    }
}

// Registration and polling are two separate states: a listener of any type registers the sensor
// with its source, while only "update" listeners keep the timer alive.
TEST_F(SensorObjectsTest, TheFirstUpdateListenerStartsAPollUntilTheLastGoes)
{
    AccelerometerObject* sensor = accelerometer();
    TestListener* first = logging("first");
    TestListener* second = logging("second");
    TestListener* click = logging("click");
    sensor->addEventListener(str("click"), click, false, 0, false);
    EXPECT_NE(sensor->registeredSource(), nullptr) << "registered by a listener of any type";
    EXPECT_EQ(sensor->pollTimer(), nullptr);
    sensor->addEventListener(str("update"), first, false, 0, false);
    ASSERT_NE(sensor->pollTimer(), nullptr);
    // No interval has been requested yet, so 100 ms is the default.
    EXPECT_EQ(sensor->pollTimer()->interval(), 100);
    sensor->addEventListener(str("update"), second, false, 0, false);
    // The click listener goes while update listeners remain, so the final removal takes away both
    // the last update listener and the last listener of any type. That is why the timer and the
    // source can be checked together at the end.
    sensor->removeEventListener(str("click"), click, false);
    sensor->removeEventListener(str("update"), first, false);
    EXPECT_NE(sensor->pollTimer(), nullptr) << "one update listener left";
    sensor->removeEventListener(str("update"), second, false);
    EXPECT_EQ(sensor->pollTimer(), nullptr);
    EXPECT_EQ(sensor->registeredSource(), nullptr) << "left its source";
}

TEST_F(SensorObjectsTest, TheRequestedIntervalKeepsThePlatformMinimum)
{
    AccelerometerObject* sensor = accelerometer();
    sensor->addEventListener(str("update"), logging("u"), false, 0, false);
    // Pairs of the requested and the resulting interval. 5, 0 and NaN end at the player's minimum
    // of 15, 250.9 loses its fraction, and 1e12 stops at the largest unsigned 32-bit value. The
    // 1e12 row must stay last, because the checks after the loop rely on the interval it leaves.
    const std::pair<double, double> cases[]
        = { { 5, 15 }, { 0, 15 }, { 250.9, 250 }, { NAN, 15 }, { 1e12, 4294967295.0 } };
    for (const auto& [asked, given] : cases) {
        sensor->setRequestedUpdateInterval(asked);
        EXPECT_EQ(sensor->requestedInterval(), given) << asked;
        ASSERT_NE(sensor->pollTimer(), nullptr) << "restarted";
        EXPECT_EQ(sensor->pollTimer()->interval(), given);
    }
    // The sensor keeps 4294967295 ms, about 49.7 days, while its source stops at 24 * 60 * 60 *
    // 1000 = 86400000 ms.
    EXPECT_EQ(hub().accelerometerSource()->interval(), 86400000) << "the source follows, one day at most";
    std::string message;
    // A negative interval is refused with an error instead of being raised to the minimum, and the
    // refusal comes before anything is stored.
    EXPECT_EQ(raised([&] { sensor->setRequestedUpdateInterval(-1); }, &message), 1508);
    EXPECT_EQ(message, "Error #1508: The value specified for argument interval is invalid.");
    EXPECT_EQ(sensor->requestedInterval(), 4294967295.0) << "unchanged";
}

// poll() is called by hand so that the test does not depend on the timer firing. The first reading
// delivered is stamped with the script clock's present time, and later ones add the difference in
// sensor time to that stamp.
TEST_F(SensorObjectsTest, AReadingIsDeliveredOnceWithScriptClockTimes)
{
    AccelerometerObject* sensor = accelerometer();
    std::vector<double> stamps;
    sensor->addEventListener(str("update"), stamping(stamps), false, 0, false);
    sensor->poll();
    EXPECT_TRUE(stamps.empty()) << "no reading yet (NaN)";
    setAcceleration(5000);
    // The script clock may tick between the reads around the poll.
    const double before = toplevel->elapsedMillis();
    sensor->poll();
    const double after = toplevel->elapsedMillis();
    // The source still holds the reading of time 5000, which this sensor has already delivered, so
    // this poll sends nothing.
    sensor->poll();
    ASSERT_EQ(stamps.size(), 1u) << "a reading is delivered once";
    EXPECT_GE(stamps[0], before);
    EXPECT_LE(stamps[0], after);
    // 5250 - 5000 = 250, so the second stamp is the first plus 250, however much script time
    // really passed between the polls.
    setAcceleration(5250);
    sensor->poll();
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[1] - stamps[0], 250) << "the sensor-time difference";
    // 5100 lies before the last delivered 5250. The source accepts the sample all the same; it is
    // the sensor's poll that passes it over.
    setAcceleration(5100);
    sensor->poll();
    EXPECT_EQ(stamps.size(), 2u) << "an older reading is no news";
    EXPECT_EQ(hub().accelerometerSource()->reading().timestamp, 5100)
        << "the source's reading is never restamped";
}

// A poll made while muted does not count the reading as delivered, so the same sample, with no
// newer one set, still goes out after unmuting.
TEST_F(SensorObjectsTest, AMutedReadingArrivesOnTheFirstTickAfterUnmuting)
{
    testGlobals().config().muteAccelerometer = 1;
    AccelerometerObject* sensor = accelerometer();
    std::vector<double> stamps;
    sensor->addEventListener(str("update"), stamping(stamps), false, 0, false);
    EXPECT_TRUE(sensor->getMuted());
    setAcceleration(10);
    sensor->poll();
    EXPECT_TRUE(stamps.empty());
    // A byte of 0 means muting is explicitly off, which is different from 255, where the answer
    // depends on whether the device has an accelerometer.
    testGlobals().config().muteAccelerometer = 0;
    sensor->poll();
    EXPECT_EQ(stamps.size(), 1u);
}

TEST_F(SensorObjectsTest, TheIdentityAttitudeSendsNothing)
{
    struct Case {
        double w, x, y, z;
        bool sent;
    };
    // Rows are w, x, y, z and whether an event is expected. Differing from the identity is not
    // enough by itself: w 0.5 with x -1 still sends nothing, while the unit quaternion of four 0.5
    // values does.
    const Case cases[] = {
        { 1, 0, 0, 0, false },
        { 0, 0, 0, 0, false },
        { 0.5, -1, 0, 0, false },
        { 0.5, 0.5, 0.5, 0.5, true },
    };
    // Grows with every case, so each sample is newer than the one before and a missing event is
    // due to the quaternion, not to the rule against old readings.
    double timestamp = 1;
    for (const Case& c : cases) {
        DeviceRotationObject* sensor = rotation();
        int events = 0;
        ScriptObject* quaternion = nullptr;
        sensor->addEventListener(str("update"), hold(listener([&](EventObject* event) {
            ++events;
            quaternion
                = atomPointer<ScriptObject>(toplevel->getPublicProperty(event->toAtom(), str("quaternion")));
        })),
            false, 0, false);
        DeviceRotationEventInfo sample;
        sample.timestamp = timestamp++;
        // The angles are non-zero and the same in every case, so they cannot be what decides
        // whether the event is sent.
        sample.roll = 1;
        sample.yaw = 2;
        sample.pitch = 3;
        sample.quaternionW = c.w;
        sample.quaternionX = c.x;
        sample.quaternionY = c.y;
        sample.quaternionZ = c.z;
        hub().deviceRotationSource()->setReading(sample);
        sensor->poll();
        EXPECT_EQ(events, c.sent ? 1 : 0) << c.w << " " << c.x;
        if (c.sent) {
            ASSERT_NE(quaternion, nullptr);
            EXPECT_EQ(core()->atomToNumber(quaternion->getUintProperty(0)), 0.5);
        }
    }
}

// Removing the last listener from inside the event deletes the source that poll() is working with,
// so poll() must not use that source after the dispatch.
TEST_F(SensorObjectsTest, AListenerRemovingItselfDuringUpdateLeavesTheReleasedSourceAlone)
{
    AccelerometerObject* sensor = accelerometer();
    // Declared before the lambda because the lambda captures it by reference and is created before
    // the pointer has its value.
    TestListener* leaving = nullptr;
    int heard = 0;
    leaving = hold(listener([&](EventObject*) {
        ++heard;
        // The last listener: the hub deletes the accelerometer source.
        sensor->removeEventListener(str("update"), leaving, false);
    }));
    sensor->addEventListener(str("update"), leaving, false, 0, false);
    setAcceleration(42);
    sensor->poll();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(sensor->registeredSource(), nullptr);
    // Asking the hub again makes a new source; the old one would still answer 42.
    EXPECT_TRUE(std::isnan(hub().accelerometerSource()->reading().timestamp)) << "a fresh source";
}

// Runs in two halves: before any authorization the guarded calls raise 3800, and after the device
// grants when-in-use access the same accessors work.
TEST_F(SensorObjectsTest, GeolocationAccessorsNeedThePermission)
{
    GeolocationObject* sensor = geolocation();
    std::string message;
    EXPECT_EQ(raised([&] { sensor->getDesiredAccuracy(); }, &message), 3800);
    EXPECT_EQ(message, "Error #3800: This call requires Geolocation permission.");
    EXPECT_EQ(raised([&] { sensor->setPausesLocationUpdatesAutomatically(true); }), 3800);
    // 50 is a valid interval, so the error comes from the permission alone. The interval setter,
    // which the other sensors leave open, is guarded for geolocation.
    EXPECT_EQ(raised([&] { sensor->setRequestedUpdateInterval(50); }), 3800);
    // These work without it.
    EXPECT_EQ(raised([&] {
        sensor->getMuted();
        sensor->getLocationAlwaysUsePermission();
        sensor->requestPermission();
    }),
        0);
    // The request stays open until the device answers.
    EXPECT_TRUE(sensor->permissionRequested());
    // The permission status is asked of the class and not of an instance.
    auto* type = static_cast<GeolocationClass*>(platformClass(platformlib::classes::Geolocation));
    EXPECT_EQ(text(type->getPermissionStatus()->toAtom()), "unknown");
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedWhenInUse);
    // The change of authorization arrives through the main queue, so the script-side status
    // follows only once the queue has been drained.
    MainQueue::shared().drain();
    EXPECT_EQ(text(type->getPermissionStatus()->toAtom()), "onlyWhenInUse");
    sensor->setDesiredAccuracy(str("locationAccuracyKilometer"));
    EXPECT_EQ(text(sensor->getDesiredAccuracy()->toAtom()), "locationAccuracyKilometer");
    // An unknown accuracy name raises nothing and selects the best accuracy, replacing the
    // kilometer setting made just before.
    sensor->setDesiredAccuracy(str("nowhere"));
    EXPECT_EQ(text(sensor->getDesiredAccuracy()->toAtom()), "locationAccuracyBest");
}

// The movie version is consulted at each call, not fixed at construction: the sensor is made at
// version 70 and its answers change as the version is set to 20, 68 and 69.
TEST_F(SensorObjectsTest, OlderContentPredatesThePermissions)
{
    auto* type = static_cast<GeolocationClass*>(platformClass(platformlib::classes::Geolocation));
    GeolocationObject* sensor = geolocation();
    // Below version 21 the permission is always granted.
    player()->setRootMovieVersion(20);
    EXPECT_EQ(text(type->getPermissionStatus()->toAtom()), "granted");
    EXPECT_EQ(raised([&] { sensor->getDesiredAccuracy(); }), 0);
    // Up to version 68 the always-use permission is asked for and reported.
    player()->setRootMovieVersion(68);
    // The answer is true although no setter has been called, because it follows from the version.
    EXPECT_TRUE(sensor->getLocationAlwaysUsePermission());
    sensor->requestPermission();
    EXPECT_TRUE(hub().geolocationSource()->locationAlwaysUsePermission());
    player()->setRootMovieVersion(69);
    // From version 69 the getter reports the object's own setting, so false reads back as false.
    sensor->setLocationAlwaysUsePermission(false);
    EXPECT_FALSE(sensor->getLocationAlwaysUsePermission());
}

TEST_F(SensorObjectsTest, TheGeolocationSourceNotifiesItsObjects)
{
    // Settles the starting status before the sensor exists, so this change is not among the
    // notifications collected below.
    LocationManager::setAuthorizationStatus(LocationManager::kNotDetermined);
    MainQueue::shared().drain();
    GeolocationObject* sensor = geolocation();
    // Both listeners append to one vector, so it records the order of the two event types as well
    // as their contents.
    std::vector<std::string> heard;
    sensor->addEventListener(str("permissionStatus"), hold(listener([&](EventObject* event) {
        heard.push_back(text(toplevel->getPublicProperty(event->toAtom(), str("status"))));
    })),
        false, 0, false);
    sensor->addEventListener(str("status"), hold(listener([&](EventObject* event) {
        heard.push_back(text(toplevel->getPublicProperty(event->toAtom(), str("code"))));
    })),
        false, 0, false);
    sensor->requestPermission();
    LocationManager::setAuthorizationStatus(LocationManager::kAuthorizedWhenInUse);
    MainQueue::shared().drain();
    // The status event comes before the permissionStatus event although its listener was added
    // second, so the order is set by the sender. The answer also closes the open request.
    EXPECT_EQ(heard, (std::vector<std::string> { "Geolocation.Unmuted", "onlyWhenInUse" }));
    EXPECT_FALSE(sensor->permissionRequested());
}

} // namespace
} // namespace tvmplus::player_vm_test
