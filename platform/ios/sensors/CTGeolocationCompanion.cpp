// platform/ios/sensors/CTGeolocationCompanion.cpp
#include "platform/ios/sensors/CTGeolocationCompanion.h"

#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/sensors/CTGeolocationEventSource.h"
#include "platform/ios/sensors/MainQueue.h"

#include <cstdlib>

// Wraps a location manager for the geolocation source: requests go down to the manager, and its
// delegate calls come back up through the back pointer. create() wires the delegate first, then
// asks for permission only while the status is undecided. Teardown runs in two steps:
// setThis(nullptr) cuts both pointers at once, and a block on the main queue frees the manager
// later. Calls made after that find no manager and do nothing, or return a default.
std::shared_ptr<CTGeolocationCompanion> CTGeolocationCompanion::create(CTGeolocationEventSource* source)
{
    std::shared_ptr<CTGeolocationCompanion> companion(new CTGeolocationCompanion());
    companion->m_this = source;
    companion->m_locationManager = std::make_unique<LocationManager>();
    companion->m_locationManager->setDelegate(companion.get());
    // Already decided: nothing to ask.
    if (LocationManager::respondsToAuthorizationStatus()) {
        // The status is recorded even when nothing is asked, because it becomes the old status of
        // the next change. If it is 3 here and 3 is reported again, the source sees no change and
        // sends no permission answer.
        companion->m_currentAuthStatus = LocationManager::authorizationStatus();
        if (companion->m_currentAuthStatus != LocationManager::kNotDetermined)
            return companion;
    } else if (companion->m_currentAuthStatus != LocationManager::kNotDetermined) {
        return companion;
    }
    const LocationManager::BundleKeys keys = LocationManager::bundleKeys();
    LocationManager& manager = *companion->m_locationManager;
    // From system 11 both descriptions must be present, and the source's always flag picks the
    // question. Before 11 the keys alone decide, and the always key wins. With neither branch
    // satisfied nothing is asked and the status stays undecided.
    if (systemVersion() >= 11) {
        if (keys.whenInUseUsageDescription && keys.alwaysAndWhenInUseUsageDescription) {
            if (source && source->locationAlwaysUsePermission())
                manager.requestAlwaysAuthorization();
            else
                manager.requestWhenInUseAuthorization();
        }
    } else if (keys.alwaysUsageDescription) {
        manager.requestAlwaysAuthorization();
    } else if (keys.whenInUseUsageDescription) {
        manager.requestWhenInUseAuthorization();
    }
    return companion;
}

double CTGeolocationCompanion::systemVersion()
{
    // atof stops at the second dot, so "11.2.1" reads as 11.2, enough for the comparisons with 9
    // and 11.
    return std::atof(PlatformCapabilities::device().systemVersion.c_str());
}

void CTGeolocationCompanion::esclatePermission()
{
    const LocationManager::BundleKeys keys = LocationManager::bundleKeys();
    // Below system 11, or without both descriptions, the request is dropped silently.
    if (m_locationManager && systemVersion() >= 11 && keys.whenInUseUsageDescription
        && keys.alwaysAndWhenInUseUsageDescription)
        m_locationManager->requestAlwaysAuthorization();
}

void CTGeolocationCompanion::startUpdating()
{
    if (!m_locationManager)
        return;
    // Set before the updates start, and only if the bundle declares the background mode; otherwise
    // the manager keeps its own setting.
    if (systemVersion() >= 9 && LocationManager::bundleKeys().backgroundLocationMode)
        m_locationManager->setAllowsBackgroundLocationUpdates(true);
    m_locationManager->startUpdatingLocation();
    if (LocationManager::headingAvailable())
        m_locationManager->startUpdatingHeading();
}

void CTGeolocationCompanion::stopUpdating()
{
    if (!m_locationManager)
        return;
    m_locationManager->stopUpdatingLocation();
    m_locationManager->stopUpdatingHeading();
}

void CTGeolocationCompanion::setValuePauseLocationUpdate(bool pauses)
{
    if (m_locationManager)
        m_locationManager->setPausesLocationUpdatesAutomatically(pauses);
}

bool CTGeolocationCompanion::getValuePauseLocationUpdate() const
{
    return m_locationManager && m_locationManager->pausesLocationUpdatesAutomatically();
}

void CTGeolocationCompanion::setValueDesiredAccuracy(double metres)
{
    if (m_locationManager)
        m_locationManager->setDesiredAccuracy(metres);
}

double CTGeolocationCompanion::getValueDesiredAccuracy() const
{
    // The same value a new manager starts with, so the source reads Best either way.
    return m_locationManager ? m_locationManager->desiredAccuracy() : LocationManager::kAccuracyBest;
}

void CTGeolocationCompanion::setThis(CTGeolocationEventSource* source)
{
    m_this = source;
    if (!source)
        performDelayedReleases();
}

void CTGeolocationCompanion::performDelayedReleases()
{
    // Cleared now rather than in the block, so reports already queued skip this manager while it
    // waits to be freed.
    if (m_locationManager)
        m_locationManager->setDelegate(nullptr);
    // The block holds the last reference: the manager and the companion go
    // when the main thread runs it, not while a report may be under way.
    std::shared_ptr<CTGeolocationCompanion> self = shared_from_this();
    // The lambda is mutable so that it can reset its own captured reference. The manager goes
    // first, while the companion is still held.
    MainQueue::shared().post([self]() mutable {
        self->m_locationManager.reset();
        self.reset();
    });
}

void CTGeolocationCompanion::didFailWithError(LocationManager&, int code)
{
    if (m_this)
        m_this->failed(code);
}

void CTGeolocationCompanion::didUpdateHeading(LocationManager&, const LocationManager::Heading& heading)
{
    if (m_this)
        m_this->headingUpdated(heading.timestamp, heading.trueHeading);
}

void CTGeolocationCompanion::didUpdateToLocation(LocationManager&, const LocationManager::Location& location)
{
    if (m_this)
        m_this->locationUpdated(location.timestamp, location.latitude, location.longitude, location.altitude,
            location.horizontalAccuracy, location.verticalAccuracy, location.speed);
}

void CTGeolocationCompanion::didChangeAuthorizationStatus(LocationManager&, int status)
{
    // Read before it is overwritten: the source needs both values to tell a first answer (0 to 4)
    // from a repeat (4 to 4).
    const int old = m_currentAuthStatus;
    m_currentAuthStatus = status;
    if (m_this)
        m_this->authorizationChanged(old, status);
}
