// bench/video/H263DecodeBench.cpp
//
// The 352 x 288 Sorenson H.263 fixture (key and P pictures with four-vector
// macroblocks) decoded whole by the codec's decoder beside libavcodec's
// decoder of the same bytes, both on one thread and without the
// post-filter (the peer has none). One round decodes every picture of the
// fixture; "ratio" is our time / the peer's.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263QuantTables.h"
#include "media/video/tests/VideoTagFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <string>
#include <vector>

namespace h263bench {

using Bytes = std::vector<uint8_t>;

// A picture's bytes followed by the zero padding the peer reads past them.
struct Picture {
    Bytes bytes;
    int32_t size;
};

// The video payloads of the fixture's FLV tags.
std::vector<Picture> fixturePictures()
{
    std::vector<Picture> pictures;
    for (const Bytes& tag : videotest::videoTagPayloads(VH_H263_BENCH_FIXTURE)) {
        // The picture follows the video byte, padded as the reference reads it.
        Bytes picture(tag.begin() + 1, tag.end());
        picture.resize(picture.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        pictures.push_back({ std::move(picture), int32_t(tag.size() - 1) });
    }
    return pictures;
}

void BM_H263Decode352x288(benchmark::State& state)
{
    const std::vector<Picture> pictures = fixturePictures();
    if (pictures.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    h263AcquireDequantTable();
    VideoCodecContext* ours = h263CreateDecoder(352, 288);
    const H263DecoderOption off { kH263OptionDeblocking, 1 };
    h263SetDecoderOption(ours, &off);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLV1);
    AVCodecContext* peer = avcodec_alloc_context3(codec);
    peer->thread_count = 1;
    avcodec_open2(peer, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int failures = 0;
    vhbench::compareWithPeer(
        state, int64_t(pictures.size()),
        [&] {
            for (const Picture& picture : pictures)
                failures += h263Decode(ours, picture.bytes.data(), picture.size, nullptr) != 0;
            benchmark::ClobberMemory();
        },
        [&] {
            for (const Picture& picture : pictures) {
                packet->data = const_cast<uint8_t*>(picture.bytes.data());
                packet->size = picture.size;
                avcodec_send_packet(peer, packet);
                while (avcodec_receive_frame(peer, frame) == 0) { }
            }
            benchmark::ClobberMemory();
        });
    state.counters["failures"] = failures;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&peer);
    h263DestroyDecoder(ours);
    h263ReleaseDequantTable();
}
} // namespace h263bench

BENCHMARK(h263bench::BM_H263Decode352x288)->Unit(benchmark::kMillisecond);
