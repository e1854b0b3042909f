// runtime/workers/player/WorkerDomainObject.cpp
#include "runtime/workers/player/WorkerDomainObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/player/WorkerClass.h"
#include "runtime/workers/player/WorkerErrorIds.h"
#include "runtime/workers/player/WorkerObject.h"

namespace tvmplus {

using namespace workererrors;

// Makes workers for script and lists those that run. createWorker makes the script object, gives
// it the bytes, gets an isolate from the caller's aggregate with the caller as parent, and binds
// the two last, when the isolate knows its creator and sandbox; no thread runs until start.
// listWorkers maps the aggregate's running isolates back to this VM's Worker objects.
WorkerObject* WorkerDomainObject::createWorker(ByteArrayObject* qmv, bool giveAppPrivileges)
{
    Toplevel* caller = toplevel();
    if (!workersSupported(caller))
        return nullptr;
    // Tested after support, so a null qmv below the needed API level gives null and not an error.
    if (!qmv)
        caller->throwTypeError(kNullArgument, "qmv");
    Atom receiver[1] = { kNullObjectAtom };
    auto* worker = atomPointer<WorkerObject>(platformlib::Worker_new(caller, 0, receiver));
    // The array itself, not a copy: start copies its bytes.
    worker->setByteCode(qmv);
    WorkerIsolate* own = WorkerIsolate::of(core());
    FixedHeapRef<WorkerIsolate> isolate
        = own ? own->aggregate()->newIsolate(own) : FixedHeapRef<WorkerIsolate>();
    if (!isolate)
        return worker; // the workers shut down: a Worker without isolate
    auto* made = static_cast<PlayerWorkerIsolate*>(isolate.get());
    made->takeCreator(PlayerTvmCore::of(core()), static_cast<PlayerWorkerIsolate*>(own));
    // This is only a request: workerSandboxKind takes the smaller of it and the inherited kind, so
    // giveAppPrivileges cannot lift a worker above what it inherits.
    made->setRequestedSandbox(giveAppPrivileges ? PlayerWorkerIsolate::kApplicationSandbox
                                                : PlayerWorkerIsolate::kLocalWithNetworkSandbox);
    worker->bind(made);
    return worker;
}

Atom WorkerDomainObject::listWorkers()
{
    Toplevel* caller = toplevel();
    Atom elementType = platformlib::Worker_class<WorkerClass>(caller)->toAtom();
    // Vector.<Worker> is made at run time by applying the Worker class to Vector; the one atom
    // passed to construct is the receiver slot, not an argument.
    Atom vectorType = caller->builtinClass(builtinlib::classes::Vector)->applyTypeArgs(1, &elementType);
    Atom none[1] = { kNullObjectAtom };
    auto* list = atomPointer<ScriptObject>(atomPointer<ClassClosure>(vectorType)->construct(0, none));
    WorkerIsolate* own = WorkerIsolate::of(core());
    // Without an isolate there is no aggregate to ask, and the list stays empty.
    if (!own)
        return list->toAtom();
    uint32_t index = 0;
    for (const FixedHeapRef<WorkerIsolate>& isolate : own->aggregate()->runningIsolates())
        list->setUintProperty(index++, WorkerObject::forIsolate(caller, isolate.get())->toAtom());
    return list->toAtom();
}

} // namespace tvmplus
