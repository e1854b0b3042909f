// media/sound/natives/SoundTransformObject.cpp
#include "media/sound/natives/SoundTransformObject.h"

#include "gen/platform/SoundTransform.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>

namespace tvmplus {

// Carries volume and stereo gains between the player's SoundXform and script's SoundTransform
// objects, and maps pan onto the two direct gains. create builds the object through the class's
// generated constructor, then replaces all its values with the converted ones. setPan stores
// square roots, which getPan squares to recover the pan.
SoundTransformObject* SoundTransformObject::create(Toplevel* toplevel, const SoundXform& xform)
{
    Atom argv[1] = { kNullObjectAtom };
    auto* made = atomPointer<SoundTransformObject>(platformlib::SoundTransform_new(toplevel, 0, argv));
    made->m_values = xformToSoundTransform(xform);
    return made;
}

void SoundTransformObject::setPan(double panning)
{
    // Outside -1..1 the roots are NaN, which the mixer reads as silence.
    m_values.leftToLeft = std::sqrt(1 - panning);
    m_values.leftToRight = 0;
    m_values.rightToRight = std::sqrt(1 + panning);
    m_values.rightToLeft = 0;
}

double SoundTransformObject::getPan() const
{
    if (m_values.leftToRight != 0 || m_values.rightToLeft != 0)
        return 0;
    // A pan of 0.5 left the root of 0.5 here, so this gives 1 - 0.5 = 0.5.
    return 1 - m_values.leftToLeft * m_values.leftToLeft;
}

// --- Compiled members ----------------------------------------------------------------

void SoundTransform_construct(SoundTransformObject* self, double p_vol, double p_panning, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setVolume(p_vol);
    // Writes all four channel terms, so none keeps an earlier value.
    self->setPan(p_panning);
}

} // namespace tvmplus
