// media/sound/fuzz/StreamMessagesFuzz.cpp: any bytes as a stream's timed
// audio messages of each codec. The first byte picks the player's options
// (jitter buffer for every codec, voice-rate conversion, a carried
// transform); the rest is cut into messages, each a length byte, a
// timestamp step and that many payload bytes, whose format byte is the
// codec's own or, every fourth message, the data's. An output that plays
// at once hands every node back and pulls voice frames between messages.
// Nothing may read outside a message, hang, or leave the queue negative.
#include "media/sound/StreamAudioPlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

int32_t g_now = 0;
int32_t fuzzClock()
{
    return g_now;
}

class PlayingOutput final : public StreamAudioOutput {
public:
    explicit PlayingOutput(StreamAudioPlayer& player)
        : m_player(player)
    {
    }
    bool open() override { return true; }
    void stop() override
    {
        for (AudioBufferNode* node : m_pending)
            m_player.bufferPlayed(node);
        m_pending.clear();
    }
    void close() override { stop(); }
    void pause() override { m_paused = true; }
    void resume() override { m_paused = false; }
    bool isPaused() const override { return m_paused; }
    void enqueue(AudioBufferNode* node) override
    {
        check(node->bytes >= 0 && node->bytes <= node->capacity);
        m_pending.push_back(node);
        if (m_pending.size() > 4)
            stop();
    }
    // What the device's fill would pull for a voice stream.
    void pull()
    {
        if (!m_player.usesJitterBuffer())
            return;
        for (int i = 0; i < 3; ++i) {
            AudioBufferNode* node = m_player.takeFreeBuffer(4096);
            if (!node)
                return;
            const int32_t got = m_player.decodeVoiceFrame(node);
            check(got <= 4096);
            m_player.bufferPlayed(node);
        }
    }

private:
    StreamAudioPlayer& m_player;
    std::vector<AudioBufferNode*> m_pending;
    bool m_paused = false;
};

std::unique_ptr<StreamAudioOutput> makeOutput(StreamAudioPlayer& player)
{
    return std::make_unique<PlayingOutput>(player);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    setStreamOutputFactory(&makeOutput);
    // Raw, ADPCM, MP3, Nellymoser 16k, 8k and any rate, A-law, mu-law, Speex.
    static constexpr uint8_t kFormats[] = { 0x3A, 0x0E, 0x2E, 0x42, 0x52, 0x6E, 0x72, 0x82, 0xB2 };
    for (uint8_t formatByte : kFormats) {
        g_now = 0;
        StreamAudioPlayer player(nullptr, nullptr, (control & 2) != 0);
        player.setClock(fuzzClock);
        player.setUseJitterBuffer((control & 1) != 0);
        auto* output = static_cast<PlayingOutput*>(player.output());
        size_t at = 1;
        int32_t timestamp = 0;
        int index = 0;
        while (at + 2 <= size) {
            const size_t length = std::min<size_t>(data[at], size - at - 2);
            timestamp += data[at + 1] * 4;
            g_now += data[at + 1] * 3;
            at += 2;
            StreamAudioMessage message;
            message.timestamp = timestamp;
            message.streamId = (control & 4) ? StreamAudioPlayer::kTransformStreamId : 0;
            if (length > 0) {
                message.payload.assign(data + at, data + at + length);
                if (index % 4 != 3)
                    message.payload[0] = formatByte;
            }
            at += length;
            player.playMessage(message);
            output->pull();
            player.currentTime();
            check(player.queuedMs() >= 0);
            ++index;
        }
    }
    setStreamOutputFactory(nullptr);
    return 0;
}
