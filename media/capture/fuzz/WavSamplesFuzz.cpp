// media/capture/fuzz/WavSamplesFuzz.cpp: any bytes as the stand-in
// microphone's WAV file. A refusal is an answer; reading outside the
// bytes, a crash or more samples than the data holds are faults.
#include "media/capture/WavSamples.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WavSamples wav;
    std::string error;
    if (readWavSamples(data, size, &wav, &error) && wav.samples.size() > size / 2)
        std::abort();
    return 0;
}
