// media/sound/natives/SoundMixerClass.h
//
// SoundMixerClass: vexa.media.SoundMixer, only static members, over the
// process's mixer and the calling player: stopping its sounds, its global
// transform, the stream-sound buffer time and the audio playback mode.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

class CorePlayer;

namespace tvmplus {

class SoundTransformObject;
class String;

class SoundMixerClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // --- Natives (declaration order) ----------------------------------------------
    void stopAll();
    SoundTransformObject* getSoundTransform();
    void setSoundTransform(SoundTransformObject* sndTransform);
    int32_t getBufferTime();
    void setBufferTime(int32_t bufferTime);
    String* getAudioPlaybackMode();
    void setAudioPlaybackMode(String* value);
    bool getUseSpeakerphoneForVoice();
    void setUseSpeakerphoneForVoice(bool value);

private:
    CorePlayer* player() const;
};

} // namespace tvmplus
