// runtime/workers/player/WorkerClass.cpp
#include "runtime/workers/player/WorkerClass.h"

#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/player/WorkerDomainObject.h"
#include "runtime/workers/player/WorkerObject.h"

namespace tvmplus {

namespace {

// Answers `current` and `isSupported` for the two classes. `current` is made on the first read and
// kept in the class's slot, so later reads give the same object; it does not ask whether workers
// are supported. Support depends on the core's default API version alone: 48 is refused, 49
// accepted.
constexpr int32_t kFirstWorkerApiLevel = 49;

} // namespace

bool workersSupported(Toplevel* toplevel)
{
    return toplevel->core()->getDefaultApiVersion() >= kFirstWorkerApiLevel;
}

WorkerObject* WorkerClass::getCurrent()
{
    platformlib::WorkerClassSlotsAccess<> slots(this);
    if (!slots.current_()) {
        // A core without an isolate still gets a Worker, but an unbound one: its state reads as
        // aborted and start returns without doing anything.
        WorkerIsolate* own = WorkerIsolate::of(core());
        WorkerObject* current = nullptr;
        if (own) {
            // Going through forIsolate keeps this the same object that listWorkers or a transfer
            // gives for the isolate.
            current = WorkerObject::forIsolate(toplevel(), own);
        } else {
            Atom receiver[1] = { kNullObjectAtom };
            current = atomPointer<WorkerObject>(platformlib::Worker_new(toplevel(), 0, receiver));
        }
        slots.setCurrent_(current);
    }
    return slots.current_();
}

bool WorkerClass::getIsSupported()
{
    return workersSupported(toplevel());
}

WorkerDomainObject* WorkerDomainClass::getCurrent()
{
    platformlib::WorkerDomainClassSlotsAccess<> slots(this);
    if (!slots.current_()) {
        Atom receiver[1] = { kNullObjectAtom };
        slots.setCurrent_(
            atomPointer<WorkerDomainObject>(platformlib::WorkerDomain_new(toplevel(), 0, receiver)));
    }
    return slots.current_();
}

bool WorkerDomainClass::getIsSupported()
{
    return workersSupported(toplevel());
}

} // namespace tvmplus
