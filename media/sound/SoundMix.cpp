// media/sound/SoundMix.cpp
#include "media/sound/SoundMix.h"

#include <algorithm>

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

SoundMix& processSoundMix()
{
    static SoundMix mix;
    return mix;
}
