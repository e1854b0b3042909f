// tools/movie/Tone.h
//
// The samples of a test tone: a sine wave of hz for ms milliseconds at a
// sound's rate and layout, level (0..1) of full scale. 8-bit samples are
// unsigned about 128, 16-bit ones signed little-endian; stereo frames
// carry the same sample twice. The same inputs always give the same bytes,
// so a test can compute what a movie's tone holds.
#pragma once

#include <cstdint>
#include <vector>

namespace qmvwriter {

struct ToneFormat {
    int32_t rate = 22050; // 5512, 11025, 22050 or 44100
    bool sixteenBit = false;
    bool stereo = false;
};

std::vector<uint8_t> toneSamples(const ToneFormat& format, double hz, int32_t ms, double level);
// The sound format byte of raw little-endian PCM in format (codec 3);
// throws EncodeError for a rate the format cannot name.
uint8_t pcmFormatByte(const ToneFormat& format);

} // namespace qmvwriter
