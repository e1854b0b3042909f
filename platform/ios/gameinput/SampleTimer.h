// platform/ios/gameinput/SampleTimer.h
//
// SampleTimer: the repeating player timer of a device caching samples at a
// sampleInterval above 0; each tick asks the device for a sample. The
// device's stop and the device's end detach it; the player deleting its
// timers tells the device, which then samples no more.
#pragma once

#include "player/core/IntervalTimer.h"

class CTGameInputDevice;

class SampleTimer final : public IntervalTimer {
public:
    SampleTimer(CTGameInputDevice* device, CorePlayer* player, double interval);
    ~SampleTimer() override;

    void fire() override;
    void ownerCancelled() override { detach(); }
    // Lets go of the device and finishes.
    void detach();

private:
    CTGameInputDevice* m_device;
};
