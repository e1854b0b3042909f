// media/sound/AdpcmDecoder.h
//
// AdpcmDecoder (codec 1): the movie format's ADPCM. The first 2 bits give
// the code size (2..5 bits); then packets of 4,096 samples per channel,
// each opening with a 16-bit initial sample and a 6-bit step index per
// channel, then one code per sample per channel (stereo alternates left,
// right), read most significant bit first. Output is 16-bit. A sound
// flagged 8-bit gives nothing.
#pragma once

#include "media/sound/AdpcmTables.h"
#include "media/sound/SoundDecoder.h"

class AdpcmDecoder final : public SoundDecoder {
public:
    int32_t decode(uint8_t* destination, int32_t count) override;
    void reset(SoundDefinition* definition) override;

private:
    void rebase();
    bool fill(int bits);
    bool readBits(int bits, uint32_t* value);
    bool readCodeSize();
    // One sample frame into out (1 or 2 values); false when the data ran out.
    bool decodeFrame(int16_t* out);
    // Past whole packets without decoding them.
    void skipPackets(int64_t packets);

    bool m_stereo = false;
    bool m_sixteenBit = false;
    int m_codeSize = 0; // 0 until read
    uint32_t m_reservoir = 0;
    int m_reservoirBits = 0;
    const uint8_t* m_read = nullptr;
    const uint8_t* m_end = nullptr;
    int64_t m_sampleCounter = 0;
    adpcm::Channel m_channels[2];
};
