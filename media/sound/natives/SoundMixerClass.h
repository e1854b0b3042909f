// media/sound/natives/SoundMixerClass.h
//
// SoundMixerClass: vexa.media.SoundMixer, only static members, over the
// process's mixer and the calling player: stopping its sounds, its global
// transform, the stream-sound buffer time, the audio playback mode and the
// spectrum of the last mixed buffer.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

class CorePlayer;
class SecurityContext;

namespace tvmplus {

class ByteArrayObject;
class SoundTransformObject;
class String;

class SoundMixerClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // --- Natives (declaration order) ----------------------------------------------
    void stopAll();
    bool areSoundsInaccessible();
    SoundTransformObject* getSoundTransform();
    void setSoundTransform(SoundTransformObject* sndTransform);
    int32_t getBufferTime();
    void setBufferTime(int32_t bufferTime);
    String* getAudioPlaybackMode();
    void setAudioPlaybackMode(String* value);
    bool getUseSpeakerphoneForVoice();
    void setUseSpeakerphoneForVoice(bool value);
    void computeSpectrum(ByteArrayObject* outputArray, bool FFTMode, int32_t stretchFactor);

private:
    CorePlayer* player() const;
    const SecurityContext* callerContext() const;
    // SecurityError 2070 for a caller that may not reach the Stage's
    // owner (the root movie): the player-wide settings are the owner's.
    void checkStageOwner();
};

} // namespace tvmplus
