// platform/api/stubs/AccessibilityBodies.cpp: accessibility without a
// screen-reader bridge. No aid is active, events are refused, and the
// default implementation answers nothing except for the two methods a
// subclass must override.
#include "gen/platform/Accessibility.h"
#include "gen/platform/AccessibilityImplementation.h"
#include "gen/platform/AccessibilityProperties.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// Answers accessibility calls with fixed values or a thrown error, keeping no state between them.
// The two selection getters are the exception among the reads: they look a property up on the
// object itself, so what a subclass defines decides the answer. The role and state getters throw
// until a subclass overrides them, while the remaining methods of the base implementation can be
// left alone. The constructors run the superclass first, and the one for the properties object
// then fills its text slots.
constexpr int32_t kNotAvailableNow = 2014;
constexpr int32_t kRoleNotOverridden = 2143;
constexpr int32_t kStateNotOverridden = 2144;

} // namespace

bool Accessibility_get_active(ClassClosure*, MethodEnv*)
{
    return false;
}

void Accessibility_sendEvent(ClassClosure*, DisplayObjectObject*, uint32_t, uint32_t, bool, MethodEnv* env)
{
    env->toplevel()->throwIllegalOperationError(kNotAvailableNow);
}

// Unlike sendEvent, which throws for every caller, this one throws only for the main player and
// otherwise returns with no effect. The cast is unchecked, so the core must be a PlayerTvmCore.
void Accessibility_updateProperties(ClassClosure*, MethodEnv* env)
{
    // A worker's player has no accessibility tree to update.
    if (static_cast<PlayerTvmCore*>(env->toplevel()->core())->isMainPlayer())
        env->toplevel()->throwIllegalOperationError(kNotAvailableNow);
}

void AccessibilityImplementation_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

uint32_t AccessibilityImplementation_get_accRole(ScriptObject*, uint32_t, MethodEnv* env)
{
    // No return follows, so the function depends on throwError not coming back; the same holds for
    // the state getter.
    env->toplevel()->throwError(kRoleNotOverridden);
}

uint32_t AccessibilityImplementation_get_accState(ScriptObject*, uint32_t, MethodEnv* env)
{
    env->toplevel()->throwError(kStateNotOverridden);
}

String* AccessibilityImplementation_get_accName(ScriptObject*, uint32_t, MethodEnv*)
{
    return nullptr;
}

String* AccessibilityImplementation_get_accValue(ScriptObject*, uint32_t, MethodEnv*)
{
    return nullptr;
}

String* AccessibilityImplementation_get_accDefaultAction(ScriptObject*, uint32_t, MethodEnv*)
{
    return nullptr;
}

void AccessibilityImplementation_accDoDefaultAction(ScriptObject*, uint32_t, MethodEnv*)
{
}

bool AccessibilityImplementation_isLabeledBy(ScriptObject*, ScriptObject*, MethodEnv*)
{
    return false;
}

ArrayObject* AccessibilityImplementation_getChildIDArray(ScriptObject*, MethodEnv*)
{
    return nullptr;
}

Atom AccessibilityImplementation_accLocation(ScriptObject*, uint32_t, MethodEnv*)
{
    // The result is an Atom, so null has to be given as the null object atom, not as a null
    // pointer.
    return kNullObjectAtom;
}

ArrayObject* AccessibilityImplementation_get_accSelection(ScriptObject*, MethodEnv*)
{
    return nullptr;
}

uint32_t AccessibilityImplementation_get_accFocus(ScriptObject*, MethodEnv*)
{
    return 0;
}

void AccessibilityImplementation_accSelect(ScriptObject*, uint32_t, uint32_t, MethodEnv*)
{
}

// Looked up by name, so a subclass's ISimpleTextSelection getters answer.
Atom AccessibilityImplementation_get_selectionAnchorIndex(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The value is handed back as the atom found, with no conversion to a number.
    return s.get(self->toAtom(), "selectionAnchorIndex");
}

Atom AccessibilityImplementation_get_selectionActiveIndex(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return s.get(self->toAtom(), "selectionActiveIndex");
}

void AccessibilityProperties_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::AccessibilityPropertiesSlotsAccess<> slots(self);
    // One interned string is shared by the three slots, which are written after the superclass
    // constructor has run.
    String* empty = env->toplevel()->core()->internStringLatin1("");
    slots.setName(empty);
    slots.setDescription(empty);
    slots.setShortcut(empty);
}

} // namespace tvmplus
