// player/display/SObject.cpp
#include "player/display/SObject.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

SObject* SObject::create(VHgc::GC* gc, CharacterDefinition* character)
{
    return new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced)
        SObject(character);
}

SObject::~SObject()
{
    tvmplus::releaseFieldOfDying(this, &m_name);
    tvmplus::releaseFieldOfDying(this, &m_scriptObject);
}

bool SObject::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_parent);
    gc->traceObjectPointer(m_nextSibling);
    gc->traceObjectPointer(m_firstChild);
    gc->traceObjectPointer(m_name);
    gc->traceObjectPointer(m_scriptObject);
    return false;
}

void SObject::appendChild(SObject* child)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    SObject** link = &m_firstChild;
    SObject* owner = this;
    while (*link) {
        owner = *link;
        link = &(*link)->m_nextSibling;
    }
    gc->writeBarrier(owner, link, child);
    gc->writeBarrier(child, &child->m_parent, this);
}

void SObject::setName(tvmplus::String* name)
{
    if (name)
        tvmplus::retainCounted(name);
    tvmplus::releaseCounted(m_name);
    VHgc::GC::getGC(this)->writeBarrier(this, &m_name, name);
}

void SObject::setScriptObject(tvmplus::ScriptObject* object)
{
    if (object)
        tvmplus::retainCounted(object);
    tvmplus::releaseCounted(m_scriptObject);
    VHgc::GC::getGC(this)->writeBarrier(this, &m_scriptObject, object);
}
