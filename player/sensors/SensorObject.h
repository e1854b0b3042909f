// player/sensors/SensorObject.h
//
// SensorObject: what a sensor source reads of an object that listens to
// it: the update interval it asked for, in milliseconds. The script
// objects of the sensor classes derive from it.
#pragma once

class SensorObject {
public:
    virtual ~SensorObject() = default;
    double requestedInterval() const { return m_requestedInterval; }
    void setRequestedInterval(double milliseconds) { m_requestedInterval = milliseconds; }

private:
    // No request yet: the source's idle interval.
    double m_requestedInterval = 86400000;
};
