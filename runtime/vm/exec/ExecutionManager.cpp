// runtime/vm/exec/ExecutionManager.cpp
#include "runtime/vm/exec/ExecutionManager.h"

namespace tvmplus {

namespace {
class NoExecutionManager final : public ExecutionManager {};
NoExecutionManager gNoManager;
ExecutionManager* gManager = &gNoManager;
} // namespace

ExecutionManager* ExecutionManager::current()
{
    return gManager;
}

ExecutionManager* ExecutionManager::install(ExecutionManager* manager)
{
    ExecutionManager* previous = gManager == &gNoManager ? nullptr : gManager;
    gManager = manager ? manager : &gNoManager;
    return previous;
}

} // namespace tvmplus
