// platform/api/extensions/ExtensionBodies.cpp: the bodies of the extensions'
// script classes. Each answers from, or writes to, the host's extension
// state; the objects themselves carry nothing but the class's singleton.
#include "gen/extensions/NativeLetterbox.h"
#include "gen/extensions/SystemGestures.h"
#include "platform/api/extensions/ExtensionState.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

namespace {

// A new object of the class itself (its content library's classes are the
// movie's, reached through the class object the caller holds).
ScriptObject* madeBy(ClassClosure* cls)
{
    Atom receiver[1] = { kNullObjectAtom };
    return atomPointer<ScriptObject>(cls->construct(0, receiver));
}

extensions::LetterboxPair pairOf(double size, int32_t color, double alpha)
{
    return { size, uint32_t(color) & 0xFFFFFFu, alpha };
}

} // namespace

// --- SystemGestures: this host has no edge gestures to defer ---------------------------------

bool SystemGestures_get_isSupported(ClassClosure*, MethodEnv*)
{
    ++extensions::extensionState().gestureSupportQueries;
    return false;
}

bool SystemGestures_get_isDeferredScreenEdgesSupported(ClassClosure*, MethodEnv*)
{
    return false;
}

ScriptObject* SystemGestures_get_service(ClassClosure* self, MethodEnv*)
{
    extensionslib::SystemGesturesClassSlotsAccess<> slots(self);
    if (!slots.service_())
        slots.setService_(madeBy(self));
    return slots.service_();
}

// The edges are kept; no system takes them here.
bool SystemGestures_setDeferredScreenEdges(ScriptObject*, uint32_t p_edges, MethodEnv*)
{
    extensions::extensionState().deferredEdges = p_edges & 15u;
    return false;
}

// --- NativeLetterbox: the host draws the bars ------------------------------------------------

ScriptObject* NativeLetterbox_get_instance(ClassClosure* self, MethodEnv*)
{
    extensionslib::NativeLetterboxClassSlotsAccess<> slots(self);
    if (!slots.instance_())
        slots.setInstance_(madeBy(self));
    return slots.instance_();
}

bool NativeLetterbox_get_isSupported(ScriptObject*, MethodEnv*)
{
    ++extensions::extensionState().letterboxSupportQueries;
    return true;
}

void NativeLetterbox_setHorizontalLetterbox(
    ScriptObject*, double p_size, int32_t p_color, double p_alpha, MethodEnv*)
{
    extensions::ExtensionState& state = extensions::extensionState();
    ++state.letterboxCalls;
    state.horizontal = pairOf(p_size, p_color, p_alpha);
}

void NativeLetterbox_setVerticalLetterbox(
    ScriptObject*, double p_size, int32_t p_color, double p_alpha, MethodEnv*)
{
    extensions::ExtensionState& state = extensions::extensionState();
    ++state.letterboxCalls;
    state.vertical = pairOf(p_size, p_color, p_alpha);
}

} // namespace tvmplus
