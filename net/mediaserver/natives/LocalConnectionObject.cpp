// net/mediaserver/natives/LocalConnectionObject.cpp
#include "net/mediaserver/natives/LocalConnectionObject.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

LocalConnectionObject::LocalConnectionObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_client(this)
{
    m_slots.m_stubProperties = kNullObjectAtom;
}

LocalConnectionObject::~LocalConnectionObject()
{
    if (m_record) {
        m_record->owner = nullptr;
        if (--m_record->references == 0)
            delete m_record;
        m_record = nullptr;
    }
    m_pending.clear();
    m_client = nullptr;
    releaseAtomOfDying(this, &m_slots.m_stubProperties);
}

bool LocalConnectionObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    if (m_client != this)
        gc->traceObjectPointer(m_client);
    gc->traceAtom(m_slots.m_stubProperties);
    return false;
}

void LocalConnectionObject::attachRecord(LocalConnectionRecord* record)
{
    if (!record || record == m_record)
        return;
    ++record->references;
    record->owner = this;
    m_record = record;
}

} // namespace tvmplus
