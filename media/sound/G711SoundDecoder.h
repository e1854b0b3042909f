// media/sound/G711SoundDecoder.h
//
// G711SoundDecoder (codecs 7 A-law, 8 mu-law): one byte, one sample. Input
// is taken into a 1,280-byte buffer: the next stretch of the current data
// when the buffer is empty, or a new block (a stream message) behind what
// is held while the total stays below 1,280 bytes (dropped otherwise).
// What one call decodes is one frame of the loss concealer (re-initialised
// when the count changes; over 990 samples a call gives nothing), so the
// output runs 30 samples behind the input; decodeConcealing stands in for
// a lost block from the concealer's history.
#pragma once

#include "media/sound/G711Concealer.h"
#include "media/sound/SoundDecoder.h"

class G711SoundDecoder final : public SoundDecoder {
public:
    static constexpr int kInputBytes = 1280;

    int32_t decode(uint8_t* destination, int32_t count) override;
    int32_t mostPerCall() const override { return G711Concealer::kHistoryLength; }
    int32_t decodeConcealing(uint8_t* destination, int32_t count) override;
    void reset(SoundDefinition* definition) override;

private:
    void takeInput();
    int32_t expand(int16_t* out, int32_t count);

    uint8_t m_input[kInputBytes] {};
    int32_t m_readPosition = 0;
    int32_t m_fill = -1; // -1: empty
    // The block input was last taken from, and how far into it.
    const uint8_t* m_takenData = nullptr;
    int32_t m_takenBytes = 0;
    int16_t m_frame[G711Concealer::kHistoryLength] {};
    G711Concealer m_concealer;
};
