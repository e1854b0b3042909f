// player/sensors/natives/SensorObject.cpp: what the three sensor classes
// share: registration with the source, the poll timer and its tick, the
// interval request, the muted query, the sources' notifications, and the
// class objects' construction check.
#include "player/sensors/natives/SensorObjects.h"

#include "gen/platform/Accelerometer.h"
#include "gen/platform/DeviceRotation.h"
#include "gen/platform/Geolocation.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/sensors/AccelerometerEventSource.h"
#include "player/sensors/DeviceServices.h"
#include "player/sensors/GeolocationEventSource.h"
#include "player/sensors/SensorEventSource.h"
#include "player/sensors/natives/SensorTimer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cstring>

namespace tvmplus {

namespace {

constexpr int32_t kInvalidArgument = 1508;
constexpr int32_t kApplicationSandboxOnly = 3205;
constexpr int32_t kSecurityErrorClass = 22; // builtin SecurityError

bool isType(String* type, const char* name)
{
    return type && type->equalsLatin1(name);
}

// interval truncated to an unsigned 32-bit integer: above 4294967295
// saturates, NaN gives 0.
double truncatedInterval(double interval)
{
    if (!(interval > 0))
        return 0;
    return interval >= 4294967295.0 ? 4294967295.0 : double(uint32_t(interval));
}

} // namespace

SensorObject::SensorObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    setRequestedInterval(kInitialInterval);
    gc()->writeBarrier(this, &m_codeContext, core()->currentCodeContext());
}

SensorObject::~SensorObject()
{
    if (m_timer)
        m_timer->ownerDied();
    m_timer = nullptr;
    if (m_source)
        m_source->removeListener(this);
    m_source = nullptr;
    m_codeContext = nullptr;
}

bool SensorObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_codeContext);
    return false;
}

DeviceServices* SensorObject::hub() const
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    return player && player->globals() ? player->globals()->deviceServices() : nullptr;
}

CorePlayer* SensorObject::corePlayer() const
{
    return PlayerTvmCore::of(core())->player();
}

String* SensorObject::text(const char* latin1)
{
    return core()->internStringLatin1(latin1);
}

template <class Work> void SensorObject::inCodeContext(Work&& work)
{
    if (!m_codeContext) {
        work();
        return;
    }
    CodeContextFrameGuard frame(core(), m_codeContext);
    work();
}

// --- Natives -----------------------------------------------------------------------------

bool SensorObject::mutedNow()
{
    SensorEventSource* source = m_source ? m_source : findSource();
    return !source || source->isMuted();
}

void SensorObject::requestUpdateInterval(double interval)
{
    // 1. NaN is not refused.
    if (interval < 0)
        toplevel()->throwArgumentErrorName(kInvalidArgument, "interval");
    // 2. The interval is truncated and held at the player's minimum.
    const double minimum = double(corePlayer() ? corePlayer()->minimumSensorInterval() : 0);
    const double truncated = truncatedInterval(interval);
    setRequestedInterval(truncated > minimum ? truncated : minimum);
    // 3. A running timer restarts at the new interval.
    if (m_timer)
        stopTimer();
    if (m_updateListeners > 0)
        startTimer();
    // 4. The source recomputes the interval it reads at.
    if (m_source)
        m_source->recomputeInterval();
}

// --- Listener hooks ------------------------------------------------------------------------

void SensorObject::listenerAdded(String* type)
{
    // 1. Whether this is the first update listener.
    const bool firstUpdate = isType(type, "update") && m_updateListeners == 0;
    // 2. The first listener joins the sensor's source.
    if (!m_source) {
        if (SensorEventSource* source = findSource()) {
            source->addListener(this, isType(type, "permissionStatus") ? "permissionStatus" : nullptr);
            m_source = source;
        }
    }
    // 3. Count status and update listeners.
    if (isType(type, "status"))
        ++m_statusListeners;
    else if (isType(type, "update"))
        ++m_updateListeners;
    // 4. The first update listener starts the timer.
    if (firstUpdate)
        startTimer();
}

void SensorObject::listenerRemoved(String* type)
{
    // 5. Uncount the listener; the last update listener stops the timer.
    if (!m_source)
        return;
    const bool counted = isType(type, "status") || isType(type, "update");
    if (isType(type, "status")) {
        --m_statusListeners;
    } else if (isType(type, "update")) {
        if (--m_updateListeners == 0)
            stopTimer();
    }
    // 6. With no listener left, leave the source.
    if (counted && m_statusListeners <= 0 && m_updateListeners <= 0)
        leaveSource();
}

void SensorObject::leaveSource()
{
    SensorEventSource* source = m_source;
    m_source = nullptr;
    // The source may be deleted by this call.
    source->removeListener(this);
}

// --- Poll timer ------------------------------------------------------------------------------

void SensorObject::startTimer()
{
    CorePlayer* player = corePlayer();
    IntervalMgr* timers = player ? player->intervals() : nullptr;
    if (!timers)
        return;
    auto* timer = new SensorTimer(this, player, requestedInterval());
    m_timer = timer;
    int32_t id = 0;
    if (!timers->addTimer(timer, id)) // the timer is deleted
        m_timer = nullptr;
}

void SensorObject::stopTimer()
{
    if (!m_timer)
        return;
    m_timer->detach();
    m_timer = nullptr;
}

void SensorObject::poll()
{
    // 1. Nothing to read without a source.
    SensorEventSource* source = m_source;
    if (!source)
        return;
    const SensorEventInfo& reading = source->reading();
    // 2. A NaN timestamp never passes.
    const double raw = reading.timestamp;
    if (!(raw > m_lastTimestamp))
        return;
    // 3. Withheld, and offered again on the next tick.
    if (source->isMuted() || m_updateListeners == 0)
        return;
    // 4. The reading is taken.
    m_lastTimestamp = raw;
    // 5. The sensor's time becomes script-clock time, from the first reading on.
    double timestamp;
    if (m_firstReading) {
        m_firstReading = false;
        m_baseScriptTime = double(static_cast<PlayerToplevel*>(toplevel())->elapsedMillis());
        m_baseSensorTime = raw;
        timestamp = m_baseScriptTime;
    } else {
        timestamp = m_baseScriptTime + (raw - m_baseSensorTime);
    }
    // 6. The event carries the script-clock time; the source's reading is
    // never written, so a handler that removes the last listener (and so
    // deletes the source) leaves nothing to write into afterwards.
    inCodeContext([&] { dispatchReading(reading, timestamp); });
}

// --- What the sources call -----------------------------------------------------------------

void SensorObject::dispatchStatus(bool muted)
{
    dispatchStatusEvent(text("status"), false, false, text(statusCode(muted)), text("status"));
}

void SensorObject::dispatchPermissionStatus(const char* status)
{
    ::SensorObject::dispatchPermissionStatus(status);
    dispatchPermissionEvent(text("permissionStatus"), false, false, text(status));
}

void SensorObject::holdDuringNotification(bool hold)
{
    if (hold) {
        if (m_holds++ == 0) {
            m_held = this;
            m_holdRoot = std::make_unique<VHgc::GCRoot>(gc(), &m_held, sizeof m_held);
            retainCounted(this);
        }
        return;
    }
    if (m_holds <= 0 || --m_holds > 0)
        return;
    m_holdRoot.reset();
    m_held = nullptr;
    // May free the object: the last thing done here.
    releaseCounted(this);
}

void SensorObject::sourceDeleted(SensorEventSource* source)
{
    if (source != m_source)
        return;
    // The poll timer stays, polling nothing, until the listeners go.
    m_source = nullptr;
}

// --- Class objects ---------------------------------------------------------------------------

template <class Instance> DeviceServices* SensorClass<Instance>::hub()
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    return player && player->globals() ? player->globals()->deviceServices() : nullptr;
}

template <class Instance> void SensorClass<Instance>::requireApplicationSandbox(ScriptObject* classObject)
{
    auto* toplevel = static_cast<PlayerToplevel*>(classObject->toplevel());
    SecurityContext* context = toplevel->currentSecurityContext();
    if (!context || !context->isApplicationSandbox())
        toplevel->raiseBuiltinError(kSecurityErrorClass, kApplicationSandboxOnly);
}

template <class Instance>
ScriptObject* SensorClass<Instance>::createCheckedInstance(ScriptObject* classObject)
{
    requireApplicationSandbox(classObject);
    return ClassClosure::createNativeInstance<Instance>(classObject);
}

ClassClosure* AccelerometerClass::createClassObject(VTable* cvtable)
{
    ClassClosure* made = createNative<AccelerometerClass>(cvtable, createCheckedInstance);
    made->createPrototype();
    return made;
}

bool AccelerometerClass::getIsSupported()
{
    DeviceServices* services = hub();
    return services && services->accelerometerSupported();
}

ClassClosure* DeviceRotationClass::createClassObject(VTable* cvtable)
{
    ClassClosure* made = createNative<DeviceRotationClass>(cvtable, createCheckedInstance);
    made->createPrototype();
    return made;
}

bool DeviceRotationClass::getIsSupported()
{
    DeviceServices* services = hub();
    return services && services->deviceRotationSupported();
}

ClassClosure* GeolocationClass::createClassObject(VTable* cvtable)
{
    ClassClosure* made = createNative<GeolocationClass>(cvtable, createCheckedInstance);
    made->createPrototype();
    return made;
}

bool GeolocationClass::getIsSupported()
{
    DeviceServices* services = hub();
    return services && services->geolocationSupported();
}

} // namespace tvmplus
