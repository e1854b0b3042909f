// runtime/workers/player/WorkerClass.h
//
// WorkerClass and WorkerDomainClass: the class objects of vexa.system.
// Worker and WorkerDomain. Each keeps its `current` instance from the first
// use of the class in a VM: the Worker of the VM's own isolate, and the one
// WorkerDomain.
#pragma once

#include "gen/platform/Worker.h"
#include "gen/platform/WorkerDomain.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class WorkerDomainObject;
class WorkerObject;

// Workers run where the content's API level is above 48.
bool workersSupported(Toplevel* toplevel);

class WorkerClass final : public ClassClosure {
public:
    explicit WorkerClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    WorkerObject* getCurrent();
    bool getIsSupported();

    platformlib::WorkerClassSlots m_slots {};
};

class WorkerDomainClass final : public ClassClosure {
public:
    explicit WorkerDomainClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    WorkerDomainObject* getCurrent();
    bool getIsSupported();

    platformlib::WorkerDomainClassSlots m_slots {};
};

} // namespace tvmplus
