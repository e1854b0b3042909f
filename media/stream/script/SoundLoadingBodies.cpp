// media/stream/script/SoundLoadingBodies.cpp: the script halves of Sound's
// construction and loading, and of the output-device manager's getter.
// A Sound made with or without a request loads through load, which a
// subclass may override; a missing context is one with the defaults.
#include "gen/platform/AudioDeviceManager.h"
#include "gen/platform/Sound.h"
#include "gen/platform/SoundLoaderContext.h"
#include "media/sound/natives/AudioDeviceManagerObject.h"
#include "media/sound/natives/SoundObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void Sound_construct(SoundObject* self, ScriptObject* p_stream, ScriptObject* p_context, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const auto atomOf = [](ScriptObject* object) { return object ? object->toAtom() : kNullObjectAtom; };
    callByDispatchId(
        s.toplevel(), self, platformlib::SoundDispatch::load, atomOf(p_stream), atomOf(p_context));
}

void Sound_load(SoundObject* self, ScriptObject* p_stream, ScriptObject* p_context, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* context = Sound_buildLoaderContext_(self, p_context, env);
    const platformlib::SoundLoaderContextSlotsAccess<> fields(context);
    self->_load(p_stream, fields.checkPolicyFile(), fields.bufferTime());
}

ScriptObject* Sound_buildLoaderContext_(SoundObject*, ScriptObject* p_context, MethodEnv* env)
{
    if (p_context)
        return p_context;
    BodyScope s(env);
    Atom receiver[1] = { kUndefinedAtom };
    return atomPointer<ScriptObject>(platformlib::SoundLoaderContext_new(s.toplevel(), 0, receiver));
}

AudioDeviceManagerObject* AudioDeviceManager_get_audioDeviceManager(AudioDeviceManagerClass* self, MethodEnv*)
{
    return self->getInstance();
}

} // namespace tvmplus
