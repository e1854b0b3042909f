// player/events/natives/EventBuilders.cpp: how native code raises events.
// Each builder asks first whether a dispatcher on the event's path listens
// (no allocation when none does), then makes the event through its class's
// constructor, in the argument order the classes declare, and delivers it;
// the builder's own reference is the last one unless a listener kept the
// event, and then the event is freed at once. The error builders report
// an event nobody heard instead.
#include "gen/platform/IMEEvent.h"
#include "gen/platform/StageVideoAvailabilityEvent.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/events/natives/InputEventRecords.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/events/natives/TextEventObject.h"
#include "player/events/natives/UncaughtErrorChain.h"
#include "player/input/MouseState.h"
#include "player/input/View.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <atomic>
#include <cmath>
#include <initializer_list>

namespace tvmplus {

namespace {

// Indices of the core's constant strings (PlayerConstantTexts.cpp).
constexpr int32_t kOutputProgressType = 77;
constexpr int32_t kSecurityErrorType = 105;
constexpr int32_t kUnknownText = 122;
constexpr int32_t kPenText = 123;
constexpr int32_t kEraserText = 124;
// Compared by pointer with the interned type in dispatchGestureEvent, so this index must name the
// same interned text that callers pass as the type.
constexpr int32_t kGesturePressAndTapType = 138;
constexpr int32_t kBeginText = 193;
constexpr int32_t kUpdateText = 194;
constexpr int32_t kEndText = 195;
constexpr int32_t kAllText = 221;
constexpr int32_t kNoneText = 222;

// The one error whose message also names the dispatcher's class; dispatchAsyncErrorEvent passes
// that name as the first message argument.
constexpr int32_t kCallbackError = 2095;

// The modifier flags of an input event, from the platform's key-state
// query (key codes 17 control, 15 command, 18 alt, 16 shift); ctrl is
// control or command.
struct ModifierKeys {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool command = false;
    bool control = false;
};

// Asks for the key state at the moment the event is built, not at the moment of the input. Without
// a player every flag stays false.
ModifierKeys modifierKeys(EventDispatcherObject* self)
{
    ModifierKeys keys;
    CorePlayer* player = PlayerTvmCore::of(self->core())->player();
    if (!player)
        return keys;
    keys.control = player->isKeyDown(17);
    keys.command = player->isKeyDown(15);
    keys.alt = player->isKeyDown(18);
    keys.shift = player->isKeyDown(16);
    keys.ctrl = keys.control || keys.command;
    return keys;
}

// A null text becomes the null object atom, so a missing argument reaches the constructor as null
// and not as the word "null".
Atom stringAtom(String* s)
{
    return s ? s->toAtom() : kNullObjectAtom;
}

Atom objectAtom(ScriptObject* o)
{
    return o ? o->toAtom() : kNullObjectAtom;
}

Atom boolAtom(bool b)
{
    return b ? kTrueAtom : kFalseAtom;
}

// new <class number>(args...) in the dispatcher's toplevel.
EventObject* newEventOf(EventDispatcherObject* self, int32_t classNumber, std::initializer_list<Atom> args)
{
    // The class comes from the dispatcher's own toplevel, so listeners there can test the event
    // against the class they know.
    ClassClosure* type = static_cast<PlayerToplevel*>(self->toplevel())->platformClass(classNumber);
    // Room for the class and 23 arguments, with no check on the list's length. The longest list
    // here is the touch event's with 20.
    Atom argv[24] = { type->toAtom() };
    int32_t argc = 0;
    for (Atom a : args)
        argv[++argc] = a;
    const Atom made = type->construct(argc, argv);
    return atomIsObject(made) ? dynamic_cast<EventObject*>(atomPointer<ScriptObject>(made)) : nullptr;
}

// The related object as the event may carry it: null, with dropped set,
// unless its code and the dispatcher's may reach each other.
ScriptObject* accessibleRelated(EventDispatcherObject* self, ScriptObject* related, bool* dropped)
{
    *dropped = false;
    if (!related)
        return nullptr;
    SecurityContext* own = UncaughtErrorChain::securityContextOf(self);
    SecurityContext* other = UncaughtErrorChain::securityContextOf(related);
    // An object passes when either side has no security context, when both share one, or when each
    // may access the other. Access in one direction only is not enough: the related object is then
    // dropped, and the caller sets the inaccessible flag on the event.
    if (!own || !other || own == other || (own->canAccess(other) && other->canAccess(own)))
        return related;
    *dropped = true;
    return nullptr;
}

// A view point (twips) in the target's local space, in pixels.
void localPoint(EventDispatcherObject* self, double x, double y, double* localX, double* localY)
{
    // A pixel is 20 twips. Without a display node the point is only scaled, so 200 and 100 give 10
    // and 5. With one, it is first converted in place from the view to the node's space.
    SObject* node = self->displayNode();
    float fx = float(x);
    float fy = float(y);
    if (node)
        PlayerTvmCore::of(self->core())->player()->coordinates().globalToLocalFloat(node, fx, fy, true);
    *localX = double(fx) / 20;
    *localY = double(fy) / 20;
}

// Whether the view of the display list showing the dispatcher's node has
// the mouse locked.
bool mouseLockedOver(EventDispatcherObject* self)
{
    SObject* node = self->displayNode();
    CorePlayer* player = PlayerTvmCore::of(self->core())->player();
    // A node that no display list shows has no view, so the answer is false and the event gets an
    // ordinary position.
    DisplayList* list = node && player ? player->displayListManager().listShowing(node) : nullptr;
    return list && list->view().isMouseLocked();
}

void setFlag(EventObject* event, const char* name, bool value)
{
    Toplevel* toplevel = event->toplevel();
    // Set by name through the public property, so a setter the event class declares for it runs.
    toplevel->setPublicProperty(event->toAtom(), event->core()->internStringLatin1(name), boolAtom(value));
}

// Drops the builder's reference: the event is freed at once when no
// listener kept it (the reference is the only one and nothing pinned it).
void releaseBuilt(EventObject* event)
{
    // A count of 1 is the reference deliverPrepared or broadcast took. With a higher count, or a
    // sticky or pinned event, someone may still reach the object, and it is released in the
    // ordinary way. The event must not be touched after this call.
    if (event->isCounted() && !event->isSticky() && !event->isPinned() && event->refCount() == 1) {
        delete event;
        return;
    }
    releaseCounted(event);
}

// An input event was made and delivered: the caller's flag says so, and
// the update-after-event request of its listeners ends here.
void endInputDelivery(EventDispatcherObject* self, bool made, bool* delivered)
{
    // When no event was made, both the caller's flag and a pending render request are left as they
    // were, so input nobody heard does not cancel a request made elsewhere.
    if (!made)
        return;
    if (delivered)
        *delivered = true;
    PlayerTvmCore::of(self->core())->player()->setRenderAfterEvent(false);
}

// The maker buildAndDeliver takes for an event of the class whose
// arguments are the type, the two flags and then the rest, each made an
// atom as its C++ type wants.
Atom argumentAtom(EventDispatcherObject*, String* value)
{
    // One overload per argument type that eventOf forwards. The C++ type alone picks the
    // conversion: a const char* would silently become a Boolean, and a plain int would be
    // ambiguous between bool and double. Pass numbers as double and texts as String*.
    return stringAtom(value);
}

Atom argumentAtom(EventDispatcherObject*, ScriptObject* value)
{
    return objectAtom(value);
}

Atom argumentAtom(EventDispatcherObject*, bool value)
{
    return boolAtom(value);
}

Atom argumentAtom(EventDispatcherObject* self, double value)
{
    return self->core()->doubleToAtom(value);
}

// The returned maker captures by value because the parameters here are gone by the time it runs.
// It puts type, bubbles and cancelable first and the rest in the order given: for
// dispatchShaderEvent that makes six arguments, ending in bitmapData, byteArray and vector.
template <class... Args>
auto eventOf(EventDispatcherObject* self, int32_t classNumber, bool bubbles, bool cancelable, Args... args)
{
    return [=](String* t) {
        return newEventOf(self, classNumber,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), argumentAtom(self, args)... });
    };
}

} // namespace

// --- The common pattern ---------------------------------------------------------------

template <class Make> bool EventDispatcherObject::buildAndDeliver(String* type, Make&& make)
{
    // True comes back only when a listener prevented the default. False covers everything else: no
    // type, a dispatcher that cannot dispatch, no listener, a maker that returned null, or a
    // default left alone.
    if (!type || !canDispatch())
        return false;
    // Interned before the lookup and before make runs, so makers may compare the type with a
    // constant string by pointer, as dispatchProgressEvent does.
    type = core()->internString(type);
    std::vector<SObject*> path;
    if (!isListenedAlongPath(type, false, path))
        return false;
    bool prevented = false;
    // Making the event is inside the guard as well as delivering it, because constructors and
    // getters can raise. An error is reported as uncaught and does not reach the native caller;
    // prevented then keeps the value it had.
    reportingListenerErrors(playerCore(), this, [&] {
        if (EventObject* event = make(type))
            prevented = deliverPrepared(event, path);
    });
    return prevented;
}

bool EventDispatcherObject::deliverPrepared(EventObject* event, const std::vector<SObject*>& path)
{
    // Keeps the event alive through the listeners. Without this reference, one that stored and
    // then dropped the event could free it while the path is still being walked.
    retainCounted(event);
    struct Release {
        EventObject* event;
        ~Release() { releaseBuilt(event); }
    } release { event };
    dispatchAlongPath(event, path);
    // The flag is read before the Release destructor runs, so the event still exists at this point
    // even when nobody kept it.
    return event->isDefaultPrevented();
}

bool EventDispatcherObject::dispatchEventOfType(String* type, bool bubbles, bool cancelable)
{
    return buildAndDeliver(type, eventOf(this, kEventClass, bubbles, cancelable));
}

// --- Target-phase broadcasts ---------------------------------------------------------

namespace {

// Delivers to one dispatcher in the target phase, with no path and so neither capture nor
// bubbling. The rest follows buildAndDeliver: test for listeners, build, hold a reference, run,
// and answer whether the default was prevented.
template <class Make>
bool broadcast(EventDispatcherObject* self, String* type, ScriptObject* target, Make&& make)
{
    if (!type || !self->canDispatch())
        return false;
    type = self->core()->internString(type);
    // Asked before anything is built, so a broadcast without a listener costs no allocation.
    if (!self->willTrigger(type))
        return false;
    PlayerTvmCore* core = PlayerTvmCore::of(self->core());
    bool prevented = false;
    reportingListenerErrors(core, self, [&] {
        EventObject* event = make(type);
        if (!event)
            return;
        retainCounted(event);
        struct Release {
            EventObject* event;
            ~Release() { releaseBuilt(event); }
        } release { event };
        // A given target replaces the dispatcher's own event target in what listeners read. The
        // listeners that run are those of self in either case.
        ScriptObject* at = target ? target : self->eventTarget();
        // Target, current target and phase are set by hand because dispatchAlongPath, which the
        // other builders go through, is not used here. They must be in place before the first
        // listener reads them.
        event->setTarget(at);
        event->setCurrentTarget(at);
        event->setEventPhase(EventObject::kAtTarget);
        self->invokeListeners(event, false);
        prevented = event->isDefaultPrevented();
    });
    return prevented;
}

} // namespace

bool EventDispatcherObject::dispatchBroadcastEvent(String* type, ScriptObject* target)
{
    return broadcast(this, type, target, [&](String* t) {
        return newEventOf(this, kEventClass, { t->toAtom(), kFalseAtom, kFalseAtom });
    });
}

// Both flags are fixed to false. The state may be null and then reaches the constructor as null.
bool EventDispatcherObject::dispatchThrottleEvent(
    String* type, String* state, double targetFrameRate, ScriptObject* target)
{
    return broadcast(this, type, target, [&](String* t) {
        return newEventOf(this, kThrottleEventClass,
            { t->toAtom(), kFalseAtom, kFalseAtom, stringAtom(state),
                core()->doubleToAtom(targetFrameRate) });
    });
}

// --- Input builders --------------------------------------------------------------------

namespace {

// One observer for the whole process, not one per core. Setting another replaces it, and null
// turns the notice off. It is atomic so that it can be set while another thread dispatches.
std::atomic<EventDispatcherObject::UserInputObserver> g_userInputObserver { nullptr };

void noteUserInput(TvmCore* core)
{
    // Loaded once into a local, so a reset to null between the test and the call cannot lead to a
    // call through null.
    if (EventDispatcherObject::UserInputObserver observer = g_userInputObserver.load())
        observer(core);
}

} // namespace

void EventDispatcherObject::setUserInputObserver(UserInputObserver observer)
{
    g_userInputObserver = observer;
}

bool EventDispatcherObject::dispatchMouseEvent(String* type, bool bubbles, bool cancelable,
    ScriptObject* relatedObject, int32_t delta, int32_t clickCount, bool* delivered, double x, double y,
    bool movement)
{
    // Told before listeners are looked up, so the user's input counts even when nobody listens for
    // this event.
    noteUserInput(core());
    bool made = false;
    const bool prevented = buildAndDeliver(type, [&](String* t) -> EventObject* {
        // Tested inside the maker, and so only once a listener was found. Returning null leaves
        // made false: nothing is delivered, and the caller's flag and the render request stay
        // untouched.
        if (!isInstanceOfPlatformClass(this, kInteractiveObjectClass))
            return nullptr;
        bool dropped = false;
        ScriptObject* related = accessibleRelated(this, relatedObject, &dropped);
        double localX = 0;
        double localY = 0;
        // A locked mouse has no position, only movements.
        if (!mouseLockedOver(this))
            localPoint(this, x, y, &localX, &localY);
        TvmCore* c = core();
        const bool buttonDown = playerCore()->player()->mouse().anyButtonDown();
        const ModifierKeys keys = modifierKeys(this);
        // Argument order follows the class's constructor: command and control come after delta
        // here, apart from the other modifiers. The Atom list has no types to catch a swap.
        EventObject* event = newEventOf(this, kMouseEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), c->doubleToAtom(localX),
                c->doubleToAtom(localY), objectAtom(related), boolAtom(keys.ctrl), boolAtom(keys.alt),
                boolAtom(keys.shift), boolAtom(buttonDown), intToAtom(delta), boolAtom(keys.command),
                boolAtom(keys.control), intToAtom(clickCount) });
        auto* mouse = dynamic_cast<MouseEventObject*>(event);
        // The movement fields exist only on the native mouse event. Any other result is handed
        // back as it is, with made left false.
        if (!mouse)
            return event;
        if (dropped)
            setFlag(event, "isRelatedObjectInaccessible", true);
        // The parameters x and y serve as position or as movement. The position is converted to
        // the target's space in pixels, while a movement is passed on unscaled. With movement
        // false and x = 40, movementX is 0; with movement true it is 40.
        mouse->setMovementX(movement ? x : 0);
        mouse->setMovementY(movement ? y : 0);
        made = true;
        return event;
    });
    endInputDelivery(this, made, delivered);
    return prevented;
}

// The record is not const because its samples are moved into the event. It must not be used for a
// second event that needs them.
bool EventDispatcherObject::dispatchTouchEvent(String* type, bool bubbles, bool cancelable,
    TouchEventData& record, ScriptObject* relatedObject, bool* delivered)
{
    noteUserInput(core());
    bool made = false;
    const bool prevented = buildAndDeliver(type, [&](String* t) -> EventObject* {
        if (!isInstanceOfPlatformClass(this, kInteractiveObjectClass))
            return nullptr;
        bool dropped = false;
        ScriptObject* related = accessibleRelated(this, relatedObject, &dropped);
        double localX = 0;
        double localY = 0;
        localPoint(this, record.x, record.y, &localX, &localY);
        PlayerTvmCore* c = playerCore();
        // On the clock getTimer reads, so script can set a touch against it.
        const double timestamp
            = double(static_cast<PlayerToplevel*>(toplevel())->millisSinceCreation(record.time));
        // Pen wins when both bits are set, and a touch with neither is reported as unknown.
        const int32_t intent = (record.flags & TouchEventData::kPen) ? kPenText
            : (record.flags & TouchEventData::kEraser)               ? kEraserText
                                                                     : kUnknownText;
        const ModifierKeys keys = modifierKeys(this);
        EventObject* event = newEventOf(this, kTouchEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), intToAtom(record.touchPointID),
                boolAtom(record.isPrimaryTouchPoint), c->doubleToAtom(localX), c->doubleToAtom(localY),
                c->doubleToAtom(record.sizeX), c->doubleToAtom(record.sizeY),
                c->doubleToAtom(record.pressure), objectAtom(related), boolAtom(keys.ctrl),
                boolAtom(keys.alt), boolAtom(keys.shift), boolAtom(keys.command), boolAtom(keys.control),
                c->doubleToAtom(timestamp), c->constantString(intent)->toAtom(), kNullObjectAtom,
                boolAtom((record.flags & TouchEventData::kCanceled) != 0) });
        auto* touch = dynamic_cast<TouchEventObject*>(event);
        if (!touch)
            return event;
        if (dropped)
            setFlag(event, "isRelatedObjectInaccessible", true);
        // Done only once a touch event exists, so a dispatch that finds no listener leaves the
        // samples with the caller. The count is cleared along with the move, so that the record
        // does not claim samples it has given away.
        touch->adoptSamples(std::move(record.samples), record.sampleCount);
        record.sampleCount = 0;
        touch->setToolButtons(record.pressedButtons);
        made = true;
        return event;
    });
    // Runs after the listeners have finished, so a render request made by one of them is still in
    // force during the delivery.
    endInputDelivery(this, made, delivered);
    return prevented;
}

bool EventDispatcherObject::dispatchGestureEvent(
    String* type, bool bubbles, bool cancelable, const GestureEventData& record, bool* delivered)
{
    noteUserInput(core());
    if (!type)
        return false;
    PlayerTvmCore* c = playerCore();
    // One event per phase bit, over the same path: begin, update, end; "all"
    // only alone; no bit gives one event with a null phase.
    String* phases[3] = {};
    // Begin and end together give count 2, and two events in that order. The "all" bit is looked
    // at only while count is 0, so begin with "all" sends a single begin. With no bit set, count
    // still becomes 1 and the loop runs once.
    size_t count = 0;
    if (record.phases & GestureEventData::kBegin)
        phases[count++] = c->constantString(kBeginText);
    if (record.phases & GestureEventData::kUpdate)
        phases[count++] = c->constantString(kUpdateText);
    if (record.phases & GestureEventData::kEnd)
        phases[count++] = c->constantString(kEndText);
    if (count == 0 && (record.phases & GestureEventData::kAll))
        phases[count++] = c->constantString(kAllText);
    if (count == 0)
        phases[count++] = nullptr;

    if (!canDispatch())
        return false;
    // The comparison with the press-and-tap constant below is by pointer and needs the interned
    // string.
    type = core()->internString(type);
    std::vector<SObject*> path;
    // The path is taken once for all phases, so a tree change made by a listener of the begin
    // event does not alter where the end event goes. The local point and the modifier keys are
    // shared in the same way.
    if (!isListenedAlongPath(type, false, path) || !isInstanceOfPlatformClass(this, kInteractiveObjectClass))
        return false;
    double localX = 0;
    double localY = 0;
    localPoint(this, record.x, record.y, &localX, &localY);
    const ModifierKeys keys = modifierKeys(this);
    const Atom flags[5] = { boolAtom(keys.ctrl), boolAtom(keys.alt), boolAtom(keys.shift),
        boolAtom(keys.command), boolAtom(keys.control) };
    bool prevented = false;
    for (size_t i = 0; i < count; ++i) {
        // Each phase has its own guard, so an error in one is reported and the following phases
        // are still sent.
        reportingListenerErrors(c, this, [&] {
            const Atom head[6] = { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable),
                stringAtom(phases[i]), c->doubleToAtom(localX), c->doubleToAtom(localY) };
            EventObject* event;
            // The type is tested before isTransform, so a press-and-tap gets its own class
            // whatever that flag says.
            if (type == c->constantString(kGesturePressAndTapType)) {
                double tapX = 0;
                double tapY = 0;
                // The tap has a point of its own, converted to the target's space in pixels like
                // the gesture's point.
                localPoint(this, record.tapX, record.tapY, &tapX, &tapY);
                event = newEventOf(this, kPressAndTapGestureEventClass,
                    { head[0], head[1], head[2], head[3], head[4], head[5], c->doubleToAtom(tapX),
                        c->doubleToAtom(tapY), flags[0], flags[1], flags[2], flags[3], flags[4] });
            } else if (record.isTransform) {
                // Five transform values sit between the six common arguments and the modifiers,
                // and the velocity comes last, 17 in all. The plain gesture below has just the six
                // and the five modifiers.
                event = newEventOf(this, kTransformGestureEventClass,
                    { head[0], head[1], head[2], head[3], head[4], head[5], c->doubleToAtom(record.scaleX),
                        c->doubleToAtom(record.scaleY), c->doubleToAtom(record.rotation),
                        c->doubleToAtom(record.offsetX), c->doubleToAtom(record.offsetY), flags[0], flags[1],
                        flags[2], flags[3], flags[4], c->doubleToAtom(record.velocity) });
            } else {
                event = newEventOf(this, kGestureEventClass,
                    { head[0], head[1], head[2], head[3], head[4], head[5], flags[0], flags[1], flags[2],
                        flags[3], flags[4] });
            }
            prevented = event && deliverPrepared(event, path);
        });
    }
    // Reached only when a listener was found on the path. The two steps of endInputDelivery are
    // done by hand here because several events share one delivery.
    if (delivered)
        *delivered = true;
    c->player()->setRenderAfterEvent(false);
    return prevented;
}

bool EventDispatcherObject::dispatchKeyboardEvent(String* type, bool bubbles, bool cancelable,
    uint32_t charCode, uint32_t keyCode, uint32_t keyLocation, bool* delivered)
{
    // Lives until the function returns, so the sampler books the building of the event and its
    // listeners under this name.
    const CallStackEntry activity(core(), samplerActivityName(core(), "[keyboardEvent]"));
    noteUserInput(core());
    bool made = false;
    const bool prevented = buildAndDeliver(type, [&](String* t) -> EventObject* {
        // Interactive objects and the native text fields (StageText).
        if (!isInstanceOfPlatformClass(this, kInteractiveObjectClass)
            && !isInstanceOfPlatformClass(this, kStageTextClass))
            return nullptr;
        TvmCore* c = core();
        made = true;
        const ModifierKeys keys = modifierKeys(this);
        // Control comes before command here, while the mouse, touch and gesture events take
        // command before control. Copying the argument order from one of those would swap the two
        // keys.
        return newEventOf(this, kKeyboardEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), c->uintToAtom(charCode),
                c->uintToAtom(keyCode), c->uintToAtom(keyLocation), boolAtom(keys.ctrl), boolAtom(keys.alt),
                boolAtom(keys.shift), boolAtom(keys.control), boolAtom(keys.command) });
    });
    endInputDelivery(this, made, delivered);
    return prevented;
}

bool EventDispatcherObject::dispatchSoftKeyboardEvent(
    String* type, bool bubbles, bool cancelable, ScriptObject* relatedObject, String* triggerType)
{
    const CallStackEntry activity(core(), samplerActivityName(core(), "[softKeyboardEvent]"));
    // Unlike the pointer and key builders, this one neither notifies the input observer nor ends a
    // render request.
    return buildAndDeliver(
        type, eventOf(this, kSoftKeyboardEventClass, bubbles, cancelable, relatedObject, triggerType));
}

bool EventDispatcherObject::dispatchFocusChangeEvent(String* type, bool bubbles, bool cancelable,
    ScriptObject* relatedObject, uint32_t keyCode, String* direction)
{
    const CallStackEntry activity(core(), samplerActivityName(core(), "[focusEvent]"));
    return buildAndDeliver(type, [&](String* t) -> EventObject* {
        // The listener test came first, so listeners on a dispatcher that is no interactive object
        // do not get the event; the call then answers false.
        if (!isInstanceOfPlatformClass(this, kInteractiveObjectClass))
            return nullptr;
        bool dropped = false;
        ScriptObject* related = accessibleRelated(this, relatedObject, &dropped);
        // Shift is the only modifier this event carries. A null direction is replaced by the
        // core's constant for none, so listeners do not see null there.
        EventObject* event = newEventOf(this, kFocusEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), objectAtom(related),
                boolAtom(modifierKeys(this).shift), core()->uintToAtom(keyCode),
                stringAtom(direction ? direction : playerCore()->constantString(kNoneText)) });
        // Tells the listener that a related object existed but was withheld, which a null
        // relatedObject alone would not show.
        if (event && dropped)
            setFlag(event, "isRelatedObjectInaccessible", true);
        return event;
    });
}

bool EventDispatcherObject::dispatchFocusEvent(String* type, bool bubbles, bool cancelable, String* direction)
{
    const CallStackEntry activity(core(), samplerActivityName(core(), "[focusEvent]"));
    return buildAndDeliver(type, [&](String* t) {
        EventObject* event = newEventOf(this, kFocusEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), kNullObjectAtom, kFalseAtom, intToAtom(0),
                stringAtom(direction ? direction : playerCore()->constantString(kNoneText)) });
        // This variant has no related object to offer, and the flag is set on every event it
        // makes, so listeners see the null as withheld. It also skips the interactive-object test
        // of dispatchFocusChangeEvent.
        if (event)
            setFlag(event, "isRelatedObjectInaccessible", true);
        return event;
    });
}

bool EventDispatcherObject::dispatchLocationChangeEvent(
    String* type, bool bubbles, bool cancelable, String* location)
{
    return buildAndDeliver(type, [&](String* t) {
        return newEventOf(this, kLocationChangeEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable),
                location ? location->toAtom() : kNullAtom });
    });
}

// Delivered directly: the event is left to the collector.
bool EventDispatcherObject::dispatchTextEvent(
    String* type, bool bubbles, bool cancelable, String* text, const void* nativeData)
{
    if (!type || !canDispatch())
        return false;
    const CallStackEntry activity(core(), samplerActivityName(core(), "[textEvent]"));
    type = core()->internString(type);
    std::vector<SObject*> path;
    if (!isListenedAlongPath(type, false, path))
        return false;
    bool prevented = false;
    reportingListenerErrors(playerCore(), this, [&] {
        EventObject* event = newEventOf(this, kTextEventClass,
            { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(text) });
        auto* textEvent = dynamic_cast<TextEventObject*>(event);
        if (!textEvent)
            return;
        // The pointer is untyped in the signature but must point to a TextEventObject::NativeData.
        // It is handed over before delivery, so listeners and the code they call find it in place.
        if (nativeData)
            textEvent->setNativeData(*static_cast<const TextEventObject::NativeData*>(nativeData));
        dispatchAlongPath(event, path);
        // Read after every listener on the path has run; an event of another class was never
        // delivered and leaves the answer false.
        prevented = event->isDefaultPrevented();
    });
    return prevented;
}

ScriptObject* EventDispatcherObject::dispatchImeStartComposition()
{
    // A listener that starts a composition of its own meanwhile gets none.
    static bool s_delivering = false;
    // The guard is one static for all dispatchers, so a composition started on any of them shuts
    // out the others until its listeners return.
    if (s_delivering || !canDispatch())
        return nullptr;
    CorePlayer* player = playerCore()->player();
    DisplayList* own = displayListOf();
    DisplayList* main = player ? player->mainDisplayList() : nullptr;
    // A composition needs a platform view, either that of the dispatcher's own display list or
    // that of the main one. Without either, the listeners are not asked.
    if (!(own && own->platformView()) && !(main && main->platformView()))
        return nullptr;
    String* type = core()->internStringLatin1("imeStartComposition");
    std::vector<SObject*> path;
    if (!isListenedAlongPath(type, false, path))
        return nullptr;
    s_delivering = true;
    // Clears the flag on the way out whichever return is taken. If it stayed set, no later
    // composition could start.
    struct Done {
        ~Done() { s_delivering = false; }
    } done;
    ScriptObject* client = nullptr;
    reportingListenerErrors(playerCore(), this, [&] {
        EventObject* event = newEventOf(this, kIMEEventClass,
            { type->toAtom(), kFalseAtom, kFalseAtom, core()->emptyString()->toAtom(), kNullObjectAtom });
        if (!event)
            return;
        dispatchAlongPath(event, path);
        // The client is what a listener stored in the event, so it can be read only after the
        // delivery. It stays null when no listener set one or when the event could not be made.
        client = platformlib::IMEEventSlotsAccess<>(event).m_imeClient();
    });
    return client;
}

bool EventDispatcherObject::dispatchTimerEvent(String* type, bool bubbles, bool cancelable)
{
    const bool prevented = buildAndDeliver(type, [&](String* t) {
        return newEventOf(this, kTimerEventClass, { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable) });
    });
    // Cleared even when no listener ran, unlike endInputDelivery, which acts only after an event
    // was made.
    playerCore()->player()->setRenderAfterEvent(false);
    return prevented;
}

bool EventDispatcherObject::dispatchShaderEvent(String* type, bool bubbles, bool cancelable,
    ScriptObject* bitmapData, ScriptObject* byteArray, ScriptObject* vector)
{
    return buildAndDeliver(
        type, eventOf(this, kShaderEventClass, bubbles, cancelable, bitmapData, byteArray, vector));
}

bool EventDispatcherObject::dispatchPermissionEvent(
    String* type, bool bubbles, bool cancelable, String* status)
{
    return buildAndDeliver(type, eventOf(this, kPermissionEventClass, bubbles, cancelable, status));
}

bool EventDispatcherObject::dispatchActivityEvent(
    String* type, bool bubbles, bool cancelable, bool activating)
{
    return buildAndDeliver(type, eventOf(this, kActivityEventClass, bubbles, cancelable, activating));
}

bool EventDispatcherObject::dispatchAccelerometerEvent(
    String* type, bool bubbles, bool cancelable, double x, double y, double z, double timestamp)
{
    // The timestamp is the last parameter here but the first value the event class takes. All four
    // are doubles, so a wrong order would compile without a warning.
    return buildAndDeliver(
        type, eventOf(this, kAccelerometerEventClass, bubbles, cancelable, timestamp, x, y, z));
}

bool EventDispatcherObject::dispatchGeolocationEvent(String* type, bool bubbles, bool cancelable,
    double latitude, double longitude, double altitude, double horizontalAccuracy, double verticalAccuracy,
    double speed, double heading, double timestamp)
{
    return buildAndDeliver(type,
        eventOf(this, kGeolocationEventClass, bubbles, cancelable, latitude, longitude, altitude,
            horizontalAccuracy, verticalAccuracy, speed, heading, timestamp));
}

bool EventDispatcherObject::dispatchDeviceRotationEvent(String* type, bool bubbles, bool cancelable,
    ScriptObject* quaternion, double roll, double pitch, double yaw, double timestamp)
{
    // Timestamp first, then the three angles, and the quaternion last, which differs from the
    // order of the parameters above.
    return buildAndDeliver(type,
        eventOf(
            this, kDeviceRotationEventClass, bubbles, cancelable, timestamp, roll, pitch, yaw, quaternion));
}

bool EventDispatcherObject::dispatchProgressEvent(
    String* type, bool bubbles, bool cancelable, uint64_t loaded, uint64_t total)
{
    return buildAndDeliver(type, [&](String* t) -> EventObject* {
        // The output variant counts the bytes still to send (loaded) of
        // all those sent so far.
        const bool output = t == playerCore()->constantString(kOutputProgressType);
        // Both classes take the same arguments. The byte counts become doubles, which are exact up
        // to 2 to the power of 53.
        return newEventOf(this, output ? kOutputProgressEventClass : kProgressEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), core()->doubleToAtom(double(loaded)),
                core()->doubleToAtom(double(total)) });
    });
}

bool EventDispatcherObject::dispatchDataEvent(String* type, bool bubbles, bool cancelable, String* data)
{
    return buildAndDeliver(type, eventOf(this, kDataEventClass, bubbles, cancelable, data));
}

bool EventDispatcherObject::dispatchNetMonitorEvent(
    String* type, bool bubbles, bool cancelable, ScriptObject* netStream)
{
    return buildAndDeliver(type, eventOf(this, kNetMonitorEventClass, bubbles, cancelable, netStream));
}

bool EventDispatcherObject::dispatchSampleDataEvent(
    String* type, bool bubbles, bool cancelable, double position, ScriptObject* data)
{
    // Position and data have different C++ types, so each finds its own argumentAtom overload, and
    // a null data object arrives as null.
    return buildAndDeliver(type, eventOf(this, kSampleDataEventClass, bubbles, cancelable, position, data));
}

bool EventDispatcherObject::dispatchGameInputEvent(
    String* type, bool bubbles, bool cancelable, ScriptObject* device)
{
    return buildAndDeliver(type, eventOf(this, kGameInputEventClass, bubbles, cancelable, device));
}

bool EventDispatcherObject::dispatchVsyncAvailabilityEvent(
    String* type, bool bubbles, bool cancelable, bool available)
{
    return buildAndDeliver(
        type, eventOf(this, kVsyncStateChangeAvailabilityEventClass, bubbles, cancelable, available));
}

bool EventDispatcherObject::dispatchStageVideoAvailabilityEvent(
    String* type, bool bubbles, bool cancelable, String* availability, String* reason, String* driver)
{
    constexpr int kFirstVersionWithReason = 20;
    constexpr int kFirstVersionWithDriver = 26;
    return buildAndDeliver(type, [&](String* t) {
        EventObject* event = newEventOf(this, kStageVideoAvailabilityEventClass,
            { t->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(availability) });
        const CorePlayer* player = playerCore()->player();
        // The root movie's version decides which extra fields are filled: 19 gets neither, 22 the
        // reason only, and 26 both. Without a player the version counts as 0.
        const int version = player ? player->rootMovieVersion() : 0;
        if (event) {
            // The constructor takes just the availability, so reason and driver are written
            // straight into the event's slots, before any listener sees it.
            platformlib::StageVideoAvailabilityEventSlotsAccess<> fields(event);
            if (version >= kFirstVersionWithReason)
                fields.setM_reason(reason);
            if (version >= kFirstVersionWithDriver)
                fields.setM_driver(driver);
        }
        return event;
    });
}

bool EventDispatcherObject::dispatchStageOrientationEvent(
    String* type, bool bubbles, bool cancelable, String* beforeOrientation, String* afterOrientation)
{
    CorePlayer* player = playerCore()->player();
    // Asks the player's abort and shutdown flags directly instead of canDispatch, so what else
    // canDispatch may demand does not hold this event back.
    if (!type || !player || player->abortFlag() || player->isShuttingDown())
        return false;
    type = core()->internString(type);
    std::vector<SObject*> path;
    if (!isListenedAlongPath(type, false, path))
        return false;
    bool prevented = false;
    reportingListenerErrors(playerCore(), this, [&] {
        EventObject* event = newEventOf(this, kStageOrientationEventClass,
            { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(beforeOrientation),
                stringAtom(afterOrientation) });
        if (!event)
            return;
        // Delivered without a builder's reference, so the event is not freed at once but left to
        // the collector.
        dispatchAlongPath(event, path);
        prevented = event->isDefaultPrevented();
    });
    return prevented;
}

// --- Error builders ------------------------------------------------------------------

// make() and the delivery of what it made along path, reported as uncaught
// on failure.
template <class Make> bool EventDispatcherObject::deliverMade(Make&& make, const std::vector<SObject*>& path)
{
    // For builders that have already walked the path because they treat an unheard event
    // differently. It does the second half of buildAndDeliver without looking for listeners again.
    bool prevented = false;
    reportingListenerErrors(playerCore(), this, [&] {
        if (EventObject* event = make())
            prevented = deliverPrepared(event, path);
    });
    return prevented;
}

// Offers the unheard event to the uncaught-error listeners; unless one
// prevented the default, traces the report. Never raises.
bool EventDispatcherObject::reportUnheardError(String* report, EventObject* event)
{
    // The offer reaches EventDispatch::offerUncaughtError with no movie, which then finds one
    // through this dispatcher. A null event skips the offer and the report is still traced. The
    // answer is false in every case, as nobody prevented the default of the event itself.
    PlayerTvmCore* player = playerCore();
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    if (event && player->offerUncaughtError(toplevel, event->toAtom(), this, nullptr))
        return false;
    if (report)
        player->reportUnhandledText(withCreationStack(report));
    return false;
}

namespace {

// "Error #2044: Unhandled <class>:." and what follows it.
String* unhandledReport(PlayerTvmCore* core, const char* className, std::initializer_list<String*> tail)
{
    // Null parts of the tail are skipped, so callers can list optional pieces. The parts " text="
    // and a message m give the standard sentence followed by " text=m".
    String* report = core->formatErrorMessage(kUnhandledEventError, core->newStringLatin1(className));
    for (String* part : tail)
        if (part)
            report = core->concatStrings(report, part);
    return report;
}

} // namespace

// Shared by the URL and the file variants. With shortGate the dispatcher's canDispatch is not
// asked, just the player's flags, and the event is delivered without a builder's reference.
bool EventDispatcherObject::dispatchIOError(String* type, bool bubbles, bool cancelable, int32_t errorID,
    String* where, const char* separator, bool shortGate)
{
    PlayerTvmCore* c = playerCore();
    CorePlayer* player = c->player();
    if (!type || !player || player->abortFlag() || player->isShuttingDown() || (!shortGate && !canDispatch()))
        return false;
    type = core()->internString(type);
    bool prevented = false;
    // Covers the formatting and the report too, not just the delivery, so an error raised while
    // the texts are put together does not reach the native caller.
    runCatchingErrors(c, [&] {
        String* message = c->formatErrorMessage(errorID);
        String* text = message;
        // The place is added only in a debugger player and when it is not empty: the message, then
        // for instance " URL: ", then the address. Otherwise listeners see the bare message.
        if (where && c->debugger() && text && where->length() > 0)
            text = c->concatStrings(c->concatStrings(text, c->newStringLatin1(separator)), where);
        std::vector<SObject*> path;
        if (isListenedAlongPath(type, false, path)) {
            // This inner guard reports a listener's error as uncaught; the outer one would just
            // drop it.
            reportingListenerErrors(c, this, [&] {
                EventObject* event = newEventOf(this, kIOErrorEventClass,
                    { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(text),
                        intToAtom(errorID) });
                if (!event)
                    return;
                if (shortGate) {
                    dispatchAlongPath(event, path);
                    prevented = event->isDefaultPrevented();
                } else {
                    prevented = deliverPrepared(event, path);
                }
            });
            return;
        }
        // The report names the error's own message, never the URL.
        String* report = unhandledReport(c, "IOErrorEvent", { c->newStringLatin1(" text="), message });
        // Built although nobody listens on the path, because the uncaught-error listeners receive
        // this object as the thrown value. Its text may include the place, unlike the traced
        // report.
        EventObject* event = newEventOf(this, kIOErrorEventClass,
            { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(text),
                intToAtom(errorID) });
        reportUnheardError(report, event);
    });
    return prevented;
}

bool EventDispatcherObject::dispatchIOErrorEvent(
    String* type, bool bubbles, bool cancelable, int32_t errorID, String* url)
{
    return dispatchIOError(type, bubbles, cancelable, errorID, url, " URL: ", false);
}

bool EventDispatcherObject::dispatchFileIOErrorEvent(
    String* type, bool bubbles, bool cancelable, int32_t errorID, String* path)
{
    return dispatchIOError(type, bubbles, cancelable, errorID, path, " file: ", true);
}

bool EventDispatcherObject::dispatchErrorEvent(
    String* type, bool bubbles, bool cancelable, String* text, int32_t errorID)
{
    if (!type || !canDispatch())
        return false;
    PlayerTvmCore* c = playerCore();
    type = core()->internString(type);
    std::vector<SObject*> path;
    // The two outcomes split here: a heard event is delivered and its default may be prevented,
    // while an unheard one becomes a report and the answer is false.
    if (isListenedAlongPath(type, false, path)) {
        // Heard but without a text: nothing is delivered.
        if (!text)
            return false;
        bool prevented = false;
        reportingListenerErrors(c, this, [&] {
            if (EventObject* event = newEventOf(this, kErrorEventClass,
                    { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), text->toAtom(),
                        intToAtom(errorID) }))
                prevented = deliverPrepared(event, path);
        });
        return prevented;
    }
    runCatchingErrors(c, [&] {
        // Without a text the " text=" label is left out as well, so the report ends after the
        // standard sentence.
        String* report
            = unhandledReport(c, "ErrorEvent", { text ? c->newStringLatin1(" text=") : nullptr, text });
        EventObject* event = newEventOf(this, kErrorEventClass,
            { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(text),
                intToAtom(errorID) });
        reportUnheardError(report, event);
    });
    return false;
}

bool EventDispatcherObject::dispatchErrorEventForId(
    String* type, bool bubbles, bool cancelable, int32_t errorID)
{
    // The message is formatted before anyone looks for a listener, since the report for an unheard
    // error needs it too.
    return dispatchErrorEvent(type, bubbles, cancelable, playerCore()->formatErrorMessage(errorID), errorID);
}

bool EventDispatcherObject::dispatchSecurityErrorEvent(int32_t errorID, String* a1, String* a2, String* a3)
{
    if (!canDispatch())
        return false;
    PlayerTvmCore* c = playerCore();
    String* type = c->constantString(kSecurityErrorType);
    String* text = c->formatErrorMessage(errorID, a1, a2, a3);
    std::vector<SObject*> path;
    // Both branches use this maker, so listeners and the uncaught-error chain get an event with
    // the same fields. Nothing is built until one of them calls it.
    auto make = [&] {
        return newEventOf(this, kSecurityErrorEventClass,
            { type->toAtom(), kFalseAtom, kFalseAtom, stringAtom(text), intToAtom(errorID) });
    };
    if (isListenedAlongPath(type, false, path)) {
        return deliverMade(make, path);
    }
    runCatchingErrors(c, [&] {
        reportUnheardError(
            unhandledReport(c, "SecurityErrorEvent", { c->newStringLatin1(" text="), text }), make());
    });
    return false;
}

bool EventDispatcherObject::dispatchAsyncErrorEvent(
    String* type, bool bubbles, bool cancelable, int32_t errorID, String* argument, Atom error)
{
    PlayerTvmCore* c = playerCore();
    if (!type || atomIsNullOrUndefined(error))
        return false; // without an error: nothing at all
    if (!atomIsObject(error)) {
        // A thrown value that is not an object stops the player's scripts.
        c->player()->setAbortFlag(true);
        return false;
    }
    if (!canDispatch())
        return false;
    type = core()->internString(type);
    // The callback error's message takes the dispatcher's class name first and the argument
    // second; every other message takes the argument alone.
    String* text = errorID == kCallbackError
        ? c->formatErrorMessage(errorID, c->formatTraitsName(traits()), argument)
        : c->formatErrorMessage(errorID, argument);
    auto make = [&] {
        // The thrown object is handed to listeners as it is, next to the formatted text.
        return newEventOf(this, kAsyncErrorEventClass,
            { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(text), error });
    };
    std::vector<SObject*> path;
    if (isListenedAlongPath(type, false, path)) {
        return deliverMade(make, path);
    }
    runCatchingErrors(c, [&] {
        // The error is turned into text here, which can run its toString and raise;
        // runCatchingErrors keeps that from the caller.
        String* report = unhandledReport(c, "AsyncErrorEvent",
            { text ? c->newStringLatin1(" text=") : nullptr, text, c->newStringLatin1(" error="),
                c->atomToString(error) });
        reportUnheardError(report, make());
    });
    return false;
}

bool EventDispatcherObject::dispatchStatusEvent(
    String* type, bool bubbles, bool cancelable, String* code, String* level)
{
    if (!type || !canDispatch())
        return false;
    PlayerTvmCore* c = playerCore();
    type = core()->internString(type);
    auto make = [&] {
        return newEventOf(this, kStatusEventClass,
            { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), stringAtom(code), stringAtom(level) });
    };
    std::vector<SObject*> path;
    // Listeners are served before the level is looked at, so they hear statuses of every level.
    if (isListenedAlongPath(type, false, path)) {
        return deliverMade(make, path);
    }
    // Only an error-level status is a report.
    if (!level || !level->equalsLatin1("error"))
        return false;
    runCatchingErrors(c, [&] {
        // With a null code the report ends in "code=", because the label is a part of its own and
        // the null part is skipped.
        String* report
            = unhandledReport(c, "StatusEvent", { c->newStringLatin1(" level=error, code="), code });
        reportUnheardError(report, make());
    });
    return false;
}

bool EventDispatcherObject::dispatchNetStatusEvent(
    String* type, bool bubbles, bool cancelable, ScriptObject* info)
{
    if (!type || !canDispatch())
        return false;
    PlayerTvmCore* c = playerCore();
    type = core()->internString(type);
    auto make = [&] {
        return newEventOf(this, kNetStatusEventClass,
            { type->toAtom(), boolAtom(bubbles), boolAtom(cancelable), objectAtom(info) });
    };
    std::vector<SObject*> path;
    if (isListenedAlongPath(type, false, path)) {
        return deliverMade(make, path);
    }
    // The info object decides whether an unheard status is an error. A null report means it is not
    // one, and the status then passes without a trace or an uncaught-error offer.
    String* report = netStatusErrorReport(objectAtom(info));
    if (!report)
        return false;
    runCatchingErrors(c, [&] { reportUnheardError(report, make()); });
    return false;
}

} // namespace tvmplus
