// platform/ios/sensors/CTGeolocationEventSource.h
//
// CTGeolocationEventSource: the device's location source and its
// permission flow. Its companion (the location manager's delegate) is made
// by the first start() and lives as long as the source, so the
// authorisation status it tracks survives stop(). The source tells its
// listeners straight away when the service becomes muted or unmuted and
// when a permission answer arrives; positions and headings only go into the
// reading, for the sensor objects to poll. It stays cached by the hub,
// stopped, when its last listener leaves.
#pragma once

#include "player/sensors/GeolocationEventSource.h"

#include <memory>

class CTGeolocationCompanion;

class CTGeolocationEventSource : public GeolocationEventSource {
public:
    explicit CTGeolocationEventSource(DeviceServices* hub);
    ~CTGeolocationEventSource() override;

    void start() override;
    bool isUnavailable() override;
    void stop() override;

    void requestPermission() override;
    void setLocationAlwaysUsePermission(bool always) override { m_locationAlwaysUsePermission = always; }
    bool locationAlwaysUsePermission() override { return m_locationAlwaysUsePermission; }
    void setPausesLocationUpdatesAutomatically(bool pauses) override;
    bool pausesLocationUpdatesAutomatically() override;
    void setDesiredAccuracy(LocationAccuracy accuracy) override;
    LocationAccuracy desiredAccuracy() override;

    // The companion's delegate entries, on the main thread.
    void authorizationChanged(int oldStatus, int status);
    void locationUpdated(double secondsSinceReferenceDate, double latitude, double longitude, double altitude,
        double horizontalAccuracy, double verticalAccuracy, double speed);
    void headingUpdated(double secondsSinceReferenceDate, double trueHeading);
    void failed(int code);

    CTGeolocationCompanion* companion() const { return m_platform.get(); }

private:
    // The muted state changed, or force: every listener hears it.
    void notifyMuted(bool muted, bool force);
    // 1 granted, 2 when in use, 0 denied; only objects that asked hear it.
    void notifyPermissionAnswer(int answer);

    std::shared_ptr<CTGeolocationCompanion> m_platform;
    bool m_mutedCache = true;
    bool m_authorizationStatusAvailable;
    bool m_locationAlwaysUsePermission = false;
};
