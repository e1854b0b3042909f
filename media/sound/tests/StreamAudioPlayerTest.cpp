// media/sound/tests/StreamAudioPlayerTest.cpp
#include "media/sound/StreamAudioPlayer.h"
#include "media/sound/G711.h"
#include "media/sound/PlayoutDelayEstimator.h"
#include "media/sound/SoundMixHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Time moves only when a test sets this, so arrival times and played times come out exact. SetUp
// puts it back to 0 for each fixture test.
int32_t g_now = 0;
int32_t testClock()
{
    return g_now;
}

// An output that keeps what it is given and plays only when told.
class RecordingOutput final : public StreamAudioOutput {
public:
    explicit RecordingOutput(StreamAudioPlayer& player)
        : m_player(player)
    {
    }
    bool open() override { return opens; }
    // Hands every pending node back through bufferPlayed, as if it had been heard, which brings
    // the player's queuedMs down. The loop walks pending itself, so nothing may be enqueued here
    // until it ends.
    void stop() override
    {
        for (AudioBufferNode* node : pending)
            m_player.bufferPlayed(node);
        pending.clear();
    }
    void close() override { stop(); }
    void pause() override { paused = true; }
    void resume() override { paused = false; }
    bool isPaused() const override { return paused; }
    void enqueue(AudioBufferNode* node) override
    {
        pending.push_back(node);
        ++enqueued;
    }
    // Plays everything pending.
    void playAll() { stop(); }

    // Shared by all outputs, because the player makes its output itself through the factory and a
    // test may have to refuse the opening beforehand. SetUp sets it to true again.
    static inline bool opens = true;
    bool paused = false;
    int enqueued = 0;
    std::vector<AudioBufferNode*> pending;

private:
    StreamAudioPlayer& m_player;
};

std::unique_ptr<StreamAudioOutput> makeRecording(StreamAudioPlayer& player)
{
    return std::make_unique<RecordingOutput>(player);
}

class StreamAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setStreamOutputFactory(makeRecording);
        RecordingOutput::opens = true;
        g_now = 0;
    }
    void TearDown() override { setStreamOutputFactory(nullptr); }

    // The cast holds only because SetUp installed makeRecording as the factory. The player must
    // have an output at this point; after stopAllOutputs it has none.
    static RecordingOutput& outputOf(StreamAudioPlayer& player)
    {
        return *static_cast<RecordingOutput*>(player.output());
    }
    // Every slot but the current one spread by spreadMs.
    static void teach(PlayoutDelayEstimator& estimator, int32_t spreadMs)
    {
        // Two arrivals of 5001 finish a slot, so each pass fills one and moves on to the next.
        // With the same spread in all the finished slots, the weighted mean is that spread,
        // whatever the weights.
        for (int slot = 0; slot < PlayoutDelayEstimator::kSlots; ++slot) {
            estimator.recordArrival(0, 5001, 0);
            estimator.recordArrival(0, 5001, spreadMs);
        }
    }
    // 100 ms of raw 16-bit mono PCM at 22050 Hz.
    static StreamAudioMessage pcmMessage(int32_t timestamp)
    {
        StreamAudioMessage message;
        message.timestamp = timestamp;
        message.payload.assign(1 + 2205 * 2, 0);
        // The high four bits are the codec, then come two bits of rate index, one for 16-bit and
        // one for stereo: 0x3A is codec 3, rate index 2, 16-bit, mono. The samples follow, low
        // byte first.
        message.payload[0] = 0x3A;
        for (int i = 0; i < 2205; ++i) {
            const auto sample = int16_t(3000 * std::sin(i / 5.0));
            message.payload[size_t(1 + 2 * i)] = uint8_t(sample);
            message.payload[size_t(2 + 2 * i)] = uint8_t(sample >> 8);
        }
        return message;
    }
    // The default 160 samples are 20 ms at G.711's 8,000 Hz, which decodeVoiceFrame gives out as
    // two frames of 80.
    static StreamAudioMessage muLawMessage(int32_t timestamp, int samples = 160)
    {
        StreamAudioMessage message;
        message.timestamp = timestamp;
        message.payload.push_back(0x82);
        for (int i = 0; i < samples; ++i)
            message.payload.push_back(G711::linearToMuLaw(int16_t(8000 * std::sin(i / 3.0))));
        return message;
    }
};

TEST(PlayoutDelayEstimatorTest, EstimatesStayBetweenFloorAndCap)
{
    PlayoutDelayEstimator estimator;
    EXPECT_EQ(estimator.estimate(), 120u);

    // One finished slot spread over 5000 ms, the other fourteen empty: the
    // newest slot weighs 987 of 2582.
    estimator.recordArrival(0, 6000, 0);
    estimator.recordArrival(0, 6000, 5000);
    EXPECT_EQ(estimator.currentSlot(), 1);
    // An empty slot counts as the floor of 120, and the cap applies to the mean, not to a single
    // slot: (987 * 5000 + 1595 * 120) / 2582 gives 1985, although the slot itself lies far above
    // 3000.
    EXPECT_EQ(estimator.estimate(), uint32_t((987.0 * 5000 + (2582 - 987) * 120.0) / 2582));

    struct Case {
        int32_t spread;
        uint32_t expected;
    };
    for (const Case& c : { Case { 500, 500 }, Case { 50, 120 }, Case { 5000, 3000 } }) {
        PlayoutDelayEstimator taught;
        for (int slot = 0; slot < PlayoutDelayEstimator::kSlots; ++slot) {
            taught.recordArrival(0, 5001, 0);
            taught.recordArrival(0, 5001, c.spread);
        }
        EXPECT_EQ(taught.estimate(), c.expected) << c.spread;
    }

    // A pause keeps what the slot learnt; an empty slot carries nothing.
    PlayoutDelayEstimator paused;
    // Nothing has been recorded yet, so this must leave the estimator as it was.
    paused.carryOver();
    paused.recordArrival(0, 100, 0);
    paused.recordArrival(0, 100, 700);
    paused.carryOver();
    // These two arrivals have no spread of their own; they only finish the slot. The 700 in the
    // result can therefore only come from before the pause: (987 * 700 + 1595 * 120) / 2582 gives
    // 341.
    paused.recordArrival(0, 100, 0);
    paused.recordArrival(0, 10000, 0);
    EXPECT_EQ(paused.estimate(), uint32_t((987.0 * 700 + (2582 - 987) * 120.0) / 2582));
}

// The ratio is a divisor: 16 shortens a frame by 1/16, 128 by 1/128, and 0 leaves it alone.
// Catching up starts only above 1.2 times the estimate, so with 500 a queue of 600 is left alone
// and 601 is not. An excess of 1200 still gets 32, while 1300 gets 16.
TEST(StreamAudioPlayerCatchUpTest, RatioFollowsTheExcessOverTheEstimate)
{
    const uint32_t e = 500;
    struct Case {
        int32_t queued;
        int ratio;
    };
    for (const Case& c :
        { Case { 500 + 1300, 16 }, Case { 500 + 1200, 32 }, Case { 500 + 700, 32 }, Case { 500 + 400, 64 },
            Case { 500 + 300, 128 }, Case { 601, 128 }, Case { 600, 0 }, Case { 0, 0 } })
        EXPECT_EQ(StreamAudioPlayer::catchUpRatio(c.queued, e), c.ratio) << c.queued;
}

TEST_F(StreamAudioPlayerTest, AFullQueueDropsTheNextMessagesUpToTheEstimate)
{
    StreamAudioPlayer player(nullptr, nullptr);
    player.setClock(testClock);
    // The first message installs the format (restarting only the current slot).
    player.playMessage(pcmMessage(0));
    teach(player.estimator(), 500);
    ASSERT_EQ(player.estimator().estimate(), 500u);

    int32_t ts = 100;
    // Catch-up shortens frames as the queue grows, so more than thirty messages of 100 ms may be
    // needed to reach 3000. The limit of 100 ends the loop if the queue stops growing.
    for (int i = 0; i < 100 && player.queuedMs() < 3000; ++i, ts += 100)
        EXPECT_GT(player.playMessage(pcmMessage(ts)), 0);
    ASSERT_GE(player.queuedMs(), 3000);
    RecordingOutput& output = outputOf(player);
    EXPECT_FALSE(output.paused);
    const int enqueued = output.enqueued;

    EXPECT_EQ(player.playMessage(pcmMessage(ts)), 0);
    // The budget is counted from the limit of 3000, not from the actual queue, down to the
    // estimate, and the message just dropped is already taken off. The 2400 left cover exactly the
    // 24 messages that follow.
    EXPECT_EQ(player.dropBudgetMs(), 3000 - 500 - 100);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(player.playMessage(pcmMessage(ts += 100)), 0);
    EXPECT_EQ(player.dropBudgetMs(), 0);
    EXPECT_EQ(output.enqueued, enqueued);

    // Once played out, messages are decoded again.
    output.playAll();
    // Playing out hands all nodes back. With the budget used up as well, the next message is
    // decoded and enqueued as usual.
    EXPECT_EQ(player.queuedMs(), 0);
    EXPECT_GT(player.playMessage(pcmMessage(ts += 100)), 90);
    EXPECT_EQ(output.enqueued, enqueued + 1);
}

TEST_F(StreamAudioPlayerTest, CatchUpShortensFramesWhileTheQueueRunsLong)
{
    StreamAudioPlayer player(nullptr, nullptr);
    player.setClock(testClock);
    int32_t total = 0;
    for (int i = 0; i < 12; ++i)
        total += player.playMessage(pcmMessage(i * 100));
    // Estimate 120: past 144 ms queued each frame is shortened by 1/128
    // to 1/16 as the queue grows (the time scaler works in its own blocks,
    // so single frames vary).
    EXPECT_EQ(total, player.queuedMs());
    EXPECT_LT(total, 1200 - 1200 / 64);
    EXPECT_GT(total, 1200 - 1200 / 16 - 30);
}

TEST_F(StreamAudioPlayerTest, EmptyPayloadEndsTheStreamAndResumesAHeldOutput)
{
    StreamAudioPlayer player(nullptr, nullptr);
    player.setClock(testClock);
    StreamAudioMessage shortMessage = pcmMessage(0);
    shortMessage.payload.resize(1 + 1102 * 2); // 50 ms, below the 120 ms estimate
    // 1102 samples at 22,050 Hz last 49.98 ms, and the duration is cut to whole milliseconds. As
    // this is below the estimate, the output is held paused while the player already counts as
    // playing.
    EXPECT_EQ(player.playMessage(shortMessage), 49);
    RecordingOutput& output = outputOf(player);
    EXPECT_TRUE(output.paused);
    EXPECT_TRUE(player.waiting());
    EXPECT_TRUE(player.isPlaying());

    // No more data will come to lift the queue to the estimate, so the end has to release the held
    // output, or the last 49 ms would never be heard.
    EXPECT_EQ(player.playMessage(StreamAudioMessage { 60, 0, {} }), 0);
    EXPECT_TRUE(player.ended());
    EXPECT_FALSE(player.waiting());
    EXPECT_FALSE(output.paused);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(StreamAudioPlayerTest, HeadersAndUnopenableOutputsDropTheMessage)
{
    StreamAudioPlayer player(nullptr, nullptr);
    player.setClock(testClock);
    EXPECT_EQ(player.playMessage(pcmMessage(0)), 100);
    const int enqueued = outputOf(player).enqueued;
    // A bare 5-byte codec header changes nothing.
    EXPECT_EQ(player.playMessage(StreamAudioMessage { 100, 0, { 0x0F, 1, 2, 3, 4 } }), 0);
    EXPECT_EQ(player.format(), 0x3Au);
    EXPECT_EQ(player.queuedMs(), 100);

    // The output did open for the first message, yet this one is dropped: the player asks open()
    // again. The output object stays, with its count unchanged.
    RecordingOutput::opens = false;
    EXPECT_EQ(player.playMessage(pcmMessage(100)), 0);
    EXPECT_TRUE(player.ended());
    EXPECT_EQ(outputOf(player).enqueued, enqueued);

    // Without any output the message is dropped the same way.
    setStreamOutputFactory(nullptr);
    StreamAudioPlayer bare(nullptr, nullptr);
    EXPECT_EQ(bare.playMessage(pcmMessage(0)), 0);
    EXPECT_TRUE(bare.ended());
}

TEST_F(StreamAudioPlayerTest, VoiceCodecsTakeTheJitterBuffer)
{
    struct Case {
        uint8_t formatByte;
        bool useJitterBuffer;
        bool expected;
    };
    // Codecs 7, 8 and 11, the high four bits, take the jitter buffer without being asked. Codec 2
    // takes it only when setUseJitterBuffer asked for it, and raw PCM goes without it here.
    for (const Case& c : { Case { 0x72, false, true }, Case { 0x82, false, true }, Case { 0xB2, false, true },
             Case { 0x2E, false, false }, Case { 0x2E, true, true }, Case { 0x3A, false, false } }) {
        StreamAudioPlayer player(nullptr, nullptr);
        player.setUseJitterBuffer(c.useJitterBuffer);
        StreamAudioMessage message { 0, 0, { c.formatByte, 0, 0, 0, 0, 0, 0, 0, 0 } };
        player.playMessage(message);
        EXPECT_EQ(player.usesJitterBuffer(), c.expected) << int(c.formatByte);
    }

    // Switching between G.711 and Speex remakes the buffer with the codec's step.
    StreamAudioPlayer player(nullptr, nullptr);
    // A step of 20 ms is the default before any message and also what G.711 uses. Only codec 11
    // changes it, to 10, and codec 7 must bring it back.
    EXPECT_EQ(player.jitterStep(), 20);
    player.playMessage(muLawMessage(0));
    EXPECT_EQ(player.jitterStep(), 20);
    player.playMessage(StreamAudioMessage { 20, 0, { 0xB0, 1, 2, 3, 4, 5, 6 } });
    EXPECT_EQ(player.jitterStep(), 10);
    player.playMessage(StreamAudioMessage { 40, 0, { 0x70, 1, 2, 3, 4, 5, 6 } });
    EXPECT_EQ(player.jitterStep(), 20);
}

TEST_F(StreamAudioPlayerTest, MissingPacketsAreConcealedFiveFramesThenSilence)
{
    StreamAudioPlayer player(nullptr, nullptr);
    player.setClock(testClock);
    player.playMessage(muLawMessage(0));
    EXPECT_FALSE(player.waiting());
    std::unique_ptr<AudioBufferNode> node = AudioBufferNode::create(4096, &player);

    // The packet's two 10 ms frames, then six pulls with nothing to take.
    std::vector<int32_t> pulled;
    for (int i = 0; i < 12; ++i) {
        pulled.push_back(player.decodeVoiceFrame(node.get()));
        // Hands the node back after each filled pull, so the one node can be used again and
        // queuedMs returns to 0 by the end.
        if (pulled.back() > 0)
            player.bufferPlayed(node.get());
    }
    int decoded = 0;
    while (decoded < int(pulled.size()) && pulled[size_t(decoded)] == 0)
        ++decoded; // the buffer may hold the first packet back a step
    // The checks read up to index decoded + 7 of twelve pulls, so at most three empty pulls may
    // come before the first frame.
    ASSERT_LT(decoded + 8, int(pulled.size()));
    EXPECT_EQ(pulled[size_t(decoded)], 80);
    EXPECT_EQ(pulled[size_t(decoded + 1)], 80);
    // Five concealed frames are as long as decoded ones, 80 samples each; the sixth pull without a
    // packet returns 0.
    for (int i = 2; i < 7; ++i)
        EXPECT_EQ(pulled[size_t(decoded + i)], 80) << i;
    EXPECT_EQ(pulled[size_t(decoded + 7)], 0);
    EXPECT_EQ(player.queuedMs(), 0);

    // A node too small for a frame gets nothing; a player off the voice road cannot serve.
    std::unique_ptr<AudioBufferNode> tiny = AudioBufferNode::create(100, &player);
    // A frame of 80 16-bit samples takes 160 bytes and doesn't fit into 100. That is answered with
    // 0, like an empty pull, while -1 below means that this player has no voice frames to give.
    EXPECT_EQ(player.decodeVoiceFrame(tiny.get()), 0);
    StreamAudioPlayer pcm(nullptr, nullptr);
    pcm.playMessage(pcmMessage(0));
    EXPECT_EQ(pcm.decodeVoiceFrame(node.get()), -1);
}

TEST_F(StreamAudioPlayerTest, ConvertedVoicePlaysAsPcmAt11025Hz)
{
    StreamAudioPlayer player(nullptr, nullptr, /*convertVoiceRates=*/true);
    player.setClock(testClock);
    player.playMessage(muLawMessage(0));
    // 0x06 reads as codec 0, rate index 1, 16-bit, mono. The converted sound is plain PCM, so it
    // skips the jitter buffer and goes straight to the output as one node.
    EXPECT_EQ(player.format(), 0x06u);
    EXPECT_EQ(player.codecSampleRate(), 11025);
    EXPECT_FALSE(player.usesJitterBuffer());
    RecordingOutput& output = outputOf(player);
    ASSERT_EQ(output.pending.size(), 1u);
    // 160 samples at 8,000 Hz become 160 * 11025 / 8000 = 220.5 at the new rate, cut to 220, with
    // two bytes each.
    EXPECT_EQ(output.pending[0]->bytes, 220 * 2);
}

TEST(StreamAudioResampleTest, StretchKeepsTheEndsAndInterpolatesBetween)
{
    // The stretch works in place, so the buffer must already have room for all 220 results; only
    // the first 160 hold input.
    std::vector<int16_t> samples(220, 0);
    for (int i = 0; i < 160; ++i)
        samples[size_t(i)] = int16_t(i * 100);
    StreamAudioPlayer::resampleLinear(samples.data(), 160, 220);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 100);
    EXPECT_EQ(samples[219], 15900);
    // The first two results and the last are exact copies of source samples 0, 1 and 159. Between
    // them, result i is read at source position i * 160 / 220: result 110 falls on position 80,
    // about 8000.
    for (int i = 2; i < 219; ++i)
        EXPECT_NEAR(samples[size_t(i)], i * 160.0 / 220 * 100, 1) << i;
}

TEST_F(StreamAudioPlayerTest, SpeakerManagerSeesEveryPlayer)
{
    EXPECT_TRUE(SpeakerManager::instance().allStreamsEnded());
    {
        StreamAudioPlayer player(nullptr, nullptr);
        // A player that has not yet been given a message counts as ended, so creating one changes
        // nothing for the manager.
        EXPECT_TRUE(SpeakerManager::instance().allStreamsEnded());
        player.playMessage(pcmMessage(0));
        EXPECT_FALSE(SpeakerManager::instance().allStreamsEnded());

        SpeakerManager::instance().stopAllOutputs();
        EXPECT_EQ(player.output(), nullptr);
        EXPECT_TRUE(player.ended());
        // Without an output the message still reports its 100 ms, but the player stays ended and
        // nothing is enqueued. The new output's count of 1 below shows that this message is not
        // played later.
        EXPECT_EQ(player.playMessage(pcmMessage(100)), 100);
        EXPECT_TRUE(player.ended());

        SpeakerManager::instance().recreateAllOutputs();
        ASSERT_NE(player.output(), nullptr);
        EXPECT_EQ(player.playMessage(pcmMessage(200)), 100);
        EXPECT_EQ(outputOf(player).enqueued, 1);
    }
    // The player was still playing when its scope closed, so this holds only if a destroyed player
    // leaves the manager's list.
    EXPECT_TRUE(SpeakerManager::instance().allStreamsEnded());
}

// The played time runs on the owning player's clock (a headless run's
// virtual one), not the host's: from where the last node played, as far
// as that clock moved since.
TEST_F(StreamAudioPlayerTest, ThePlayedTimeRunsOnTheOwningPlayersClock)
{
    // The hooks are shared by the whole process, so the old ones are kept and put back at the end
    // for the tests that follow.
    const SoundMixHooks saved = soundMixHooks();
    SoundMixHooks hooks;
    hooks.playerClock = [](CorePlayer*) { return g_now; };
    setSoundMixHooks(hooks);
    // Only the clock hook reads the player.
    alignas(8) static char owner[8];
    // No setClock here, unlike the other tests, so the time has to come from the playerClock hook.
    StreamAudioPlayer player(reinterpret_cast<CorePlayer*>(owner), nullptr);
    g_now = 50000;
    player.playMessage(pcmMessage(0));
    player.playMessage(pcmMessage(100));
    RecordingOutput& output = outputOf(player);
    ASSERT_EQ(output.pending.size(), 2u);

    g_now = 50100;
    player.bufferPlayed(output.pending.front());
    // bufferPlayed was called directly, so the node must also leave pending, or a later stop()
    // would hand it back a second time.
    output.pending.erase(output.pending.begin());
    struct Case {
        int32_t clock;
        int32_t time;
    };
    // The first node's 100 ms were done at clock 50,100. From there the time follows the clock, so
    // 50,140 gives 100 + 40 = 140, with the second node still pending.
    for (const Case& c : { Case { 50100, 100 }, Case { 50140, 140 }, Case { 50190, 190 } }) {
        g_now = c.clock;
        EXPECT_EQ(player.currentTime(), c.time) << c.clock;
    }
    setSoundMixHooks(saved);
}

} // namespace
