// platform/api/webview/stage/StageWebViewBodies.cpp: the script halves of
// StageWebView, its sprite StageWebViewImpl and LocationChangeEvent. The
// sprite never gives the focus away through Tab, gives it back when it
// moves inside the sprite, and hands the device keys on to the stage.
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/FocusEvent.h"
#include "gen/platform/KeyboardEvent.h"
#include "gen/platform/LocationChangeEvent.h"
#include "gen/platform/StageWebView.h"
#include "gen/platform/StageWebViewImpl.h"
#include "platform/api/webview/stage/StageWebViewObjects.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/display/natives/StageObject.h"
#include "player/events/natives/EventBodySupport.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using platformlib::EventDispatcherDispatch;
using platformlib::StageWebViewImplDispatch;

namespace {

constexpr uint32_t kBackKey = 16777238;
constexpr uint32_t kMenuKey = 16777234;
constexpr uint32_t kSearchKey = 16777247;
// The largest int32, so listeners added with a lower priority run after the sprite's own.
// StageWebViewImpl_onKeyDown and StageWebViewImpl_onKeyUp depend on this when they stop the event
// at the sprite.
constexpr int32_t kHighestPriority = 2147483647;

bool isDeviceKey(KeyboardEventObject* event)
{
    const uint32_t code = platformlib::KeyboardEventSlotsAccess<>(event).m_keyCode();
    return code == kBackKey || code == kMenuKey || code == kSearchKey;
}

// method is a dispatch id. It is bound to self first, so the script method runs with the sprite as
// its receiver. The two false atoms are useCapture and useWeakReference: the listener hears the
// target and bubbling phases and is held strongly.
void listen(BodyScope& s, ScriptObject* self, const char* type, uint32_t method, int32_t priority = 0)
{
    callByDispatchId(s.toplevel(), self, EventDispatcherDispatch::addEventListener, s.atom(type),
        boundMethod(s.toplevel(), self, method)->toAtom(), kFalseAtom, intToAtom(priority), kFalseAtom);
}

} // namespace

// --- LocationChangeEvent -------------------------------------------------------------------

void LocationChangeEvent_construct(
    EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable, String* p_location, MethodEnv* env)
{
    BodyScope s(env);
    // The base fields are set first, from boxed arguments. The location is this class's own slot
    // and is written directly afterwards.
    eventbodies::constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::LocationChangeEventSlotsAccess<>(self).setM_location(p_location);
}

EventObject* LocationChangeEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return eventbodies::cloneAs(
        s, platformlib::LocationChangeEvent_class(s.toplevel()), self, { "location" });
}

String* LocationChangeEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return eventbodies::formatEvent(
        s, self, "LocationChangeEvent", { "type", "bubbles", "cancelable", "eventPhase", "location" });
}

// --- StageWebView --------------------------------------------------------------------------

void StageWebView_construct(
    StageWebViewObject* self, bool p_useNative, bool p_mediaPlaybackRequiresUserAction, MethodEnv* env)
{
    BodyScope s(env);
    // Slot 0 is the receiver and is not counted, so the count of 1 below covers the null alone.
    // That null is the dispatcher's target argument, which makes the view dispatch as itself.
    Atom target[2] = { self->toAtom(), kNullObjectAtom };
    callSuperConstructor(env, self->toAtom(), 1, target);
    self->init(p_useNative, p_mediaPlaybackRequiresUserAction);
}

// --- StageWebViewImpl ----------------------------------------------------------------------

void StageWebViewImpl_construct(StageWebViewImplObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setFocusRect(kFalseAtom);
    self->setTabIndex(-1);
    self->setTabEnabled(true);
    // The listeners go on after the super constructor, since adding them needs a working event
    // dispatcher. The two focus listeners take the default priority of 0; the key listeners need
    // the highest.
    listen(s, self, "keyFocusChange", StageWebViewImplDispatch::onKeyFocusChange);
    listen(s, self, "focusOut", StageWebViewImplDispatch::onFocusOut);
    listen(s, self, "keyDown", StageWebViewImplDispatch::onKeyDown, kHighestPriority);
    listen(s, self, "keyUp", StageWebViewImplDispatch::onKeyUp, kHighestPriority);
}

void StageWebViewImpl_onKeyFocusChange(StageWebViewImplObject*, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // Moving the focus is this event's default action, so cancelling it keeps the focus on the
    // sprite.
    if (p_event)
        p_event->preventDefault();
}

void StageWebViewImpl_onFocusOut(StageWebViewImplObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    // For a focusOut event, relatedObject is the object that gains the focus; it is null when
    // nothing in the player does.
    const Atom related = p_event ? s.get(p_event->toAtom(), "relatedObject") : kNullAtom;
    // contains is also true for the sprite itself and for nested descendants. If a child of the
    // sprite takes the focus, the stage's focus is set back to the sprite and the device's view
    // hears nothing. If a button elsewhere takes it, or nothing does, control falls through to
    // onNativeFocusOut.
    if (!atomIsNullOrUndefined(related) && s.call(self->toAtom(), "contains", { related }) == kTrueAtom) {
        if (StageObject* stage = self->getStage())
            s.set(stage->toAtom(), "focus", self->toAtom());
        return;
    }
    self->onNativeFocusOut();
}

void StageWebViewImpl_onKeyDown(StageWebViewImplObject* self, KeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event || !isDeviceKey(p_event))
        return;
    StageObject* stage = self->getStage();
    // Stays false without a stage, so the key's default action is then cancelled below.
    bool handled = false;
    if (stage)
        handled
            = callByDispatchId(s.toplevel(), stage, EventDispatcherDispatch::dispatchEvent, p_event->toAtom())
            == kTrueAtom;
    // Stopped only after the stage has had its turn. The stage was already given the key by hand,
    // and letting the original bubble on would deliver it there a second time.
    p_event->stopImmediatePropagation();
    // An event already being dispatched is cloned when dispatched again, so a stage listener's
    // preventDefault marks the clone. It shows here only as a false result and has to be copied to
    // the original, or the device would still carry out the key's default action.
    if (!handled)
        p_event->preventDefault();
}

void StageWebViewImpl_onKeyUp(StageWebViewImplObject* self, KeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event || !isDeviceKey(p_event))
        return;
    // Unlike for key down, the stage's answer is dropped and the original's default action is left
    // as it was.
    if (StageObject* stage = self->getStage())
        callByDispatchId(s.toplevel(), stage, EventDispatcherDispatch::dispatchEvent, p_event->toAtom());
    p_event->stopImmediatePropagation();
}

} // namespace tvmplus
