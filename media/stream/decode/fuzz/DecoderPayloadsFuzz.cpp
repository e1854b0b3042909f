// media/stream/decode/fuzz/DecoderPayloadsFuzz.cpp
//
// libFuzzer target of the stream decoders' payload parsing: the first
// byte picks a decoder (below 0x80: screen video 3 or 6, Sorenson, VP6,
// VP6 with alpha; from 0x80 the stream audio decoder), the rest
// is a run of samples (16-bit length, payload), each pushed and its
// picture or sound taken out. No picture or sound is an answer; a crash,
// a sanitizer report, a hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target DecoderPayloadsFuzz.
// Seeds: media/stream/decode/fuzz/DecoderPayloads/seeds.
#include "media/stream/decode/AudioFormatFlags.h"
#include "media/stream/decode/SoftwareVideoDecoders.h"
#include "media/stream/decode/SoundCodecDecoder.h"
#include "media/stream/decode/VideoOutputHost.h"
#include "media/video/h263/H263QuantTables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Surfaces no larger than a few megapixels, so a huge header is a refusal
// and not an allocation.
class SmallView final : public VideoHostView {
public:
    std::recursive_mutex& lock() override { return m_lock; }
    int32_t displayContextKind() override { return 0; }
    VideoCarrier* createPixelSurface(int32_t width, int32_t height, int32_t, int32_t) override
    {
        if (int64_t(width) * height > (int64_t(1) << 22))
            return nullptr;
        return new StreamPixelSurface(width, height);
    }
    VideoCarrier* hardwareSurface() override { return nullptr; }
    VideoCarrier* image(int32_t, int32_t, bool) override { return nullptr; }
    VideoCarrier* videoSource(bool) override { return nullptr; }

private:
    std::recursive_mutex m_lock;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choice = data[0];
    std::recursive_mutex frameLock;
    SmallView view;
    VideoOutputHost host(frameLock, &view, false);
    CodecRecord record;
    record.videoHost = &host;
    AudioFormatRecord format;
    MediaDecoder* decoder = nullptr;
    const bool audio = choice >= 0x80;
    static constexpr int32_t kVideoCodecs[] = { 3, 6, 2, 4, 5 };
    if (audio) {
        // Low nibble: the sound format; bits 4-6 the rate and layout.
        record.audioCodec = (choice & 0x0F) << 4;
        format = audioFormatOf(uint8_t((choice >> 4) & 0x07) << 1);
        decoder = SoundCodecDecoder::create(nullptr);
    } else {
        record.videoCodec = kVideoCodecs[choice % 5];
        if (record.videoCodec == 2) {
            h263AcquireDequantTable();
            decoder = SorensonDecoder::create(nullptr);
        } else if (record.videoCodec >= 4) {
            decoder = VP6Decoder::create(nullptr);
        } else {
            decoder = StreamScreenVideoDecoder::create(nullptr);
        }
    }
    if (decoder->configure(record, format)) {
        size_t at = 1;
        int32_t time = 0;
        for (int turn = 0; turn < 64 && at + 2 <= size; ++turn) {
            size_t length = size_t(data[at]) << 8 | data[at + 1];
            at += 2;
            length = std::min(length, size - at);
            auto bytes = std::make_unique<uint8_t[]>(length ? length : 1);
            if (length)
                std::memcpy(bytes.get(), data + at, length);
            at += length;
            MediaSample* sample = MediaSample::make(
                audio ? kSampleAudio : kSampleVideo, time += 40, std::move(bytes), int32_t(length));
            sample->headerLength = 1;
            if (!decoder->push(sample, false))
                sample->release();
            DecodedFrame frame;
            if (decoder->getFrame(time, frame, false))
                decoder->releaseFrame(frame);
            uint8_t pcm[2048];
            for (int read = 0; read < 64; ++read) {
                AudioReadRequest request { pcm, sizeof pcm, 0, 0 };
                if (!decoder->readAudio(request) || request.bytesDelivered == 0)
                    break;
            }
        }
    }
    decoder->release();
    if (!audio && record.videoCodec == 2)
        h263ReleaseDequantTable();
    return 0;
}
