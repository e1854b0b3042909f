// player/core/SoundMixPlayer.h
//
// The player's side of the sound mixer: the hook table mixing asks the
// player through (registered once, at the first player's construction),
// the completion record of a channel that ended, and the
// sound-synchronised frame decision of the pump.
#pragma once

#include <cstdint>

class CorePlayer;
class CSoundChannel;
class ScriptThread;

// Registers the player's SoundMixHooks (once per process).
void installSoundMixHooks();

// What a channel started by a script SoundChannel needs of that object,
// which lives above the player: the completion report ("soundComplete",
// on the main thread) and dropping the channel's hold on the object. The
// sound natives register them when their class is made; unset, both do
// nothing.
struct ScriptChannelHooks {
    void (*complete)(CSoundChannel* channel) = nullptr;
    void (*drop)(CSoundChannel* channel) = nullptr;
    // A script-fed sound's channel asks its listeners for samples.
    void (*topUp)(CSoundChannel* channel) = nullptr;
};
void setScriptChannelHooks(const ScriptChannelHooks& hooks);

// The pump's stream-synchronised frame decision: the timeline that plays
// the first synchronised stream, and the ring of how late the last five
// ticks came.
struct SoundSyncState {
    static constexpr int kRingSize = 5;
    int32_t ring[kRingSize] {};
    int index = 0;
    // Advances by its sound's decision, never held back by it.
    ScriptThread* thread = nullptr;
};

// When a stream of player plays synchronised, sets framesDue to the frames
// its timeline is behind the sound and answers true; false leaves the
// decision to the clock.
bool decideSoundSyncedFrame(CorePlayer& player, SoundSyncState& state, int32_t tickStart, int32_t& framesDue);

// The frame driver's sound work before completions are reported: waiting
// channels start, script-fed sounds ask for samples and an idle device
// closes.
void runSoundFrameWork(CorePlayer& player);
