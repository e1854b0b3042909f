// media/sound/natives/SoundTransformObject.cpp
#include "media/sound/natives/SoundTransformObject.h"

#include "gen/platform/SoundTransform.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

SoundTransformObject* SoundTransformObject::create(Toplevel* toplevel, const SoundXform& xform)
{
    Atom argv[1] = { kNullObjectAtom };
    auto* made = atomPointer<SoundTransformObject>(platformlib::SoundTransform_new(toplevel, 0, argv));
    made->m_values = xformToSoundTransform(xform);
    return made;
}

// --- Compiled members ----------------------------------------------------------------

// The volume as given, the channels unmixed. Panning moves the matrix off
// the identity once sounds play through it; until then it is not applied.
void SoundTransform_construct(SoundTransformObject* self, double p_vol, double /*p_panning*/, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setVolume(p_vol);
}

} // namespace tvmplus
