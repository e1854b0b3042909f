// tools/telemetry/script/TraceClass.cpp
#include "tools/telemetry/script/TraceClass.h"

#include "gen/platform/Trace.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace {

constexpr int32_t kFileTarget = 2; // targets below it name the file
constexpr int32_t kNotAFunction = 1508;

using TraceSettings = platformlib::TraceClassSlotsAccess<TraceClass>;

} // namespace

TraceClass::~TraceClass()
{
    releaseFieldOfDying(this, &m_slots.m_listener_);
}

bool TraceClass::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_listener_);
    return false;
}

void TraceClass::setLevel(int32_t level, int32_t target)
{
    TraceSettings settings(this);
    if (target < kFileTarget)
        settings.setFileLevel_(level);
    else
        settings.setListenerLevel_(level);
}

int32_t TraceClass::getLevel(int32_t target)
{
    TraceSettings settings(this);
    return target < kFileTarget ? settings.fileLevel_() : settings.listenerLevel_();
}

void TraceClass::setListener(Atom listener)
{
    TraceSettings settings(this);
    if (atomIsNullOrUndefined(listener)) {
        settings.setListener_(nullptr);
        return;
    }
    auto* function = atomIsObject(listener)
        ? dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(listener))
        : nullptr;
    if (!function)
        toplevel()->throwArgumentErrorName(kNotAFunction, "Function");
    settings.setListener_(function);
}

FunctionObject* TraceClass::getListener()
{
    return TraceSettings(this).listener_();
}

} // namespace tvmplus
