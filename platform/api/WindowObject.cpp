// platform/api/WindowObject.cpp
#include "platform/api/WindowObject.h"

#include "gen/platform/NativeWindow.h"
#include "gen/platform/NativeWindowInitOptions.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace windowobject {

// Only the main player has the window; a worker's refuses with 3731 before
// anything is allocated.
ScriptObject* createWindow(ScriptObject* classObject)
{
    PlayerTvmCore* core = PlayerTvmCore::of(classObject->core());
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
    return ClassClosure::createNativeInstance<WindowObject>(classObject);
}

} // namespace windowobject

WindowClass::WindowClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(windowobject::createWindow);
}

// public function NativeWindow(initOptions:NativeWindowInitOptions)
void NativeWindow_construct(WindowObject* self, WindowInitOptionsObject*, MethodEnv* env)
{
    // The initial window is the shell's; one a script makes stays unbound
    // (no stage, no platform window) and is never listed.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool NativeWindow_get_isSupported(WindowClass*, MethodEnv*)
{
    return false;
}

// public function NativeWindowInitOptions()
void NativeWindowInitOptions_construct(WindowInitOptionsObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

} // namespace tvmplus
