// platform/ios/audio/tests/SoundMixIOSTest.cpp: the mixer's device on
// the audio queue, played by the clocked sink, and the session's
// initialisation.
#include "platform/ios/audio/SoundMixIOS.h"
#include "media/sound/CSoundChannel.h"
#include "platform/ios/audio/AudioSession.h"
#include "platform/ios/audio/ClockedAudioSink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the mixer's buffers and the audio session against a clocked sink and a settable system
// session. Time on the sink passes only when a test calls advanceTo(), so buffer counts and sizes
// can be compared exactly. The mixer tests start at 1000 ms with one second of silence ready for
// play(), then look at what the queue buffers carry as the clock or the app's state moves on. The
// session tests use no fixture and reset the shared state themselves.
class SoundMixIOSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAudioOutputSink(&sink);
        sink.advanceTo(1000);
        bytes.assign(44100 * 4, 0);
        sound.format = 0xF; // 44.1 kHz 16-bit stereo, raw
        sound.setData(bytes.data(), int32_t(bytes.size()));
        sound.sampleCount = 44100;
    }
    // The sink is a member of the fixture, so the global pointer to it is cleared before it is
    // destroyed.
    void TearDown() override { setAudioOutputSink(nullptr); }

    void play(SoundMixIOS& mix)
    {
        auto* channel = new CSoundChannel();
        channel->sound = &sound;
        ASSERT_TRUE(mix.addChannel(channel, 10));
        channel->release();
    }
    // The sizes of the queue buffers that carry a mixer buffer.
    static std::vector<int32_t> carried(const SoundMixIOS& mix)
    {
        std::vector<int32_t> sizes;
        // A slot may have no buffer, and a negative userData means it carries no mixer buffer.
        // Sizes come in slot order.
        for (int i = 0; i < SoundMix::kMostBuffers; ++i)
            if (const AudioQueueBuffer* buffer = mix.queueBuffer(i); buffer && buffer->userData >= 0)
                sizes.push_back(buffer->byteSize);
        return sizes;
    }

    ClockedAudioSink sink;
    std::vector<uint8_t> bytes;
    SoundDefinition sound;
};

TEST_F(SoundMixIOSTest, TheFirstOpenQueuesAFullSilentBufferAndAShortOneThenTwoCirculate)
{
    SoundMixIOS mix;
    play(mix);
    ASSERT_NE(mix.queue(), nullptr);
    // 4096 bytes are 1024 stereo 16-bit frames, about 23 ms; 128 bytes are 32 frames, under 1 ms.
    EXPECT_EQ(mix.queue()->queuedBytes(), 4096u + 128u);
    EXPECT_EQ(carried(mix), (std::vector<int32_t> { 4096, 128 }));
    EXPECT_EQ(mix.bufferCount(), 2);
    // 100 ms of play: every buffer handed back is refilled in full.
    sink.advanceTo(1100);
    EXPECT_EQ(sink.nowMs(), 1100);
    // 100 ms takes 4410 frames, or 17640 bytes, against the 4224 first queued, so both buffers
    // have come back for a refill.
    EXPECT_EQ(carried(mix), (std::vector<int32_t> { 4096, 4096 }));
    EXPECT_EQ(mix.bufferCount(), 2);
}

TEST_F(SoundMixIOSTest, ResignActiveFillsUpToEightAndActivationDrainsToTwo)
{
    SoundMixIOS mix;
    play(mix);
    sink.advanceTo(1100);
    mix.resignActive();
    EXPECT_TRUE(SoundMixIOS::backgroundPlayback());
    // Read before the sink moves: resignActive() itself adds the buffers rather than waiting for
    // hand-backs.
    EXPECT_EQ(mix.bufferCount(), 8);
    EXPECT_EQ(carried(mix).size(), 8u);
    sink.advanceTo(1500);
    EXPECT_EQ(mix.bufferCount(), 8) << "in the background all eight circulate";
    mix.becomeActive();
    // Eight full buffers last about 186 ms (8 x 1024 frames), so 500 ms is enough for the extra
    // six to play out.
    sink.advanceTo(2000);
    EXPECT_EQ(mix.bufferCount(), 2);
    EXPECT_EQ(carried(mix).size(), 2u);
}

TEST_F(SoundMixIOSTest, ADeviceThatCannotOpenRefusesChannels)
{
    setAudioOutputSink(nullptr);
    SoundMixIOS mix;
    auto* channel = new CSoundChannel();
    channel->sound = &sound;
    EXPECT_FALSE(mix.addChannel(channel, 10));
    channel->release();
    EXPECT_NE(mix.openError(), 0);
    EXPECT_EQ(mix.channelCount(), 0);
}

// The clock pump runs only on a queue opened after a failed open: its
// first call takes a buffer's frames as due, later ones the host clock's.
TEST_F(SoundMixIOSTest, TheClockPumpKeepsTimeOnlyAfterAFailedOpen)
{
    SoundMixIOS mix;
    play(mix);
    EXPECT_EQ(mix.pumpByClock(), -1) << "an open that never failed";
    SoundMixIOS recovered;
    setAudioOutputSink(nullptr);
    auto* refused = new CSoundChannel();
    refused->sound = &sound;
    EXPECT_FALSE(recovered.addChannel(refused, 10));
    refused->release();
    EXPECT_EQ(recovered.pumpByClock(), -1) << "not running";
    setAudioOutputSink(&sink);
    play(recovered);
    // The error outlasts the open that succeeded, and tells this mixer from the first one.
    ASSERT_NE(recovered.openError(), 0);
    // One 4096-byte buffer is 1024 frames; after that, 100 ms of the clock at 44100 Hz is 4410.
    EXPECT_EQ(recovered.pumpByClock(), 1024);
    sink.advanceTo(1100);
    EXPECT_EQ(recovered.pumpByClock(), 4410);
}

TEST(AudioSession, InitialisesOnceAndTakesAlreadyInitialisedAsDone)
{
    // Both are shared by the whole process; what an earlier test left would change the results
    // below.
    AudioSession::state() = {};
    AudioSession::system() = {};
    // A failure leaves it for the next call.
    AudioSession::system().initializeResult = -50;
    AudioSession::initialize();
    EXPECT_FALSE(AudioSession::state().sessionInitialized);
    AudioSession::system().initializeResult = AudioSession::kAlreadyInitialized;
    AudioSession::initialize();
    EXPECT_TRUE(AudioSession::state().sessionInitialized);
    EXPECT_EQ(AudioSession::system().category, AudioSession::kCategoryPlayback);
    // The session counts as initialised by now. The two system calls counted are the failed one
    // and the one answered already initialised.
    AudioSession::initialize();
    EXPECT_EQ(AudioSession::system().initializeCalls, 2) << "the second initialise makes no system call";
}

TEST(AudioSession, RecordingSkipsTheCategoryButStillOverridesTheSpeaker)
{
    AudioSession::state() = {};
    AudioSession::system() = {};
    AudioSession::system().outputPorts = { "AVAudioSessionPortReceiver" };
    AudioSession::state().activeRecordingCount = 1;
    AudioSession::setCategory(AudioSession::kCategoryAmbient);
    EXPECT_EQ(AudioSession::system().category, "");
    EXPECT_EQ(AudioSession::system().outputOverride, 0x73706b72) << "no headphones: the speaker";
    // Headphones plugged in while recording: the override is cleared only
    // from the speaker.
    AudioSession::system().outputPorts = { AudioSession::kPortBuiltInSpeaker };
    AudioSession::onRouteChange(nullptr, AudioSession::kRouteChangeProperty, 1);
    EXPECT_EQ(AudioSession::system().outputOverride, 0);
    // The override is already 0, so only the call count can show whether another reason touched
    // it.
    const int calls = AudioSession::system().overrideCalls;
    AudioSession::onRouteChange(nullptr, AudioSession::kRouteChangeProperty, 3);
    EXPECT_EQ(AudioSession::system().overrideCalls, calls) << "other reasons change nothing";
}

} // namespace
