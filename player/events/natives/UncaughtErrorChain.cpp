// player/events/natives/UncaughtErrorChain.cpp
#include "player/events/natives/UncaughtErrorChain.h"

#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/ScriptRunStart.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/TimingJitterCalls.h"
#include "runtime/workers/VMSafepointScope.h"

namespace tvmplus {

// Carries one uncaught error outwards from the movie it happened in. dispatchUncaughtErrorEvent
// makes the event and passes it to deliver, which has buildLoaderChain collect the links innermost
// first, then walks them backwards to capture, visits the target and walks them forwards to
// bubble. At an owner that has a dispatcher, invokeListeners runs the listeners registered there.
// The event object is the state these steps share: its phase and current target are set before
// listeners run, and the stop flags that listeners leave on it decide whether the walk goes on.
SecurityContext* UncaughtErrorChain::securityContextOf(ScriptObject* object)
{
    EventDispatcherObject* dispatcher = EventDispatcherObject::of(object);
    auto* context = dispatcher ? static_cast<PlayerCodeContext*>(dispatcher->getCodeContext()) : nullptr;
    return context ? context->securityContext() : nullptr;
}

bool UncaughtErrorChain::dispatchUncaughtErrorEvent(Loaders* loaders, PlayerTvmCore* core,
    PlayerToplevel* toplevel, SecurityContext* context, Atom error, ScriptPlayer* movie)
{
    if (!core || !toplevel || !context || !core->hasUncaughtErrorListeners())
        return true;
    ClassClosure* type = toplevel->platformClass(kUncaughtErrorEventClass);
    if (!type)
        return true;
    // The first slot is the class itself as receiver, so construct is told 4 arguments though the
    // array holds 5. The event must be cancelable, or a listener's preventDefault would have no
    // effect on the answer below.
    Atom argv[5] = { type->toAtom(), core->constantString(kUncaughtErrorType)->toAtom(), kTrueAtom, kTrueAtom,
        atomIsNullOrUndefined(error) ? kNullObjectAtom : error };
    const Atom made = type->construct(4, argv);
    auto* event = dynamic_cast<EventObject*>(atomPointer<ScriptObject>(made));
    if (!event)
        return true;
    deliver(loaders, context, event, movie);
    return !event->isDefaultPrevented();
}

void UncaughtErrorChain::buildLoaderChain(Loaders* loaders, SecurityContext* context,
    std::vector<Link>& chain, ScriptObject* target, ScriptObject* loaderInfo, ScriptObject* loader)
{
    // Bounded by the depth of nested movies; a loop in what the loaders
    // answer must not hang the report.
    for (size_t guard = 0; loaderInfo && loader && guard < 4096; ++guard) {
        SecurityContext* infoContext = securityContextOf(loaderInfo);
        SecurityContext* loaderContext = securityContextOf(loader);
        // Access is asked from the owner's side: its context must reach the one the error is
        // delivered for, and an owner without a context counts as unreachable. Each half is judged
        // alone, so a link may keep its Loader and lose its LoaderInfo.
        if (!loaderContext || !loaderContext->canAccess(context))
            loader = nullptr;
        if (!infoContext || !infoContext->canAccess(context))
            loaderInfo = nullptr;
        // The target is blanked here instead of dropping the link, because its Loader must still
        // be visited: for a target T loaded by L, link 0 is { null, L }.
        chain.push_back({ loaderInfo == target ? nullptr : loaderInfo, loader });
        // An unreachable Loader ends the walk, so the movies further out do not hear the error
        // either.
        if (!loader)
            return;
        SObject* node = loaders->nodeOf(loader);
        while (node && !loaders->isMovieRoot(node))
            node = node->parent();
        // Cleared so that a Loader outside any movie ends the loop through its condition instead
        // of pushing the same link again.
        loaderInfo = nullptr;
        loader = nullptr;
        if (node)
            loaders->step(node, &loaderInfo, &loader);
    }
}

void UncaughtErrorChain::deliver(
    Loaders* loaders, SecurityContext* context, EventObject* event, ScriptPlayer* movie)
{
    if (!loaders || !context || !event)
        return;
    // Without a root, target and loader stay null, the chain stays empty and no listener runs. A
    // movie that no Loader loaded also gets an empty chain, but its target phase still runs.
    SObject* root = loaders->rootNodeOf(movie);
    ScriptObject* target = nullptr;
    ScriptObject* loader = nullptr;
    if (root)
        loaders->step(root, &target, &loader);
    std::vector<Link> chain;
    buildLoaderChain(loaders, context, chain, target, target, loader);
    // The event is kept by the stack while listeners run.
    event->setTarget(target);
    event->setEventPhase(EventObject::kCapturing);
    // One owner of the chain: its UncaughtErrorEvents hear the event; true
    // when the propagation ends at once.
    auto visit = [&](ScriptObject* owner) {
        if (!owner)
            return false;
        event->setCurrentTarget(owner);
        // Asks with create false: an owner that has no dispatcher yet cannot have listeners, so
        // none is made for it.
        if (EventDispatcherObject* events = loaders->uncaughtErrorEvents(owner, false))
            invokeListeners(events, event);
        return event->immediatePropagationStopped();
    };
    // Counts down without wrapping the unsigned index: 3 links are visited as 2, 1, 0. Only the
    // links are reversed; within one, the LoaderInfo comes before the Loader in both directions.
    for (size_t i = chain.size(); i-- > 0;) {
        if (visit(chain[i].loaderInfo) || visit(chain[i].loader))
            return;
        // Tested after both halves, so a plain stop made at the LoaderInfo still lets the Loader
        // of the same link hear the event. Returning here skips the target and bubbling too.
        if (event->propagationStopped())
            return;
    }
    event->setEventPhase(EventObject::kAtTarget);
    event->setCurrentTarget(target);
    if (target)
        if (EventDispatcherObject* events = loaders->uncaughtErrorEvents(target, false))
            invokeListeners(events, event);
    if (event->isStopped())
        return;
    event->setEventPhase(EventObject::kBubbling);
    for (const Link& link : chain) {
        if (visit(link.loaderInfo) || visit(link.loader))
            return;
        if (event->propagationStopped())
            return;
    }
}

void UncaughtErrorChain::invokeListeners(EventDispatcherObject* dispatcher, EventObject* event)
{
    auto* core = PlayerTvmCore::of(dispatcher->core());
    const bool capture = event->getEventPhase() == EventObject::kCapturing;
    String* type = core->constantString(kUncaughtErrorType);
    // Held by value, so listeners may add or empty groups during the loop. A group's list is
    // looked up only when its turn comes: a listener of priority 10 that removes one of priority 0
    // keeps it from running, but removing a later one of priority 10 does not.
    const std::vector<int32_t> priorities = dispatcher->listenerPriorities(capture);
    if (priorities.empty())
        return;
    VHgc::TelemetrySpan span(core->gc()->telemetry(), ".tx.eventdispatcheruncaughterror");
    // Every group of the phase, highest priority first, each from a
    // snapshot; no Stage filter and no check for a dropped table here.
    for (int32_t priority : priorities) {
        ListenerList* list = dispatcher->getListenerList(type, capture, priority, false);
        if (!list || list->entries.empty())
            continue;
        AtomList functions(core->gc(), uint32_t(list->entries.size()));
        for (const ListenerEntry& entry : list->entries) {
            FunctionObject* function = entry.live();
            functions.add(function ? function->toAtom() : kNullObjectAtom);
        }
        for (uint32_t i = 0; i < functions.length(); ++i) {
            const Atom function = functions.get(i);
            if (!atomIsNullOrUndefined(function)) {
                noteScriptRunStart(core);
                VMSafepointScope safepoint(core);
                // A listener's own error is dropped: no second report.
                runCatchingErrors(core, [&] {
                    Atom argv[2] = { kNullObjectAtom, event->toAtom() };
                    callWithTimingJitter(dispatcher->toplevel(), function, 1, argv);
                });
            }
            if (event->immediatePropagationStopped())
                return;
        }
    }
}

} // namespace tvmplus
