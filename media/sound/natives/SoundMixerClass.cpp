// media/sound/natives/SoundMixerClass.cpp
#include "media/sound/natives/SoundMixerClass.h"

#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMix.h"
#include "media/sound/SoundSpectrum.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstring>
#include <string>

namespace tvmplus {

namespace {

// Answers script calls on the sound mixer by passing them to the process-wide mix from
// processSoundMix() or to settings kept on the calling CorePlayer. The global transform and buffer
// time live on the player, while the playback mode, speakerphone flag and captured samples live in
// the mix. Setters for the player's settings run in a fixed order: check the argument, check the
// caller with checkStageOwner, then write. Methods that need the player look it up on the call and
// do nothing, or give a default, when there is none.
constexpr int32_t kInvalidParameter = 2004;
// The sandbox verdict of content reading what it may not access.
constexpr int32_t kSandboxAccess = 2;
// "ambient" is a playback mode only for content of an API version above this.
constexpr int32_t kAmbientAboveApi = 22;
// The index of a name is the mode number handed to the mix and read back from it, so the order
// matters. setAudioPlaybackMode also refers to "ambient" by its index 2, which must change along
// with this list.
constexpr const char* kModeNames[] = { "media", "voice", "ambient" };
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kStageOwnerViolation = 2070;

} // namespace

CorePlayer* SoundMixerClass::player() const
{
    return PlayerTvmCore::of(core())->player();
}

// Compares the security context of the running code with that of the root movie. It returns
// quietly when either context is missing, for example before a root movie exists, and otherwise
// raises the error with both URLs as its arguments. Callers must run it before they change
// anything, since the raise is what stops them.
void SoundMixerClass::checkStageOwner()
{
    const SecurityContext* caller = callerContext();
    CorePlayer* owner = player();
    ScriptPlayer* root = owner ? owner->rootMovie() : nullptr;
    const SecurityContext* stageOwner = root ? root->securityContext() : nullptr;
    if (!caller || !stageOwner || caller->canAccess(stageOwner))
        return;
    toplevel()->raiseBuiltinError(kSecurityErrorClass, kStageOwnerViolation,
        core()->newStringUTF8OrEmpty(caller->getUrl()), core()->newStringUTF8OrEmpty(stageOwner->getUrl()));
}

const SecurityContext* SoundMixerClass::callerContext() const
{
    auto* code = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
    return code ? code->securityContext() : nullptr;
}

void SoundMixerClass::stopAll()
{
    // Only what the caller may reach: content of another sandbox keeps
    // its sounds.
    if (CorePlayer* owner = player())
        processSoundMix().stopAccessible(callerContext(), owner);
}

bool SoundMixerClass::areSoundsInaccessible()
{
    return processSoundMix().areSoundsInaccessible(callerContext());
}

// Without a player the result is built from a default SoundXform, so script still gets an object
// rather than null.
SoundTransformObject* SoundMixerClass::getSoundTransform()
{
    CorePlayer* owner = player();
    return SoundTransformObject::create(toplevel(), owner ? owner->soundMixerTransform() : SoundXform());
}

void SoundMixerClass::setSoundTransform(SoundTransformObject* sndTransform)
{
    // The null check comes first because toXform() below dereferences the argument.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(sndTransform, "sndTransform");
    checkStageOwner();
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
    checkStageOwner();
    if (CorePlayer* owner = player())
        owner->setSoundBufferTime(bufferTime);
}

String* SoundMixerClass::getAudioPlaybackMode()
{
    const int32_t mode = processSoundMix().playbackMode();
    // A mode outside the table, negative or 3 and above, gives script null instead of reading past
    // the array.
    if (mode < 0 || mode >= int32_t(std::size(kModeNames)))
        return nullptr;
    return core()->internStringLatin1(kModeNames[mode]);
}

void SoundMixerClass::setAudioPlaybackMode(String* value)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(value, "audioPlaybackMode");
    const std::string name = textOf(value);
    const bool ambientAllowed = PlayerTvmCore::of(core())->getDefaultApiVersion() > kAmbientAboveApi;
    // -1 means that no name matched. The comparison is exact, so "Voice" is not accepted for
    // "voice". With API version 22 "ambient" stays at -1 and raises the same error as an unknown
    // name; with 23 it gives mode 2.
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

void SoundMixerClass::computeSpectrum(ByteArrayObject* outputArray, bool FFTMode, int32_t stretchFactor)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    toplevel->checkNull(outputArray, "sound");
    toplevel->checkNonNegative(stretchFactor, "stretchFactor");
    int16_t captured[2 * soundspectrum::kCapturedFrames];
    // Zeroed so that slots copyCapture leaves alone stay null and are skipped by the access loop.
    const void* owners[SoundMix::kMostBlocks] = {};
    const bool captures = processSoundMix().copyCapture(captured, owners);
    // Content reads the spectrum only of sounds it may access.
    auto* code = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
    const SecurityContext* caller = code ? code->securityContext() : nullptr;
    // The access check runs before anything is written to the array, so a refused call leaves it
    // untouched. One owner out of reach is enough to refuse the whole spectrum, since the captured
    // samples are a mix. Code without a security context is refused as soon as an owner has one.
    for (const void* owner : owners) {
        const auto* context = static_cast<const SecurityContext*>(owner);
        if (context && context != caller && !(caller && caller->canAccess(context)))
            toplevel->throwSandboxViolation(kSandboxAccess, "SoundMixer.computeSpectrum",
                caller ? caller->getUrl() : "", context->getUrl());
    }
    // Nothing has been captured yet: the array stays as it is.
    if (!captures)
        return;
    float values[2 * soundspectrum::kValuesPerChannel];
    soundspectrum::compute(captured, FFTMode, stretchFactor, values);
    // The length is set to exactly the bytes of both channels' floats, dropping longer earlier
    // contents, and writing starts at 0. The position goes back to 0 at the end so that script can
    // read the values straight away.
    outputArray->setLength(uint32_t(sizeof values));
    outputArray->setPosition(0);
    for (const float value : values)
        outputArray->writeFloat(value);
    outputArray->setPosition(0);
}

} // namespace tvmplus
