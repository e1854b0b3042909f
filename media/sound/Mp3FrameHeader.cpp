// media/sound/Mp3FrameHeader.cpp
#include "media/sound/Mp3FrameHeader.h"

namespace {

// Bitrates in kbit/s by [MPEG-1 or not][layer I, II, III][index].
constexpr int16_t kBitrates[2][3][16] = {
    {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 },
    },
    {
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 },
    },
};

constexpr int32_t kMpeg1Rates[3] = { 44100, 48000, 32000 };

} // namespace

// Traced with FF FB 90 00: version 3, layer bits 1, bitrate index 9 (128 kbit/s) and rate index 0
// (44100) give 144 * 128000 / 44100 = 417 whole bytes, so lengthBits is 3336.
bool parseMp3FrameHeader(const uint8_t bytes[4], Mp3FrameHeader* header)
{
    if (bytes[0] != 0xFF || bytes[1] <= 223)
        return false;
    // Version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved.
    const int version = (bytes[1] >> 3) & 3;
    // Layer bits: 3 layer I, 2 layer II, 1 layer III.
    const int layerBits = (bytes[1] >> 1) & 3;
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    // These tests also guard the lookups below: layer bits 0 would become layer 4 and rate index 3
    // would read past kMpeg1Rates, while bitrate indices 0 and 15 hold no rate in the table.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    const bool mpeg1 = version == 3;
    const int layer = 4 - layerBits; // 1, 2 or 3
    const int padding = (bytes[2] >> 1) & 1;
    const int32_t rate = kMpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int32_t bitrate = int32_t(kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex]) * 1000;

    Mp3FrameHeader out;
    out.sampleRate = rate;
    out.bitrate = bitrate;
    out.channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    if (layer == 1) {
        out.samplesPerFrame = 384;
        out.lengthBits = (padding + 12 * bitrate / rate) * 32;
    } else {
        out.samplesPerFrame = layer == 3 && !mpeg1 ? 576 : 1152;
        // The factor is the frame's samples over 8 bits: 576 / 8 = 72, 1152 / 8 = 144.
        const int32_t k = layer == 3 && !mpeg1 ? 72 : 144;
        out.lengthBits = (padding + int32_t(int64_t(k) * bitrate / rate)) * 8;
    }
    out.durationMs = double(out.samplesPerFrame) * 1000.0 / double(rate);
    *header = out;
    return true;
}
