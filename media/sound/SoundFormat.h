// media/sound/SoundFormat.h
//
// The 32-bit sound format word every sound and the mixer's output carry,
// laid out like the sound flags byte of the movie's sound tags: bit 0
// stereo, bit 1 16-bit samples, bits 2-3 the rate index (5,512, 11,025,
// 22,050, 44,100 Hz), bits 4-15 the codec id. Positions inside the mixer
// are counted in 44.1 kHz samples ("44k units"); a count at a sound's own
// rate shifted left by its rate shift is the same duration in 44k units.
#pragma once

#include <cstdint>

namespace soundformat {

constexpr uint32_t kStereo = 0x1;
constexpr uint32_t kSixteenBit = 0x2;
// The low four bits: layout and rate; what conversion compares.
constexpr uint32_t kLayoutBits = 0xF;
// 44.1 kHz 16-bit stereo: the one output the device takes.
constexpr uint32_t kOutputLayout = 0xF;

constexpr uint32_t kCodecRaw = 0;
constexpr uint32_t kCodecAdpcm = 1;
constexpr uint32_t kCodecMp3 = 2;
constexpr uint32_t kCodecRawLittleEndian = 3;
constexpr uint32_t kCodecNellymoser16k = 4;
constexpr uint32_t kCodecNellymoser8k = 5;
constexpr uint32_t kCodecNellymoser = 6;
constexpr uint32_t kCodecALaw = 7;
constexpr uint32_t kCodecMuLaw = 8;
constexpr uint32_t kCodecAac = 10;
constexpr uint32_t kCodecSpeex = 11;
constexpr uint32_t kCodecDynamic = 16;

constexpr bool isStereo(uint32_t format)
{
    return (format & kStereo) != 0;
}
constexpr bool isSixteenBit(uint32_t format)
{
    return (format & kSixteenBit) != 0;
}
constexpr int rateIndex(uint32_t format)
{
    return int((format >> 2) & 3);
}
// 3, 2, 1, 0 for 5.5, 11, 22 and 44 kHz.
constexpr int rateShift(uint32_t format)
{
    return 3 - rateIndex(format);
}
constexpr uint32_t codec(uint32_t format)
{
    return (format >> 4) & 0xFFF;
}
constexpr int bytesPerFrame(uint32_t format)
{
    return (isSixteenBit(format) ? 2 : 1) * (isStereo(format) ? 2 : 1);
}
constexpr int32_t rateHz(uint32_t format)
{
    constexpr int32_t kRates[] = { 5512, 11025, 22050, 44100 };
    return kRates[rateIndex(format)];
}

// The rate a codec runs at whatever the rate bits say (16 kHz Nellymoser
// and Speex, 8 kHz Nellymoser and G.711), else the rate bits' own.
constexpr int32_t codecRateHz(uint32_t format)
{
    switch (codec(format)) {
    case kCodecNellymoser16k:
    case kCodecSpeex:
        return 16000;
    case kCodecNellymoser8k:
    case kCodecALaw:
    case kCodecMuLaw:
        return 8000;
    default:
        return rateHz(format);
    }
}

} // namespace soundformat
