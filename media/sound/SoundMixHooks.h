// media/sound/SoundMixHooks.h
//
// What mixing asks of the player, which sits above the sound code: the
// player registers this table at start-up. An unset entry answers as a
// player that is neither paused nor muted, has the identity transform,
// reports nothing, supplies no decoder of its own and lets every caller
// reach every sound.
#pragma once

#include "media/sound/SoundXform.h"

#include <cstdint>
#include <memory>

class CorePlayer;
class CSoundChannel;
class SoundDecoder;

struct SoundMixHooks {
    bool (*isPaused)(CorePlayer* player) = nullptr;
    // Channels of a muted player advance silently.
    bool (*isMuted)(CorePlayer* player) = nullptr;
    // The player's own transform (SoundMixer.soundTransform).
    SoundXform (*playerTransform)(CorePlayer* player) = nullptr;
    // A timeline sound's transform: the stream transforms of its display
    // ancestry (the player's own not yet applied); player becomes the
    // timeline's movie's player. False when the thread is gone.
    bool (*timelineTransform)(void* thread, SoundXform& out, CorePlayer*& player) = nullptr;
    // The stream state of a timeline stream says the stream ended.
    bool (*streamEnded)(void* streamThread) = nullptr;
    // A timeline sound completes only when its character belongs to a movie.
    bool (*characterInMovie)(const void* character) = nullptr;
    // Takes the list's reference of a completed channel onto the player's
    // completion list, for the main thread to report.
    void (*queueCompletion)(CorePlayer* player, CSoundChannel* channel) = nullptr;
    // The player's count of playing sounds.
    void (*noteSoundPlaying)(CorePlayer* player, bool playing) = nullptr;
    // A decoder the player supplies for a codec; null to use the factory.
    std::unique_ptr<SoundDecoder> (*createDecoder)(CorePlayer* player, uint32_t shiftedCodec) = nullptr;
    // The movie of a timeline thread (null when it has none).
    const void* (*threadMovie)(void* thread) = nullptr;
    // Whether content of the caller's security context may access the
    // owner's (the stops and the reach query of SoundMixer).
    bool (*mayAccess)(const void* callerContext, const void* ownerContext) = nullptr;
    // Drops a channel's reference to its script SoundChannel object.
    void (*dropChannelObject)(CSoundChannel* channel) = nullptr;
    // The player's effective content version (unset: the newest content).
    int32_t (*contentVersion)(CorePlayer* player) = nullptr;
    // Raises or lowers the player's audio-stop flag, under which no frame
    // runs (a stream's output is stopping); answers the flag before.
    bool (*setAudioStopInProgress)(CorePlayer* player, bool on) = nullptr;
    // The player's clock (ms): the host's elapsed time, or the virtual
    // clock a headless run advances. Unset: the host's elapsed time.
    int32_t (*playerClock)(CorePlayer* player) = nullptr;
};

void setSoundMixHooks(const SoundMixHooks& hooks);
const SoundMixHooks& soundMixHooks();
