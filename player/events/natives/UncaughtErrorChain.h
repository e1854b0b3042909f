// player/events/natives/UncaughtErrorChain.h
//
// The delivery of an UncaughtErrorEvent through the chain of loaders from
// the movie in which an error happened outwards: capture over every
// accessible LoaderInfo and Loader from the outermost in, the erring
// movie's own LoaderInfo at the target, and back out bubbling. Each of
// them owns an UncaughtErrorEvents dispatcher whose "uncaughtError"
// listeners hear the event.
//
// What a LoaderInfo and a Loader are belongs to the loading of movies; it
// answers through Loaders, which the event dispatch of the core holds and
// hands in (PlayerTvmCore::setUncaughtErrorDispatch). Without it no chain
// exists and nothing is delivered.
//
// Invariants:
//  1. Nothing is built while the core counts no "uncaughtError" listener.
//  2. A listener's error is dropped, never reported again.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <vector>

class SObject;
class ScriptPlayer;
class SecurityContext;

namespace tvmplus {

class EventDispatcherObject;
class EventObject;
class PlayerToplevel;
class PlayerTvmCore;
class ScriptObject;

class UncaughtErrorChain {
public:
    class Loaders {
    public:
        virtual ~Loaders() = default;
        // The root node of movie's display tree; null when it has none.
        virtual SObject* rootNodeOf(ScriptPlayer* movie) = 0;
        // The LoaderInfo of node's script object, and the Loader that
        // loaded its movie (nulls where there is none).
        virtual void step(SObject* node, ScriptObject** loaderInfo, ScriptObject** loader) = 0;
        // The node of a Loader (a display object).
        virtual SObject* nodeOf(ScriptObject* loader) = 0;
        // Whether node is the root of a loaded movie.
        virtual bool isMovieRoot(SObject* node) = 0;
        // The UncaughtErrorEvents dispatcher of a LoaderInfo or Loader, made
        // when asked; null when it cannot be made.
        virtual EventDispatcherObject* uncaughtErrorEvents(ScriptObject* owner, bool create) = 0;
    };

    struct Link {
        ScriptObject* loaderInfo = nullptr;
        ScriptObject* loader = nullptr;
    };

    // Builds the event of error and delivers it; true unless a listener
    // prevented the default (or when nothing was delivered).
    static bool dispatchUncaughtErrorEvent(Loaders* loaders, PlayerTvmCore* core, PlayerToplevel* toplevel,
        SecurityContext* context, Atom error, ScriptPlayer* movie);
    static void deliver(Loaders* loaders, SecurityContext* context, EventObject* event, ScriptPlayer* movie);
    // The links from the erring movie's (link 0) outwards; loaderInfo and
    // loader are where the walk starts, target the erring movie's own
    // LoaderInfo (left out of the links, as it hears the target phase).
    static void buildLoaderChain(Loaders* loaders, SecurityContext* context, std::vector<Link>& chain,
        ScriptObject* target, ScriptObject* loaderInfo, ScriptObject* loader);
    // The "uncaughtError" listeners of one UncaughtErrorEvents dispatcher.
    static void invokeListeners(EventDispatcherObject* dispatcher, EventObject* event);
    // The security context of the code that made a dispatcher.
    static SecurityContext* securityContextOf(ScriptObject* object);
};

} // namespace tvmplus
