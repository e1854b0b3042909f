// player/movie/natives/MovieErrorLoaders.cpp
#include "player/movie/natives/MovieErrorLoaders.h"

#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/LoaderObject.h"
#include "player/movie/natives/MovieLoaderInfo.h"
#include "player/movie/natives/UncaughtErrorEventsOnDemand.h"

namespace tvmplus {

// Answers the uncaught-error chain by moving between display nodes and the script objects around
// them. step goes from a node through its thread and movie to the LoaderInfo and its Loader, and
// nodeOf leads from a Loader back to its display node. A missing link on the way gives null or
// false instead of an error.
SObject* MovieErrorLoaders::rootNodeOf(ScriptPlayer* movie)
{
    return movie ? movie->rootObject() : nullptr;
}

void MovieErrorLoaders::step(SObject* node, ScriptObject** loaderInfo, ScriptObject** loader)
{
    *loaderInfo = nullptr;
    *loader = nullptr;
    // Both results are already cleared, so a missing node, thread or movie leaves two nulls. The
    // lookup makes the LoaderInfo if the movie has none yet.
    ScriptThread* thread = node ? node->thread() : nullptr;
    LoaderInfoObject* info = thread ? loaderInfoOfMovie(m_core, thread->movie()) : nullptr;
    if (!info)
        return;
    *loaderInfo = info;
    *loader = info->loaderObject();
}

SObject* MovieErrorLoaders::nodeOf(ScriptObject* loader)
{
    auto* object = dynamic_cast<DisplayObjectObject*>(loader);
    return object ? object->node() : nullptr;
}

bool MovieErrorLoaders::isMovieRoot(SObject* node)
{
    if (!node)
        return false;
    // The flag is enough by itself; the comparison below also finds a root that does not carry it.
    if (node->hasFlag(SObject::kLoadedMovieRoot))
        return true;
    ScriptThread* thread = node->thread();
    ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    return movie && movie->rootObject() == node;
}

EventDispatcherObject* MovieErrorLoaders::uncaughtErrorEvents(ScriptObject* owner, bool create)
{
    if (auto* info = dynamic_cast<LoaderInfoObject*>(owner))
        return create ? uncaughtErrorEventsOf(info->toplevel(), info) : info->_getUncaughtErrorEvents();
    if (auto* loader = dynamic_cast<LoaderObject*>(owner))
        return create ? uncaughtErrorEventsOf(loader->toplevel(), loader) : loader->_getUncaughtErrorEvents();
    return nullptr;
}

} // namespace tvmplus
