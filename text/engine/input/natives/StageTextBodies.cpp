// text/engine/input/natives/StageTextBodies.cpp: the script halves of
// StageText, StageTextInitOptions and the companion sprite StageTextImpl.
// The companion hears its own focus, key, soft-keyboard and full-screen
// events and hands them to its StageText through the natives.
#include "gen/platform/Event.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/FocusEvent.h"
#include "gen/platform/KeyboardEvent.h"
#include "gen/platform/SoftKeyboardEvent.h"
#include "gen/platform/StageText.h"
#include "gen/platform/StageTextImpl.h"
#include "gen/platform/StageTextInitOptions.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/display/natives/StageObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "text/engine/input/natives/StageTextObjects.h"

#include <initializer_list>
#include <vector>

namespace tvmplus {

using platformlib::EventDispatcherDispatch;
using platformlib::StageTextImplDispatch;

namespace {

// The device keys the companion hands on to the stage (Keyboard.BACK,
// MENU, SEARCH).
constexpr uint32_t kBackKey = 16777238;
constexpr uint32_t kMenuKey = 16777234;
constexpr uint32_t kSearchKey = 16777247;
constexpr int32_t kHighestPriority = 2147483647;

bool isDeviceKey(uint32_t keyCode)
{
    return keyCode == kBackKey || keyCode == kMenuKey || keyCode == kSearchKey;
}

uint32_t keyCodeOf(KeyboardEventObject* event)
{
    return platformlib::KeyboardEventSlotsAccess<>(event).m_keyCode();
}

void listen(BodyScope& s, ScriptObject* target, const char* type, ScriptObject* self, uint32_t method,
    int32_t priority = 0)
{
    callByDispatchId(s.toplevel(), target, EventDispatcherDispatch::addEventListener, s.atom(type),
        boundMethod(s.toplevel(), self, method)->toAtom(), kFalseAtom, intToAtom(priority), kFalseAtom);
}

void unlisten(BodyScope& s, ScriptObject* target, const char* type, ScriptObject* self, uint32_t method)
{
    callByDispatchId(s.toplevel(), target, EventDispatcherDispatch::removeEventListener, s.atom(type),
        boundMethod(s.toplevel(), self, method)->toAtom(), kFalseAtom);
}

} // namespace

// --- StageTextInitOptions ----------------------------------------------------------------------

void StageTextInitOptions_construct(StageTextInitOptionsObject* self, bool p_multiline, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setMultiline(p_multiline);
}

// --- StageText --------------------------------------------------------------------------------

void StageText_construct(StageTextObject* self, StageTextInitOptionsObject* p_initOptions, MethodEnv* env)
{
    BodyScope s(env);
    StageTextInitOptionsObject* options = p_initOptions;
    if (!options) {
        ClassClosure* type = platformlib::StageTextInitOptions_class(s.toplevel());
        Atom argv[2] = { type->toAtom(), kFalseAtom };
        options
            = static_cast<StageTextInitOptionsObject*>(atomPointer<ScriptObject>(type->construct(1, argv)));
    }
    Atom target[2] = { self->toAtom(), kNullObjectAtom };
    callSuperConstructor(env, self->toAtom(), 1, target);
    self->init(options);
}

// --- StageTextImpl -----------------------------------------------------------------------------

void StageTextImpl_construct(StageTextImplObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setFocusRect(kFalseAtom);
    self->setTabIndex(-1);
    self->setTabEnabled(true);
    listen(s, self, "keyFocusChange", self, StageTextImplDispatch::onKeyFocusChange);
    listen(s, self, "keyDown", self, StageTextImplDispatch::onKeyDown, kHighestPriority);
    listen(s, self, "keyUp", self, StageTextImplDispatch::onKeyUp, kHighestPriority);
    callByDispatchId(s.toplevel(), self, StageTextImplDispatch::addMyListeners);
}

void StageTextImpl_addMyListeners(StageTextImplObject* self, MethodEnv* env)
{
    BodyScope s(env);
    listen(s, self, "focusOut", self, StageTextImplDispatch::focusOutHandler);
    listen(s, self, "softKeyboardActivate", self, StageTextImplDispatch::onSoftKeyboardActivate);
    listen(s, self, "softKeyboardActivating", self, StageTextImplDispatch::onSoftKeyboardActivating);
    listen(s, self, "softKeyboardDeactivate", self, StageTextImplDispatch::onSoftKeyboardDeactivate);
}

void StageTextImpl_focusOutHandler(StageTextImplObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (p_event)
        p_event->stopImmediatePropagation();
    self->onNativeFocusOut();
}

// The companion never gives the focus away through Tab.
void StageTextImpl_onKeyFocusChange(StageTextImplObject*, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (p_event)
        p_event->preventDefault();
}

void StageTextImpl_onKeyDown(StageTextImplObject* self, KeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event || !isDeviceKey(keyCodeOf(p_event)))
        return;
    StageObject* stage = self->getStage();
    bool handled = false;
    if (stage)
        handled
            = callByDispatchId(s.toplevel(), stage, EventDispatcherDispatch::dispatchEvent, p_event->toAtom())
            == kTrueAtom;
    p_event->stopImmediatePropagation();
    if (!handled)
        p_event->preventDefault();
}

void StageTextImpl_onKeyUp(StageTextImplObject* self, KeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event || !isDeviceKey(keyCodeOf(p_event)))
        return;
    if (StageObject* stage = self->getStage())
        callByDispatchId(s.toplevel(), stage, EventDispatcherDispatch::dispatchEvent, p_event->toAtom());
    p_event->stopImmediatePropagation();
}

void StageTextImpl_onSoftKeyboardActivate(
    StageTextImplObject* self, SoftKeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (p_event)
        p_event->stopImmediatePropagation();
    self->onNativeSoftKeyboardActivate();
}

void StageTextImpl_onSoftKeyboardActivating(
    StageTextImplObject* self, SoftKeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (p_event)
        p_event->stopImmediatePropagation();
    if (self->onNativeSoftKeyboardActivating() && p_event)
        p_event->preventDefault();
}

void StageTextImpl_onSoftKeyboardDeactivate(
    StageTextImplObject* self, SoftKeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event)
        return;
    p_event->stopImmediatePropagation();
    self->onNativeSoftKeyboardDeactivate(
        platformlib::SoftKeyboardEventSlotsAccess<>(p_event).m_triggerType());
}

void StageTextImpl_addFullScreenListeners(StageTextImplObject* self, MethodEnv* env)
{
    BodyScope s(env);
    listen(s, self->getStage(), "fullScreen", self, StageTextImplDispatch::onFullScreenEvent);
}

void StageTextImpl_removeFullScreenListeners(StageTextImplObject* self, MethodEnv* env)
{
    BodyScope s(env);
    unlisten(s, self->getStage(), "fullScreen", self, StageTextImplDispatch::onFullScreenEvent);
}

void StageTextImpl_onFullScreenEvent(StageTextImplObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    self->onNativeDisplayStateChangeForStage();
}

} // namespace tvmplus

namespace tvmplus {

namespace {

constexpr uint32_t kKeyA = 65;
constexpr uint32_t kKeyC = 67;
constexpr uint32_t kKeyV = 86;
constexpr uint32_t kKeyX = 88;

Atom propertyOf(BodyScope& s, ScriptObject* event, const char* name)
{
    return s.toplevel()->getPublicProperty(event->toAtom(), s.core()->internStringLatin1(name));
}

// A copy of event of class classNumber made from args (its type and
// bubbles false first), dispatched on the StageText the control edits;
// the received event stops there. preventOnRefusal: the received event's
// default is prevented when the StageText's dispatch answered false.
void forwardToStageText(BodyScope& s, StageTextImplObject* self, EventObject* event, ClassClosure* eventClass,
    std::initializer_list<Atom> rest, bool preventOnRefusal)
{
    StageTextObject* target = platformlib::StageTextImplSlotsAccess<>(self).asImplTarget();
    if (!event || !target)
        return;
    std::vector<Atom> argv { eventClass->toAtom(), propertyOf(s, event, "type"), kFalseAtom };
    argv.insert(argv.end(), rest.begin(), rest.end());
    const Atom copy = eventClass->construct(int32_t(argv.size() - 1), argv.data());
    const bool accepted
        = callByDispatchId(s.toplevel(), target, EventDispatcherDispatch::dispatchEvent, copy) == kTrueAtom;
    event->stopImmediatePropagation();
    if (preventOnRefusal && !accepted)
        event->preventDefault();
}

bool typeIs(BodyScope& s, EventObject* event, const char* type)
{
    return propertyOf(s, event, "type") == s.core()->internStringLatin1(type)->toAtom();
}

} // namespace

void StageTextImpl_addListenersForASImpl(
    StageTextImplObject* self, StageTextObject* p_st, EventDispatcherObject* p_obj, MethodEnv* env)
{
    BodyScope s(env);
    unlisten(s, self, "focusOut", self, StageTextImplDispatch::focusOutHandler);
    platformlib::StageTextImplSlotsAccess<>(self).setAsImplTarget(p_st);
    for (const char* type : { "focusOut", "focusIn", "keyFocusChange", "mouseFocusChange" })
        listen(s, p_obj, type, self, StageTextImplDispatch::onASImplFocus);
    listen(s, p_obj, "change", self, StageTextImplDispatch::onASImplChange);
    for (const char* type : { "keyDown", "keyUp" })
        listen(s, p_obj, type, self, StageTextImplDispatch::onASImplKey);
    for (const char* type : { "softKeyboardActivate", "softKeyboardActivating", "softKeyboardDeactivate" })
        listen(s, p_obj, type, self, StageTextImplDispatch::onASImplSoftKeyboard);
}

void StageTextImpl_onASImplFocus(StageTextImplObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event)
        return;
    ClassClosure* type = platformlib::FocusEvent_class(s.toplevel());
    forwardToStageText(s, self, p_event, type,
        { propertyOf(s, p_event, "cancelable"), propertyOf(s, p_event, "relatedObject"),
            propertyOf(s, p_event, "shiftKey"), propertyOf(s, p_event, "keyCode"), s.atom("none") },
        typeIs(s, p_event, "mouseFocusChange"));
}

void StageTextImpl_onASImplKey(StageTextImplObject* self, KeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event)
        return;
    const bool down = typeIs(s, p_event, "keyDown");
    // The control keeps its select-all, copy, paste and cut shortcuts.
    const uint32_t key = keyCodeOf(p_event);
    if (down && p_event->getCtrlKey() && (key == kKeyA || key == kKeyC || key == kKeyV || key == kKeyX))
        return;
    ClassClosure* type = platformlib::KeyboardEvent_class(s.toplevel());
    forwardToStageText(s, self, p_event, type,
        { propertyOf(s, p_event, "cancelable"), propertyOf(s, p_event, "charCode"),
            propertyOf(s, p_event, "keyCode"), propertyOf(s, p_event, "keyLocation"),
            propertyOf(s, p_event, "ctrlKey"), propertyOf(s, p_event, "altKey"),
            propertyOf(s, p_event, "shiftKey"), propertyOf(s, p_event, "controlKey"),
            propertyOf(s, p_event, "commandKey") },
        down);
}

void StageTextImpl_onASImplSoftKeyboard(
    StageTextImplObject* self, SoftKeyboardEventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event)
        return;
    ClassClosure* type = platformlib::SoftKeyboardEvent_class(s.toplevel());
    forwardToStageText(s, self, p_event, type,
        { propertyOf(s, p_event, "cancelable"), propertyOf(s, p_event, "relatedObject"),
            propertyOf(s, p_event, "triggerType") },
        typeIs(s, p_event, "softKeyboardActivating"));
}

void StageTextImpl_onASImplChange(StageTextImplObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_event)
        return;
    ClassClosure* type = platformlib::Event_class(s.toplevel());
    forwardToStageText(s, self, p_event, type, { propertyOf(s, p_event, "cancelable") }, false);
}

} // namespace tvmplus
