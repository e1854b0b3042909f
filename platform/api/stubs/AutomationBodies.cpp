// platform/api/stubs/AutomationBodies.cpp: test automation and stage
// capture on a device that delivers no actions and captures nothing. The
// action and event classes keep what they are made with; the operations
// do nothing and no "capture" event is ever dispatched.
#include "gen/platform/ActionGenerator.h"
#include "gen/platform/AutomationAction.h"
#include "gen/platform/Configuration.h"
#include "gen/platform/KeyboardAutomationAction.h"
#include "gen/platform/MouseAutomationAction.h"
#include "gen/platform/StageCapture.h"
#include "gen/platform/StageCaptureEvent.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/EventBodySupport.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"

#include <limits>

namespace tvmplus {

using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;

// Builds automation actions and capture events that hold real values, around operations that have
// no effect. An action's constructor goes through constructAction, which sends the type through
// the overridable setter, and then writes its own slots. A single action is wrapped in an array
// and passed to generateActions, where a subclass may act on it. StageCapture drops what it is
// given and answers null or zero, whereas StageCaptureEvent stores its arguments, and its clone
// and toString work from a list of property names.
void AutomationAction_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::AutomationActionSlotsAccess<>(self).setType_(
        env->toplevel()->core()->internStringLatin1(""));
}

namespace {

// The base constructor, then the type through its setter (a subclass may
// override it).
void constructAction(ScriptObject* self, String* type, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // This must come after the superclass constructor, because AutomationAction_construct writes
    // the type slot itself and would overwrite a type set earlier.
    callByDispatchId(s.toplevel(), self, platformlib::AutomationActionDispatch::type_set, s.atom(type));
}

} // namespace

// The position and delta are stored only after constructAction returns, so a subclass's type
// setter, which runs inside it, does not yet see them.
void MouseAutomationAction_construct(
    ScriptObject* self, String* p_type, double p_stageX, double p_stageY, int32_t p_delta, MethodEnv* env)
{
    constructAction(self, p_type, env);
    platformlib::MouseAutomationActionSlotsAccess<> slots(self);
    slots.setStageX_(p_stageX);
    slots.setStageY_(p_stageY);
    slots.setDelta_(p_delta);
}

void KeyboardAutomationAction_construct(
    ScriptObject* self, String* p_type, uint32_t p_keyCode, MethodEnv* env)
{
    // As with the mouse action, an overriding type setter runs before the key code is in place.
    constructAction(self, p_type, env);
    platformlib::KeyboardAutomationActionSlotsAccess<>(self).setKeyCode_(p_keyCode);
}

void ActionGenerator_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void ActionGenerator_generateActions(ScriptObject*, ArrayObject*, MethodEnv*)
{
}

// Forwards through the dispatch table, so a subclass that overrides generateActions receives
// single actions too. A null action becomes a null element: the array has exactly one entry either
// way.
void ActionGenerator_generateAction(ScriptObject* self, ScriptObject* p_action, MethodEnv* env)
{
    BodyScope s(env);
    ArrayObject* actions = arrayClassOf(s.toplevel())->newArray();
    actions->push(p_action ? p_action->toAtom() : kNullObjectAtom);
    callByDispatchId(
        s.toplevel(), self, platformlib::ActionGeneratorDispatch::generateActions, actions->toAtom());
}

void Configuration_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

String* Configuration_get_testAutomationConfiguration(ClassClosure*, MethodEnv* env)
{
    auto* core = static_cast<PlayerTvmCore*>(env->toplevel()->core());
    // The player is tested before its globals are asked for, since a core may have none. Both a
    // missing player and missing globals give the caller a string rather than null.
    const CTGlobals* globals = core->player() ? core->player()->globals() : nullptr;
    if (!globals)
        return core->internStringLatin1("");
    const std::string& text = globals->testAutomationConfiguration();
    // The length is passed along with the bytes, so the text is not cut at an embedded zero.
    return core->internStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

String* Configuration_get_deviceConfiguration(ClassClosure*, MethodEnv*)
{
    return nullptr;
}

// The assignment is discarded, and the getter goes on returning null.
void Configuration_set_deviceConfiguration(ClassClosure*, String*, MethodEnv*)
{
}

void StageCapture_construct(EventDispatcherObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void StageCapture_capture(EventDispatcherObject*, String*, MethodEnv*)
{
}

void StageCapture_cancel(EventDispatcherObject*, MethodEnv*)
{
}

String* StageCapture_get_fileNameBase(EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

// Nothing is kept, so the property still reads null after an assignment. The clipRect and
// captureSource setters behave alike, and capturePTS stays 0.
void StageCapture_set_fileNameBase(EventDispatcherObject*, String*, MethodEnv*)
{
}

ScriptObject* StageCapture_get_clipRect(EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

void StageCapture_set_clipRect(EventDispatcherObject*, ScriptObject*, MethodEnv*)
{
}

String* StageCapture_get_captureSource(EventDispatcherObject*, MethodEnv*)
{
    return nullptr;
}

void StageCapture_set_captureSource(EventDispatcherObject*, String*, MethodEnv*)
{
}

BitmapDataObject* StageCapture_captureBitmapData(EventDispatcherObject*, MethodEnv*)
{
    // Callers get null instead of an empty bitmap and must test for it.
    return nullptr;
}

double StageCapture_get_capturePTS(EventDispatcherObject*, MethodEnv*)
{
    return 0;
}

void StageCapture_set_capturePTS(EventDispatcherObject*, double, MethodEnv*)
{
}

void StageCaptureEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_url, uint32_t p_checksum, double p_pts, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::StageCaptureEventSlotsAccess<> slots(self);
    // Written ahead of the base constructor, so code that reads the time stamp while the base is
    // being built finds NaN. The real value replaces it below.
    slots.setM_pts(std::numeric_limits<double>::quiet_NaN());
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    slots.setM_url(p_url);
    slots.setM_pts(p_pts);
    slots.setM_checksum(p_checksum);
}

// The copy's pts is 0 whatever the original's: the time stamp belongs to the
// capture that was reported, not to a re-dispatch.
EventObject* StageCaptureEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Leaving pts out of this list is what keeps the original's time stamp from being copied.
    return cloneAs(s, platformlib::StageCaptureEvent_class(s.toplevel()), self, { "url", "checksum" });
}

String* StageCaptureEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The time stamp is missing from these names as well, so two events that differ only in pts
    // print the same text.
    return formatEvent(
        s, self, "StageCaptureEvent", { "type", "bubbles", "cancelable", "eventPhase", "url", "checksum" });
}

} // namespace tvmplus
