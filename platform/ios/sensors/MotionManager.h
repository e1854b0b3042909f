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

    void setAccelerometerUpdateInterval(double seconds);
    double accelerometerUpdateInterval() const;
    void startAccelerometerUpdates(Handler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;

    void setDeviceMotionUpdateInterval(double seconds);
    double deviceMotionUpdateInterval() const;
    void startDeviceMotionUpdates(MotionHandler handler);
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const;

    // The device: hands a sample to every started manager, on the calling
    // thread. Answers how many managers took it.
    static int deliverAccelerometerSample(const AccelerometerData& sample);
    static int deliverDeviceMotionSample(const DeviceMotion& sample);

private:
    Handler m_handler;
    MotionHandler m_motionHandler;
    double m_interval = 0.01;
    double m_motionInterval = 0.01;
};
