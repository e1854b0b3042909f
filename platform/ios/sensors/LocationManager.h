// platform/ios/sensors/LocationManager.h
//
// LocationManager: the device's location service as the geolocation source
// sees it. The service's state (whether it is enabled, the application's
// authorisation, whether a compass exists) is the device's, shared by every
// manager. A manager reports to its delegate, on the main thread (through
// the main queue): authorisation changes, locations and headings while it
// updates them, and errors. This host reads no real position: the device's
// side (deliverLocation, deliverHeading, deliverError, and
// setAuthorizationStatus, which stands for the user answering the
// system's question) is driven by tests and by the scripted input.
#pragma once

#include <cstdint>

class LocationManagerDelegate;

class LocationManager {
public:
    // Authorisation status values.
    static constexpr int kNotDetermined = 0;
    static constexpr int kRestricted = 1;
    static constexpr int kDenied = 2;
    static constexpr int kAuthorizedAlways = 3;
    static constexpr int kAuthorizedWhenInUse = 4;
    // The error code of a refused location service.
    static constexpr int kErrorDenied = 1;
    // The six accuracies, in metres (negative: the finest ones).
    static constexpr double kAccuracyBestForNavigation = -2;
    static constexpr double kAccuracyBest = -1;
    static constexpr double kAccuracyNearestTenMeters = 10;
    static constexpr double kAccuracyHundredMeters = 100;
    static constexpr double kAccuracyKilometer = 1000;
    static constexpr double kAccuracyThreeKilometers = 3000;

    struct Location {
        double timestamp = 0; // seconds since the reference date
        double latitude = 0;
        double longitude = 0;
        double altitude = 0;
        double horizontalAccuracy = 0;
        double verticalAccuracy = 0;
        double speed = 0;
    };
    struct Heading {
        double timestamp = 0; // seconds since the reference date
        double trueHeading = 0;
    };

    // The keys of the application's Info.plist that the permission flow
    // reads. The stand-in application declares the when-in-use
    // descriptions only.
    struct BundleKeys {
        bool alwaysUsageDescription = false;
        bool whenInUseUsageDescription = true;
        bool alwaysAndWhenInUseUsageDescription = true;
        bool backgroundLocationMode = false;
    };
    static BundleKeys bundleKeys();
    static void setBundleKeys(const BundleKeys& keys);

    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // --- The device's state --------------------------------------------------------
    static int authorizationStatus();
    static bool locationServicesEnabled();
    static bool headingAvailable();
    // Whether the service class answers authorizationStatus at all.
    static bool respondsToAuthorizationStatus() { return true; }

    // --- A manager -------------------------------------------------------------------
    void setDelegate(LocationManagerDelegate* delegate) { m_delegate = delegate; }
    LocationManagerDelegate* delegate() const { return m_delegate; }
    void requestAlwaysAuthorization() { ++m_alwaysRequests; }
    void requestWhenInUseAuthorization() { ++m_whenInUseRequests; }
    int alwaysRequests() const { return m_alwaysRequests; }
    int whenInUseRequests() const { return m_whenInUseRequests; }
    void setAllowsBackgroundLocationUpdates(bool allows) { m_allowsBackground = allows; }
    bool allowsBackgroundLocationUpdates() const { return m_allowsBackground; }
    void startUpdatingLocation() { m_updatingLocation = true; }
    void stopUpdatingLocation() { m_updatingLocation = false; }
    void startUpdatingHeading() { m_updatingHeading = true; }
    void stopUpdatingHeading() { m_updatingHeading = false; }
    bool isUpdatingLocation() const { return m_updatingLocation; }
    bool isUpdatingHeading() const { return m_updatingHeading; }
    void setPausesLocationUpdatesAutomatically(bool pauses) { m_pauses = pauses; }
    bool pausesLocationUpdatesAutomatically() const { return m_pauses; }
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    double desiredAccuracy() const { return m_desiredAccuracy; }

    // --- The device's side --------------------------------------------------------------
    // Each posts to the main queue; the block reaches the managers alive
    // when it runs (and, for samples, updating them) that have a delegate.
    static void setAuthorizationStatus(int status);
    static void setLocationServicesEnabled(bool enabled);
    static void setHeadingAvailable(bool available);
    static void deliverLocation(const Location& location);
    static void deliverHeading(const Heading& heading);
    static void deliverError(int code);
    // Back to a device that was never asked: services on, status 0, a
    // compass, the default bundle keys.
    static void resetDevice();

private:
    LocationManagerDelegate* m_delegate = nullptr;
    int m_alwaysRequests = 0;
    int m_whenInUseRequests = 0;
    bool m_allowsBackground = false;
    bool m_updatingLocation = false;
    bool m_updatingHeading = false;
    bool m_pauses = true;
    double m_desiredAccuracy = kAccuracyBest;
};

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didFailWithError(LocationManager& manager, int code) = 0;
    virtual void didUpdateHeading(LocationManager& manager, const LocationManager::Heading& heading) = 0;
    virtual void didUpdateToLocation(LocationManager& manager, const LocationManager::Location& location) = 0;
    virtual void didChangeAuthorizationStatus(LocationManager& manager, int status) = 0;
};
