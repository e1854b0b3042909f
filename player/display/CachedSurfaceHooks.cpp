// player/display/CachedSurfaceHooks.cpp
#include "player/display/CachedSurfaceHooks.h"

#include <atomic>

namespace {

std::atomic<const CachedSurfaceHooks*> g_hooks { nullptr };

} // namespace

void CachedSurfaceHooks::install(const CachedSurfaceHooks* hooks)
{
    g_hooks.store(hooks, std::memory_order_release);
}

const CachedSurfaceHooks* CachedSurfaceHooks::installed()
{
    return g_hooks.load(std::memory_order_acquire);
}
