// platform/ios/sensors/CTGeolocationEventSource.cpp
#include "platform/ios/sensors/CTGeolocationEventSource.h"

#include "platform/ios/sensors/CTGeolocationCompanion.h"
#include "platform/ios/sensors/LocationManager.h"
#include "platform/ios/sensors/SourceEntry.h"

#include <iterator>

namespace {

// The platform constant of each accuracy, in LocationAccuracy order.
constexpr double kAccuracyMetres[] = {
    LocationManager::kAccuracyBestForNavigation,
    LocationManager::kAccuracyBest,
    LocationManager::kAccuracyNearestTenMeters,
    LocationManager::kAccuracyHundredMeters,
    LocationManager::kAccuracyKilometer,
    LocationManager::kAccuracyThreeKilometers,
};
// Catches a missing or extra row, but not two rows swapped: the order must be kept by hand, since
// the enumerator is the index.
static_assert(std::size(kAccuracyMetres) == size_t(LocationAccuracy::ThreeKilometers) + 1);

bool isAuthorized(int status)
{
    return status == LocationManager::kAuthorizedAlways || status == LocationManager::kAuthorizedWhenInUse;
}

} // namespace

// No companion is made and no permission is asked here; both wait for the first start().
CTGeolocationEventSource::CTGeolocationEventSource(DeviceServices* hub)
    : GeolocationEventSource(hub)
    , m_authorizationStatusAvailable(LocationManager::respondsToAuthorizationStatus())
{
    // Primes the cache.
    isUnavailable();
    setLocationAlwaysUsePermission(false);
}

CTGeolocationEventSource::~CTGeolocationEventSource()
{
    if (!m_platform)
        return;
    m_platform->stopUpdating();
    // The companion releases itself later, on the main queue, after its
    // manager stopped calling it.
    m_platform->setThis(nullptr);
    // Drops only the source's reference; the queued block still holds the companion.
    m_platform.reset();
}

void CTGeolocationEventSource::start()
{
    // A later start reuses the companion, so the manager keeps its accuracy and pause settings and
    // create() does not ask for permission again.
    if (!m_platform)
        m_platform = CTGeolocationCompanion::create(this);
    if (!m_platform)
        return;
    m_platform->startUpdating();
}

bool CTGeolocationEventSource::isUnavailable()
{
    // 1. With listeners the delegate keeps the cache current.
    if (listenerCount() > 0)
        return m_mutedCache;
    // 2. Without them, ask whether location services are on and allowed.
    const bool enabled = LocationManager::locationServicesEnabled();
    // Services switched off mean muted whatever the status. With services on, status 0 gives muted
    // and status 4 gives unmuted; if the status cannot be read, being switched on is enough.
    bool muted = !enabled;
    if (m_authorizationStatusAvailable && enabled)
        muted = !isAuthorized(LocationManager::authorizationStatus());
    // 3. Keep the answer.
    m_mutedCache = muted;
    return muted;
}

void CTGeolocationEventSource::stop()
{
    if (m_platform)
        m_platform->stopUpdating();
}

void CTGeolocationEventSource::requestPermission()
{
    // Only an existing companion can be escalated. On the first request there is none, and start()
    // makes one whose create() asks the question itself.
    if (m_platform && m_locationAlwaysUsePermission)
        m_platform->esclatePermission();
    start();
}

void CTGeolocationEventSource::setPausesLocationUpdatesAutomatically(bool pauses)
{
    if (m_platform)
        m_platform->setValuePauseLocationUpdate(pauses);
}

bool CTGeolocationEventSource::pausesLocationUpdatesAutomatically()
{
    return m_platform && m_platform->getValuePauseLocationUpdate();
}

void CTGeolocationEventSource::setDesiredAccuracy(LocationAccuracy accuracy)
{
    // Without a companion the value is dropped, not remembered for a later start. The cast to
    // size_t turns a negative value into a huge one, so the single test covers both ends of the
    // table.
    if (m_platform && size_t(accuracy) < std::size(kAccuracyMetres))
        m_platform->setValueDesiredAccuracy(kAccuracyMetres[size_t(accuracy)]);
}

LocationAccuracy CTGeolocationEventSource::desiredAccuracy()
{
    if (!m_platform)
        return LocationAccuracy::Best;
    // Exact comparison works because the setter stores values from this same table: 100 matches
    // index 3 and returns HundredMeters. A value outside the table reads as Best.
    const double metres = m_platform->getValueDesiredAccuracy();
    for (size_t i = 0; i < std::size(kAccuracyMetres); ++i)
        if (metres == kAccuracyMetres[i])
            return LocationAccuracy(i);
    return LocationAccuracy::Best;
}

void CTGeolocationEventSource::authorizationChanged(int oldStatus, int status)
{
    // The first decision is forced through even if the cache already agrees. Going from 0 to 2
    // with the cache muted changes nothing in it, yet the listeners must hear that the user
    // refused.
    notifyMuted(!isAuthorized(status), oldStatus == LocationManager::kNotDetermined && status != oldStatus);
    if (status == oldStatus)
        return;
    // Denied, restricted and undecided all stay 0. A change from 0 to 4 gives 2, "onlyWhenInUse".
    int answer = 0;
    if (status == LocationManager::kAuthorizedAlways)
        answer = 1;
    else if (status == LocationManager::kAuthorizedWhenInUse)
        answer = 2;
    notifyPermissionAnswer(answer);
}

void CTGeolocationEventSource::notifyMuted(bool muted, bool force)
{
    enterSourcePlayer(*this, [&] {
        if (!force && muted == m_mutedCache)
            return;
        // Updated before the listeners run, because isUnavailable() returns this cache while there
        // are listeners, and one that asks from its handler must get the new state.
        m_mutedCache = muted;
        notifyListeners([muted](SensorObject* listener) { listener->dispatchStatus(muted); });
    });
}

void CTGeolocationEventSource::notifyPermissionAnswer(int answer)
{
    // A positive answer starts the service, listened to or not.
    if (answer != 0)
        start();
    // Indexed by the answer, so its order must match the numbers authorizationChanged() hands out,
    // and an answer must stay within 0 to 2.
    static constexpr const char* kAnswers[] = { "denied", "granted", "onlyWhenInUse" };
    const char* text = kAnswers[answer];
    enterSourcePlayer(*this, [&] {
        notifyListeners([text](SensorObject* listener) {
            if (listener->permissionRequested())
                listener->dispatchPermissionStatus(text);
        });
    });
}

void CTGeolocationEventSource::locationUpdated(double secondsSinceReferenceDate, double latitude,
    double longitude, double altitude, double horizontalAccuracy, double verticalAccuracy, double speed)
{
    const bool entered = enterSourcePlayer(*this, [&] {
        auto& reading = static_cast<GeolocationEventInfo&>(mutableReading());
        // Seconds become milliseconds: 1.5 is stored as 1500.
        reading.timestamp = secondsSinceReferenceDate * 1000;
        reading.latitude = latitude;
        reading.longitude = longitude;
        reading.altitude = altitude;
        reading.horizontalAccuracy = horizontalAccuracy;
        reading.verticalAccuracy = verticalAccuracy;
        reading.speed = speed;
        // The heading stays as the last heading sample set it.
    });
    // A location means the service works.
    if (entered)
        notifyMuted(false, false);
}

void CTGeolocationEventSource::headingUpdated(double secondsSinceReferenceDate, double trueHeading)
{
    enterSourcePlayer(*this, [&] {
        auto& reading = static_cast<GeolocationEventInfo&>(mutableReading());
        // Position and heading share one timestamp, so a heading sample also renews the time of a
        // reading whose position is older.
        reading.timestamp = secondsSinceReferenceDate * 1000;
        reading.heading = trueHeading;
    });
}

void CTGeolocationEventSource::failed(int code)
{
    // Only a refusal mutes the source; other errors leave the muted state as it was.
    if (code == LocationManager::kErrorDenied)
        notifyMuted(true, false);
    // In every case: no newer sample until the next location.
    mutableReading().reset();
}
