// player/sensors/DeviceServices.h
//
// DeviceServices: the runtime's hub of sensor sources, owned by the
// runtime's CTGlobals. It says which sensors the device has and makes and
// caches one source of each kind: the platform's own (its factory
// operation), else, when the device supports the sensor, the generic
// source. The base hub supports nothing until told; a platform installs its
// own hub (install) and the globals make it on first use.
#pragma once

#include <cstdint>
#include <memory>

class CTGlobals;
class SensorEventSource;
class AccelerometerEventSource;
class GeolocationEventSource;
class RemoteNotificationSource;

class DeviceServices {
public:
    // Out of line: the sources are complete only there.
    explicit DeviceServices(CTGlobals* owner = nullptr);
    virtual ~DeviceServices();
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    // Makes the globals create hubs of this base class; a platform's hub
    // installs its own maker instead.
    static void install();

    virtual bool accelerometerSupported() const { return m_accelerometerSupported; }
    virtual bool geolocationSupported() const { return m_geolocationSupported; }
    virtual bool deviceRotationSupported() const { return m_rotationSupported; }
    void setAccelerometerSupported(bool supported) { m_accelerometerSupported = supported; }
    void setGeolocationSupported(bool supported) { m_geolocationSupported = supported; }
    void setDeviceRotationSupported(bool supported) { m_rotationSupported = supported; }
    // Clears whichever cached pointer holds the source (accelerometer, then
    // geolocation, else rotation) and deletes the source.
    virtual void releaseSource(SensorEventSource* source);
    // The platform's sources; the base hub has none.
    virtual std::unique_ptr<AccelerometerEventSource> createAccelerometerSource();
    virtual std::unique_ptr<GeolocationEventSource> createGeolocationSource();
    virtual std::unique_ptr<SensorEventSource> createDeviceRotationSource();

    // The screen's density in dots per inch: the stored setting, 72 until
    // set; a device answers its own.
    virtual int32_t screenDpi() const { return m_screenDpi; }
    void setScreenDpi(int32_t dpi) { m_screenDpi = dpi; }

    // The cached source of a kind, made on first request: the platform's,
    // else the generic one when the sensor is supported, else null.
    AccelerometerEventSource* accelerometerSource();
    GeolocationEventSource* geolocationSource();
    SensorEventSource* deviceRotationSource();
    // The receivers of remote notifications, made on first request.
    RemoteNotificationSource* notificationSource();

    // The "MuteAccelerometer" setting of the owner's configuration.
    enum class MuteSetting : uint8_t { Unset, Unmuted, Muted };
    MuteSetting accelerometerMuteSetting() const;
    CTGlobals* owner() const { return m_owner; }

protected:
    // The cached accelerometer source, without making one.
    AccelerometerEventSource* cachedAccelerometerSource() const { return m_accelerometerSource.get(); }

private:
    std::unique_ptr<SensorEventSource> m_rotationSource;
    bool m_rotationSupported = false;
    std::unique_ptr<RemoteNotificationSource> m_notificationSource;
    CTGlobals* m_owner;
    std::unique_ptr<AccelerometerEventSource> m_accelerometerSource;
    std::unique_ptr<GeolocationEventSource> m_geolocationSource;
    bool m_accelerometerSupported = false;
    bool m_geolocationSupported = false;
    int32_t m_screenDpi = 72;
};
