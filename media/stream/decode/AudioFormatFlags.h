// media/stream/decode/AudioFormatFlags.h
//
// The one-byte PCM format the stream buffer, the sound channel and the
// stream's audio decoder share: rate index in bits 2-3 (5512, 11025,
// 22050, 44100 Hz), 16-bit samples in bit 1, stereo in bit 0. A rate the
// byte cannot name is filed under 44100.
#pragma once

#include "media/stream/decode/MediaDecoder.h"

#include <cstdint>

inline uint8_t audioFlagsFor(int32_t rate, int32_t bytesPerSample, int32_t channels)
{
    int32_t index = rate == 5512 || rate == 5513 ? 0 : rate == 11025 ? 1 : rate == 22050 ? 2 : 3;
    return uint8_t(index << 2 | (bytesPerSample != 1 ? 2 : 0) | (channels != 1 ? 1 : 0));
}

inline AudioFormatRecord audioFormatOf(uint8_t flags)
{
    static constexpr int32_t kRates[4] = { 5512, 11025, 22050, 44100 };
    AudioFormatRecord format;
    format.rate = kRates[(flags >> 2) & 3];
    format.channels = uint8_t((flags & 1) + 1);
    format.sampleBits = uint8_t(((flags >> 1) & 1) + 1) * 8;
    return format;
}

// The record keeps bits per sample.
inline uint32_t bytesPerSampleOf(const AudioFormatRecord& format)
{
    return (format.sampleBits + 7u) / 8u;
}

inline uint32_t byteRateOf(const AudioFormatRecord& format)
{
    return uint32_t(format.rate) * format.channels * bytesPerSampleOf(format);
}
