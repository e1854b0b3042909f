// media/sound/SpeexSoundDecoder.h
//
// SpeexSoundDecoder (codec 11): wideband Speex frames of 320 samples
// through the Speex library, perceptual enhancement on. The current data
// is appended to the library's bit reader as it is needed (a new block
// when the data pointer changes, a defined sound a stretch at a time, so
// the reader never holds more than a few frames); decodeConcealing decodes
// one lost frame.
#pragma once

#include "media/sound/SoundDecoder.h"

#include <speex/speex_bits.h>

class SpeexSoundDecoder final : public SoundDecoder {
public:
    static constexpr int kFrameSamples = 320;

    SpeexSoundDecoder();
    ~SpeexSoundDecoder() override;
    int32_t decode(uint8_t* destination, int32_t count) override;
    int32_t decodeConcealing(uint8_t* destination, int32_t count) override;
    int activity() const override;
    void reset(SoundDefinition* definition) override;

private:
    void appendInput();

    SpeexBits m_bits {};
    void* m_state = nullptr;
    int16_t m_buffer[kFrameSamples] {};
    int32_t m_readPosition = kFrameSamples; // used up
    const uint8_t* m_appendedData = nullptr;
    int32_t m_appendedBytes = 0;
};
