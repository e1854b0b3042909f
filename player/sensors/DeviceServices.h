// player/sensors/DeviceServices.h
//
// DeviceServices: the runtime's hub of sensor sources. It says which
// sensors the device has and makes and caches one source of each kind: the
// platform's own (its factory operation), else, when the device supports
// the sensor, the generic source. The base hub is the Linux host's: its
// factories give none, so the generic rotation source, which reads no
// hardware, serves when rotation is marked supported.
#pragma once

#include <memory>

class CoreGlobals;
class SensorEventSource;

class DeviceServices {
public:
    explicit DeviceServices(CoreGlobals* owner = nullptr)
        : m_owner(owner)
    {
    }
    virtual ~DeviceServices();
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    virtual bool deviceRotationSupported() const { return m_rotationSupported; }
    void setDeviceRotationSupported(bool supported) { m_rotationSupported = supported; }
    // Clears the cached source it is and deletes it.
    virtual void releaseSource(SensorEventSource* source);
    virtual std::unique_ptr<SensorEventSource> createDeviceRotationSource() { return nullptr; }

    // The cached rotation source, made on first request; null when the
    // platform gives none and rotation is not supported.
    SensorEventSource* deviceRotationSource();
    CoreGlobals* owner() const { return m_owner; }

private:
    std::unique_ptr<SensorEventSource> m_rotationSource;
    bool m_rotationSupported = false;
    CoreGlobals* m_owner;
};
