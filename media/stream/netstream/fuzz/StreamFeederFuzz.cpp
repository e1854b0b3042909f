// media/stream/netstream/fuzz/StreamFeederFuzz.cpp
//
// libFuzzer target of a stream's decode path: the input is a run of media
// messages (type, 16-bit length, 16-bit timestamp, payload) that fill the
// play buffer of a stream on no connection; decoding starts, the feeder
// makes passes into a decoder that takes or refuses by the input's own
// bytes, and updates run in between. Any message, information frame,
// configuration or marker is an answer; a crash, a sanitizer report, a
// hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target StreamFeederFuzz.
// Seeds: media/stream/netstream/fuzz/StreamFeeder/seeds.
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Takes or refuses by a rolling byte of the input; frames nothing.
class CoinDecoder final : public MediaDecoder {
public:
    explicit CoinDecoder(uint8_t seed)
        : m_coin(seed)
    {
    }
    bool getCapabilities(VideoOutputHost*, DecoderCapabilities& caps) override
    {
        for (int32_t v : { 2, 3, 4, 5, 6, 7, kNoCodec })
            caps.addVideo(v);
        for (int32_t a = 0; a < 16; ++a)
            caps.addAudio(a << 4);
        caps.addAudio(kNoCodec);
        caps.flags = m_coin & 7;
        return true;
    }
    bool configure(CodecRecord&, AudioFormatRecord&) override { return (m_coin & 0x30) != 0x30; }
    bool push(MediaSample* sample, bool) override
    {
        m_coin = uint8_t(m_coin * 37 + 11);
        if (m_coin % 5 == 0)
            return false;
        (void)sample->timestamp();
        sample->release();
        return true;
    }

private:
    uint8_t m_coin;
};

uint8_t g_seed = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    g_seed = data[0];
    const uint8_t options = data[1];
    NetStreamDecoderFactory factory;
    factory.hardware = [](NetStream*, View*, int32_t) -> MediaDecoder* { return new CoinDecoder(g_seed); };
    factory.wrapper = [](NetStream*) -> MediaDecoder* { return new CoinDecoder(uint8_t(g_seed ^ 0x55)); };
    factory.clock = [](NetStream*) { return int32_t(g_seed) * 10; };
    setNetStreamDecoderFactory(factory);
    {
        NetStream stream(nullptr, nullptr, nullptr);
        stream.setDecodeOptions(options & 0x89);
        stream.setBufferTime(options & 0x40 ? 1000 : 0);
        if (options & 0x10)
            stream.playBuffer().startIfReady();
        if (options & 0x20)
            stream.setEndReachedByServer(true);
        size_t at = 2;
        while (at + 5 <= size) {
            const uint8_t type = data[at];
            const uint32_t length = uint32_t(data[at + 1]) << 8 | data[at + 2];
            const uint32_t time = uint32_t(data[at + 3]) << 8 | data[at + 4];
            at += 5;
            const uint32_t take = uint32_t(std::min<size_t>(length, size - at));
            auto message = std::make_shared<MediaMessageBuffer>(take);
            message->setType(type);
            message->setTimestamp(time);
            if (take)
                message->append(data + at, take);
            message->setSizeField(take);
            at += take;
            // Bit 1: what was played is kept for the in-buffer seek; bit 2:
            // through the intake's drop rules.
            if (options & 0x02)
                stream.playBuffer().keepPlayed(*message);
            if (options & 0x04)
                stream.bufferMessage(std::move(message), false);
            else
                stream.playBuffer().push(std::move(message));
        }
        if (options & 0x02) {
            const int32_t point = int32_t(g_seed) * 8;
            stream.playBuffer().findStepTarget(int(g_seed % 13) - 6);
            stream.playBuffer().seekInBuffer(point);
            stream.playBuffer().backBufferLength();
            stream.playBuffer().bufferLength(true);
        }
        stream.requestDecoderStart();
        stream.startDecoding();
        for (int pass = 0; pass < 8 && stream.decoder(); ++pass) {
            stream.feederPass();
            if (pass & 1)
                stream.setStepTarget(int32_t(pass * 40), pass & 2);
            stream.stopFeeder();
            if (!stream.decoderStartPending())
                stream.update();
            stream.stopFeeder();
        }
    }
    setNetStreamDecoderFactory({});
    return 0;
}
