// media/sound/natives/SoundChannelObject.h
//
// SoundChannelObject: the native half of vexa.media.SoundChannel, one
// playing script sound. While it plays it holds a counted reference to its
// CSoundChannel, the channel points back at it (channelObject), and the
// toplevel keeps it alive (tracked), so a sound whose channel script drops
// still plays to its end and reports "soundComplete".
//
// Invariants:
//  1. m_channel is set exactly while the channel is this object's: from a
//     successful start until stop, completion or the mixer dropping it.
//  2. The object is tracked by its toplevel exactly while m_channel is set.
//  3. position keeps the last value read once the channel is gone.
#pragma once

#include "media/sound/SoundXform.h"
#include "player/events/natives/EventDispatcherObject.h"

class CSoundChannel;

namespace tvmplus {

class SoundObject;
class SoundTransformObject;

class SoundChannelObject final : public EventDispatcherObject {
public:
    SoundChannelObject(VTable* vtable, ScriptObject* delegate);
    ~SoundChannelObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // A new SoundChannel of toplevel playing sound from startTime (ms)
    // with loops, at transform when one is given; null when the mixer
    // refuses it.
    static SoundChannelObject* start(
        Toplevel* toplevel, SoundObject* sound, double startTime, int32_t loops, const SoundXform* transform);

    // The channel ended by itself: "soundComplete" (main thread).
    void channelCompleted();
    // The mixer let go of the channel (a stop from elsewhere).
    void channelDropped() { detach(); }
    // A script-fed sound: asks "sampleData" listeners for samples until
    // the ring holds enough or the source ends. Their errors, and the
    // RangeError of a bad delivery, are reported as uncaught.
    void topUpSamples();
    // The same inside the caller's own exception handling: a bad delivery
    // ends the source and raises RangeError 2004.
    void fillFromScript();

    // --- Natives (declaration order) ----------------------------------------------
    double getPosition();
    SoundTransformObject* getSoundTransform();
    void setSoundTransform(SoundTransformObject* sndTransform);
    double getLeftPeak();
    double getRightPeak();
    void stop();

private:
    bool begin(SoundObject* sound, double startTime, int32_t loops, const SoundXform* transform);
    // Ends this object's hold on the channel and the channel's on it.
    void detach();

    SoundObject* m_sound = nullptr; // counted
    CSoundChannel* m_channel = nullptr; // counted reference
    SoundXform m_transform;
    double m_position = 0;
    bool m_tracked = false;
};

class SoundChannelClass final : public ClassClosure {
public:
    using InstanceType = SoundChannelObject;
    explicit SoundChannelClass(VTable* cvtable);
};

} // namespace tvmplus
