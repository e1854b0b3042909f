// player/events/EventDispatch.cpp
#include "player/events/EventDispatch.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace {

// The broadcast types a display object is registered for by its listeners.
constexpr const char* kBroadcastTypes[] = { "enterFrame", "frameConstructed", "exitFrame" };

} // namespace

EventDispatch::EventDispatch(PlayerTvmCore* core)
    : m_core(core)
{
    core->setEventDelivery(this);
    core->player()->setDisplayScriptHooks(this);
}

EventDispatch::~EventDispatch()
{
    if (m_core->eventDelivery() == this)
        m_core->setEventDelivery(nullptr);
    if (m_core->player()->displayScriptHooks() == this)
        m_core->player()->setDisplayScriptHooks(nullptr);
}

void EventDispatch::buildPropagationPath(SObject* node, std::vector<SObject*>& out)
{
    if (!node)
        return;
    // The stop node: the root of the display list on a stage; elsewhere the
    // last ancestor reached through script objects.
    DisplayList* list = m_core->player()->displayListManager().listShowing(node);
    SObject* stop = list ? list->top() : node;
    if (!list)
        while (stop->parent() && stop->parent()->scriptObject())
            stop = stop->parent();
    for (SObject* at = node; at && at->scriptObject(); at = at->parent()) {
        out.push_back(at);
        if (at == stop)
            break;
    }
}

bool EventDispatch::dispatch(ScriptObject* target, const EventRecord& record)
{
    if (!target || !m_listeners || !record.type)
        return false;
    SObject* node = m_listeners->nodeOf(target);
    if (!node) {
        // Not a display object: its own listeners alone, at the target.
        if (!m_listeners->hasListeners(target, record.type, false))
            return false;
        m_listeners->invokeListeners(target, target, record, kAtTarget);
        return true;
    }
    std::vector<SObject*> path;
    buildPropagationPath(node, path);
    bool listened = false;
    for (size_t i = 0; i < path.size() && !listened; ++i) {
        ScriptObject* dispatcher = i == 0 ? target : path[i]->scriptObject();
        listened = m_listeners->hasListeners(dispatcher, record.type, false)
            || (i > 0 && m_listeners->hasListeners(dispatcher, record.type, true));
    }
    if (!listened)
        return false;
    dispatchAlongPath(target, record, path);
    return true;
}

bool EventDispatch::dispatchAlongPath(
    ScriptObject* target, const EventRecord& record, const std::vector<SObject*>& path)
{
    if (path.empty())
        return false;
    // Capture: from the farthest ancestor down to the nearest.
    for (size_t i = path.size(); i-- > 1;)
        if (ScriptObject* dispatcher = path[i]->scriptObject())
            if (m_listeners->invokeListeners(dispatcher, target, record, kCapturing))
                return true;
    if (m_listeners->invokeListeners(target, target, record, kAtTarget))
        return true;
    if (record.bubbles)
        for (size_t i = 1; i < path.size(); ++i)
            if (ScriptObject* dispatcher = path[i]->scriptObject())
                if (m_listeners->invokeListeners(dispatcher, target, record, kBubbling))
                    return true;
    return false;
}

void EventDispatch::dispatchEventOfType(ScriptObject* target, String* type, bool bubbles, bool cancelable)
{
    EventRecord record;
    record.type = type;
    record.bubbles = bubbles;
    record.cancelable = cancelable;
    dispatch(target, record);
}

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
    if (node && node->scriptObject())
        dispatchEventOfType(node->scriptObject(), m_core->internStringLatin1(type), bubbles, cancelable);
}

void EventDispatch::dispatchEventOfTypeToSubtree(SObject* node, const char* type)
{
    if (!node)
        return;
    EventRecord record;
    record.type = m_core->internStringLatin1(type);
    dispatchToSubtree(node, record);
}

void EventDispatch::dispatchToSubtree(SObject* node, const EventRecord& record)
{
    // Listeners may change the tree: each child's successor is read after
    // the child's own subtree was served.
    dispatch(node->scriptObject(), record);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        dispatchToSubtree(child, record);
}

void EventDispatch::registerBroadcastListeners(SObject* node, DisplayList* list)
{
    if (!node || !list || !m_listeners)
        return;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        registerBroadcastListeners(child, list);
    ScriptObject* object = node->scriptObject();
    if (!object)
        return;
    DisplayListEvents& events = list->events();
    DisplayListEvents::BroadcastList* lists[]
        = { &events.enterFrame, &events.frameConstructed, &events.exitFrame };
    for (size_t i = 0; i < 3; ++i)
        if (m_listeners->hasListeners(object, m_core->internStringLatin1(kBroadcastTypes[i]), false)
            && lists[i]->indexOf(object) < 0)
            DisplayListEvents::addBroadcastListener(*lists[i], object);
}

void EventDispatch::throwScriptError(SObject* node, ErrorClass errorClass, int32_t id)
{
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

bool EventDispatch::belongsToMovie(ScriptObject* listener, ScriptPlayer* movie)
{
    SObject* node = nullptr;
    if (auto* label = dynamic_cast<FrameLabelObject*>(listener))
        node = label->clip();
    else if (m_listeners)
        node = m_listeners->nodeOf(listener);
    ScriptThread* thread = node ? node->thread() : nullptr;
    return thread && thread->movie() == movie;
}

void EventDispatch::forgetPlayerListenersOfMovie(ScriptPlayer* movie)
{
    m_core->removePlayerListeners([&](ScriptObject* listener) { return belongsToMovie(listener, movie); });
}

void EventDispatch::listenerCounts(SObject* node, int32_t* touch, int32_t* gesture)
{
    *touch = 0;
    *gesture = 0;
    if (m_listeners && node && node->scriptObject())
        m_listeners->listenerCounts(node->scriptObject(), touch, gesture);
}

} // namespace tvmplus
