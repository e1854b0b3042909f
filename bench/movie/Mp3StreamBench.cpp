// bench/movie/Mp3StreamBench.cpp: converting a 10 MB MP3 stream, in 64 KB
// deliveries, into its stream-sound movie, beside libmad walking the same
// frame headers (mad_header_decode over the whole buffer, no audio
// decoded). The ratio is converter time / header-walk time: what the ring,
// the lookahead check and writing the tags add to finding the frames.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/movie/Mp3StreamConverter.h"

#include <benchmark/benchmark.h>
#include <mad.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kMp3Delivery = 64 * 1024;

// MPEG-1 layer III frames at 44.1 kHz cycling through 96, 128 and 192
// kbit/s, with the padding bit on every third frame; the payload is noise.
const std::vector<uint8_t>& mp3Stream(size_t* frameCount)
{
    static std::vector<uint8_t> stream;
    static size_t frames = 0;
    if (stream.empty()) {
        const size_t total = size_t(vhbench::smokeOr(10L << 20, 256L << 10));
        const uint8_t bitrates[3] = { 0x70, 0x90, 0xB0 };
        uint32_t noise = 99;
        while (stream.size() < total) {
            const bool padding = frames % 3 == 2;
            const uint8_t third = uint8_t(bitrates[frames % 3] | (padding ? 0x02 : 0));
            const int kbps[3] = { 96, 128, 192 };
            const size_t length = size_t(144 * kbps[frames % 3] * 1000 / 44100 + (padding ? 1 : 0));
            const size_t start = stream.size();
            stream.resize(start + length);
            stream[start] = 0xFF;
            stream[start + 1] = 0xFB;
            stream[start + 2] = third;
            stream[start + 3] = 0x00;
            for (size_t i = 4; i < length; ++i) {
                noise = noise * 1103515245u + 12345u;
                stream[start + i] = uint8_t(noise >> 16);
            }
            ++frames;
        }
    }
    *frameCount = frames;
    return stream;
}

void BM_Mp3StreamBesideLibmadHeaderWalk(benchmark::State& state)
{
    size_t frames = 0;
    const std::vector<uint8_t>& stream = mp3Stream(&frames);
    ContentMovieWriter out;
    vhbench::compareWithPeer(
        state, 1,
        [&] {
            Mp3StreamConverter converter;
            for (size_t at = 0; at < stream.size(); at += kMp3Delivery)
                converter.convert(
                    stream.data() + at, int64_t(std::min(kMp3Delivery, stream.size() - at)), out, 9, 0);
            if (size_t(converter.frameCount()) != frames)
                std::abort();
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            mad_stream madStream;
            mad_header header;
            mad_stream_init(&madStream);
            mad_header_init(&header);
            mad_stream_buffer(&madStream, stream.data(), stream.size());
            size_t found = 0;
            for (;;) {
                if (mad_header_decode(&header, &madStream) == 0) {
                    ++found;
                    continue;
                }
                if (madStream.error == MAD_ERROR_BUFLEN)
                    break;
                if (!MAD_RECOVERABLE(madStream.error))
                    break;
            }
            mad_header_finish(&header);
            mad_stream_finish(&madStream);
            // libmad needs the next frame's header to end one: the last is
            // left over at the end of the buffer.
            if (found + 1 < frames)
                std::abort();
            benchmark::DoNotOptimize(found);
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_Mp3StreamBesideLibmadHeaderWalk)->Unit(benchmark::kMillisecond);

} // namespace
