// media/stream/netstream/natives/NetStreamPlayOptionsObject.h
//
// NetStreamPlayOptionsObject: the native half of
// vexa.net.NetStreamPlayOptions, a net script object whose values reach a legacy peer as deep copies (a
// stream's play2 converts the options with their slots).
//
// NetStreamPlayOptionsClass: its class object.
#pragma once

#include "gen/platform/NetStreamPlayOptions.h"
#include "net/access/bridge/NetScriptObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

class NetStreamPlayOptionsClass final : public ClassClosure {
public:
    using InstanceType = class NetStreamPlayOptionsObject;
    using ClassClosure::ClassClosure;
};

class NetStreamPlayOptionsObject final : public NetScriptObject {
public:
    NetStreamPlayOptionsObject(VTable* vtable, ScriptObject* delegate)
        : NetScriptObject(vtable, delegate)
    {
        setDeepCopies(true);
    }
    ~NetStreamPlayOptionsObject() override
    {
        releaseFieldOfDying(this, &m_slots.m_streamName);
        releaseFieldOfDying(this, &m_slots.m_oldStreamName);
        releaseFieldOfDying(this, &m_slots.m_transition);
    }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        NetScriptObject::gcTrace(gc, cursor);
        gc->traceObjectPointer(m_slots.m_streamName);
        gc->traceObjectPointer(m_slots.m_oldStreamName);
        gc->traceObjectPointer(m_slots.m_transition);
        return false;
    }

    // The declared fields; their texts are counted references.
    platformlib::NetStreamPlayOptionsSlots m_slots {};
};

} // namespace tvmplus
