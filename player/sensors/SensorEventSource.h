// player/sensors/SensorEventSource.h
//
// SensorEventSource: one device sensor seen by the runtime, shared by every
// sensor object of its kind. It keeps the objects that listen to it (in
// registration order, not owned), the platform update interval they need
// (the smallest one asked for, one day with no listener) and the latest
// reading. It turns the platform sensor on with its first listener (unless
// that one only listens for "permissionStatus") and off when the last one
// leaves, handing itself back to its hub. A source never delivers updates:
// the sensor objects poll its reading on their own timers.
//
// DeviceRotationEventSource is the generic rotation source: it reads no
// hardware, so its reading stays NaN.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/sensors/SensorEventInfo.h"
#include "player/sensors/SensorObject.h"

class CoreGlobals;
class DeviceServices;
class SensorObject;

class SensorEventSource {
public:
    // One day: the interval with no listener.
    static constexpr double kIdleInterval = 86400000;

    SensorEventSource(DeviceServices* hub, std::unique_ptr<SensorEventInfo> reading);
    virtual ~SensorEventSource();
    SensorEventSource(const SensorEventSource&) = delete;
    SensorEventSource& operator=(const SensorEventSource&) = delete;

    // The first listener starts the source, unless its type is
    // "permissionStatus" (type may be null: no type).
    virtual void addListener(SensorObject* listener, const char* type = nullptr);
    virtual bool isMuted() { return isSuspended() || isUnavailable(); }
    virtual const SensorEventInfo& reading() const { return *m_reading; }
    // Removing the last listener stops the source and hands it to the hub,
    // which may delete it: the caller must not use it afterwards.
    virtual void removeListener(SensorObject* listener);
    // interval = min(one day, every listener's requested interval), then
    // applyInterval. Run on every listener change and by a listener whose
    // request changed.
    virtual void recomputeInterval();
    virtual void setReading(const SensorEventInfo& sample) { m_reading->copyFrom(sample); }
    virtual void start() { }
    virtual void applyInterval() { }
    virtual bool isSuspended() { return false; }
    virtual bool isUnavailable() { return false; }
    virtual void stop() { }

    double interval() const { return m_interval; }
    size_t listenerCount() const { return m_listeners.size(); }
    DeviceServices* hub() const { return m_hub; }
    // The first listed object, whose player a platform callback enters; null
    // with no listener.
    SensorObject* firstListener() const { return m_listeners.empty() ? nullptr : m_listeners.front(); }

protected:
    bool isListed(SensorObject* listener) const;
    SensorEventInfo& mutableReading() { return *m_reading; }
    // Calls notify on each object listed when the call starts, once each,
    // whatever its handlers add or remove meanwhile; every one of them is
    // held until the last call returns, so one removed (and unreferenced)
    // by an earlier handler is still alive for its turn.
    template <class Notify> void notifyListeners(Notify&& notify);

private:
    DeviceServices* m_hub;
    std::vector<SensorObject*> m_listeners;
    double m_interval = kIdleInterval;
    std::unique_ptr<SensorEventInfo> m_reading;
};

template <class Notify> void SensorEventSource::notifyListeners(Notify&& notify)
{
    const std::vector<SensorObject*> listed = m_listeners;
    struct Hold {
        explicit Hold(const std::vector<SensorObject*>& objects)
            : objects(objects)
        {
            for (SensorObject* object : objects)
                object->holdDuringNotification(true);
        }
        ~Hold()
        {
            for (SensorObject* object : objects)
                object->holdDuringNotification(false);
        }
        const std::vector<SensorObject*>& objects;
    } hold(listed);
    for (SensorObject* object : listed)
        notify(object);
}

class DeviceRotationEventSource : public SensorEventSource {
public:
    explicit DeviceRotationEventSource(DeviceServices* hub);
    bool isUnavailable() override;
};
