// bench/sound/SoundMixBench.cpp: one 1,024-frame output buffer (23.2 ms of
// sound at 44.1 kHz) mixed from 12 channels of 4 rates, 8- and 16-bit,
// mono and stereo, beside SDL2 converting the same stretches to the output
// format and mixing them with SDL_MixAudioFormat. A buffer is due every
// 23.2 ms; mixing one must stay far below that (under 1 ms).
#include "bench/BenchSmoke.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundFormat.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds a one-second tone for each entry of a layout table, then times three ways of getting a
// buffer of 16-bit stereo. Our mixer plays the tones as looping channels and is pumped once per
// iteration. The SDL run keeps its own read position per tone, converts a stretch of each and adds
// it to the output; the last run adds ready-made stretches, which shows how much of SDL's time is
// conversion.
constexpr int kChannels = 12;
constexpr int kOutputFrames = 1024;

// The fields are packed into a sound format word by formatOf; rateIndex has to stay within 0 to 3
// to fit its two bits.
struct Layout {
    int rateIndex;
    bool sixteen;
    bool stereo;
};

// Four rates, both sizes, both channel counts.
constexpr std::array<Layout, kChannels> kLayouts { { { 0, false, false }, { 1, false, true },
    { 2, false, false }, { 3, false, true }, { 0, true, true }, { 1, true, false }, { 2, true, true },
    { 3, true, false }, { 0, false, true }, { 1, true, true }, { 2, false, true }, { 3, true, true } } };

// Puts the rate index in bits 2 and 3, the sample size in bit 1 and the channel count in bit 0:
// rate 2, 16-bit, stereo gives 8 + 2 + 1 = 11.
uint32_t formatOf(const Layout& l)
{
    return uint32_t(l.rateIndex << 2) | (l.sixteen ? 2u : 0u) | (l.stereo ? 1u : 0u);
}

// One second of a quiet tone in the layout.
std::vector<uint8_t> toneOf(const Layout& l)
{
    const uint32_t format = formatOf(l);
    const int32_t frames = soundformat::rateHz(format);
    const int channels = l.stereo ? 2 : 1;
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Adding the channel number shifts the right channel by one radian, so stereo sides
            // differ.
            const double s = 0.1 * std::sin(i * 0.05 + c);
            if (l.sixteen) {
                const auto v = int16_t(std::lround(s * 32767));
                // 16-bit samples are stored low byte first, matching the AUDIO_S16LSB that
                // sdlFormat names.
                bytes.push_back(uint8_t(v));
                bytes.push_back(uint8_t(uint16_t(v) >> 8));
            } else {
                // 8-bit samples are unsigned with silence at 128, so this tone runs from 115 to
                // 141.
                bytes.push_back(uint8_t(128 + std::lround(s * 127)));
            }
        }
    return bytes;
}

// Keeps the sample bytes next to the definitions set up from them, so both live equally long.
struct Sounds {
    std::array<std::vector<uint8_t>, kChannels> bytes;
    std::array<SoundDefinition, kChannels> definitions;
    Sounds()
    {
        for (int i = 0; i < kChannels; ++i) {
            bytes[i] = toneOf(kLayouts[i]);
            definitions[i].format = formatOf(kLayouts[i]);
            definitions[i].setData(bytes[i].data(), int32_t(bytes[i].size()));
            // Counts frames, not single values: one second's worth, whether mono or stereo.
            definitions[i].sampleCount = soundformat::rateHz(definitions[i].format);
        }
    }
};

// The channels point straight at the definitions, so sounds is declared before mix and is
// destroyed after it.
void MixerMixesTwelveChannels(benchmark::State& state)
{
    Sounds sounds;
    SilentSoundMix mix;
    for (SoundDefinition& definition : sounds.definitions) {
        auto* channel = new CSoundChannel();
        channel->sound = &definition;
        // A one-second sound lasts only about 43 buffers; the high loop count keeps the channels
        // playing through the timed loop.
        channel->loops = 65535;
        mix.addChannel(channel, 10);
        channel->release();
    }
    for (auto _ : state) {
        mix.pump(1);
        benchmark::DoNotOptimize(mix.buffer(0));
    }
    // Read before stopAll, so it reports the channels still in the mix after the last pump.
    state.counters["channels"] = double(mix.channelCount());
    mix.stopAll();
}
BENCHMARK(MixerMixesTwelveChannels)->Unit(benchmark::kMicrosecond);

SDL_AudioFormat sdlFormat(const Layout& l)
{
    return l.sixteen ? AUDIO_S16LSB : AUDIO_U8;
}

void SdlConvertsAndMixesTwelveChannels(benchmark::State& state)
{
    Sounds sounds;
    std::array<SDL_AudioCVT, kChannels> converters {};
    std::array<std::unique_ptr<uint8_t[]>, kChannels> scratch;
    std::array<int, kChannels> inputBytes {};
    std::array<size_t, kChannels> cursor {};
    for (int i = 0; i < kChannels; ++i) {
        const Layout& l = kLayouts[i];
        const uint32_t format = formatOf(l);
        SDL_BuildAudioCVT(&converters[i], sdlFormat(l), uint8_t(l.stereo ? 2 : 1),
            soundformat::rateHz(format), AUDIO_S16LSB, 2, 44100);
        // Input needed for one output buffer: at a rate shift of 2, 1024 frames become 256, or
        // 1,024 bytes in 16-bit stereo.
        inputBytes[i]
            = (kOutputFrames >> soundformat::rateShift(format)) * soundformat::bytesPerFrame(format);
        // SDL converts in place and the data may grow on the way, so the buffer holds len_mult
        // times the input.
        scratch[i] = std::make_unique<uint8_t[]>(size_t(inputBytes[i] * std::max(converters[i].len_mult, 1)));
    }
    std::vector<uint8_t> out(kOutputFrames * 4);
    for (auto _ : state) {
        // Mixing adds to what the buffer holds, so it must start silent each time.
        std::fill(out.begin(), out.end(), 0);
        for (int i = 0; i < kChannels; ++i) {
            const std::vector<uint8_t>& bytes = sounds.bytes[i];
            // Starts the tone over when less than a full stretch is left, so the copy never reads
            // past the end.
            if (cursor[i] + size_t(inputBytes[i]) > bytes.size())
                cursor[i] = 0;
            // Works on a copy because the conversion overwrites its buffer and the tone is read
            // again after wrapping.
            std::memcpy(scratch[i].get(), bytes.data() + cursor[i], size_t(inputBytes[i]));
            cursor[i] += size_t(inputBytes[i]);
            SDL_AudioCVT& cvt = converters[i];
            cvt.buf = scratch[i].get();
            cvt.len = inputBytes[i];
            if (cvt.needed)
                SDL_ConvertAudio(&cvt);
            // A layout already in the output format needs no conversion, and its length is then
            // len, not len_cvt. The minimum keeps the mix inside the output buffer.
            const int bytes44 = std::min<int>(cvt.needed ? cvt.len_cvt : cvt.len, int(out.size()));
            SDL_MixAudioFormat(out.data(), cvt.buf, AUDIO_S16LSB, uint32_t(bytes44), SDL_MIX_MAXVOLUME);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SdlConvertsAndMixesTwelveChannels)->Unit(benchmark::kMicrosecond);

// Mixing alone, of 12 stretches already in the output format.
void SdlMixesTwelveConvertedBuffers(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> converted(kChannels, std::vector<uint8_t>(kOutputFrames * 4));
    for (int i = 0; i < kChannels; ++i)
        for (size_t k = 0; k < converted[i].size(); k += 2) {
            // k counts bytes and moves on by 2, one 16-bit value; i shifts the phase so that the
            // 12 blocks differ.
            const auto v = int16_t(std::lround(3000 * std::sin(double(k) * 0.01 + i)));
            converted[i][k] = uint8_t(v);
            converted[i][k + 1] = uint8_t(uint16_t(v) >> 8);
        }
    std::vector<uint8_t> out(kOutputFrames * 4);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0);
        for (const auto& block : converted)
            SDL_MixAudioFormat(
                out.data(), block.data(), AUDIO_S16LSB, uint32_t(out.size()), SDL_MIX_MAXVOLUME);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SdlMixesTwelveConvertedBuffers)->Unit(benchmark::kMicrosecond);

} // namespace
