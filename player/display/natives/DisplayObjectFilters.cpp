// player/display/natives/DisplayObjectFilters.cpp: a display object's
// filters. The node keeps clones of the records on its own render target,
// so a filter object changed after the assignment changes nothing until
// filters is assigned again; reading gives new filter objects.
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/FilterListHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayFilterHooks.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/builtins/classes/ArrayClass.h"

namespace tvmplus {

namespace {

DisplayFilterHooks g_hooks;

} // namespace

void setDisplayFilterHooks(const DisplayFilterHooks& hooks)
{
    g_hooks = hooks;
}

const DisplayFilterHooks& displayFilterHooks()
{
    return g_hooks;
}

ArrayObject* DisplayObjectObject::getFilters()
{
    RenderTarget* target = m_node ? m_node->ownTarget() : nullptr;
    const FilterList* list = target ? target->filters : nullptr;
    if (!g_hooks.toArray)
        return arrayClassOf(toplevel())->newArray(0);
    return g_hooks.toArray(playerToplevel(), list);
}

// The whole array is converted before the node's list changes, so an
// element that is refused leaves the node's filters as they were.
void DisplayObjectObject::setFilters(ArrayObject* value)
{
    const FilterListHooks* lists = filterListHooks();
    if (!g_hooks.fromArray || !lists)
        return;
    FilterList* list = g_hooks.fromArray(playerToplevel(), value);
    const bool hasFilters = g_hooks.count(list) > 0;
    RenderTarget* target = !m_node ? nullptr
        : hasFilters               ? m_node->ensureOwnTarget(corePlayer())
                                   : m_node->ownTarget();
    if (!target) {
        lists->destroy(list);
        return;
    }
    if (target->filters)
        lists->destroy(target->filters);
    target->filters = list;
    if (hasFilters)
        target->requestedReasons |= RenderTarget::kHasFilters;
    else
        target->requestedReasons &= ~RenderTarget::kHasFilters;
    target->stateFlags |= RenderTarget::kTargetChanged;
    m_node->invalidate(SObject::kContentChanged);
    m_node->addFlags(SObject::kScriptTransform);
    // The node's cached surface keeps its own copies, which it redraws from.
    if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed(); cached && cached->filtersChanged)
        cached->filtersChanged(m_node, corePlayer());
}

} // namespace tvmplus
