// media/sound/NellymoserSoundDecoder.h
//
// NellymoserSoundDecoder (codecs 4, 5, 6): the data is a run of 64-byte
// blocks of 256 samples each; a request that runs past the last whole
// block gives 0. Skipping passes whole blocks without decoding them while
// more than 256 samples remain to skip (the transform's overlap then
// restarts from that block, as the mixer skips only after a restart).
#pragma once

#include "media/sound/NellyCodec.h"
#include "media/sound/SoundDecoder.h"

class NellymoserSoundDecoder final : public SoundDecoder {
public:
    NellymoserSoundDecoder();
    ~NellymoserSoundDecoder() override;
    int32_t decode(uint8_t* destination, int32_t count) override;
    void reset(SoundDefinition* definition) override;

private:
    NellyHandle* m_decoder = nullptr;
    int16_t m_buffer[256] {};
    int32_t m_readPosition = 256; // 256: used up
    int32_t m_blockOffset = 0;
};
