// tools/movie/Tone.cpp
#include "tools/movie/Tone.h"

#include "tools/movie/BitWriter.h"

#include <cmath>
#include <numbers>

namespace qmvwriter {

// Computes each sample from its frame index instead of adding up a phase, so rounding error does
// not build up along the tone. A stereo frame pushes the same value twice.
std::vector<uint8_t> toneSamples(const ToneFormat& format, double hz, int32_t ms, double level)
{
    // Widened to 64 bits before the multiplication, since 44100 * 60000 already exceeds int32_t.
    // The division drops a partial frame: 22050 Hz for 10 ms gives 220 frames, not 220.5.
    const int64_t frames = int64_t(format.rate) * ms / 1000;
    std::vector<uint8_t> out;
    out.reserve(size_t(frames) * (format.sixteenBit ? 2 : 1) * (format.stereo ? 2 : 1));
    for (int64_t i = 0; i < frames; ++i) {
        const double s = level * std::sin(2 * std::numbers::pi * hz * double(i) / format.rate);
        for (int c = 0; c < (format.stereo ? 2 : 1); ++c) {
            if (format.sixteenBit) {
                const int16_t v = int16_t(std::lround(s * 32767));
                out.push_back(uint8_t(v));
                out.push_back(uint8_t(uint16_t(v) >> 8));
            } else {
                out.push_back(uint8_t(128 + std::lround(s * 127)));
            }
        }
    }
    return out;
}

uint8_t pcmFormatByte(const ToneFormat& format)
{
    int index;
    switch (format.rate) {
    case 5512:
        index = 0;
        break;
    case 11025:
        index = 1;
        break;
    case 22050:
        index = 2;
        break;
    case 44100:
        index = 3;
        break;
    default:
        throw EncodeError("a sound's rate is 5512, 11025, 22050 or 44100");
    }
    // The rate index fills bits 2 and 3: 22050 Hz, 16-bit stereo gives 48 + 8 + 2 + 1 = 0x3B.
    return uint8_t(3 << 4 | index << 2 | (format.sixteenBit ? 2 : 0) | (format.stereo ? 1 : 0));
}

} // namespace qmvwriter
