// media/sound/natives/SoundChannelObject.cpp
#include "media/sound/natives/SoundChannelObject.h"

#include "gen/platform/SoundChannel.h"
#include "media/sound/CSoundChannel.h"
#include "media/sound/DynamicSoundSource.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMix.h"
#include "media/sound/natives/SoundObject.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/SoundMixPlayer.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Plays one script sound through a mixer channel and carries the channel's reports back to script.
// The class constructor installs three hooks, which find the script object through the channel's
// back pointer. start makes the object and begin links it to a new channel before offering that to
// the mixer. Stop, completion and a drop then all end in detach, which cuts both pointers and
// gives up the reference and the tracking. For a dynamic sound, topUpSamples also runs script
// listeners, which may end the channel in the middle of the call.
SoundChannelObject* objectOf(CSoundChannel* channel)
{
    return static_cast<SoundChannelObject*>(channel->channelObject);
}

void completeChannel(CSoundChannel* channel)
{
    objectOf(channel)->channelCompleted();
}

void dropChannel(CSoundChannel* channel)
{
    objectOf(channel)->channelDropped();
}

void topUpChannel(CSoundChannel* channel)
{
    objectOf(channel)->topUpSamples();
}

DynamicSoundSource* sourceOf(CSoundChannel* channel)
{
    // Null for a channel with another kind of decoder or none, so callers take null to mean that
    // script does not feed it.
    return channel ? dynamic_cast<DynamicSoundSource*>(channel->decoder.get()) : nullptr;
}

constexpr int32_t kBadDelivery = 2004;
// The most a listener may hand over at once: 8,192 float pairs.
constexpr uint32_t kLargestDeliveryBytes = 65536;

} // namespace

SoundChannelClass::SoundChannelClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // No channel of a script sound exists before this class does.
    ScriptChannelHooks hooks;
    hooks.complete = &completeChannel;
    hooks.drop = &dropChannel;
    hooks.topUp = &topUpChannel;
    setScriptChannelHooks(hooks);
}

SoundChannelObject::SoundChannelObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

SoundChannelObject::~SoundChannelObject()
{
    // Only reached once untracked, or when the toplevel itself goes: the
    // channel stops with the object.
    if (CSoundChannel* channel = m_channel) {
        // Both pointers are cut before the channel stops, so nothing that stop sets off can reach
        // this dying object through them.
        m_channel = nullptr;
        channel->channelObject = nullptr;
        channel->stop();
        channel->release();
    }
    if (m_sound && destructorMayRelease(this, m_sound))
        releaseCountedField(&m_sound);
    m_sound = nullptr;
}

bool SoundChannelObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_sound);
    return false;
}

SoundChannelObject* SoundChannelObject::start(
    Toplevel* toplevel, SoundObject* sound, double startTime, int32_t loops, const SoundXform* transform)
{
    Atom receiver[1] = { kNullObjectAtom };
    auto* made = atomPointer<SoundChannelObject>(platformlib::SoundChannel_new(toplevel, 0, receiver));
    return made->begin(sound, startTime, loops, transform) ? made : nullptr;
}

bool SoundChannelObject::begin(
    SoundObject* sound, double startTime, int32_t loops, const SoundXform* transform)
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    gc()->writeBarrierRC(this, &m_sound, sound);
    auto* channel = new CSoundChannel(player, sound->creatorContext());
    channel->captureOwner = sound->urlContext();
    // The channel gets the address of the sound's definition, not a copy, so m_sound has to keep
    // the sound while the channel uses it.
    channel->sound = &sound->definition();
    channel->channelObject = this;
    channel->waiting = sound->loadedFromUrl();
    channel->loops = loops;
    // Milliseconds become frames at 44,100 a second: a startTime of 500 gives 22050. getPosition
    // divides by the same 44.1 to get back.
    channel->inPoint = doubleToInt32(startTime * 44.1);
    // The transform is the channel's before it joins the mixer, so a sound
    // started silent is never heard.
    if (transform) {
        m_transform = *transform;
        channel->setTransform(*transform);
    }
    m_channel = channel;
    static_cast<PlayerToplevel*>(toplevel())->trackObject(this);
    m_tracked = true;
    // Without a player the start counts as refused. m_channel has to be set by now, as
    // topUpSamples returns at once without it.
    if (player && processSoundMix().addChannel(channel, player->currentQMVVersion())) {
        // A script-fed sound asks for its first samples at once.
        topUpSamples();
        // The start stands even if that first request ended the source, for example with an empty
        // delivery.
        return true;
    }
    // Ended before detach, which gives up this object's reference to the channel holding the
    // source.
    if (DynamicSoundSource* source = sourceOf(channel))
        source->end();
    detach();
    gc()->writeBarrierRC(this, &m_sound, static_cast<SoundObject*>(nullptr));
    return false;
}

void SoundChannelObject::detach()
{
    CSoundChannel* channel = m_channel;
    // If the mixer drops the channel while stop is running, detach is called twice; the second
    // call ends here.
    if (!channel)
        return;
    // A channel that has no mixer leaves m_position at the value last read.
    if (channel->mixer)
        m_position = (double(channel->playedSamples) + channel->inPoint) / 44.1;
    m_channel = nullptr;
    channel->channelObject = nullptr;
    channel->release();
    if (m_tracked) {
        m_tracked = false;
        static_cast<PlayerToplevel*>(toplevel())->untrackObject(this);
    }
}

void SoundChannelObject::channelCompleted()
{
    // Detached first, so a listener sees a finished channel: the position stays at its last value
    // and both peaks read 0.
    detach();
    dispatchEventOfType(core()->internStringLatin1("soundComplete"), false, false);
}

double SoundChannelObject::getPosition()
{
    // The start offset counts too: 44100 played frames after an inPoint of 22050 give 66150 /
    // 44.1, or 1500 ms.
    if (m_channel)
        m_position = (double(m_channel->playedSamples) + m_channel->inPoint) / 44.1;
    return m_position;
}

SoundTransformObject* SoundChannelObject::getSoundTransform()
{
    // While there is a channel its own transform is the current one; the copy kept here answers
    // once the channel is gone.
    if (m_channel && m_channel->transform)
        m_transform = *m_channel->transform;
    return SoundTransformObject::create(toplevel(), m_transform);
}

void SoundChannelObject::setSoundTransform(SoundTransformObject* sndTransform)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(sndTransform, "soundChannel");
    m_transform = sndTransform->toXform();
    if (m_channel)
        m_channel->setTransform(m_transform);
}

double SoundChannelObject::getLeftPeak()
{
    if (!m_channel)
        return 0;
    // Reading a peak also sets the flag that asks for peaks, and nothing in this class clears it.
    // The stored value is scaled by 65536, so 32768 reads as 0.5.
    m_channel->wantPeaks = true;
    return m_channel->leftPeak / 65536.0;
}

double SoundChannelObject::getRightPeak()
{
    if (!m_channel)
        return 0;
    m_channel->wantPeaks = true;
    return m_channel->rightPeak / 65536.0;
}

void SoundChannelObject::stop()
{
    if (CSoundChannel* channel = m_channel) {
        // Under the sound lock: the channel leaves the list before this
        // object lets go of it.
        SoundMix& mix = processSoundMix();
        CriticalSectionLocker hold(&mix.lock());
        // Called for its side effect: it stores the position while the channel can still tell it.
        getPosition();
        if (DynamicSoundSource* source = sourceOf(channel))
            source->end();
        channel->stop();
        detach();
    }
    // Runs without a channel too: completion leaves m_sound set, and a later stop lets it go.
    gc()->writeBarrierRC(this, &m_sound, static_cast<SoundObject*>(nullptr));
}

void SoundChannelObject::topUpSamples()
{
    if (!m_channel || !m_sound || !m_sound->isDynamic())
        return;
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    runReportingErrors(PlayerTvmCore::of(core()), toplevel, m_sound, [&] { fillFromScript(); });
}

void SoundChannelObject::fillFromScript()
{
    SoundObject* sound = m_sound;
    // Kept to compare after each event. A listener's stop can release the channel and its decoder,
    // so source must not be touched again until m_channel has been checked.
    DynamicSoundSource* source = sourceOf(m_channel);
    String* type = core()->internStringLatin1("sampleData");
    while (source && !source->ended() && source->wantsMore()) {
        ByteArrayObject* bytes = sound->sampleDataBytes();
        bytes->setPosition(0);
        sound->dispatchSampleDataEvent(type, false, false, source->position(), bytes);
        // A listener may have stopped the channel.
        if (!m_channel || m_sound != sound || sourceOf(m_channel) != source)
            return;
        // The position was 0 before the event, so it now tells how much was written. A frame is
        // two 4-byte floats, so 16 bytes pass and 12 are refused.
        const uint32_t delivered = bytes->getPosition();
        if (delivered % 8 != 0 || bytes->getLength() > kLargestDeliveryBytes) {
            source->end();
            toplevel()->throwRangeError(kBadDelivery);
        }
        if (delivered == 0) {
            source->end();
            return;
        }
        SoundMix& mix = processSoundMix();
        source->append(bytes->store().readableBuffer(), delivered, bytes->stream().isLittleEndian(),
            mix.bufferFrames44() * mix.bufferCount());
        sound->definition().underrun = false;
        // A short delivery is the last one: its samples are already appended, and ending the
        // source only stops further requests.
        if (delivered < 8 * uint32_t(DynamicSoundSource::kFullDeliveryFrames)) {
            source->end();
            return;
        }
    }
}

} // namespace tvmplus
