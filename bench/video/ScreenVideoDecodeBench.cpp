// bench/video/ScreenVideoDecodeBench.cpp
//
// The 1024 x 768 version-2 screen-video fixture (ffmpeg CLI, colour-coded,
// primed and difference blocks) decoded and painted to 32-bit pixels by our
// decoder, beside libavcodec's decoder of the same bytes (whose pictures are
// 24-bit), both on one thread. One round decodes every frame; "ratio" is our
// time / the peer's.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "media/video/frames/ScreenVideoDecoder.h"
#include "media/video/tests/VideoTagFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The video tags' payloads (the video byte first).
std::vector<Bytes> fixtureFrames()
{
    return videotest::videoTagPayloads(VH_SCREEN_VIDEO_BENCH_FIXTURE);
}

void BM_ScreenVideoDecode1024x768(benchmark::State& state)
{
    const std::vector<Bytes> frames = fixtureFrames();
    if (frames.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<Bytes> padded;
    for (const Bytes& f : frames) {
        Bytes p(f.begin() + 1, f.end());
        p.resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        padded.push_back(std::move(p));
    }
    ScreenVideoDecoder ours;
    std::vector<uint32_t> pixels(1024 * 768);
    PixelTarget target;
    target.width = 1024;
    target.rows = 768;
    target.rowBytes = 1024 * 4;
    target.pixels = reinterpret_cast<uint8_t*>(pixels.data());

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLASHSV2);
    AVCodecContext* peer = avcodec_alloc_context3(codec);
    peer->thread_count = 1;
    avcodec_open2(peer, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int failures = 0;
    vhbench::compareWithPeer(
        state, int64_t(frames.size()),
        [&] {
            for (const Bytes& f : frames) {
                failures += !ours.decode(nullptr, f.data(), int32_t(f.size()), false);
                ours.paintInto(target);
            }
            benchmark::ClobberMemory();
        },
        [&] {
            for (size_t i = 0; i < padded.size(); ++i) {
                packet->data = padded[i].data();
                packet->size = int(frames[i].size() - 1);
                packet->flags = ScreenVideoDecoder::isKeyFrame(frames[i].data(), int32_t(frames[i].size()))
                    ? AV_PKT_FLAG_KEY
                    : 0;
                avcodec_send_packet(peer, packet);
                while (avcodec_receive_frame(peer, frame) == 0) { }
            }
            benchmark::ClobberMemory();
        });
    state.counters["failures"] = failures;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&peer);
}

} // namespace

BENCHMARK(BM_ScreenVideoDecode1024x768)->Unit(benchmark::kMillisecond);
