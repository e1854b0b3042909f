// platform/ios/audio/tests/AudioQueueStreamOutputTest.cpp
#include "platform/ios/audio/AudioQueueStreamOutput.h"
#include "media/sound/SoundMixHooks.h"
#include "media/sound/StreamAudioPlayer.h"
#include "platform/ios/audio/AudioSession.h"
#include "platform/ios/audio/ClockedAudioSink.h"
#include "platform/ios/audio/VoiceProcessingStreamOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A sink that takes any queue and lets the test hand its buffers back.
class HandSink final : public AudioOutputSink {
public:
    bool startQueue(AudioQueue& queue) override
    {
        this->queue = &queue;
        return true;
    }
    void stopQueue(AudioQueue& q) override
    {
        if (queue == &q)
            queue = nullptr;
    }
    int32_t nowMs() const override { return 0; }
    // Plays the oldest buffer and hands it back; its bytes and whether silent.
    std::vector<uint8_t> playOne()
    {
        std::vector<AudioQueueBuffer*> done;
        std::vector<uint8_t> out(1 << 16);
        size_t got = 0;
        while (done.empty() && queue && queue->queuedBytes() > 0)
            got += queue->read(out.data() + got, 1, done);
        out.resize(got);
        for (AudioQueueBuffer* buffer : done)
            queue->handBack(buffer);
        return out;
    }
    AudioQueue* queue = nullptr;
};

StreamAudioMessage pcmMessage(uint8_t formatByte, int samples, int32_t timestamp)
{
    StreamAudioMessage message;
    message.timestamp = timestamp;
    message.payload.assign(size_t(1 + samples * 2), 0x11);
    message.payload[0] = formatByte;
    return message;
}

class AudioQueueStreamOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAudioOutputSink(&sink);
        registerStreamAudioOutputs();
    }
    void TearDown() override
    {
        setStreamOutputFactory(nullptr);
        setAudioOutputSink(nullptr);
    }
    HandSink sink;
};

// A held player pauses its output before the first open, so the queue is
// made as the player lets go, once the estimate was reached.
void playUntilStarted(StreamAudioPlayer& player, uint8_t formatByte, int samples)
{
    for (int i = 0; i < 8; ++i) {
        player.playMessage(pcmMessage(formatByte, samples, i * 100));
        if (auto* output = dynamic_cast<AudioQueueStreamOutput*>(player.output());
            output && output->started())
            return;
    }
}

bool allAre(const std::vector<uint8_t>& bytes, uint8_t value)
{
    return std::all_of(bytes.begin(), bytes.end(), [value](uint8_t b) { return b == value; });
}

TEST_F(AudioQueueStreamOutputTest, BuffersHoldFortyOrAHundredMilliseconds)
{
    struct Case {
        uint8_t formatByte;
        int samples;
        uint32_t bytes;
    };
    // 22050 Hz 16-bit raw, mono 4410 bytes and stereo 8820; mu-law (8 kHz,
    // 16-bit out) 40 ms: 640.
    for (const Case& c : { Case { 0x3A, 4410, 4410 }, Case { 0x3B, 2205, 8820 }, Case { 0x82, 160, 640 } }) {
        StreamAudioPlayer player(nullptr, nullptr);
        playUntilStarted(player, c.formatByte, c.samples);
        auto* output = dynamic_cast<AudioQueueStreamOutput*>(player.output());
        ASSERT_NE(output, nullptr);
        EXPECT_TRUE(output->started()) << int(c.formatByte);
        EXPECT_EQ(output->bufferBytes(), c.bytes) << int(c.formatByte);
    }
}

TEST_F(AudioQueueStreamOutputTest, FillsPlayWholeNodesHalfSilenceOrFullSilenceWhilePaused)
{
    StreamAudioPlayer player(nullptr, nullptr);
    playUntilStarted(player, 0x3A, 1102); // 50 ms messages
    auto* output = static_cast<AudioQueueStreamOutput*>(player.output());
    ASSERT_TRUE(output->started());
    // The queue was made as the player let go, primed with the three nodes
    // held, two to a buffer. A fourth given while the third still plays
    // goes out at once in a third buffer.
    EXPECT_EQ(output->pendingCount(), 0);
    std::vector<uint8_t> played = sink.playOne();
    EXPECT_EQ(played.size(), 2u * 2204);
    EXPECT_TRUE(allAre(played, 0x11));
    player.playMessage(pcmMessage(0x3A, 1102, 300));
    EXPECT_EQ(output->pendingCount(), 0);
    EXPECT_EQ(player.queuedMs(), 2 * 49) << "what the queue holds is the player's until played";

    // They play back to back; only once the stream is dry does the last
    // buffer carry half a buffer of silence, over and over.
    struct Played {
        size_t bytes;
        uint8_t value;
    };
    const Played dry[] = { { 2204, 0x11 }, { 2204, 0x11 }, { 4410 / 2, 0 }, { 4410 / 2, 0 } };
    for (const Played& expected : dry) {
        played = sink.playOne();
        EXPECT_EQ(played.size(), expected.bytes);
        EXPECT_TRUE(allAre(played, expected.value));
    }
    EXPECT_EQ(sink.queue->queuedBytes(), 4410u / 2) << "one buffer turns, seven wait for sound";

    // Paused: every refill is a full silent buffer, and a node given
    // meanwhile waits.
    output->pause();
    player.playMessage(pcmMessage(0x3A, 1102, 1000));
    EXPECT_EQ(output->pendingCount(), 1);
    for (int i = 0; i < AudioQueueStreamOutput::kBuffers; ++i)
        sink.playOne();
    played = sink.playOne();
    EXPECT_EQ(played.size(), 4410u);
    EXPECT_TRUE(allAre(played, 0));
    EXPECT_EQ(output->pendingCount(), 1);
    EXPECT_TRUE(sink.queue->isRunning());
    // Let go, the node plays right behind the one silent buffer queued.
    output->resume();
    EXPECT_EQ(output->pendingCount(), 0);
    EXPECT_EQ(sink.playOne().size(), 4410u);
    played = sink.playOne();
    EXPECT_EQ(played.size(), 2204u);
    EXPECT_TRUE(allAre(played, 0x11));
}

TEST_F(AudioQueueStreamOutputTest, StopThenOpenPrimesAllEightBuffersAgain)
{
    StreamAudioPlayer player(nullptr, nullptr);
    playUntilStarted(player, 0x3A, 4410);
    auto* output = static_cast<AudioQueueStreamOutput*>(player.output());
    ASSERT_TRUE(output->started());
    output->stop();
    EXPECT_FALSE(output->started());
    EXPECT_EQ(sink.queue, nullptr);
    EXPECT_EQ(player.queuedMs(), 0);
    ASSERT_TRUE(output->open());
    ASSERT_NE(sink.queue, nullptr);
    // All eight are made again; with nothing pending one half buffer of
    // silence sets the queue turning, and the others wait for sound.
    EXPECT_EQ(sink.queue->queuedBytes(), size_t(4410 / 2));
}

TEST_F(AudioQueueStreamOutputTest, VoiceFramesArePulledAheadOfTheQueue)
{
    StreamAudioPlayer player(nullptr, nullptr);
    for (int32_t ts : { 0, 20 }) {
        StreamAudioMessage message = pcmMessage(0x82, 0, ts);
        for (int i = 0; i < 160; ++i)
            message.payload.push_back(uint8_t(0x90 + (i % 7)));
        player.playMessage(message);
    }
    auto* output = static_cast<AudioQueueStreamOutput*>(player.output());
    ASSERT_TRUE(output->started());
    size_t audible = 0;
    for (int i = 0; i < 24; ++i) {
        const std::vector<uint8_t> played = sink.playOne();
        audible += size_t(std::count_if(played.begin(), played.end(), [](uint8_t b) { return b != 0; }));
        // Each refill decodes at most two frames ahead.
        EXPECT_LE(output->pendingCount(), 6);
    }
    EXPECT_GT(audible, 0u);
    EXPECT_TRUE(output->started());
}

} // namespace

namespace {

bool g_enhanced = false;

class VoiceProcessingStreamOutputTest : public AudioQueueStreamOutputTest {
protected:
    void SetUp() override
    {
        AudioQueueStreamOutputTest::SetUp();
        g_enhanced = true;
        VoiceProcessingStreamOutput::EnhancedMicrophone query;
        query.active = [] { return g_enhanced; };
        VoiceProcessingStreamOutput::setEnhancedMicrophone(query);
    }
    void TearDown() override
    {
        VoiceProcessingStreamOutput::setEnhancedMicrophone({});
        AudioQueueStreamOutputTest::TearDown();
    }
};

TEST_F(VoiceProcessingStreamOutputTest, WithoutAManagerOpenAnswersTrueAndNothingPlays)
{
    StreamAudioPlayer player(nullptr, nullptr);
    auto* output = dynamic_cast<VoiceProcessingStreamOutput*>(player.output());
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->usesVoiceProcessing());
    EXPECT_TRUE(output->open());
    EXPECT_FALSE(output->hasUnit());
    EXPECT_EQ(sink.queue, nullptr);

    // A route change that took a device away leaves it alone; a new device
    // has it look for a hands-free input again.
    const int requests = output->preferredInputRequests();
    output->onRouteChange(AudioSession::kRouteChangeProperty, 2);
    EXPECT_EQ(output->preferredInputRequests(), requests);
    output->onRouteChange(AudioSession::kRouteChangeProperty, 1);
    EXPECT_EQ(output->preferredInputRequests(), requests + 1);
}

TEST_F(VoiceProcessingStreamOutputTest, RenderGivesPendingNodesOrZeros)
{
    StreamAudioPlayer player(nullptr, nullptr);
    player.playMessage(pcmMessage(0x3A, 1102, 0));
    player.playMessage(pcmMessage(0x3A, 1102, 50));
    auto* output = static_cast<VoiceProcessingStreamOutput*>(player.output());
    ASSERT_EQ(output->pendingCount(), 2);
    std::vector<uint8_t> out(4096, 0x55);
    output->pause();
    EXPECT_EQ(output->render(out.data(), 512), 512);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 1024, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(output->pendingCount(), 2);
    output->resume();
    EXPECT_EQ(output->render(out.data(), 2000), 1102);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 2204, [](uint8_t b) { return b == 0x11; }));
    EXPECT_EQ(output->pendingCount(), 1);
    output->stop();
    EXPECT_EQ(player.queuedMs(), 0);
    EXPECT_EQ(output->render(out.data(), 100), 100);
}

int32_t g_contentVersion = 0;

TEST_F(VoiceProcessingStreamOutputTest, ContentOfVersionTwentyOrOlderKeepsThePlainOutput)
{
    const SoundMixHooks saved = soundMixHooks();
    SoundMixHooks hooks = saved;
    hooks.contentVersion = [](CorePlayer*) { return g_contentVersion; };
    setSoundMixHooks(hooks);
    // Only passed to the hooks, never read.
    int owner = 0;
    auto* player = reinterpret_cast<CorePlayer*>(&owner);
    for (const int32_t version : { 20, 21 }) {
        g_contentVersion = version;
        StreamAudioPlayer stream(player, nullptr);
        EXPECT_EQ(stream.contentVersion(), version);
        auto* voice = dynamic_cast<VoiceProcessingStreamOutput*>(stream.output());
        EXPECT_EQ(voice != nullptr, version > 20) << version;
        VoiceProcessingStreamOutput direct(stream);
        EXPECT_EQ(direct.usesVoiceProcessing(), version > 20) << version;
    }
    setSoundMixHooks(saved);
}

// The manager's side as the microphone code registers it: its lock, and
// the far end and gain control the unit hands on.
struct ManagerSide {
    int locks = 0;
    int held = 0;
    bool gainControl = false;
    std::vector<int16_t> farEnd;
};
ManagerSide* g_side = nullptr;

TEST_F(VoiceProcessingStreamOutputTest, WithAManagerTheUnitPlaysTheStreamAndTheCancellerHearsIt)
{
    ManagerSide side;
    g_side = &side;
    VoiceProcessingStreamOutput::EnhancedMicrophone query;
    query.manager = []() -> void* { return g_side; };
    query.active = [] { return true; };
    query.lock = [] { ++g_side->locks, ++g_side->held; };
    query.unlock = [] { --g_side->held; };
    query.processor.playedOut = [](const int16_t* samples, int32_t count) {
        g_side->farEnd.insert(g_side->farEnd.end(), samples, samples + count);
    };
    query.processor.setGainControl = [](bool on) { g_side->gainControl = on; };
    VoiceProcessingStreamOutput::setEnhancedMicrophone(query);
    AudioSession::SystemAudioSession& session = AudioSession::system();
    const AudioSession::SystemAudioSession saved = session;
    const AudioSession::State savedState = AudioSession::state();
    session.sampleRate = 16000;
    session.ioBufferDuration = 0.02;

    std::vector<int16_t> played;
    {
        StreamAudioPlayer player(nullptr, nullptr);
        auto* output = dynamic_cast<VoiceProcessingStreamOutput*>(player.output());
        ASSERT_NE(output, nullptr);
        // 22050 Hz 16-bit mono, 50 ms a message: held until the estimate.
        for (int i = 0; i < 8; ++i)
            player.playMessage(pcmMessage(0x3A, 1102, i * 50));
        ASSERT_TRUE(output->hasUnit());
        EXPECT_EQ(side.locks, 1) << "set up once, under the manager's lock";
        EXPECT_EQ(side.held, 0);
        const VoiceProcessingUnit* unit = output->unit();
        EXPECT_FALSE(unit->inputEnabled());
        EXPECT_TRUE(unit->outputEnabled());
        EXPECT_FALSE(unit->bypassed());
        EXPECT_TRUE(unit->gainControl());
        EXPECT_TRUE(side.gainControl);
        EXPECT_EQ(session.category, AudioSession::kCategoryPlayAndRecord);
        EXPECT_EQ(session.options, 12u);
        EXPECT_EQ(session.mode, "AVAudioSessionModeVoiceChat");
        ASSERT_NE(sink.queue, nullptr);
        EXPECT_EQ(sink.queue->format().sampleRate, 16000);
        EXPECT_EQ(sink.queue->format().channelsPerFrame, 1u);
        // 400 ms queued at 22050 Hz play as 320-frame slices at 16 kHz.
        for (int slice = 0; slice < 30; ++slice) {
            const std::vector<uint8_t> bytes = sink.playOne();
            ASSERT_EQ(bytes.size(), 640u);
            const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
            played.insert(played.end(), samples, samples + 320);
        }
        EXPECT_EQ(player.queuedMs(), 0) << "every node handed back";
        // The session's route changes reach the unit's output while it plays.
        const int requests = output->preferredInputRequests();
        AudioSession::onRouteChange(nullptr, AudioSession::kRouteChangeProperty, 1);
        EXPECT_EQ(output->preferredInputRequests(), requests + 1);
        EXPECT_TRUE(output->hasUnit());
        player.reset(true);
        AudioSession::onRouteChange(nullptr, AudioSession::kRouteChangeProperty, 1);
        EXPECT_EQ(output->preferredInputRequests(), requests + 1) << "not once closed";
        EXPECT_FALSE(output->hasUnit());
        EXPECT_EQ(sink.queue, nullptr) << "the unit's queue is gone with it";
    }
    session = saved;
    AudioSession::state() = savedState;
    g_side = nullptr;

    // The canceller heard each slice as it went to play, in order.
    ASSERT_GE(side.farEnd.size(), played.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), side.farEnd.begin()));
    // The stream's level once the converter's filter has settled: 400 ms at
    // 16 kHz is 6400 samples.
    const auto level
        = std::count_if(played.begin(), played.end(), [](int16_t v) { return std::abs(v - 0x1111) < 90; });
    EXPECT_GT(level, 6000);
    EXPECT_LT(level, 6500);
}

} // namespace

namespace {

void keepBuffer(void*, AudioQueue*, AudioQueueBuffer*)
{
}

// Headless: a stream's own queue is heard in the WAV file at its own rate,
// mixed into the mixer's frames.
TEST(ClockedStreamMixingTest, AStreamQueuePlaysIntoTheMixersFramesAtItsOwnRate)
{
    const std::string path = "/tmp/stream-mix-" + std::to_string(getpid()) + ".wav";
    {
        ClockedAudioSink sink;
        ASSERT_TRUE(sink.writeWav(path));
        setAudioOutputSink(&sink);
        registerStreamAudioOutputs();
        AudioQueue* mixer = nullptr;
        ASSERT_EQ(AudioQueue::newOutput(AudioStreamFormat {}, &keepBuffer, nullptr, &mixer), 0);
        AudioQueueBuffer* silence = nullptr;
        mixer->allocateBuffer(4410 * 4, &silence);
        silence->byteSize = silence->capacity;
        mixer->enqueue(silence, nullptr);
        ASSERT_EQ(mixer->start(), 0);
        {
            StreamAudioPlayer player(nullptr, nullptr);
            playUntilStarted(player, 0x3A, 1102);
            sink.advanceTo(0);
            sink.advanceTo(100);
        }
        AudioQueue::dispose(mixer);
        sink.finish();
        setStreamOutputFactory(nullptr);
        setAudioOutputSink(nullptr);
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> wav { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::remove(path.c_str());
    ASSERT_EQ(wav.size(), 44u + 4410 * 4);
    const auto* frames = reinterpret_cast<const int16_t*>(wav.data() + 44);
    for (int i = 0; i < 4410 * 2; ++i)
        ASSERT_EQ(frames[i], 0x1111) << i;
}

// Headless, a stream's player runs on its feeder's thread: its queue
// starts, plays and is disposed there while the main thread mixes and hands
// the played buffers back. Neither side may see the other's half-made
// change (the sink's list of queues, a queue freed under a hand-back).
TEST(ClockedStreamMixingTest, QueuesStartAndStopOnAnotherThreadWhileTheSinkMixes)
{
    ClockedAudioSink sink;
    setAudioOutputSink(&sink);
    registerStreamAudioOutputs();
    std::atomic<bool> done { false };
    int started = 0;
    std::thread feeder([&] {
        StreamAudioPlayer player(nullptr, nullptr);
        for (int round = 0; round < 300; ++round) {
            playUntilStarted(player, 0x3A, 1102);
            if (auto* output = dynamic_cast<AudioQueueStreamOutput*>(player.output());
                output && output->started())
                ++started;
            player.playMessage(pcmMessage(0x3A, 1102, 900));
            player.reset(true);
        }
        done = true;
    });
    int32_t ms = 0;
    while (!done)
        sink.advanceTo(ms += 7);
    feeder.join();
    setStreamOutputFactory(nullptr);
    setAudioOutputSink(nullptr);
    // Most rounds got as far as a running queue (a round's first messages
    // may be held while the player's delay estimate settles).
    EXPECT_GT(started, 150);
}

int32_t g_clockMs = 0;

// Messages that come as they are due, each just before the sink plays on
// (in steps of 50 ms): once the player's held delay is queued, the stream
// sounds unbroken from its first sample to its last, with no silence
// between. Raw messages longer than a 100 ms buffer are split over buffers.
TEST(ClockedStreamMixingTest, AStreamArrivingInTimeSoundsWithoutAGap)
{
    struct Case {
        int samples; // of 22.05 kHz mono
        int messages;
        // Messages sent ahead of the one due.
        int lead;
    };
    // 50 ms messages (the last sample short), and raw ones of 140 and 260 ms
    // sent one ahead, as a server sends long ones.
    for (const Case c : { Case { 1102, 30, 0 }, Case { 3087, 10, 1 }, Case { 5733, 8, 1 } }) {
        SCOPED_TRACE(c.samples);
        const int32_t messageMs = (c.samples * 1000 + 22049) / 22050;
        const std::string path = "/tmp/stream-gap-" + std::to_string(getpid()) + ".wav";
        {
            ClockedAudioSink sink;
            ASSERT_TRUE(sink.writeWav(path));
            setAudioOutputSink(&sink);
            registerStreamAudioOutputs();
            // The mixer plays silence all along, so a gap of the stream's would
            // be heard, not skipped.
            AudioQueue* mixer = nullptr;
            ASSERT_EQ(AudioQueue::newOutput(AudioStreamFormat {}, &keepBuffer, nullptr, &mixer), 0);
            AudioQueueBuffer* silence = nullptr;
            mixer->allocateBuffer(44100 * 4 * 4, &silence);
            silence->byteSize = silence->capacity;
            mixer->enqueue(silence, nullptr);
            ASSERT_EQ(mixer->start(), 0);
            {
                StreamAudioPlayer player(nullptr, nullptr);
                player.setClock([] { return g_clockMs; });
                sink.advanceTo(0);
                int sent = 0;
                for (int i = 0; i < c.messages; ++i) {
                    const int32_t due = i * messageMs;
                    g_clockMs = due;
                    for (; sent < c.messages && sent <= i + c.lead; ++sent)
                        player.playMessage(pcmMessage(0x3A, c.samples, sent * messageMs));
                    for (int32_t at = due + 50; at < due + messageMs + 50; at += 50) {
                        sink.advanceTo(std::min(at, due + messageMs));
                        g_clockMs = std::min(at, due + messageMs);
                    }
                }
                sink.advanceTo(c.messages * messageMs + 1000);
            }
            AudioQueue::dispose(mixer);
            sink.finish();
            setStreamOutputFactory(nullptr);
            setAudioOutputSink(nullptr);
        }
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> wav { std::istreambuf_iterator<char>(file),
            std::istreambuf_iterator<char>() };
        std::remove(path.c_str());
        ASSERT_GT(wav.size(), 44u);
        const auto* left = reinterpret_cast<const int16_t*>(wav.data() + 44);
        const size_t frames = (wav.size() - 44) / 4;
        std::string heard;
        for (size_t i = 0; i < frames; ++i)
            heard += left[2 * i] == 0x1111 ? 's' : left[2 * i] == 0 ? '.' : '?';
        const size_t first = heard.find('s'), last = heard.rfind('s');
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(heard.find_first_not_of('s', first), last + 1) << "a gap after the first sound";
        // Every message is heard (each stream frame is two of the mix's), but
        // for what the player's catching up on a queue past its delay drops.
        EXPECT_LE(last + 1 - first, size_t(c.messages) * size_t(c.samples) * 2);
        EXPECT_GT(last + 1 - first, size_t(c.messages) * size_t(c.samples) * 2 * 9 / 10);
    }
}

} // namespace
