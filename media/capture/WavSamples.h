// media/capture/WavSamples.h
//
// The samples of a RIFF WAVE file of 16-bit PCM, as a stand-in microphone
// plays them: the first channel of each frame, with the file's rate. Any
// other layout, and a file whose chunks run past its end, is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WavSamples {
    int32_t sampleRate = 0;
    std::vector<int16_t> samples;
};

// False (with a reason) for a file it cannot read.
bool readWavSamples(const uint8_t* bytes, size_t size, WavSamples* out, std::string* error);

// The samples at rate (libspeexdsp's resampler), as a device recording at
// that rate hears the file; unchanged when the rates agree or either is
// not positive.
void convertWavSamples(WavSamples* wav, int32_t rate);
