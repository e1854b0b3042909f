// platform/linux/decoder/fuzz/HostMediaDecoderFuzz.cpp
//
// libFuzzer target of the host's stand-in media decoder: the input is a
// run of samples (type, 16-bit length, 16-bit timestamp, payload) handed
// to a configured AVC and AAC decoder as a stream's feeder would, a seek
// now and then, then the end of the data; the decoder must drain and give
// back whatever pictures and sound it made. A refused sample or a
// reported error is an answer; a crash, a sanitizer report, a hang or a
// leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target HostMediaDecoderFuzz.
// Seeds: platform/linux/decoder/fuzz/HostMediaDecoder/seeds.
#include "media/stream/decode/MediaDecoder.h"
#include "platform/linux/decoder/HostMediaDecoder.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace {

class DrainWatch final : public DecoderClient {
public:
    void renderModeChanged(int32_t, int32_t) override { }
    void drained(int32_t) override { done = true; }
    void videoSizeChanged(int32_t, int32_t) override { }
    void audioFormatChanged(int64_t, const AudioFormatRecord&) override { }
    void error(int32_t, int32_t) override { }
    void stateChanged(int32_t, int32_t) override { }
    void setAuxiliaryValue(int64_t) override { }
    void discardShownFrame() override { }
    void exclusivePlaybackStarted() override { }
    void replayNeeded() override { }
    void firstFrameReady() override { }
    void setPresentationAllowed(uint8_t) override { }
    std::atomic<bool> done { false };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DrainWatch watch;
    HostMediaDecoder* decoder = HostMediaDecoder::create();
    CodecRecord codecs;
    codecs.client = &watch;
    codecs.videoCodec = kCodecAvc;
    codecs.audioCodec = kFormatAac;
    if (!decoder->configure(codecs, codecs.audioFormat)) {
        decoder->release();
        return 0;
    }
    size_t at = 0;
    int count = 0;
    while (at + 5 <= size) {
        const uint8_t type = data[at];
        const size_t length = std::min<size_t>(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 5);
        const int32_t time = int32_t(data[at + 3]) << 8 | data[at + 4];
        at += 5;
        auto bytes = std::make_unique<uint8_t[]>(length + 1);
        if (length)
            std::memcpy(bytes.get(), data + at, length);
        at += length;
        MediaSample* sample = MediaSample::make(
            type & 1 ? kSampleVideo : kSampleAudio, time, std::move(bytes), int32_t(length));
        // A full decoder refuses: wait for room as the feeder would.
        int tries = 0;
        while (!decoder->push(sample, true) && ++tries < 2000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (tries >= 2000)
            sample->release();
        if (type & 0x80 && ++count % 3 == 0)
            decoder->seek(time);
    }
    decoder->endOfData();
    for (int i = 0; i < 20000 && !watch.done; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    DecodedFrame frame;
    while (decoder->getFrame(0x7FFFFFFE, frame, true)) {
        decoder->releaseFrame(frame);
        frame = {};
    }
    uint8_t pcm[4092];
    AudioReadRequest request { pcm, int32_t(sizeof pcm), 0, 0 };
    while (decoder->readAudio(request))
        request.bytesDelivered = 0;
    decoder->release();
    return 0;
}
