// runtime/vm/exec/ExecutionManager.cpp
#include "runtime/vm/exec/ExecutionManager.h"

#include "runtime/vm/exec/ExecutionPolicy.h"

namespace tvmplus {

namespace {
ExecutionPolicy gPolicy;
ExecutionManager* gManager = &gPolicy;
} // namespace

ExecutionManager* ExecutionManager::current()
{
    return gManager;
}

ExecutionManager* ExecutionManager::install(ExecutionManager* manager)
{
    ExecutionManager* previous = gManager == &gPolicy ? nullptr : gManager;
    gManager = manager ? manager : &gPolicy;
    return previous;
}

} // namespace tvmplus
