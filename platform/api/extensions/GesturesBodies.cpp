// platform/api/extensions/GesturesBodies.cpp: the system-gestures wrapper's
// bodies, over its extension context.
#include "gen/gestures/SystemGestures.h"
#include "platform/api/extensions/ExtensionCalls.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

// The context is created on the first call that needs it and then kept in the class's slot. While
// the extension is not registered the creation gives null, so the next call finds the slot empty
// and tries again.
ExtensionContextObject* SystemGestures_context(ClassClosure* self, MethodEnv*)
{
    gestureslib::SystemGesturesClassSlotsAccess<> slots(self);
    if (!slots.context_())
        slots.setContext_(extensioncalls::createContext(self->toplevel(), slots.EXTENSION_ID()));
    return slots.context_();
}

namespace {

// Comparing with kTrueAtom makes undefined, the answer when there is no context, read as false,
// like any result that is not the boolean true.
bool ask(ClassClosure* cls, MethodEnv* env, const char* name)
{
    return extensioncalls::call(cls->toplevel(), SystemGestures_context(cls, env), name) == kTrueAtom;
}

} // namespace

bool SystemGestures_get_isSupported(ClassClosure* self, MethodEnv* env)
{
    return ask(self, env, "isSupported");
}

bool SystemGestures_get_isDeferredScreenEdgesSupported(ClassClosure* self, MethodEnv* env)
{
    return ask(self, env, "isDeferredScreenEdgesSupported");
}

ScriptObject* SystemGestures_get_service(ClassClosure* self, MethodEnv*)
{
    gestureslib::SystemGesturesClassSlotsAccess<> slots(self);
    if (!slots.service_()) {
        Atom receiver[1] = { kNullObjectAtom };
        slots.setService_(atomPointer<ScriptObject>(self->construct(0, receiver)));
    }
    return slots.service_();
}

// The context hangs on the class, not on the instance, so it is reached through the instance's
// "constructor". With no class object the answer is false and nothing is sent.
bool SystemGestures_setDeferredScreenEdges(ScriptObject* self, uint32_t p_edges, MethodEnv* env)
{
    ClassClosure* cls = extensioncalls::classOf(self);
    return cls
        && extensioncalls::call(self->toplevel(), SystemGestures_context(cls, env), "setDeferredScreenEdges",
               { uintToAtom(p_edges) })
        == kTrueAtom;
}

} // namespace tvmplus
