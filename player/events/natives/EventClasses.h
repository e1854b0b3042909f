// player/events/natives/EventClasses.h
//
// The class objects of Event and EventDispatcher. Event's holds the 57
// type constants as static slots; the class objects of its subclasses
// derive from EventClassBase instead, so that they do not carry them.
// EventDispatcher's is the base of every dispatching class's class object.
#pragma once

#include "gen/platform/Event.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class EventDispatcherObject;
class EventObject;

class EventClassBase : public ClassClosure {
public:
    explicit EventClassBase(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class EventClass final : public EventClassBase {
public:
    using SubclassBase = EventClassBase;
    using InstanceType = EventObject;
    explicit EventClass(VTable* cvtable)
        : EventClassBase(cvtable)
    {
    }
    platformlib::EventClassSlots m_slots {};
};

class EventDispatcherClass : public ClassClosure {
public:
    using InstanceType = EventDispatcherObject;
    explicit EventDispatcherClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
