// player/events/natives/EventDispatcherDispatch.cpp: delivery of an event
// to the listeners of one dispatcher, and along a display object's
// propagation path; the report of an error event nobody heard.
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/events/natives/ScriptRunStart.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/TimingJitterCalls.h"
#include "runtime/workers/VMSafepointScope.h"

#include <optional>

namespace tvmplus {

namespace {

// Delivers an event to the listeners of one dispatcher, or through the capture, target and bubble
// phases along a display object's ancestors. dispatchEventFunction interns the type and asks
// isListenedAlongPath, which also fills the path for a display object; the same path then goes to
// dispatchAlongPath, which calls invokeListeners at each stop. The event carries the state between
// these steps: its phase and current target are set before the listeners run, and its stop flags
// are read afterwards. An event without listeners goes to reportUnhandledEvent instead.
SecurityContext* securityContextOf(ScriptObject* object)
{
    EventDispatcherObject* dispatcher = EventDispatcherObject::of(object);
    if (SecurityContext* own = dispatcher ? dispatcher->ownSecurityContext() : nullptr)
        return own;
    auto* context = dispatcher ? static_cast<PlayerCodeContext*>(dispatcher->getCodeContext()) : nullptr;
    return context ? context->securityContext() : nullptr;
}

// A missing context on either side counts as accessible. With both present, access has to hold in
// both directions: if a may reach b but b may not reach a, the answer is false.
bool mutuallyAccessible(SecurityContext* a, SecurityContext* b)
{
    return !a || !b || (a->canAccess(b) && b->canAccess(a));
}

EventDispatcherObject* dispatcherOfNode(SObject* node)
{
    return node ? EventDispatcherObject::of(node->scriptObject()) : nullptr;
}

} // namespace

// The class comes from the object's own toplevel, so the same number can mean a different class
// object for content of another toplevel. A null object, one without a vtable and an unresolved
// class number all give false.
bool isInstanceOfPlatformClass(ScriptObject* object, int32_t classNumber)
{
    if (!object || !object->vtable())
        return false;
    ClassClosure* type = static_cast<PlayerToplevel*>(object->toplevel())->platformClass(classNumber);
    return type && type->isInstance(object->toAtom());
}

// Fills path from the target outwards: for a child in a clip under the root it is { child, clip,
// root }, with the target at index 0. The path stays empty when the target has no display node.
void EventDispatcherObject::buildPropagationPath(std::vector<SObject*>& path)
{
    EventDispatcherObject* self = of(eventTarget());
    SObject* node = self ? self->displayNode() : nullptr;
    if (!node)
        return;
    SecurityContext* own = securityContextOf(eventTarget());
    // The stop node: the root of the display list on a stage; elsewhere
    // the last ancestor reached through script objects whose code and ours
    // may reach each other.
    DisplayList* list = playerCore()->player()->displayListManager().listShowing(node);
    SObject* stop = list ? list->top() : node;
    if (!list)
        while (stop->parent() && stop->parent()->scriptObject()
            && mutuallyAccessible(securityContextOf(stop->parent()->scriptObject()), own))
            stop = stop->parent();
    // The walk includes the stop node and ends there, or earlier at a node without a script object
    // or one whose code and ours may not reach each other.
    for (SObject* at = node; at && at->scriptObject(); at = at->parent()) {
        if (!mutuallyAccessible(securityContextOf(at->scriptObject()), own))
            break;
        // Room is added 32 nodes at a time, so a fresh path of up to 32 nodes needs a single
        // allocation.
        if (path.capacity() == path.size())
            path.reserve(path.size() + 32);
        path.push_back(at);
        if (at == stop)
            break;
    }
}

// For a display object the path is complete before any listener is looked up, so the caller can
// dispatch along it even though the search itself returns at the first hit. For other dispatchers
// it stays untouched.
bool EventDispatcherObject::isListenedAlongPath(String* type, bool checkSecurity, std::vector<SObject*>& path)
{
    if (!isDisplayObject())
        return hasListeners(type, checkSecurity);
    buildPropagationPath(path);
    if (EventDispatcherObject* application = of(playerCore()->getApplicationRootObject()))
        if (application->hasListeners(type, checkSecurity))
            return true;
    for (size_t i = 0; i < path.size(); ++i) {
        // Index 0 stands for this dispatcher, whose table holds the listeners, even if the event
        // target is a different object.
        EventDispatcherObject* dispatcher = i == 0 ? this : dispatcherOfNode(path[i]);
        if (dispatcher && dispatcher->hasListeners(type, checkSecurity))
            return true;
    }
    return false;
}

void EventDispatcherObject::dispatchAlongPath(EventObject* event, const std::vector<SObject*>& path)
{
    ScriptObject* target = eventTarget();
    event->setTarget(target);
    if (!isDisplayObject()) {
        event->setEventPhase(EventObject::kAtTarget);
        event->setCurrentTarget(target);
        invokeListeners(event, false);
        return;
    }
    if (path.empty())
        return;
    // The depth counts dispatches nested on this dispatcher. With a limit of 3, three nest and the
    // fourth raises the error; further attempts at the limit return silently until a level has
    // unwound.
    if (m_depth >= playerCore()->player()->recursionLimit()) {
        if (m_overflowReported)
            return;
        m_overflowReported = true;
        static_cast<PlayerToplevel*>(toplevel())->throwError(kDispatchRecursionError);
    }
    ++m_depth;
    // The destructor covers the many early returns below; without it a stopped event would leave
    // the depth raised for good. Clearing the flag lets a later overflow raise its error again.
    struct Depth {
        EventDispatcherObject* self;
        ~Depth()
        {
            --self->m_depth;
            self->m_overflowReported = false;
        }
    } depth { this };

    event->setEventPhase(EventObject::kCapturing);
    EventDispatcherObject* application = of(playerCore()->getApplicationRootObject());
    // The application root takes part for keyboard events alone, once before the capture walk and
    // once after the last phase.
    if (application && !isInstanceOfPlatformClass(event, kKeyboardEventClass))
        application = nullptr;
    if (application) {
        event->setCurrentTarget(application);
        application->invokeListeners(event, false);
        if (event->isStopped())
            return;
    }
    // The Stage hears its own capture listeners when the event is its own.
    if (path.size() == 1 && path[0]->scriptObject() == target
        && isInstanceOfPlatformClass(target, kStageClass)) {
        event->setCurrentTarget(target);
        invokeListeners(event, true);
        if (event->isStopped())
            return;
    }
    // An ancestor's listeners of the phase; true when the event stopped.
    auto visit = [&](size_t i) {
        EventDispatcherObject* dispatcher = dispatcherOfNode(path[i]);
        if (!dispatcher)
            return false;
        event->setCurrentTarget(dispatcher);
        // For the Stage the flag makes invokeListeners check each listener's context against the
        // event's target.
        dispatcher->invokeListeners(event, isInstanceOfPlatformClass(dispatcher, kStageClass));
        return event->isStopped();
    };
    // Runs from the outermost ancestor down to index 1; a path of three visits 2, then 1. Index 0
    // is left to the target phase, and a path of one has no ancestors to visit.
    for (size_t i = path.size(); i-- > 1;)
        if (visit(i))
            return;
    event->setEventPhase(EventObject::kAtTarget);
    event->setCurrentTarget(target);
    invokeListeners(event, isInstanceOfPlatformClass(target, kStageClass));
    if (event->isStopped())
        return;
    if (event->getBubbles()) {
        event->setEventPhase(EventObject::kBubbling);
        for (size_t i = 1; i < path.size(); ++i)
            if (visit(i))
                return;
    }
    // Reached whether or not the event bubbles. The phase is then at-target or bubbling, and both
    // select the non-capture groups.
    if (application) {
        event->setCurrentTarget(application);
        application->invokeListeners(event, false);
    }
}

void EventDispatcherObject::invokeListeners(EventObject* event, bool isStage)
{
    String* type = event->getType();
    if (!type || !m_table)
        return;
    // The capturing phase reads one half of the table; the target and bubbling phases share the
    // other.
    const bool capture = event->getEventPhase() == EventObject::kCapturing;
    PlayerTvmCore* player = playerCore();
    const size_t groupCount = m_table->groups(capture).size();
    if (groupCount == 0)
        return;
    // The delivery is timed with its event's type while telemetry records.
    VHgc::TelemetrySession* telemetry = gc()->telemetry();
    std::optional<StringUtf8Copy> typeText;
    // The type is copied to UTF-8 only when the text will be used. The copy is declared before the
    // span, so it outlives it.
    if (VHgc::isRecording(telemetry))
        typeText.emplace(type);
    VHgc::TelemetryTextSpan span(telemetry, ".tx.event", typeText ? typeText->c_str() : nullptr);
    for (size_t g = groupCount; g-- > 0;) {
        // Groups added meanwhile shift the higher ones; the walk goes on by
        // index, as the table stands now.
        if (!m_table || g >= m_table->groups(capture).size())
            continue;
        // The lookup may first purge entries whose function was collected, so the count is taken
        // after it.
        ListenerList* list = listenerListFor(m_table->groups(capture)[g].get(), type);
        if (!list || list->entries.empty())
            continue;
        // The snapshot: listeners added to this group meanwhile wait for the
        // next dispatch, removed ones still hear this one. The atom list
        // keeps the functions alive through the calls.
        const size_t count = list->entries.size();
        AtomList functions(gc(), uint32_t(count));
        // Contexts are copied along with the functions because a listener may add or remove
        // entries and so change the list under the loop.
        std::vector<SecurityContext*> contexts(count);
        for (size_t i = 0; i < count; ++i) {
            FunctionObject* function = list->entries[i].live();
            // A collected function becomes a null atom instead of being left out, which keeps
            // functions and contexts on the same index; the call loop skips it.
            functions.add(function ? function->toAtom() : kNullObjectAtom);
            contexts[i] = list->entries[i].context;
        }
        for (size_t i = 0; i < count; ++i) {
            // A listener on the Stage is passed over when the event is aimed at another object
            // whose context the listener's own may not access. An entry without a context is not
            // filtered.
            if (isStage && event->target() != event->currentTarget() && contexts[i]
                && !contexts[i]->canAccess(securityContextOf(event->target())))
                continue;
            const Atom function = functions.get(uint32_t(i));
            if (!atomIsNullOrUndefined(function)) {
                noteScriptRunStart(player);
                VMSafepointScope safepoint(player);
                reportingListenerErrors(player, this, [&] {
                    // The receiver comes first and is null; the argument count of 1 covers the
                    // event alone.
                    Atom argv[2] = { kNullObjectAtom, event->toAtom() };
                    callWithTimingJitter(toplevel(), function, 1, argv);
                });
            }
            // Immediate stopping takes effect between two listeners, while ordinary stopping is
            // read by dispatchAlongPath once this dispatcher is done. A listener may also have
            // dropped all registrations, and the table with them.
            if (event->immediatePropagationStopped() || !m_table)
                return;
        }
    }
}

// The result is false only when listeners were found along the path and the event's default was
// prevented; an event that is not delivered gives true.
bool EventDispatcherObject::dispatchEventFunction(EventObject* event)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(event, "event");
    // dispatchAlongPath sets the target, so an event that has been through it once is not
    // delivered a second time.
    if (event->target() || !canDispatch())
        return true;
    String* type = event->getType();
    std::vector<SObject*> path;
    if (type) {
        // Registration stores interned types, so the search has to use the interned string too.
        type = core()->internString(type);
        if (isListenedAlongPath(type, true, path)) {
            dispatchAlongPath(event, path);
            return !event->isDefaultPrevented();
        }
    }
    // Nobody listens: an error event is reported; the report never raises.
    runCatchingErrors(core(), [&] { reportUnhandledEvent(event, type); });
    return true;
}

} // namespace tvmplus
