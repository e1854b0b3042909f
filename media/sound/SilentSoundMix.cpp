// media/sound/SilentSoundMix.cpp
#include "media/sound/SilentSoundMix.h"

#include "media/sound/SoundFormat.h"

#include <mutex>

// Stands in for an audio device with a queue of buffer indexes and a clock that moves only in
// pump(). The queue is cleared before the buffers are filled, so that what submitBuffer() adds
// meanwhile is kept. The functions at the end choose and hold the process's one mixer.
bool SilentSoundMix::open(uint32_t)
{
    m_open = true;
    m_queued.clear();
    for (int i = 0; i < kMostBuffers; ++i)
        fillBuffer(i, true);
    return true;
}

bool SilentSoundMix::close(bool)
{
    m_open = false;
    m_queued.clear();
    return true;
}

void SilentSoundMix::getOutputFormat(uint32_t& format, int32_t& bufferCount, int32_t& bufferBytes)
{
    format = (format & ~soundformat::kLayoutBits) | soundformat::kOutputLayout;
    bufferCount = 2;
    bufferBytes = 4096;
}

void SilentSoundMix::pump(int count)
{
    // m_open and the queue are tested on each round, so pumping ends early when the mixer closes
    // or nothing is queued.
    for (int i = 0; i < count && m_open && !m_queued.empty(); ++i) {
        const int index = m_queued.front();
        m_queued.pop_front();
        // The clock moves first, so now() already includes this buffer when it is reported played.
        // It is a double because 1,024 frames take 23.22 ms, and dropped fractions would add up.
        m_clock += bufferFrames44() * 1000.0 / 44100;
        markBufferPlayed(index, 0);
        fillBuffer(index, false);
    }
}

int SilentSoundMix::eventChannelCount() const
{
    int count = 0;
    for (const CSoundChannel* channel = firstChannel(); channel; channel = channel->next)
        count += !channel->isStreamed();
    return count;
}

int SilentSoundMix::streamChannelCount() const
{
    return channelCount() - eventChannelCount();
}

namespace {

SoundMixFactory& factorySlot()
{
    static SoundMixFactory factory = nullptr;
    return factory;
}

} // namespace

// Must come before the first processSoundMix(), which reads the slot just once; a later call
// changes nothing.
void setSoundMixFactory(SoundMixFactory factory)
{
    factorySlot() = factory;
}

SoundMix& processSoundMix()
{
    static std::once_flag made;
    static SoundMix* mix = nullptr;
    std::call_once(made, [] {
        SoundMixFactory factory = factorySlot();
        mix = factory ? factory() : nullptr;
        // A factory that answers null also ends up here. The mixer is never deleted, so no
        // destructor runs for it at exit.
        if (!mix)
            mix = new SilentSoundMix();
    });
    return *mix;
}
