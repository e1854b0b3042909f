// platform/ios/sensors/CTGeolocationCompanion.h
//
// CTGeolocationCompanion: the platform half of the geolocation source and
// its location manager's delegate. It asks for authorisation when it is
// made (unless the status is already decided), tracks the last status it
// saw, and forwards the manager's reports to its source through a plain
// back pointer. The source never deletes it: setThis(nullptr) clears the
// manager's delegate and schedules the release of both on the main queue,
// so a report already under way never reaches a deleted source.
#pragma once

#include "platform/ios/sensors/LocationManager.h"

#include <memory>

class CTGeolocationEventSource;

class CTGeolocationCompanion : public LocationManagerDelegate,
                               public std::enable_shared_from_this<CTGeolocationCompanion> {
public:
    static std::shared_ptr<CTGeolocationCompanion> create(CTGeolocationEventSource* source);

    void esclatePermission();
    void startUpdating();
    void stopUpdating();
    void setValuePauseLocationUpdate(bool pauses);
    bool getValuePauseLocationUpdate() const;
    void setValueDesiredAccuracy(double metres);
    double getValueDesiredAccuracy() const;
    void setThis(CTGeolocationEventSource* source);

    void didFailWithError(LocationManager& manager, int code) override;
    void didUpdateHeading(LocationManager& manager, const LocationManager::Heading& heading) override;
    void didUpdateToLocation(LocationManager& manager, const LocationManager::Location& location) override;
    void didChangeAuthorizationStatus(LocationManager& manager, int status) override;

    LocationManager* locationManager() const { return m_locationManager.get(); }
    int currentAuthStatus() const { return m_currentAuthStatus; }

private:
    CTGeolocationCompanion() = default;
    void performDelayedReleases();
    // The system version, read as a number ("9.3" is 9.3).
    static double systemVersion();

    CTGeolocationEventSource* m_this = nullptr;
    std::unique_ptr<LocationManager> m_locationManager;
    int m_currentAuthStatus = LocationManager::kNotDetermined;
};
