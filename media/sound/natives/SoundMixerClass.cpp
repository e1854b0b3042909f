// media/sound/natives/SoundMixerClass.cpp
#include "media/sound/natives/SoundMixerClass.h"

#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMix.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstring>
#include <string>

namespace tvmplus {

namespace {

constexpr int32_t kInvalidParameter = 2004;
// "ambient" is a playback mode only for content of an API version above this.
constexpr int32_t kAmbientAboveApi = 22;
constexpr const char* kModeNames[] = { "media", "voice", "ambient" };

} // namespace

CorePlayer* SoundMixerClass::player() const
{
    return PlayerTvmCore::of(core())->player();
}

void SoundMixerClass::stopAll()
{
    if (CorePlayer* owner = player())
        processSoundMix().stopPlayer(owner);
}

SoundTransformObject* SoundMixerClass::getSoundTransform()
{
    CorePlayer* owner = player();
    return SoundTransformObject::create(toplevel(), owner ? owner->soundMixerTransform() : SoundXform());
}

void SoundMixerClass::setSoundTransform(SoundTransformObject* sndTransform)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(sndTransform, "sndTransform");
    if (CorePlayer* owner = player()) {
        // The mixer reads it under the sound lock.
        CriticalSectionLocker hold(&processSoundMix().lock());
        owner->soundMixerTransform() = sndTransform->toXform();
    }
}

int32_t SoundMixerClass::getBufferTime()
{
    CorePlayer* owner = player();
    return owner ? owner->soundBufferTime() : 0;
}

void SoundMixerClass::setBufferTime(int32_t bufferTime)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNonNegative(bufferTime, "bufferTime");
    if (CorePlayer* owner = player())
        owner->setSoundBufferTime(bufferTime);
}

String* SoundMixerClass::getAudioPlaybackMode()
{
    const int32_t mode = processSoundMix().playbackMode();
    if (mode < 0 || mode >= int32_t(std::size(kModeNames)))
        return nullptr;
    return core()->internStringLatin1(kModeNames[mode]);
}

void SoundMixerClass::setAudioPlaybackMode(String* value)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(value, "audioPlaybackMode");
    const std::string name = textOf(value);
    const bool ambientAllowed = PlayerTvmCore::of(core())->getDefaultApiVersion() > kAmbientAboveApi;
    int32_t mode = -1;
    for (int32_t i = 0; i < int32_t(std::size(kModeNames)); ++i)
        if (name == kModeNames[i] && (i != 2 || ambientAllowed))
            mode = i;
    if (mode < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    processSoundMix().setPlaybackMode(mode);
}

bool SoundMixerClass::getUseSpeakerphoneForVoice()
{
    return processSoundMix().useSpeakerphoneForVoice();
}

void SoundMixerClass::setUseSpeakerphoneForVoice(bool value)
{
    processSoundMix().setUseSpeakerphoneForVoice(value);
}

} // namespace tvmplus
