// bench/sound/Mp3DecodeBench.cpp: one MP3 (stereo, 44.1 kHz, 128 kbit/s,
// made by LAME at start-up) decoded whole to 16-bit PCM by the sound
// decoder (libmad underneath) beside libmpg123 decoding the same bytes;
// "ratio" is our time over mpg123's.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "media/sound/Mp3Decoder.h"
#include "media/sound/SoundFormat.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Synthesises two tones plus noise, encodes them in memory and hands the same bytes to both
// decoders, which write over one shared PCM buffer. The peer's handle and its output format are
// set up once, before the comparison; each round only reopens its feed, as ours restarts its
// decoder. The sample count left by our latest round becomes a counter and the final check for a
// short decode.
std::vector<uint8_t> makeMp3(int seconds)
{
    const int frames = 44100 * seconds;
    std::vector<int16_t> pcm(size_t(frames) * 2);
    uint32_t noise = 1;
    for (int i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The noise term stays within 32768 / 500000, about 0.066, so the sum peaks below 0.47 and
        // neither channel can overflow 16 bits.
        const double s = 0.3 * std::sin(i * 0.0627) + 0.1 * std::sin(i * 0.391)
            + double(int32_t(noise >> 16) - 32768) / 500000;
        pcm[size_t(2 * i)] = int16_t(s * 32767);
        pcm[size_t(2 * i + 1)] = int16_t(s * 30000);
    }
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    // At 128 kbit/s a second of sound takes 16,000 bytes, well under the 44,100 reserved for it
    // here.
    std::vector<uint8_t> out(size_t(frames) + 16384);
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), int(out.size()));
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    lame_close(lame);
    out.resize(size_t(n));
    return out;
}

void BM_Mp3Decode(benchmark::State& state)
{
    const std::vector<uint8_t> mp3 = makeMp3(int(vhbench::smokeOr(10, 1)));
    std::vector<int16_t> pcm(44100 * 2 * 12);
    SoundDefinition sound;
    sound.format = (soundformat::kCodecMp3 << 4) | soundformat::kOutputLayout;
    sound.setData(mp3.data(), int32_t(mp3.size()));
    Mp3Decoder decoder;
    int64_t samples = 0;

    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0);
    // Clearing every format first leaves the next call's as the only one the peer may output.
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);

    auto ours = [&] {
        decoder.start(&sound, true, false);
        samples = 0;
        for (;;) {
            const int32_t n = decoder.decode(reinterpret_cast<uint8_t*>(pcm.data()), 4096);
            if (n <= 0)
                break;
            samples += n;
        }
        benchmark::DoNotOptimize(pcm.data());
    };
    auto theirs = [&] {
        mpg123_open_feed(handle);
        size_t done = 0;
        // The whole MP3 is fed here; the loop then passes no input and drains what is buffered
        // until the decoder asks for more or fails.
        mpg123_decode(handle, mp3.data(), mp3.size(), reinterpret_cast<unsigned char*>(pcm.data()),
            pcm.size() * 2, &done);
        for (;;) {
            const int result = mpg123_decode(
                handle, nullptr, 0, reinterpret_cast<unsigned char*>(pcm.data()), pcm.size() * 2, &done);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_close(handle);
        benchmark::DoNotOptimize(pcm.data());
    };
    vhbench::compareWithPeer(state, 1, ours, theirs);
    state.counters["frames"] = double(samples);
    mpg123_delete(handle);
    if (samples < 44100 / 2)
        state.SkipWithError("the MP3 decoded short");
}
BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMillisecond);

} // namespace
