// bench/stream/Mp4ParseBench.cpp
//
// A ten-minute H.264 and AAC file (the MP4 tests' long.mp4, written by the
// ffmpeg CLI) parsed from memory and indexed, every sample taken from the
// sequence, beside libavformat opening the same bytes through a memory
// reader and reading every packet. Both read from the same buffer, so
// neither pays for file reads.
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "media/stream/file/mp4/Mp4ByteSource.h"
#include "media/stream/file/mp4/Mp4Parser.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const std::vector<uint8_t>& fixture()
{
    // Filled on the first call and shared by both benchmarks, which call this before their loops,
    // so the file read is never timed. A file that can't be opened gives an empty vector.
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(VH_MP4_BENCH_FIXTURE, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void BM_Mp4ParseAndIndex(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = fixture();
    Mp4MemorySource source(bytes);
    // Passed to parse by address and left at 0 for the whole run.
    const volatile uint8_t stop = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        // A new parser each time, so that every iteration builds the index again.
        Mp4Parser parser;
        if (!parser.parse(source, &stop, int64_t(bytes.size()), -1)) {
            state.SkipWithError("parse failed");
            return;
        }
        Mp4Sample sample;
        samples = 0;
        // Counts the samples actually delivered, so a sequence that ends early shows up as a lower
        // counter.
        while (samples < parser.totalSampleCount() && parser.nextSample(sample))
            ++samples;
        benchmark::DoNotOptimize(sample);
    }
    // The count of the last iteration, not a total, since it restarts at 0 each time.
    state.counters["samples"] = double(samples);
}
BENCHMARK(BM_Mp4ParseAndIndex)->Unit(benchmark::kMillisecond);

// A read position over bytes it doesn't own; each iteration makes its own, starting at 0.
struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    int64_t position = 0;
};

// Gives at most what is left: with 100,000 bytes and a size of 65,536, the calls return 65,536,
// then 34,464, then AVERROR_EOF.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    MemoryInput& input = *static_cast<MemoryInput*>(opaque);
    int64_t left = int64_t(input.bytes->size()) - input.position;
    if (left <= 0)
        return AVERROR_EOF;
    int n = int(std::min<int64_t>(left, size));
    std::memcpy(buffer, input.bytes->data() + input.position, size_t(n));
    input.position += n;
    return n;
}

int64_t seekInput(void* opaque, int64_t offset, int whence)
{
    MemoryInput& input = *static_cast<MemoryInput*>(opaque);
    // A size query must leave the position alone. It is tested first because the mask below would
    // reduce AVSEEK_SIZE to 0, which is SEEK_SET.
    if (whence & AVSEEK_SIZE)
        return int64_t(input.bytes->size());
    // The mask drops libavformat's extra flags, such as AVSEEK_FORCE, and keeps the origin.
    switch (whence & 3) {
    case SEEK_SET:
        input.position = offset;
        break;
    case SEEK_CUR:
        input.position += offset;
        break;
    case SEEK_END:
        input.position = int64_t(input.bytes->size()) + offset;
        break;
    }
    return input.position;
}

void BM_LibavformatReadPackets(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = fixture();
    int64_t packets = 0;
    for (auto _ : state) {
        MemoryInput input { &bytes };
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(65536));
        AVIOContext* io = avio_alloc_context(buffer, 65536, 0, &input, readPacket, nullptr, seekInput);
        AVFormatContext* context = avformat_alloc_context();
        // Set before opening, so libavformat reads through the callbacks and needs no file name.
        context->pb = io;
        if (avformat_open_input(&context, nullptr, nullptr, nullptr) < 0) {
            state.SkipWithError("open failed");
            return;
        }
        AVPacket* packet = av_packet_alloc();
        packets = 0;
        // Packets of all streams are counted, and each is released before the next read.
        while (av_read_frame(context, packet) >= 0) {
            ++packets;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&context);
        // Closing the input leaves a caller's own reader alone, so it is freed here. The buffer is
        // taken from io because libavformat may have replaced the one allocated above.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    state.counters["packets"] = double(packets);
}
BENCHMARK(BM_LibavformatReadPackets)->Unit(benchmark::kMillisecond);

} // namespace
