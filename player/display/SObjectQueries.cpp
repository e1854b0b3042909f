// player/display/SObjectQueries.cpp: what a node answers about its place in
// the tree: whether another node is on its chain, the toplevel of the movie
// that owns it, and the backward-seek rebuild in force for it.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/PlayerRebuilds.h"
#include "player/display/SObject.h"
#include "player/display/SObjectScriptQueries.h"
#include "player/movie/ScriptThread.h"

namespace {

// The player that keeps the rebuild stack node's placements push onto: its
// display list's, else that of the first timeline up its chain.
CorePlayer* playerOf(const SObject* node)
{
    if (DisplayList* list = node->displayList())
        return list->player();
    for (const SObject* at = node; at; at = at->parent())
        if (at->thread())
            return at->thread()->player();
    return nullptr;
}

} // namespace

bool SObject::isSelfOrAncestor(
    const SObject* node, const ScanlineRasterizer* /*raster*/, const SObject* target)
{
    if (!target)
        return false;
    for (const SObject* at = node; at; at = at->parent())
        if (at == target)
            return true;
    // The raster's own node and its chain would count too, but a raster
    // keeps no node of its own (it draws for a render target or a surface).
    return false;
}

tvmplus::PlayerToplevel* SObject::getToplevelForNode(const SObject* node)
{
    for (const SObject* at = node; at; at = at->parent()) {
        if (!at->thread())
            continue;
        ScriptPlayer* movie = at->thread()->movie();
        const SObjectScriptQueries* queries = sobjectScriptQueries();
        return movie && queries && queries->toplevelOf ? queries->toplevelOf(movie) : nullptr;
    }
    return nullptr;
}

const RebuildRecord* SObject::currentRebuild(const SObject* node)
{
    CorePlayer* player = node ? playerOf(node) : nullptr;
    return player ? player->rebuilds().currentRebuild() : nullptr;
}
