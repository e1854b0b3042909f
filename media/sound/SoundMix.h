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
    // Ends every event sound of movie and stops its streams (their
    // timelines keep the stream channels).
    void stopSoundsOfMovie(const void* movie);
    size_t playingCount() const { return m_playing.size(); }
    const SoundChannel* playing(size_t index) const
    {
        return index < m_playing.size() ? m_playing[index].get() : nullptr;
    }
    void clear()
    {
        m_playing.clear();
        m_streams.clear();
    }

    // --- Stream sound ---------------------------------------------------------------
    // Plays channel (not taken: its timeline owns it) until stopStream;
    // false for a channel without a feeder.
    bool startStream(SoundChannel* channel);
    void stopStream(SoundChannel* channel);
    bool isStreaming(const SoundChannel* channel) const;
    size_t streamCount() const { return m_streams.size(); }
    // The mixer's clock: every stream plays samples44 more samples (at
    // 44.1 kHz), asking its feeder for frames until it covers them.
    void advanceStreams(uint32_t samples44);
    // The frame a stream has reached: its position over its frame length.
    static int32_t reachedFrame(const SoundChannel& channel);

private:
    std::vector<std::unique_ptr<SoundChannel>> m_playing;
    std::vector<SoundChannel*> m_streams;
};

// The process's mixer, made on first use; every player's event sounds go
// to it (main thread only).
SoundMix& processSoundMix();
