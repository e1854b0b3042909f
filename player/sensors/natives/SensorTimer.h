// player/sensors/natives/SensorTimer.h
//
// SensorTimer: the repeating poll timer of a sensor object, in the
// player's interval timers. Firing polls the owner. The timer keeps its
// owner alive (a root and a counted reference) while it is linked: a
// polling sensor object delivers whether or not script code still refers to
// it. The owner's stop, the owner's end and the owner's cancellation unlink
// it.
#pragma once

#include "player/core/IntervalTimer.h"

#include <memory>

namespace tvmplus {

class SensorObject;

class SensorTimer final : public IntervalTimer {
public:
    SensorTimer(SensorObject* owner, CorePlayer* player, double interval);
    ~SensorTimer() override;

    void fire() override;
    void ownerCancelled() override;

    // Lets go of the owner and finishes.
    void detach();
    // The owner is being destroyed: forgotten without touching it.
    void ownerDied();

private:
    SensorObject* m_owner; // rooted and counted while set
    std::unique_ptr<VHgc::GCRoot> m_ownerRoot;
};

} // namespace tvmplus
