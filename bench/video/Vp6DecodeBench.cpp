// bench/video/Vp6DecodeBench.cpp
//
// The 640 x 480 VP6 fixture of the decoder's tests (a key frame and inter
// frames of every mode, advanced profile; boolean and Huffman tokens)
// decoded frame by frame beside libavcodec's VP6 decoder on the same bytes,
// one thread each. A round decodes the whole stream from its key frame.
// "ratio" is our time / the peer's; "frames_differing" counts the frames
// of the last round whose luma planes differ between the two.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/tests/Vp6TestEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstring>
#include <vector>

namespace {

struct Peer {
    AVCodecContext* context = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();

    Peer()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6F);
        context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
    }
    ~Peer()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
    bool decode(const std::vector<uint8_t>& bytes)
    {
        if (av_new_packet(packet, int(bytes.size())) < 0)
            return false;
        std::memcpy(packet->data, bytes.data(), bytes.size());
        const int sent = avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        return sent >= 0 && avcodec_receive_frame(context, frame) >= 0;
    }
};

void compareWithLibavcodec(benchmark::State& state, bool huffman)
{
    const int32_t w = int32_t(vhbench::smokeOr(640, 64)), h = int32_t(vhbench::smokeOr(480, 48));
    const auto stream = vp6TestStream(w, h, int32_t(vhbench::smokeOr(12, 3)), 4, 0, !huffman, huffman);
    VideoCodecContext* ours = vp6CreateDecoder();
    Peer peer;
    int64_t bytes = 0;
    for (const auto& f : stream)
        bytes += int64_t(f.size());
    vhbench::compareWithPeer(
        state, int64_t(stream.size()),
        [&] {
            for (const auto& f : stream) {
                benchmark::DoNotOptimize(vp6Decode(ours, f.data(), int32_t(f.size())));
                benchmark::DoNotOptimize(vp6GetFrame(ours, nullptr, w, h, nullptr, nullptr));
            }
            benchmark::ClobberMemory();
        },
        [&] {
            for (const auto& f : stream)
                benchmark::DoNotOptimize(peer.decode(f));
            benchmark::ClobberMemory();
        });
    // The last frame of each, luma only: a quick check that both decoded
    // the same pictures.
    int differing = 0;
    PicturePlanes planes;
    int32_t lumaStride = 0, chromaStride = 0, alphaStride = 0;
    vp6GetPlanes(ours, &planes, &lumaStride, &chromaStride, &alphaStride);
    for (int32_t r = 0; r < h && planes.y; ++r)
        if (std::memcmp(
                planes.y + r * lumaStride, peer.frame->data[0] + r * peer.frame->linesize[0], size_t(w))) {
            differing = 1;
            break;
        }
    state.counters["frames_differing"] = differing;
    state.counters["stream_bytes"] = double(bytes);
    vp6DestroyDecoder(ours);
}

void BM_Vp6Decode640x480(benchmark::State& state)
{
    compareWithLibavcodec(state, false);
}
BENCHMARK(BM_Vp6Decode640x480)->Unit(benchmark::kMillisecond);

void BM_Vp6DecodeHuffman640x480(benchmark::State& state)
{
    compareWithLibavcodec(state, true);
}
BENCHMARK(BM_Vp6DecodeHuffman640x480)->Unit(benchmark::kMillisecond);

} // namespace
