// runtime/workers/player/WorkerDomainObject.h
//
// WorkerDomainObject: the instance of vexa.system.WorkerDomain, which makes
// workers for movies held in byte arrays.
#pragma once

#include "gen/platform/WorkerDomain.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ByteArrayObject;
class WorkerObject;

class WorkerDomainObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // --- Natives --------------------------------------------------------------
    // Null where workers are not supported; TypeError 2007 for a null qmv.
    // The Worker has no isolate once the workers shut down.
    WorkerObject* createWorker(ByteArrayObject* qmv, bool giveAppPrivileges);
    // A new Vector.<Worker>: this VM's Worker for every isolate of its
    // group that runs script (a worker still starting is left out).
    Atom listWorkers();
};

} // namespace tvmplus
