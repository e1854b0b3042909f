// runtime/vm/exec/ExecutionManager.cpp
#include "runtime/vm/exec/ExecutionManager.h"

#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionPolicy.h"

namespace tvmplus {

namespace {
// Picks the manager that decides how methods run: one installed process-wide wins over a core's
// own, and gPolicy is the fallback. gManager points at gPolicy while nothing else is installed, so
// comparing the two shows whether an override is in force.
ExecutionPolicy gPolicy;
ExecutionManager* gManager = &gPolicy;
} // namespace

ExecutionManager* ExecutionManager::of(const TvmCore* core)
{
    if (gManager != &gPolicy || !core || !core->execMgr())
        return gManager;
    return core->execMgr();
}

ExecutionManager* ExecutionManager::forObject(const void* collected)
{
    if (gManager != &gPolicy)
        return gManager;
    return of(TvmCore::fromGC(VHgc::GC::getGC(collected)));
}

ExecutionManager* ExecutionManager::current()
{
    return gManager;
}

ExecutionManager* ExecutionManager::install(ExecutionManager* manager)
{
    // The default is reported as null, so handing the result back to install restores it.
    ExecutionManager* previous = gManager == &gPolicy ? nullptr : gManager;
    gManager = manager ? manager : &gPolicy;
    // Inline caches may have chosen the policy's own call path.
    lookup_epoch::advance();
    return previous;
}

} // namespace tvmplus
