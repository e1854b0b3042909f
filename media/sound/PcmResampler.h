// media/sound/PcmResampler.h
//
// The conversion of Sound.loadPCMFromByteArray: samples of any rate up to
// 96 kHz (32-bit floats or 16-bit integers, mono or stereo, either byte
// order) to 44.1 kHz 16-bit stereo through a 32-tap windowed-sinc filter of
// 1, 5 or 65 phases. Every output frame waits for its 32-frame history, so
// output lags input by 31 frames; output past the input is silence.
#pragma once

#include <cstdint>
#include <vector>

namespace pcmresample {

struct Input {
    const uint8_t* bytes = nullptr;
    // Frames of input (a stereo frame counts once), and the bytes behind
    // them: reading stops at whichever ends first.
    uint32_t frames = 0;
    uint32_t length = 0;
    bool isFloat = true;
    bool stereo = true;
    bool littleEndian = true;
};

// The filter for rate: phases x 32 taps, each phase summing to 1, the
// last phase a copy of the first; empty for 44,100 Hz.
struct Filter {
    int32_t phases = 0;
    // Output phase index = round(step x (accumulator + 44,100)).
    double step = 0;
    std::vector<float> taps;
};
Filter makeFilter(double sampleRate);

// Output frames for samples at sampleRate: floor(samples x 44,100 / rate).
uint64_t outputFrames(uint32_t samples, double sampleRate);

// Converts into out (outFrames stereo frames, left then right).
void convert(const Input& input, double sampleRate, const Filter& filter, int16_t* out, uint32_t outFrames);

} // namespace pcmresample
