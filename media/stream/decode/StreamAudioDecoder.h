// media/stream/decode/StreamAudioDecoder.h
//
// StreamAudioDecoder: the sound decoder of a stream's sound channel. It
// decodes nothing itself: each request of the mixer goes to the stream,
// which reads PCM from its media decoder and keeps the stream's audio
// clock in step (StreamAudioSource::readAudioForChannel). Only start,
// decode, reset and destruction matter to it; the other operations keep
// the sound decoder's defaults.
#pragma once

#include "media/sound/SoundDecoder.h"

#include <cstdint>

// What a stream's sound channel pulls from.
class StreamAudioSource {
public:
    // Up to frames frames of the channel's PCM format into buffer; the
    // frames delivered (0 is an underrun to the channel).
    virtual int32_t readAudioForChannel(uint8_t* buffer, int32_t frames) = 0;

protected:
    ~StreamAudioSource() = default;
};

class StreamAudioDecoder final : public SoundDecoder {
public:
    explicit StreamAudioDecoder(StreamAudioSource* stream)
        : m_stream(stream)
    {
    }
    int32_t decode(uint8_t* destination, int32_t count) override;
    void reset(SoundDefinition*) override { }
    StreamAudioSource* stream() const { return m_stream; }

private:
    StreamAudioSource* m_stream;
};
