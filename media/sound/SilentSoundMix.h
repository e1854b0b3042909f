// media/sound/SilentSoundMix.h
//
// SilentSoundMix: the mixer over a device that opens and takes buffers
// but plays nothing until pumped: the process's mixer where the platform
// registered none (tools, tests), and the clock tests move by hand. Each
// pumped buffer is reported played and refilled, as a device would; the
// mixer's clock is the time the pumped buffers took.
#pragma once

#include "media/sound/SoundMix.h"

#include <deque>

class SilentSoundMix : public SoundMix {
public:
    SilentSoundMix() { init(); }
    ~SilentSoundMix() override { destroy(); }

    // Plays count submitted buffers, oldest first.
    void pump(int count);
    int32_t now() const override { return int32_t(m_clock); }
    // Every channel that is not a stream, and every stream.
    int eventChannelCount() const;
    int streamChannelCount() const;

protected:
    bool open(uint32_t) override;
    bool close(bool) override;
    bool isRunning() const override { return m_open; }
    void getOutputFormat(uint32_t& format, int32_t& bufferCount, int32_t& bufferBytes) override;
    void submitBuffer(BufferDescriptor& descriptor) override { m_queued.push_back(descriptor.index); }

private:
    bool m_open = false;
    double m_clock = 0;
    std::deque<int> m_queued;
};

// The process's mixer: made on first use by the registered factory (a
// SilentSoundMix without one) and kept for the process's life.
using SoundMixFactory = SoundMix* (*)();
void setSoundMixFactory(SoundMixFactory factory);
SoundMix& processSoundMix();
