// player/display/SObjectLegacyAccessors.cpp: the display properties the
// older script generation reads and writes on a node: cacheAsBitmap,
// blendMode and filters. Content of version 9 and later also marks the node as taken
// over by script.
#include "legacy/objects/LegacyBlendMode.h"
#include "player/core/CorePlayer.h"
#include "player/display/BlendMode.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/FilterListHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"

// Cache and filter requests are kept as separate bits in requestedReasons on the node's own render
// target, with the filter list beside them. The getters cope with a node that has no such target,
// while the cache and filter setters create one. Blend mode takes another path, through
// setBlendMode. A setter called without arguments changes nothing.
bool SObject::getLegacyCacheAsBitmap() const
{
    // Either bit gives true, so a node with filters still reads true after script sets
    // cacheAsBitmap to false, which clears only kCacheAsBitmap.
    return m_ownTarget
        && (m_ownTarget->requestedReasons & (RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters)) != 0;
}

void SObject::setLegacyCacheAsBitmap(CorePlayer* player, const ScriptAtom* args, int argc)
{
    if (argc < 1)
        return;
    RenderTarget* own = ensureOwnTarget(player);
    const bool on = player->valueToBoolean(args[0]);
    // Tests the cache bit alone, unlike the getter: turning caching on for a node that already has
    // filters still counts as a change and redraws.
    const bool was = (own->requestedReasons & RenderTarget::kCacheAsBitmap) != 0;
    if (on) {
        own->requestedReasons |= RenderTarget::kCacheAsBitmap;
        player->raiseCachedSurfaces();
    } else {
        own->requestedReasons &= ~RenderTarget::kCacheAsBitmap;
    }
    if (on != was) {
        invalidate();
        own->stateFlags |= RenderTarget::kTargetChanged;
    }
    // Outside the change test, so assigning the value already held marks the node too.
    if (getContentVersion() >= 9)
        addFlags(kScriptTransform);
}

void SObject::getLegacyBlendMode(CorePlayer* player, ScriptAtom* out) const
{
    // With no name for the code, out keeps what the caller put there.
    if (const char* name = blendModeName(blendMode()))
        out->setString(player, name, getContentVersion());
}

void SObject::setLegacyBlendMode(CorePlayer* player, const ScriptAtom* args, int argc)
{
    if (argc < 1)
        return;
    int code = 0;
    // A value that does not convert leaves the current mode in place, yet the version 9 marking
    // below still happens.
    if (LegacyBlendMode::fromValue(player, args[0], &code) && code != blendMode()) {
        setBlendMode(uint8_t(code));
        invalidate();
        if (rendersThroughOwnSurface())
            addFlags(kRefreshArea);
    }
    if (getContentVersion() >= 9)
        addFlags(kScriptTransform);
}

void SObject::getLegacyFilters(CorePlayer* player, ScriptAtom* out) const
{
    const FilterListHooks* lists = filterListHooks();
    if (lists && lists->toLegacyArray)
        *out = lists->toLegacyArray(m_ownTarget ? m_ownTarget->filters : nullptr, player);
    else
        out->setNewArray(player);
}

void SObject::setLegacyFilters(CorePlayer* player, const ScriptAtom* args, int argc)
{
    const FilterListHooks* lists = filterListHooks();
    // Checked before ensureOwnTarget, so a call that cannot convert its list leaves no new target
    // behind.
    if (argc < 1 || !lists || !lists->fromLegacyArray || !lists->count)
        return;
    RenderTarget* own = ensureOwnTarget(player);
    player->raiseCachedSurfaces();
    if (!own->filters)
        own->filters = lists->create();
    lists->fromLegacyArray(own->filters, args[0]);
    // The count after conversion decides, not the argument: if no filters result, the filter bit
    // goes, but a cacheAsBitmap request stays.
    if (lists->count(own->filters) > 0)
        own->requestedReasons |= RenderTarget::kHasFilters;
    else
        own->requestedReasons &= ~RenderTarget::kHasFilters;
    own->stateFlags |= RenderTarget::kTargetChanged;
    invalidate(kContentChanged);
    if (getContentVersion() >= 9)
        addFlags(kScriptTransform);
    // The node's cached surface keeps its own copies, which it redraws from.
    if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed(); cached && cached->filtersChanged)
        cached->filtersChanged(this, player);
}
