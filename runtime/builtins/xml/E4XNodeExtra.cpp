// runtime/builtins/xml/E4XNodeExtra.cpp
#include "runtime/builtins/xml/E4XNodeExtra.h"

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

// The new record comes zeroed (AllocZero), so the setters, which store through storeCountedField,
// find null in each field and not garbage.
E4XNodeExtra* E4XNodeExtra::create(VHgc::GC* gc, String* name, Namespace* ns, ScriptObject* notification)
{
    auto* extra = new (gc, kFlags) E4XNodeExtra();
    extra->setName(name);
    extra->setNamespace(ns);
    extra->setNotification(notification);
    return extra;
}

// Gives back the three counted references the setters stored. A counted field added to the record
// needs a line here and one in gcTrace.
E4XNodeExtra::~E4XNodeExtra()
{
    releaseFieldOfDying(this, &m_name);
    releaseFieldOfDying(this, &m_namespace);
    releaseFieldOfDying(this, &m_notification);
}

// Three pointers fit in one step, so the cursor is ignored and the answer is always false.
bool E4XNodeExtra::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_name);
    gc->traceObjectPointer(m_namespace);
    gc->traceObjectPointer(m_notification);
    return false;
}

void E4XNodeExtra::setName(String* name)
{
    storeCountedField(gc(), this, &m_name, name);
}

void E4XNodeExtra::setNamespace(Namespace* ns)
{
    storeCountedField(gc(), this, &m_namespace, ns);
}

void E4XNodeExtra::setNotification(ScriptObject* notification)
{
    storeCountedField(gc(), this, &m_notification, notification);
}

} // namespace tvmplus
