// media/sound/SoundMix.cpp
#include "media/sound/SoundMix.h"

#include <algorithm>
#include <cstdint>

bool SoundMix::start(std::unique_ptr<SoundChannel> channel, int32_t)
{
    if (!channel)
        return false;
    if (channel->syncFlags & SoundChannel::kStop) {
        stopSound(channel->sound);
        return false;
    }
    if (channel->syncFlags & SoundChannel::kNoMultiple) {
        for (const auto& playing : m_playing)
            if (playing->sound == channel->sound)
                return false;
    }
    m_playing.push_back(std::move(channel));
    return true;
}

void SoundMix::stopSound(const void* sound)
{
    std::erase_if(m_playing, [sound](const auto& playing) { return playing->sound == sound; });
}

void SoundMix::stopSoundsOfMovie(const void* movie)
{
    if (!movie)
        return;
    std::erase_if(m_playing, [movie](const auto& playing) { return playing->movie == movie; });
    std::erase_if(m_streams, [movie](const SoundChannel* stream) { return stream->movie == movie; });
}

bool SoundMix::startStream(SoundChannel* channel)
{
    if (!channel || !channel->feed)
        return false;
    if (!isStreaming(channel))
        m_streams.push_back(channel);
    return true;
}

void SoundMix::stopStream(SoundChannel* channel)
{
    std::erase(m_streams, channel);
}

bool SoundMix::isStreaming(const SoundChannel* channel) const
{
    return std::find(m_streams.begin(), m_streams.end(), channel) != m_streams.end();
}

void SoundMix::advanceStreams(uint32_t samples44)
{
    // A feeder may stop its own or another stream: walk a copy and skip
    // channels that left meanwhile.
    const std::vector<SoundChannel*> streams = m_streams;
    for (SoundChannel* channel : streams) {
        if (!isStreaming(channel))
            continue;
        channel->playedSamples += samples44;
        const uint64_t frame = channel->samplesPerFrame44 ? channel->samplesPerFrame44 : 1;
        while (isStreaming(channel) && channel->fedSamples < channel->playedSamples
            && channel->feed(channel->feedContext))
            channel->fedSamples += frame;
    }
}

int32_t SoundMix::reachedFrame(const SoundChannel& channel)
{
    if (!channel.samplesPerFrame44)
        return 0;
    const uint64_t at = (uint64_t(channel.startSample) + channel.playedSamples) / channel.samplesPerFrame44;
    return at > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(at);
}

SoundMix& processSoundMix()
{
    static SoundMix mix;
    return mix;
}
