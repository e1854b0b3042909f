// media/sound/SoundMix.h
//
// SoundMix: the process's mixer of event sounds. This least form keeps
// the channels it was asked to start and applies the channel's sync flags
// (a stop request ends the sound's channels; "no multiple" refuses a second
// instance of a sound already playing); decoding and output to a device
// come with the sound playback.
#pragma once

#include "media/sound/SoundChannel.h"

#include <cstddef>
#include <memory>
#include <vector>

class SoundMix {
public:
    // Takes channel; false when the channel's flags say not to play it (a
    // stop request, or a second instance refused).
    bool start(std::unique_ptr<SoundChannel> channel, int32_t version);
    // Ends every channel playing sound.
    void stopSound(const void* sound);
    size_t playingCount() const { return m_playing.size(); }
    const SoundChannel* playing(size_t index) const
    {
        return index < m_playing.size() ? m_playing[index].get() : nullptr;
    }
    void clear() { m_playing.clear(); }

private:
    std::vector<std::unique_ptr<SoundChannel>> m_playing;
};

// The process's mixer, made on first use; every player's event sounds go
// to it (main thread only).
SoundMix& processSoundMix();
