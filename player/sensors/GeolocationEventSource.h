// player/sensors/GeolocationEventSource.h
//
// GeolocationEventSource: the generic location source. It reads no
// hardware and asks for no permission; a platform's source derives from it
// and adds the permission flow. Besides the reading, location sources own
// four settings that the Geolocation objects forward: the always-use
// permission, automatic pausing, the desired accuracy, and the permission
// request itself.
#pragma once

#include "player/sensors/SensorEventSource.h"

#include <cstdint>

// The six accuracies, in the order of their names below.
enum class LocationAccuracy : uint8_t {
    BestForNavigation,
    Best,
    NearestTenMeters,
    HundredMeters,
    Kilometer,
    ThreeKilometers,
};

// The name script code uses for an accuracy, and back: a name that is none
// of the six counts as "locationAccuracyBest".
const char* locationAccuracyName(LocationAccuracy accuracy);
LocationAccuracy locationAccuracyNamed(const char* name);

class GeolocationEventSource : public SensorEventSource {
public:
    explicit GeolocationEventSource(DeviceServices* hub);

    bool isUnavailable() override;

    virtual void requestPermission() { }
    virtual void setLocationAlwaysUsePermission(bool /*always*/) { }
    virtual bool locationAlwaysUsePermission() { return false; }
    virtual void setPausesLocationUpdatesAutomatically(bool /*pauses*/) { }
    virtual bool pausesLocationUpdatesAutomatically() { return true; }
    virtual void setDesiredAccuracy(LocationAccuracy /*accuracy*/) { }
    virtual LocationAccuracy desiredAccuracy() { return LocationAccuracy::Best; }
};
