// platform/ios/sensors/MotionManager.h
//
// MotionManager: the device's motion service as the accelerometer and
// rotation sources see it. A manager started with a handler receives every
// accelerometer (or device-motion) sample of the device; the handler runs on
// the thread that delivers the sample (the motion service's own thread), so
// it may only post work to the main queue. This host has no motion hardware:
// samples come from tests and from the scripted input, through
// deliverAccelerometerSample and deliverDeviceMotionSample.
#pragma once

#include <functional>
#include <type_traits>

class MotionManager {
public:
    // One sample: seconds of device uptime, acceleration in g.
    struct AccelerometerData {
        double timestamp = 0;
        double x = 0;
        double y = 0;
        double z = 0;
    };
    using Handler = std::function<void(const AccelerometerData&)>;
    // The device's attitude: seconds of uptime and a unit quaternion.
    struct DeviceMotion {
        double timestamp = 0;
        double w = 1;
        double x = 0;
        double y = 0;
        double z = 0;
    };
    using MotionHandler = std::function<void(const DeviceMotion&)>;

    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    void setAccelerometerUpdateInterval(double seconds) { m_accelerometer.interval = seconds; }
    double accelerometerUpdateInterval() const { return m_accelerometer.interval; }
    void startAccelerometerUpdates(Handler handler) { start(m_accelerometer, std::move(handler)); }
    void stopAccelerometerUpdates() { start(m_accelerometer, nullptr); }
    bool isAccelerometerActive() const { return isActive(m_accelerometer); }

    void setDeviceMotionUpdateInterval(double seconds) { m_motion.interval = seconds; }
    double deviceMotionUpdateInterval() const { return m_motion.interval; }
    void startDeviceMotionUpdates(MotionHandler handler) { start(m_motion, std::move(handler)); }
    void stopDeviceMotionUpdates() { start(m_motion, nullptr); }
    bool isDeviceMotionActive() const { return isActive(m_motion); }

    // The device: hands a sample to every started manager, on the calling
    // thread. Answers how many managers took it.
    static int deliverAccelerometerSample(const AccelerometerData& sample)
    {
        return deliver(&MotionManager::m_accelerometer, sample);
    }
    static int deliverDeviceMotionSample(const DeviceMotion& sample)
    {
        return deliver(&MotionManager::m_motion, sample);
    }

private:
    // One kind of updates: its handler (empty while stopped) and interval.
    template <class Sample> struct Updates {
        std::function<void(const Sample&)> handler;
        double interval = 0.01;
    };
    template <class Sample>
    static void start(
        Updates<Sample>& updates, std::type_identity_t<std::function<void(const Sample&)>> handler);
    template <class Sample> static bool isActive(const Updates<Sample>& updates);
    template <class Sample> static int deliver(Updates<Sample> MotionManager::*kind, const Sample& sample);

    Updates<AccelerometerData> m_accelerometer;
    Updates<DeviceMotion> m_motion;
};
