// player/core/vm/StageHooks.cpp
#include "player/core/vm/StageHooks.h"

#include <atomic>

namespace tvmplus {

namespace {
std::atomic<const StageHooks*> g_stageHooks { nullptr };
}

void registerStageHooks(const StageHooks* hooks)
{
    // The release store pairs with the acquire load in registeredStageHooks: a thread that sees
    // the pointer also sees the filled record.
    g_stageHooks.store(hooks, std::memory_order_release);
}

const StageHooks* registeredStageHooks()
{
    return g_stageHooks.load(std::memory_order_acquire);
}

} // namespace tvmplus
