// player/sensors/natives/SensorObjects.h
//
// The native halves of vexa.sensors' Accelerometer, DeviceRotation and
// Geolocation. A sensor object registers with the shared source of its
// kind from its first listener of any type until its last "update" or
// "status" listener goes (or it is collected). While it has "update"
// listeners it runs a poll timer at its requested interval (100 ms at
// first); each tick delivers the source's reading when it is newer than the
// last one delivered and the source is not muted, stamped with the script
// clock: the first delivery's time, plus the sensor-time difference since.
//
// Only application content constructs one (SecurityError 3205).
//
// Invariants:
//  1. m_source is set exactly while the object is listed in that source.
//  2. m_timer is set exactly while a poll timer is in the player's timers
//     and points back here; it is set only while updateListeners > 0.
#pragma once

// The generated shells of the platform classes build on what these give.
#include "gen/platform/Geolocation.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/sensors/SensorObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

class DeviceServices;
class GeolocationEventSource;
class SensorEventInfo;
class SensorEventSource;

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class CodeContext;
class SensorTimer;

class SensorObject : public EventDispatcherObject, public ::SensorObject {
public:
    static constexpr double kInitialInterval = 100;

    SensorObject(VTable* vtable, ScriptObject* delegate);
    ~SensorObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- What the three classes' natives share --------------------------------------------
    bool mutedNow();
    void requestUpdateInterval(double interval);

    // --- Listener hooks -------------------------------------------------------------------
    void listenerAdded(String* type) override;
    void listenerRemoved(String* type) override;

    // --- What the sources call ------------------------------------------------------------
    CorePlayer* corePlayer() const override;
    void dispatchStatus(bool muted) override;
    void dispatchPermissionStatus(const char* status) override;
    void holdDuringNotification(bool hold) override;
    void sourceDeleted(SensorEventSource* source) override;

    // The poll timer's tick.
    void poll();
    // The poll timer went away on its own (its owner was cancelled).
    void forgetTimer() { m_timer = nullptr; }
    SensorTimer* pollTimer() const { return m_timer; }
    SensorEventSource* registeredSource() const { return m_source; }
    int32_t updateListeners() const { return m_updateListeners; }
    int32_t statusListeners() const { return m_statusListeners; }

protected:
    // The event of this kind for reading, its timestamp the script clock's.
    virtual void dispatchReading(const SensorEventInfo& reading, double timestamp) = 0;
    virtual SensorEventSource* findSource() = 0;
    virtual const char* statusCode(bool muted) = 0;
    // The hub of the player's globals, or null.
    DeviceServices* hub() const;
    // Runs work with the object's code context as the current frame, as a
    // script call from the code that made it would.
    template <class Work> void inCodeContext(Work&& work);
    String* text(const char* latin1);

private:
    void startTimer();
    void stopTimer();
    void leaveSource();

    SensorEventSource* m_source = nullptr;
    SensorTimer* m_timer = nullptr;
    CodeContext* m_codeContext = nullptr;
    double m_baseScriptTime = 0;
    double m_baseSensorTime = 0;
    double m_lastTimestamp = 0;
    int32_t m_statusListeners = 0;
    int32_t m_updateListeners = 0;
    bool m_firstReading = true;
    // Notifications under way that listed the object, and the root that
    // keeps it while there are any.
    int32_t m_holds = 0;
    std::unique_ptr<VHgc::GCRoot> m_holdRoot;
    ScriptObject* m_held = nullptr;
};

class AccelerometerObject final : public SensorObject {
public:
    using SensorObject::SensorObject;
    bool getMuted() { return mutedNow(); }
    void setRequestedUpdateInterval(double interval) { requestUpdateInterval(interval); }

protected:
    void dispatchReading(const SensorEventInfo& reading, double timestamp) override;
    SensorEventSource* findSource() override;
    const char* statusCode(bool muted) override
    {
        return muted ? "Accelerometer.Muted" : "Accelerometer.Unmuted";
    }
};

class DeviceRotationObject final : public SensorObject {
public:
    using SensorObject::SensorObject;
    bool getMuted() { return mutedNow(); }
    void setRequestedUpdateInterval(double interval) { requestUpdateInterval(interval); }

protected:
    void dispatchReading(const SensorEventInfo& reading, double timestamp) override;
    SensorEventSource* findSource() override;
    const char* statusCode(bool muted) override
    {
        return muted ? "DeviceRotation.Muted" : "DeviceRotation.Unmuted";
    }
};

class GeolocationObject final : public SensorObject {
public:
    using SensorObject::SensorObject;

    bool getMuted() { return mutedNow(); }

    // --- Natives (the permission API) ------------------------------------------------------
    // Every accessor but requestPermission and locationAlwaysUsePermission
    // first requires the location permission (PermissionError 3800).
    void setRequestedUpdateInterval(double interval);
    void requestPermission();
    bool getLocationAlwaysUsePermission();
    void setLocationAlwaysUsePermission(bool value);
    String* getDesiredAccuracy();
    void setDesiredAccuracy(String* value);
    bool getPausesLocationUpdatesAutomatically();
    void setPausesLocationUpdatesAutomatically(bool value);

protected:
    void dispatchReading(const SensorEventInfo& reading, double timestamp) override;
    SensorEventSource* findSource() override;
    const char* statusCode(bool muted) override
    {
        return muted ? "Geolocation.Muted" : "Geolocation.Unmuted";
    }

private:
    GeolocationEventSource* geolocationSource();
    void requireLocationPermission();
};

// The class objects: isSupported asks the hub of the current runtime;
// construction refuses code outside the application sandbox.
template <class Instance> class SensorClass : public ClassClosure {
public:
    using InstanceType = Instance;
    explicit SensorClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

protected:
    DeviceServices* hub();
    static ScriptObject* createCheckedInstance(ScriptObject* classObject);
    static void requireApplicationSandbox(ScriptObject* classObject);
};

class AccelerometerClass final : public SensorClass<AccelerometerObject> {
public:
    using SensorClass::SensorClass;
    static ClassClosure* createClassObject(VTable* cvtable);
    bool getIsSupported();
};

class DeviceRotationClass final : public SensorClass<DeviceRotationObject> {
public:
    using SensorClass::SensorClass;
    static ClassClosure* createClassObject(VTable* cvtable);
    bool getIsSupported();
};

class GeolocationClass final : public SensorClass<GeolocationObject> {
public:
    using SensorClass::SensorClass;
    static ClassClosure* createClassObject(VTable* cvtable);
    bool getIsSupported();
    String* getPermissionStatus();

    platformlib::GeolocationClassSlots m_slots {};
};

} // namespace tvmplus
