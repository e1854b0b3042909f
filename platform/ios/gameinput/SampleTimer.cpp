// platform/ios/gameinput/SampleTimer.cpp
#include "platform/ios/gameinput/SampleTimer.h"

#include "platform/ios/gameinput/CTGameInputDevice.h"

SampleTimer::SampleTimer(CTGameInputDevice* device, CorePlayer* player, double interval)
    : IntervalTimer(true, player, device, nullptr, interval)
    , m_device(device)
{
}

SampleTimer::~SampleTimer()
{
    // Null after detach(), so a timer deleted later does not touch a device that may be gone.
    if (m_device)
        m_device->forgetSampleTimer();
}

void SampleTimer::fire()
{
    if (m_device && m_device->enabled())
        m_device->takeSample();
}

void SampleTimer::detach()
{
    if (m_device)
        m_device->forgetSampleTimer();
    // Cleared before finish(), so nothing that call leads to reaches the device through this
    // timer.
    m_device = nullptr;
    finish();
}
