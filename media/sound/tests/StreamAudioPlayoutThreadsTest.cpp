// media/sound/tests/StreamAudioPlayoutThreadsTest.cpp: a stream's audio
// played out as on a device: messages arrive on one thread while the
// output's own thread gives played buffers back and pulls voice frames
// from the jitter buffer, and a third thread reads the clock. Run under the
// thread sanitizer (scripts/tsan.sh) it shows the locks are taken in one
// order; under the address sanitizer, that no buffer is used after it was
// handed back.
#include "media/sound/G711.h"
#include "media/sound/StreamAudioPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace playoutthreads {

// An output whose device thread plays what it was given: each buffer goes
// back to the player from that thread, as a device's callback gives it.
class DeviceThreadOutput final : public StreamAudioOutput {
public:
    explicit DeviceThreadOutput(StreamAudioPlayer& player)
        : m_player(player)
    {
    }
    bool open() override { return true; }
    void stop() override { playPending(); }
    void close() override { stop(); }
    void pause() override { m_paused = true; }
    void resume() override { m_paused = false; }
    bool isPaused() const override { return m_paused; }
    void enqueue(AudioBufferNode* node) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pending.push_back(node);
    }
    // The device's callback: every buffer it holds is played.
    void playPending()
    {
        std::deque<AudioBufferNode*> played;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            played.swap(m_pending);
        }
        for (AudioBufferNode* node : played)
            m_player.bufferPlayed(node);
        playedCount.fetch_add(int(played.size()));
    }
    std::atomic<int> playedCount { 0 };

private:
    StreamAudioPlayer& m_player;
    std::mutex m_lock;
    std::deque<AudioBufferNode*> m_pending;
    std::atomic<bool> m_paused { false };
};

std::unique_ptr<StreamAudioOutput> makeDeviceOutput(StreamAudioPlayer& player)
{
    return std::make_unique<DeviceThreadOutput>(player);
}

std::atomic<int32_t> g_now { 0 };
int32_t steppedClock()
{
    return g_now.load();
}

// 20 ms of 16-bit mono PCM at 22050 Hz.
StreamAudioMessage pcmMessage(int32_t timestamp)
{
    StreamAudioMessage message;
    message.timestamp = timestamp;
    message.payload.assign(1 + 441 * 2, 0);
    message.payload[0] = 0x3A;
    for (int i = 0; i < 441; ++i) {
        const auto sample = int16_t(3000 * std::sin(i / 5.0));
        message.payload[size_t(1 + 2 * i)] = uint8_t(sample);
        message.payload[size_t(2 + 2 * i)] = uint8_t(sample >> 8);
    }
    return message;
}

// 20 ms of G.711 mu-law at 8 kHz: the jitter buffer's road.
StreamAudioMessage voiceMessage(int32_t timestamp)
{
    StreamAudioMessage message;
    message.timestamp = timestamp;
    message.payload.push_back(0x82);
    for (int i = 0; i < 160; ++i)
        message.payload.push_back(G711::linearToMuLaw(int16_t(8000 * std::sin(i / 3.0))));
    return message;
}

class StreamAudioPlayoutThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { setStreamOutputFactory(makeDeviceOutput); }
    void TearDown() override { setStreamOutputFactory(nullptr); }
};

// PCM messages on the stream's thread, buffers played on the device's, the
// clock read on a third; then a voice stream whose frames the device pulls.
TEST_F(StreamAudioPlayoutThreadsTest, MessagesPullsAndClockReadsRunOnTheirOwnThreads)
{
    struct Road {
        const char* name;
        StreamAudioMessage (*message)(int32_t);
        bool pullsVoice;
    };
    for (const Road& road : { Road { "pcm", pcmMessage, false }, Road { "voice", voiceMessage, true } }) {
        StreamAudioPlayer player(nullptr, nullptr);
        player.setClock(steppedClock);
        g_now = 0;
        // The first message opens the output the device thread plays.
        player.playMessage(road.message(0));
        auto* output = static_cast<DeviceThreadOutput*>(player.output());
        ASSERT_NE(output, nullptr) << road.name;

        std::atomic<bool> done { false };
        std::atomic<int> pulledFrames { 0 };
        std::thread device([&] {
            std::unique_ptr<AudioBufferNode> node = AudioBufferNode::create(4096, &player);
            while (!done.load()) {
                if (road.pullsVoice) {
                    if (player.decodeVoiceFrame(node.get()) > 0) {
                        pulledFrames.fetch_add(1);
                        player.bufferPlayed(node.get());
                    }
                } else {
                    output->playPending();
                }
                std::this_thread::yield();
            }
            output->playPending();
        });
        std::thread reader([&] {
            int32_t last = 0;
            while (!done.load()) {
                last = player.currentTime() + player.queuedMs() + (player.isPlaying() ? 1 : 0);
                std::this_thread::yield();
            }
            (void)last;
        });
        for (int32_t i = 1; i < 400; ++i) {
            g_now = i * 20;
            player.playMessage(road.message(i * 20));
            if (i % 100 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The device drains what is queued before the stream stops.
        for (int wait = 0; wait < 2000 && player.queuedMs() > 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done = true;
        device.join();
        reader.join();
        if (road.pullsVoice)
            EXPECT_GT(pulledFrames.load(), 0) << road.name;
        else
            EXPECT_GT(output->playedCount.load(), 0) << road.name;
        player.reset(true);
    }
}

} // namespace playoutthreads
