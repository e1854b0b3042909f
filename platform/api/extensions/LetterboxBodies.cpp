// platform/api/extensions/LetterboxBodies.cpp: the letterbox wrapper's
// bodies, over its extension context.
#include "gen/letterbox/NativeLetterbox.h"
#include "platform/api/extensions/ExtensionCalls.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

// The object's context, made with it.
void NativeLetterbox_construct(ScriptObject* self, MethodEnv* env)
{
    // The base constructor runs before anything of this class is set up on the object.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    ClassClosure* cls = extensioncalls::classOf(self);
    if (!cls)
        return;
    letterboxlib::NativeLetterboxClassSlotsAccess<> statics(cls);
    letterboxlib::NativeLetterboxSlotsAccess<> slots(self);
    // Each object has a context of its own, while the class supplies the id. For an extension that
    // is not registered null is stored: isSupported then reads false and the two setters do
    // nothing.
    slots.setContext_(extensioncalls::createContext(self->toplevel(), statics.EXTENSION_ID()));
}

ScriptObject* NativeLetterbox_get_instance(ClassClosure* self, MethodEnv*)
{
    letterboxlib::NativeLetterboxClassSlotsAccess<> slots(self);
    // The first read constructs the object, and its constructor makes the context, so a caller
    // never has to prepare one. Later reads answer the same object.
    if (!slots.instance_()) {
        Atom receiver[1] = { kNullObjectAtom };
        slots.setInstance_(atomPointer<ScriptObject>(self->construct(0, receiver)));
    }
    return slots.instance_();
}

bool NativeLetterbox_get_isSupported(ScriptObject* self, MethodEnv*)
{
    letterboxlib::NativeLetterboxSlotsAccess<> slots(self);
    return extensioncalls::call(self->toplevel(), slots.context_(), "isSupported") == kTrueAtom;
}

void NativeLetterbox_setHorizontalLetterbox(
    ScriptObject* self, double p_size, int32_t p_color, double p_alpha, MethodEnv*)
{
    letterboxlib::NativeLetterboxSlotsAccess<> slots(self);
    TvmCore* core = self->core();
    // The order size, colour, alpha is what the native side reads by position. The colour goes as
    // an int atom and the other two as doubles. The call's answer is dropped, as the native gives
    // null.
    extensioncalls::call(self->toplevel(), slots.context_(), "setHorizontalLetterbox",
        { core->doubleToAtom(p_size), intToAtom(p_color), core->doubleToAtom(p_alpha) });
}

void NativeLetterbox_setVerticalLetterbox(
    ScriptObject* self, double p_size, int32_t p_color, double p_alpha, MethodEnv*)
{
    letterboxlib::NativeLetterboxSlotsAccess<> slots(self);
    TvmCore* core = self->core();
    extensioncalls::call(self->toplevel(), slots.context_(), "setVerticalLetterbox",
        { core->doubleToAtom(p_size), intToAtom(p_color), core->doubleToAtom(p_alpha) });
}

} // namespace tvmplus
