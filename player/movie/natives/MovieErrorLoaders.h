// player/movie/natives/MovieErrorLoaders.h
//
// MovieErrorLoaders: what the uncaught-error chain asks of loaded movies,
// answered by the real Loader and LoaderInfo objects: a movie's root node,
// the LoaderInfo of a node's movie and the Loader that loaded it, a
// Loader's node, which nodes are movie roots, and the UncaughtErrorEvents
// object each of them owns.
#pragma once

#include "player/events/natives/UncaughtErrorChain.h"

namespace tvmplus {

class PlayerTvmCore;

class MovieErrorLoaders final : public UncaughtErrorChain::Loaders {
public:
    explicit MovieErrorLoaders(PlayerTvmCore* core)
        : m_core(core)
    {
    }

    SObject* rootNodeOf(ScriptPlayer* movie) override;
    void step(SObject* node, ScriptObject** loaderInfo, ScriptObject** loader) override;
    SObject* nodeOf(ScriptObject* loader) override;
    bool isMovieRoot(SObject* node) override;
    EventDispatcherObject* uncaughtErrorEvents(ScriptObject* owner, bool create) override;

private:
    PlayerTvmCore* m_core;
};

} // namespace tvmplus
