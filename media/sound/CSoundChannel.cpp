// media/sound/CSoundChannel.cpp
#include "media/sound/CSoundChannel.h"

#include "media/sound/SoundCounter.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/SoundMixHooks.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cstring>

CSoundChannel::CSoundChannel(CorePlayer* startedBy, const void* securityOwner)
    : player(startedBy)
    , owner(securityOwner)
{
}

CSoundChannel::~CSoundChannel()
{
    // Only a channel deleted behind the list's back is still listed: take
    // it out first, holding it alive meanwhile.
    if (SoundMix* listed = mixer) {
        refCount += 2;
        stopRequested = true;
        listed->purge();
    }
    if (channelObject)
        if (auto drop = soundMixHooks().dropChannelObject)
            drop(this);
}

void CSoundChannel::release()
{
    if (--refCount <= 0)
        delete this;
}

void CSoundChannel::stop()
{
    SoundMix* listed = mixer;
    stopRequested = true;
    if (listed) {
        listed->m_purgeNeeded = true;
        listed->purge();
    }
}

void CSoundChannel::blockPlayed(int index, int32_t time)
{
    if (index < 0 || index >= kBufferSlots)
        return;
    const int32_t samples = blockSamples[index];
    playedSamples += samples;
    if (legacyTracker)
        SoundCounter::add(this, samples);
    lastBlockSamples = samples;
    if (ended && samples == 0)
        starved = 1;
    if (samples != 0)
        lastPlayedTime = time;
    blockSamples[index] = 0;
}

int32_t CSoundChannel::streamPosition() const
{
    if (!mixer || !sound || sound->samplesPerFrame <= 0)
        return 0;
    const int shift = soundformat::rateShift(sound->format);
    // A buffer credited ahead of its start (its start lies in the future)
    // adds nothing; one that started adds at most 63 ms of play.
    const int64_t since = ended ? 0 : std::clamp<int64_t>(int64_t(mixer->now()) - lastPlayedTime, 0, 63);
    const int64_t at
        = (int64_t(playedSamples) >> shift) + ((since * 44) >> shift) + sound->samplesPerFrame / 2;
    return int32_t(at / sound->samplesPerFrame);
}

void CSoundChannel::setTransform(const SoundXform& xform)
{
    // Made before the lock is taken; a listed channel's mixer reads the
    // transform under its lock, so the swap happens there and the old one
    // is freed after it.
    auto made = std::make_unique<SoundXform>(xform);
    if (!mixer) {
        transform = std::move(made);
        return;
    }
    CriticalSectionLocker hold(&mixer->lock());
    transform.swap(made);
}

int32_t CSoundChannel::timeScale(
    const int16_t* decoded, int32_t frames, uint8_t* destination, int32_t room, int n)
{
    if (!timeScaler || !sound)
        return 0;
    const int width = soundformat::isStereo(sound->format) ? 2 : 1;
    if (!overflow)
        overflow = std::make_unique<int16_t[]>(kOverflowBytes / 2);
    // Frames not yet taken from the overflow are older than these: they
    // go first, so only an empty overflow takes new output.
    const int32_t capacityFrames = kOverflowBytes / 2 / width;
    frames = std::clamp(frames, 0, capacityFrames);
    std::memmove(overflow.get(), decoded, size_t(frames) * width * 2);
    const int32_t produced = std::clamp(
        timeScaler->process(overflow.get(), frames, n, kOverflowBytes, sound->format), 0, capacityFrames);
    overflowRead = 0;
    overflowFrames = produced;
    return drainTimeScaled(destination, room);
}

int32_t CSoundChannel::drainTimeScaled(uint8_t* destination, int32_t room)
{
    if (!overflow || overflowFrames <= 0 || room <= 0 || !sound)
        return 0;
    const int width = soundformat::isStereo(sound->format) ? 2 : 1;
    const int32_t n = std::min(room, overflowFrames);
    if (destination)
        std::memcpy(destination, overflow.get() + size_t(overflowRead) * width, size_t(n) * width * 2);
    overflowRead += n;
    overflowFrames -= n;
    return n;
}
