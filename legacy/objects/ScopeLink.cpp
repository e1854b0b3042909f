// legacy/objects/ScopeLink.cpp
#include "legacy/objects/ScopeLink.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"

using VHgc::GC;

// Builds, searches and takes down the linked scopes of a call. make puts a link in front of a
// chain, findClip walks from the newest link outward, and the destructor gives back what make
// took. length stops counting at 1048576, so even a chain that loops ends the walk.
int ScopeLink::length(const ScopeLink* link)
{
    int n = 0;
    for (; link && n < 1 << 20; link = link->m_next)
        ++n;
    return n;
}

ScopeLink* ScopeLink::make(
    LegacyScriptObject* object, ScopeLink* next, void* withTarget, uint64_t holdsReference)
{
    // 1. A scope chain grows only so long.
    if (next && length(next) >= kMaxLinks)
        return next;
    // 2. Retain the object unless a reference is held already, and link its handle ahead.
    if (holdsReference == 0)
        retainObject(object);
    ScriptObjectHandle* handle = object->getHandle();
    auto* link = new (GC::getGC(object), VHgc::AllocCounted | VHgc::AllocZero)
        ScopeLink(handle, withTarget, holdsReference);
    GC::getGC(link)->writeBarrierRC(link, &link->m_next, next);
    return link;
}

ScriptThread* ScopeLink::findClip(ScopeLink* link)
{
    // A link whose handle is empty or no longer resolves to an object is passed over, and the
    // search goes on outward.
    for (; link; link = link->m_next) {
        LegacyScriptObject* object = link->m_object ? link->m_object->getObject(false) : nullptr;
        ScriptThread* thread = object ? object->getScriptThread() : nullptr;
        if (thread && object->player()->clipLevel(thread) != 15999)
            return thread;
    }
    return nullptr;
}

ScopeLink::~ScopeLink()
{
    // Mirrors make: only a link made with holdsReference 0 retained the object. dyingMayTouch is
    // asked about the handle before it is read, and about the object before its count is lowered.
    if (m_holdsReference == 0 && m_object && dyingMayTouch(this, m_object)) {
        LegacyScriptObject* object = m_object->weakObject();
        if (object && dyingMayTouch(this, object))
            object->decrementRef();
    }
    m_object = nullptr;
    releasePointerOfDying(this, m_next);
}
