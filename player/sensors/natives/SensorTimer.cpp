// player/sensors/natives/SensorTimer.cpp
#include "player/sensors/natives/SensorTimer.h"

#include "player/core/CorePlayer.h"
#include "player/sensors/natives/SensorObjects.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

SensorTimer::SensorTimer(SensorObject* owner, CorePlayer* player, double interval)
    : IntervalTimer(true, player, nullptr, nullptr, interval)
    , m_owner(owner)
    , m_ownerRoot(std::make_unique<VHgc::GCRoot>(player->gc(), &m_owner, sizeof m_owner))
{
    retainCounted(owner);
}

SensorTimer::~SensorTimer()
{
    if (m_owner) {
        m_owner->forgetTimer();
        detach();
    }
}

void SensorTimer::fire()
{
    if (m_owner)
        m_owner->poll();
}

void SensorTimer::ownerCancelled()
{
    if (!m_owner)
        return;
    m_owner->forgetTimer();
    detach();
}

void SensorTimer::detach()
{
    // The owner is copied and m_owner cleared first: releaseCounted may drop the last reference,
    // and a later fire, cancellation or destructor must then find no owner.
    SensorObject* owner = m_owner;
    m_owner = nullptr;
    finish();
    releaseCounted(owner);
}

void SensorTimer::ownerDied()
{
    // No releaseCounted here, unlike detach: the owner is already being destroyed, so its count
    // must not be touched.
    m_owner = nullptr;
    finish();
}

} // namespace tvmplus
