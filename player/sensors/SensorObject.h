// player/sensors/SensorObject.h
//
// SensorObject: what a sensor source reads of, and calls on, an object that
// listens to it: the update interval it asked for (milliseconds), whether it
// asked for the location permission, the player it belongs to (platform
// callbacks enter that player before they touch a source), and the two
// notifications the geolocation source sends straight to its listeners. The
// script objects of the sensor classes derive from it and fill these in.
#pragma once

class CorePlayer;
class SensorEventSource;

class SensorObject {
public:
    virtual ~SensorObject() = default;
    double requestedInterval() const { return m_requestedInterval; }
    void setRequestedInterval(double milliseconds) { m_requestedInterval = milliseconds; }
    bool permissionRequested() const { return m_permissionRequested; }
    void setPermissionRequested(bool requested) { m_permissionRequested = requested; }

    // The player whose entry a platform callback takes; none: the callback
    // is dropped.
    virtual CorePlayer* corePlayer() const { return nullptr; }
    // The source is muted (true) or unmuted.
    virtual void dispatchStatus(bool /*muted*/) { }
    // A permission answer: "granted", "onlyWhenInUse" or "denied". The
    // answer clears the request.
    virtual void dispatchPermissionStatus(const char* /*status*/) { m_permissionRequested = false; }
    // Held (true) while a notification that listed the object runs: its
    // script handlers may drop the object's last reference and collect, and
    // the notification still reaches it afterwards. Collected objects pin
    // themselves here; plain ones need nothing.
    virtual void holdDuringNotification(bool /*hold*/) { }
    // The source the object is listed in is being deleted (its hub went
    // with the runtime's globals): the object must not call it again.
    virtual void sourceDeleted(SensorEventSource* /*source*/) { }

private:
    // No request yet: the source's idle interval.
    double m_requestedInterval = 86400000;
    bool m_permissionRequested = false;
};
