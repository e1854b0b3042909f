// player/xml/document/XMLNodeObject.cpp
#include "player/xml/document/XMLNodeObject.h"

#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

XMLNodeObject::XMLNodeObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
    m_slots.m_attributes_ = kNullObjectAtom;
}

XMLNodeObject::~XMLNodeObject()
{
    releaseFieldOfDying(this, &m_slots.m_previousSibling);
    releaseFieldOfDying(this, &m_slots.m_nextSibling);
    releaseFieldOfDying(this, &m_slots.m_parentNode);
    releaseFieldOfDying(this, &m_slots.m_firstChild);
    releaseFieldOfDying(this, &m_slots.m_lastChild);
    releaseFieldOfDying(this, &m_slots.m_childNodes_);
    releaseAtomOfDying(this, &m_slots.m_attributes_);
    releaseFieldOfDying(this, &m_slots.m_nodeName);
    releaseFieldOfDying(this, &m_slots.m_nodeValue);
}

bool XMLNodeObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_previousSibling);
    gc->traceObjectPointer(m_slots.m_nextSibling);
    gc->traceObjectPointer(m_slots.m_parentNode);
    gc->traceObjectPointer(m_slots.m_firstChild);
    gc->traceObjectPointer(m_slots.m_lastChild);
    gc->traceObjectPointer(m_slots.m_childNodes_);
    gc->traceAtom(m_slots.m_attributes_);
    gc->traceObjectPointer(m_slots.m_nodeName);
    gc->traceObjectPointer(m_slots.m_nodeValue);
    return false;
}

} // namespace tvmplus
