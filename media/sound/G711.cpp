// media/sound/G711.cpp
#include "media/sound/G711.h"

namespace G711 {

namespace {

// The last magnitude each of the eight segments holds: A-law in 13-bit
// units, mu-law in 14-bit units after the bias.
constexpr int16_t kALawSegmentEnds[8] = { 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF };
constexpr int16_t kMuLawSegmentEnds[8] = { 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF };
constexpr int kMuLawBias = 33;
constexpr int kMuLawClip = 8159;

int segmentOf(int magnitude, const int16_t (&ends)[8])
{
    for (int segment = 0; segment < 8; ++segment)
        if (magnitude <= ends[segment])
            return segment;
    return 8;
}

} // namespace

uint8_t linearToALaw(int16_t sample)
{
    // Sign and magnitude: a negative sample's magnitude is truncated as a
    // positive one's is, so -x and x share their code but for the sign.
    const int magnitude = sample < 0 ? -int(sample) : int(sample);
    const uint8_t mask = sample < 0 ? 0x55 : 0xD5; // D5: sign bit set, even bits inverted
    const int value = magnitude >> 3;
    const int segment = segmentOf(value, kALawSegmentEnds);
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    int code = segment << 4;
    code |= segment < 2 ? (value >> 1) & 0xF : (value >> segment) & 0xF;
    return uint8_t(code ^ mask);
}

int16_t aLawToLinear(uint8_t code)
{
    code ^= 0x55;
    int value = (code & 0xF) << 4;
    const int segment = (code & 0x70) >> 4;
    if (segment == 0) {
        value += 8;
    } else {
        value += 0x108;
        value <<= segment - 1;
    }
    return int16_t((code & 0x80) ? value : -value);
}

uint8_t linearToMuLaw(int16_t sample)
{
    const int magnitude = sample < 0 ? -int(sample) : int(sample);
    const uint8_t mask = sample < 0 ? 0x7F : 0xFF;
    int value = magnitude >> 2;
    if (value > kMuLawClip)
        value = kMuLawClip;
    value += kMuLawBias;
    const int segment = segmentOf(value, kMuLawSegmentEnds);
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    const int code = (segment << 4) | ((value >> (segment + 1)) & 0xF);
    return uint8_t(code ^ mask);
}

int16_t muLawToLinear(uint8_t code)
{
    code = uint8_t(~code);
    int value = ((code & 0xF) << 3) + (kMuLawBias << 2);
    value <<= (code & 0x70) >> 4;
    return int16_t((code & 0x80) ? (kMuLawBias << 2) - value : value - (kMuLawBias << 2));
}

} // namespace G711
