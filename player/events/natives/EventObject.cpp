// player/events/natives/EventObject.cpp
#include "player/events/natives/EventObject.h"

#include "player/core/vm/PlayerToplevel.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

EventObject::EventObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

EventObject::~EventObject()
{
    // These three fields are counted, so each store made through storeCountedField is balanced
    // here. A new counted field needs a line here and one in gcTrace.
    releaseFieldOfDying(this, &m_type);
    releaseFieldOfDying(this, &m_target);
    releaseFieldOfDying(this, &m_currentTarget);
}

bool EventObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_type);
    gc->traceObjectPointer(m_target);
    gc->traceObjectPointer(m_currentTarget);
    return false;
}

void EventObject::ctor(String* type, bool bubbles, bool cancelable)
{
    // The null check comes before any field is written and before the type is interned.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(type, "type");
    // Interning is what lets PriorityGroup::listFor find the listeners of this type by comparing
    // pointers.
    storeCountedField(gc(), this, &m_type, core()->internString(type));
    m_bubbles = bubbles;
    m_cancelable = cancelable;
}

void EventObject::setTarget(ScriptObject* target)
{
    // A plain assignment would skip the counting that the destructor relies on.
    storeCountedField(gc(), this, &m_target, target);
}

void EventObject::setCurrentTarget(ScriptObject* target)
{
    storeCountedField(gc(), this, &m_currentTarget, target);
}

} // namespace tvmplus
