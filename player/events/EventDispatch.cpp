// player/events/EventDispatch.cpp
#include "player/events/EventDispatch.h"
#include "gen/platform/PlatformBlock.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/vm/core/Toplevel.h"

#include <string_view>

namespace tvmplus {

namespace {

// The broadcast types a display object is registered for by its listeners.
constexpr int32_t kBroadcastTypes[] = { kEnterFrameType, kFrameConstructedType, kExitFrameType };

// Gives null for a null node, and the callers treat a null dispatcher as nobody to serve. Display
// nodes without a script-side dispatcher therefore drop out here and need no check of their own.
EventDispatcherObject* dispatcherOf(SObject* node)
{
    return node ? EventDispatcherObject::of(node->scriptObject()) : nullptr;
}

} // namespace

// Four hooks are installed here, and the two static ones receive this object as their untyped
// context pointer. The core and the player keep these pointers, so the object must stay at its
// address until the destructor withdraws them.
EventDispatch::EventDispatch(PlayerTvmCore* core)
    : m_core(core)
{
    core->setEventDelivery(this);
    core->player()->setDisplayScriptHooks(this);
    core->setUncaughtErrorDispatch(&EventDispatch::offerUncaughtError, this);
    core->player()->displayListManager().setFocusEventDispatch(&EventDispatch::dispatchFocusEvent, this);
}

EventDispatch::~EventDispatch()
{
    // The two interface hooks are cleared only while they still point here, so destroying an older
    // instance does not unhook a newer one that has taken its place. The two function hooks below
    // are cleared without such a test.
    if (m_core->eventDelivery() == this)
        m_core->setEventDelivery(nullptr);
    if (m_core->player()->displayScriptHooks() == this)
        m_core->player()->setDisplayScriptHooks(nullptr);
    m_core->setUncaughtErrorDispatch(nullptr, nullptr);
    m_core->player()->displayListManager().setFocusEventDispatch(nullptr, nullptr);
}

// Leaves out as it was when the node has no dispatcher, so a caller must be ready for an empty
// path.
void EventDispatch::buildPropagationPath(SObject* node, std::vector<SObject*>& out)
{
    if (EventDispatcherObject* dispatcher = dispatcherOf(node))
        dispatcher->buildPropagationPath(out);
}

// Runs the event class's constructor, which is script-visible code and can raise. For that reason
// dispatch calls this inside reportingListenerErrors.
EventObject* EventDispatch::makeEvent(EventDispatcherObject* target, const EventRecord& record)
{
    auto* toplevel = static_cast<PlayerToplevel*>(target->toplevel());
    // The three arguments every event class takes first, in constructor order. Each case copies
    // them behind the class atom and appends its own.
    const Atom head[3] = { record.type->toAtom(), record.bubbles ? kTrueAtom : kFalseAtom,
        record.cancelable ? kTrueAtom : kFalseAtom };
    Atom made = kNullObjectAtom;
    switch (record.kind) {
    // No class of its own carries the all-complete notice: listeners get a
    // plain event of its type.
    case EventRecord::Kind::AllComplete:
    case EventRecord::Kind::Plain: {
        ClassClosure* type = toplevel->platformClass(kEventClass);
        // Slot 0 holds the class as receiver and is not counted, so four atoms are passed with a
        // count of 3. The throttle and full-screen cases fill six slots and pass 5. A new argument
        // needs both the array size and the count raised.
        Atom argv[4] = { type->toAtom(), head[0], head[1], head[2] };
        made = type->construct(3, argv);
        break;
    }
    case EventRecord::Kind::Throttle: {
        ClassClosure* type = toplevel->platformClass(kThrottleEventClass);
        Atom argv[6] = { type->toAtom(), head[0], head[1], head[2],
            record.state ? record.state->toAtom() : kNullObjectAtom, m_core->doubleToAtom(record.frameRate) };
        made = type->construct(5, argv);
        break;
    }
    case EventRecord::Kind::FullScreen: {
        ClassClosure* type = toplevel->platformClass(platformlib::classes::FullScreenEvent);
        Atom argv[6] = { type->toAtom(), head[0], head[1], head[2],
            record.fullScreen ? kTrueAtom : kFalseAtom, record.interactive ? kTrueAtom : kFalseAtom };
        made = type->construct(5, argv);
        break;
    }
    }
    // A constructor that yields something other than an event object gives null, and dispatch then
    // delivers nothing.
    return atomIsObject(made) ? dynamic_cast<EventObject*>(atomPointer<ScriptObject>(made)) : nullptr;
}

// The tests before the path walk are there to spare it: a type unknown to the whole core is
// rejected without touching the display tree. The result says that a listener was found on the
// path, not that the event was built or that its default was prevented.
bool EventDispatch::dispatch(ScriptObject* target, const EventRecord& record)
{
    EventDispatcherObject* dispatcher = EventDispatcherObject::of(target);
    if (!dispatcher || !record.type || !m_core->mayHaveListeners(record.type) || !dispatcher->canDispatch())
        return false;
    std::vector<SObject*> path;
    // Fills path while looking for a listener, and the same path is used for the delivery. Changes
    // a listener makes to the tree therefore do not alter the route of the event already under
    // way.
    if (!dispatcher->isListenedAlongPath(record.type, false, path))
        return false;
    reportingListenerErrors(m_core, dispatcher, [&] {
        if (EventObject* event = makeEvent(dispatcher, record))
            dispatcher->dispatchAlongPath(event, path);
    });
    return true;
}

void EventDispatch::dispatchEventOfType(ScriptObject* target, String* type, bool bubbles, bool cancelable)
{
    EventRecord record;
    record.type = type;
    record.bubbles = bubbles;
    record.cancelable = cancelable;
    dispatch(target, record);
}

// Bubbles and cancelable keep the record's defaults, so this event stays at its target and its
// default cannot be prevented.
void EventDispatch::dispatchFullScreenEvent(
    ScriptObject* target, String* type, bool fullScreen, bool interactive)
{
    EventRecord record;
    record.kind = EventRecord::Kind::FullScreen;
    record.type = type;
    record.fullScreen = fullScreen;
    record.interactive = interactive;
    dispatch(target, record);
}

void EventDispatch::dispatchThrottleEvent(ScriptObject* target, String* type, String* state, double frameRate)
{
    EventRecord record;
    record.kind = EventRecord::Kind::Throttle;
    record.type = type;
    record.state = state;
    record.frameRate = frameRate;
    dispatch(target, record);
}

void EventDispatch::dispatchAllCompleteEvent(ScriptObject* target, String* type, ScriptObject* related)
{
    EventRecord record;
    record.kind = EventRecord::Kind::AllComplete;
    record.type = type;
    record.related = related;
    dispatch(target, record);
}

void EventDispatch::dispatchEventOfType(SObject* node, const char* type, bool bubbles, bool cancelable)
{
    // A node that has no script object yet has no listeners either, so the type is not even
    // interned for it.
    if (node && node->scriptObject())
        dispatchEventOfType(node->scriptObject(), m_core->internStringLatin1(type), bubbles, cancelable);
}

void EventDispatch::dispatchEventOfTypeToSubtree(SObject* node, const char* type)
{
    if (!node)
        return;
    // One record serves the whole subtree, so the type is interned once. The remaining fields keep
    // their defaults: a plain event that neither bubbles nor can be cancelled.
    EventRecord record;
    record.type = m_core->internStringLatin1(type);
    dispatchToSubtree(node, record);
}

// Serves a node before its children. For A with children B and D, where B holds C, the order is A,
// B, C, D. The node must not be null; dispatchEventOfTypeToSubtree checks that for the root.
void EventDispatch::dispatchToSubtree(SObject* node, const EventRecord& record)
{
    // A type nobody listens for anywhere is heard by no node; as no
    // listener runs, none can add one on the way down.
    if (!m_core->mayHaveListeners(record.type))
        return;
    // Listeners may change the tree: each child's successor is read after
    // the child's own subtree was served.
    dispatch(node->scriptObject(), record);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        dispatchToSubtree(child, record);
}

void EventDispatch::registerBroadcastListeners(SObject* node, DisplayList* list)
{
    if (!node || !list)
        return;
    // Children are registered before the node's own dispatcher is looked up, so a node without one
    // does not hide its descendants. For A with children B and D, where B holds C, the order is C,
    // B, D, A.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        registerBroadcastListeners(child, list);
    EventDispatcherObject* dispatcher = dispatcherOf(node);
    if (!dispatcher)
        return;
    // "render" listeners added while the object was on no list join this one.
    dispatcher->flushPendingRender(list);
    // These three lists are matched by index with kBroadcastTypes: enter frame, frame constructed,
    // exit frame. Reordering one array without the other would put dispatchers on the wrong list.
    DisplayListEvents& events = list->events();
    DisplayListEvents::BroadcastList* lists[]
        = { &events.enterFrame, &events.frameConstructed, &events.exitFrame };
    // The indexOf test keeps a dispatcher at most once on each list, so registering the same
    // subtree again does not make its listeners run twice per broadcast.
    for (size_t i = 0; i < 3; ++i)
        if (dispatcher->hasListeners(m_core->constantString(kBroadcastTypes[i]), false)
            && lists[i]->indexOf(dispatcher) < 0)
            DisplayListEvents::addBroadcastListener(*lists[i], dispatcher);
}

void EventDispatch::throwScriptError(SObject* node, ErrorClass errorClass, int32_t id)
{
    // The error must come from the toplevel of the movie the node's character belongs to, so that
    // script there sees its own error class. A node without a character or movie falls back to the
    // root movie, and without any toplevel nothing is raised.
    CharacterDefinition* character = node ? node->character() : nullptr;
    ScriptPlayer* movie = character && character->movie ? character->movie : m_core->player()->rootMovie();
    PlayerToplevel* toplevel = movie ? m_core->getToplevel(movie) : nullptr;
    if (!toplevel)
        return;
    toplevel->raiseBuiltinError(
        errorClass == ErrorClass::ArgumentError ? kClassArgumentError : kClassError, id);
}

void EventDispatch::queueConstruction(SObject* node)
{
    m_core->queueConstruction(node);
}

// Finds the display node behind the listener, a frame label through its clip and a dispatcher
// through its own node, and compares the movie of that node's thread. Anything without a node or
// thread is left to the class test at the end.
bool EventDispatch::belongsToMovie(ScriptObject* listener, ScriptPlayer* movie)
{
    SObject* node = nullptr;
    if (auto* label = dynamic_cast<FrameLabelObject*>(listener))
        node = label->clip();
    else if (EventDispatcherObject* dispatcher = EventDispatcherObject::of(listener))
        node = dispatcher->displayNode();
    ScriptThread* thread = node ? node->thread() : nullptr;
    if (thread && thread->movie() == movie)
        return true;
    // So is an object whose class is one of the movie's symbols, on the
    // display or off it (a sound).
    return m_core->isOfMovieCharacterClass(listener, movie);
}

// Drops the player-wide listeners for which belongsToMovie holds, so that they no longer tie the
// player to a movie that is being given up.
void EventDispatch::forgetPlayerListenersOfMovie(ScriptPlayer* movie)
{
    m_core->removePlayerListeners([&](ScriptObject* listener) { return belongsToMovie(listener, movie); });
}

// Both out pointers are written in every case, with zeros when the node has no dispatcher, so
// neither may be null.
void EventDispatch::listenerCounts(SObject* node, int32_t* touch, int32_t* gesture)
{
    EventDispatcherObject* dispatcher = dispatcherOf(node);
    *touch = dispatcher ? dispatcher->touchListenerCount() : 0;
    *gesture = dispatcher ? dispatcher->gestureListenerCount() : 0;
}

// Static because it is installed as a plain function; context is the object the constructor passed
// along. It translates the display list's text types into one of three calls: a click, a
// preventable focus change, or a plain focus event.
bool EventDispatch::dispatchFocusEvent(
    void* context, SObject* target, const char* type, SObject* related, int32_t detail)
{
    auto* self = static_cast<EventDispatch*>(context);
    EventDispatcherObject* dispatcher = dispatcherOf(target);
    if (!dispatcher || !type)
        return false;
    String* name = self->m_core->internStringLatin1(type);
    ScriptObject* relatedObject = related ? related->scriptObject() : nullptr;
    const std::string_view kind(type);
    // The click made by keyboard activation has no pointer behind it: position, delta and click
    // count are zero and there is no related object.
    if (kind == "click")
        return dispatcher->dispatchMouseEvent(name, true, false, nullptr, 0, 0, nullptr, 0, 0, false);
    // The two focus changes a listener may prevent carry the key code.
    if (kind == "keyFocusChange" || kind == "mouseFocusChange")
        return dispatcher->dispatchFocusChangeEvent(
            name, true, true, relatedObject, kind == "keyFocusChange" ? uint32_t(detail) : 0, nullptr);
    return dispatcher->dispatchFocusChangeEvent(name, true, false, relatedObject, 0, nullptr);
}

bool EventDispatch::offerUncaughtError(
    void* context, PlayerToplevel* toplevel, Atom thrown, ScriptObject* origin, ScriptPlayer* movie)
{
    auto* self = static_cast<EventDispatch*>(context);
    // Without a given movie, the error is charged to the movie of the origin's display node, and
    // to the root movie when the origin is not on display or is no dispatcher.
    if (!movie) {
        EventDispatcherObject* dispatcher = EventDispatcherObject::of(origin);
        SObject* node = dispatcher ? dispatcher->displayNode() : nullptr;
        ScriptThread* thread = node ? node->thread() : nullptr;
        movie = thread ? thread->movie() : self->m_core->player()->rootMovie();
    }
    // An origin that is no dispatcher ran as content of its toplevel.
    SecurityContext* securityContext = UncaughtErrorChain::securityContextOf(origin);
    if (!securityContext && toplevel && toplevel->codeContext())
        securityContext = toplevel->codeContext()->securityContext();
    // The chain answers the opposite of what this hook promises, hence the negation: true from
    // here tells the core that a listener prevented the default.
    return !UncaughtErrorChain::dispatchUncaughtErrorEvent(
        self->m_loaders, self->m_core, toplevel, securityContext, thrown, movie);
}

} // namespace tvmplus
