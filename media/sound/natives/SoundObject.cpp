// media/sound/natives/SoundObject.cpp
#include "media/sound/natives/SoundObject.h"

#include "gen/platform/Sound.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>

namespace tvmplus {

namespace {

constexpr int32_t kStreamNotOpen = 2029;
constexpr int32_t kIncorrectSequence = 2037;
constexpr int32_t kInvalidSound = 2068;
constexpr double kDefaultBufferTimeMs = 1000;

const SecurityContext* callerContext(TvmCore* core)
{
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

} // namespace

SoundObject::SoundObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    // Unknown length until data says otherwise.
    m_definition.sampleCount = 2147483647;
    m_creatorContext = callerContext(core());
    m_urlContext = m_creatorContext;
}

SoundObject::~SoundObject() = default;

void SoundObject::_load(ScriptObject* stream, bool /*checkPolicyFile*/, double /*bufferTime*/)
{
    if (m_definition.data || m_loadedFromUrl)
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    if (stream) {
        // Sounds from URLs are not loaded here: no stream is opened.
        toplevel()->throwIOError(kStreamNotOpen);
    }
    // A Sound subclass linked to a library sound: that sound's definition
    // (its bytes stay in the defining movie).
    auto* player = static_cast<PlayerToplevel*>(toplevel());
    CharacterDefinition* character = player->findCharacterForClass(traits(), CharacterDefinition::kSound);
    if (!character || character->kind != CharacterDefinition::kSound)
        return;
    m_definition = character->soundDefinition;
    m_definition.complete = true;
    m_bytesLoaded = m_bytesTotal = uint32_t(std::max(m_definition.dataLength, 0));
    m_loadedFromUrl = false;
    if (character->movie)
        m_urlContext = character->movie->securityContext();
}

SoundChannelObject* SoundObject::play(double startTime, int32_t loops, SoundTransformObject* sndTransform)
{
    if (!m_definition.data)
        toplevel()->throwArgumentError(kInvalidSound);
    SoundXform xform;
    if (sndTransform)
        xform = sndTransform->toXform();
    return SoundChannelObject::start(toplevel(), this, startTime, loops, sndTransform ? &xform : nullptr);
}

double SoundObject::getLength() const
{
    if (m_definition.sampleCount == 2147483647 || !m_definition.data)
        return 0;
    const int shift = soundformat::rateShift(m_definition.format);
    return double(int64_t(m_definition.sampleCount) << shift) / 44.1;
}

// --- Compiled members ----------------------------------------------------------------

// A linked library sound is bound at construction; a request loads it.
void Sound_construct(SoundObject* self, ScriptObject* p_stream, Atom /*p_context*/, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->_load(p_stream, false, kDefaultBufferTimeMs);
}

} // namespace tvmplus
