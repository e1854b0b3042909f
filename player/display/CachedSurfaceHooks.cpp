// player/display/CachedSurfaceHooks.cpp
#include "player/display/CachedSurfaceHooks.h"

#include <atomic>

namespace {

// Only the address is kept, so an installed table must outlive every call through it.
std::atomic<const CachedSurfaceHooks*> g_hooks { nullptr };
std::atomic<CachedSurfaceHooks::HitTestStateQuery> g_hitTestStateQuery { nullptr };

} // namespace

void CachedSurfaceHooks::install(const CachedSurfaceHooks* hooks)
{
    // Pairs with the acquire in installed(): a reader that sees the pointer also sees the table's
    // earlier writes.
    g_hooks.store(hooks, std::memory_order_release);
}

const CachedSurfaceHooks* CachedSurfaceHooks::installed()
{
    return g_hooks.load(std::memory_order_acquire);
}

void CachedSurfaceHooks::releaseSubtreeSurfaces(SObject* node)
{
    // Loaded once, so the null tests and the call use the same table.
    const CachedSurfaceHooks* hooks = installed();
    if (node && hooks && hooks->releaseSubtree)
        hooks->releaseSubtree(node);
}

void CachedSurfaceHooks::setHitTestStateQuery(HitTestStateQuery query)
{
    g_hitTestStateQuery.store(query, std::memory_order_release);
}

bool CachedSurfaceHooks::holdsHitTestState(SObject* button)
{
    const HitTestStateQuery query = g_hitTestStateQuery.load(std::memory_order_acquire);
    // A null button gives false without reaching the query.
    return button && query && query(button);
}
