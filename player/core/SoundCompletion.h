// player/core/SoundCompletion.h
//
// SoundCompletion: the record the sound mixer's threads push when a sound
// of a player has finished. The player's frame driver pops it, delivers it
// on the player's thread (the "onSoundComplete" call or the "soundComplete"
// event of the sound's object) and deletes it.
#pragma once

class CorePlayer;

class SoundCompletion {
public:
    SoundCompletion() = default;
    virtual ~SoundCompletion() = default;
    SoundCompletion(const SoundCompletion&) = delete;
    SoundCompletion& operator=(const SoundCompletion&) = delete;

    virtual void deliver(CorePlayer* player) = 0;

    // The completion list's link, owned by the list.
    SoundCompletion* next = nullptr;
};
