// media/capture/tests/MicrophoneInputTest.cpp: the microphone inputs over
// chunks a test hands in: the plain input keeps them whole and in order
// and counts itself in the audio session, which gets its category back
// when the last recording input closes; the activity a device measures
// through it; the enhanced input converting to the capture rate and
// cancelling what the speaker played; and its manager serving one device
// at a time.
#include "media/capture/AudioQueueMicrophoneInput.h"
#include "media/capture/CoreMicrophone.h"
#include "media/capture/EnhancedMicrophoneManager.h"
#include "media/capture/VoiceProcessingMicrophoneInput.h"
#include "media/sound/StreamAudioPlayer.h"
#include "platform/ios/audio/AudioQueueStreamOutput.h"
#include "platform/ios/audio/AudioSession.h"
#include "platform/ios/audio/VoiceProcessingStreamOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace microphoneinput {
namespace {

// The test is the recording: it hands buffers to the input's callback.
class ScriptedSource final : public MicrophoneCaptureSource {
public:
    // A status other than 0 makes a source that refuses to start.
    explicit ScriptedSource(int32_t startStatus = 0)
        : m_status(startStatus)
    {
    }
    int32_t start(int32_t rate, int32_t bufferBytes, Deliver deliver, void* client) override
    {
        sampleRate = rate;
        this->bufferBytes = bufferBytes;
        // The callback is kept only on success, so a refused source counts as not started and
        // delivers nothing.
        if (m_status == 0) {
            m_deliver = deliver;
            m_client = client;
        }
        return m_status;
    }
    // Clearing the callback is what stops delivery: a push() after this is silently dropped.
    void stop() override { m_deliver = nullptr; }
    // Calls the input on the test's own thread, so when it returns the samples have been handed
    // over and a read can follow at once. The callback takes bytes, two for each sample.
    void push(const std::vector<int16_t>& samples)
    {
        if (m_deliver)
            m_deliver(
                m_client, reinterpret_cast<const uint8_t*>(samples.data()), int32_t(samples.size() * 2));
    }
    bool started() const { return m_deliver != nullptr; }

    int32_t sampleRate = 0;
    int32_t bufferBytes = 0;

private:
    int32_t m_status;
    Deliver m_deliver = nullptr;
    void* m_client = nullptr;
};

// Read has two answers: its result says whether the input is still alive, and ready says whether a
// whole chunk was there. This helper insists on the first and leaves the second to the caller.
std::vector<int16_t> readChunk(PlatformMicrophoneInput& input, int32_t samples, bool* ready)
{
    std::vector<int16_t> chunk(size_t(samples), -1);
    EXPECT_TRUE(input.read(chunk.data(), ready));
    return chunk;
}

class MicrophoneInputTest : public ::testing::Test {
protected:
    // The session's state is global, so each test starts by clearing it. initialize() comes last,
    // because clearing afterwards would undo it.
    MicrophoneInputTest()
    {
        AudioSession::state() = {};
        AudioSession::system() = {};
        AudioSession::initialize();
    }
    // The manager is a single instance for the whole program. Without the reset, an enhanced mode
    // or a holder would carry over into the next test.
    ~MicrophoneInputTest() override { EnhancedMicrophoneManager::instance().reset(); }
};

TEST_F(MicrophoneInputTest, ChunksArriveWholeAndInOrder)
{
    // The input takes ownership of the source. The reference is taken before the move and stays
    // good for as long as the input keeps the source.
    auto owned = std::make_unique<ScriptedSource>();
    ScriptedSource& source = *owned;
    AudioQueueMicrophoneInput input(std::move(owned));
    ASSERT_TRUE(input.open(8, 8000)); // four samples a chunk
    EXPECT_EQ(source.sampleRate, 8000);
    bool ready = true;
    readChunk(input, 4, &ready);
    EXPECT_FALSE(ready) << "nothing recorded yet";
    // Buffers that do not fall on chunk edges: 1..10 in three pieces.
    source.push({ 1, 2, 3 });
    // Of the ten samples pushed, two whole chunks of four can be read and two samples are left
    // over. The first chunk spans the first two buffers.
    source.push({ 4, 5, 6, 7, 8, 9 });
    source.push({ 10 });
    EXPECT_EQ(readChunk(input, 4, &ready), (std::vector<int16_t> { 1, 2, 3, 4 }));
    EXPECT_TRUE(ready);
    EXPECT_EQ(readChunk(input, 4, &ready), (std::vector<int16_t> { 5, 6, 7, 8 }));
    readChunk(input, 4, &ready);
    EXPECT_FALSE(ready) << "9 and 10 wait for the rest of their chunk";
    source.push({ 11, 12 });
    EXPECT_EQ(readChunk(input, 4, &ready), (std::vector<int16_t> { 9, 10, 11, 12 }));
    EXPECT_EQ(input.fullScale(), 16384);
    input.close();
    int16_t block[4];
    // False means ended, unlike the earlier reads that returned true with ready false because
    // there was nothing to read yet.
    EXPECT_FALSE(input.read(block, &ready)) << "a closed input has ended";
}

TEST_F(MicrophoneInputTest, TheLastRecordingInputGivesTheSessionItsCategoryBack)
{
    // What the session returns to depends on the playback mode, not on the category it had before.
    // Each case starts from the playback category, yet modes 1 and 2 end in another.
    const struct {
        int32_t playbackMode;
        const char* category;
    } cases[] = {
        { 0, AudioSession::kCategoryPlayback }, // media
        { 1, AudioSession::kCategoryPlayAndRecord }, // voice keeps recording's category
        { 2, AudioSession::kCategoryAmbient },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playbackMode);
        AudioSession::state().playbackMode = c.playbackMode;
        AudioSession::setCategory(AudioSession::kCategoryPlayback);
        AudioQueueMicrophoneInput first(std::make_unique<ScriptedSource>());
        AudioQueueMicrophoneInput second(std::make_unique<ScriptedSource>());
        ASSERT_TRUE(first.open(320, 8000));
        ASSERT_TRUE(second.open(320, 8000));
        // Both inputs count themselves in the shared state, and the category may change back only
        // when that count reaches 0.
        EXPECT_EQ(AudioSession::state().activeRecordingCount, 2);
        EXPECT_EQ(AudioSession::system().category, AudioSession::kCategoryPlayAndRecord);
        EXPECT_TRUE(AudioSession::system().active);
        first.close();
        EXPECT_EQ(AudioSession::state().activeRecordingCount, 1);
        EXPECT_EQ(AudioSession::system().category, AudioSession::kCategoryPlayAndRecord)
            << "one still records";
        second.close();
        // The second close is deliberate: an input that is already closed must not lower the count
        // again.
        second.close();
        EXPECT_EQ(AudioSession::state().activeRecordingCount, 0) << "closing twice counts once";
        EXPECT_EQ(AudioSession::system().category, c.category);
    }
}

TEST_F(MicrophoneInputTest, AnInputThatCannotRecordDoesNotOpen)
{
    // Without a source the input reports a status of its own. A source that refuses has its own
    // status passed on unchanged, as the next input shows.
    AudioQueueMicrophoneInput noDevice(nullptr);
    EXPECT_FALSE(noDevice.open(320, 8000));
    EXPECT_EQ(noDevice.status(), AudioQueueMicrophoneInput::kNoDevice);
    AudioQueueMicrophoneInput refused(std::make_unique<ScriptedSource>(0x70657221));
    EXPECT_FALSE(refused.open(320, 8000));
    EXPECT_EQ(refused.status(), 0x70657221);
    EXPECT_FALSE(refused.running());
    // A failed open must leave no trace in the count, or the session would never get its category
    // back.
    EXPECT_EQ(AudioSession::state().activeRecordingCount, 0);

    // Before the session could be initialised, no input starts.
    AudioSession::state().sessionInitialized = false;
    // Makes initialising fail as well, so the session stays uninitialised even if opening tries to
    // set it up.
    AudioSession::system().initializeResult = -50;
    AudioQueueMicrophoneInput early(std::make_unique<ScriptedSource>());
    EXPECT_FALSE(early.open(320, 8000));
    EXPECT_EQ(early.status(), AudioQueueMicrophoneInput::kSessionNotInitialized);
}

// Sinks that hear the activity changes and a device closing.
class Listener final : public MicrophoneSink {
public:
    // Counts only messages that carry sound. The empty message that marks silence is left out.
    void deliver(const AudioMessage& message) override { messages += message.payload.empty() ? 0 : 1; }
    int32_t demand() const override { return 1; }
    void activityChanged() override { ++activityChanges; }
    void deviceClosed() override { ++closes; }
    int messages = 0;
    int activityChanges = 0;
    int closes = 0;
};

int64_t g_now = 1000;
int64_t testClock()
{
    return g_now;
}

TEST_F(MicrophoneInputTest, ActivityIsTheMeanLevelAgainstTheInputsFullScale)
{
    ScriptedSource* source = nullptr;
    CoreMicrophone mic(
        0, "Scripted", 50, false,
        [&] {
            // The device makes its input itself, so the raw pointer is the only way for the test
            // to reach the source. It is set once the factory has run and is good while that input
            // lives.
            auto owned = std::make_unique<ScriptedSource>();
            source = owned.get();
            return std::make_unique<AudioQueueMicrophoneInput>(std::move(owned));
        },
        testClock);
    Listener listener;
    mic.addSink(&listener);
    EXPECT_EQ(mic.activityPercent(), -1) << "no level before a block";
    ASSERT_TRUE(mic.beginCapture());
    ASSERT_TRUE(source);
    // Taken from the current format after capture has begun, as that is the format in use. Each
    // push then fills exactly one block.
    const int32_t samples = mic.samplesPerBlock(mic.currentFormat());
    // A square tone's mean level is its amplitude.
    const struct {
        // Percent of 16384: 4096 is 25 and 8192 is 50. 20000 would be 122 and is held at 100.
        int16_t amplitude;
        int32_t percent;
    } cases[] = { { 4096, 25 }, { 8192, 50 }, { 20000, 100 }, { 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        std::vector<int16_t> tone(static_cast<size_t>(samples));
        // Four samples up and four down. The plain average is 0, so the level can only come out
        // right if it is taken from absolute values.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(i % 8 < 4 ? c.amplitude : -c.amplitude);
        source->push(tone);
        ASSERT_TRUE(mic.captureBlock());
        EXPECT_EQ(mic.activityPercent(), c.percent);
        g_now += 40;
    }
    // The single block at level 0 does not end the activity, since 40 ms is far short of the
    // timeout.
    EXPECT_EQ(listener.activityChanges, 1) << "active with the first loud block";
    EXPECT_FALSE(mic.silent());
    // Quiet for the timeout: inactive, and one empty message.
    for (int i = 0; i < 60; ++i) {
        source->push(std::vector<int16_t>(static_cast<size_t>(samples), 0));
        ASSERT_TRUE(mic.captureBlock());
        g_now += 40;
    }
    EXPECT_TRUE(mic.silent());
    EXPECT_EQ(listener.activityChanges, 2);
    mic.endCapture();
    // -1 stands for no measurement and is distinct from 0, a measured silence.
    EXPECT_EQ(mic.activityPercent(), -1) << "not capturing";
    mic.removeSink(&listener);
}

TEST_F(MicrophoneInputTest, TheEnhancedInputConvertsToTheCaptureRateAndCancelsWhatTheSpeakerPlayed)
{
    auto owned = std::make_unique<ScriptedSource>();
    ScriptedSource& source = *owned;
    // The hardware rate is twice the capture rate, which forces a conversion. 32000 Hz for 0.02 s
    // gives the slice of 640 frames checked below.
    AudioSession::system().sampleRate = 32000;
    AudioSession::system().ioBufferDuration = 0.02;
    VoiceProcessingMicrophoneInput input(std::move(owned), 21);
    EXPECT_TRUE(input.isEnhanced());
    EXPECT_EQ(input.fullScale(), 4096);
    ASSERT_TRUE(input.open(640, 16000)); // 320 samples a chunk
    EXPECT_EQ(source.sampleRate, 32000) << "the unit records at the hardware's rate";
    EXPECT_EQ(input.framesPerSlice(), 640);
    EXPECT_EQ(AudioSession::system().mode, "AVAudioSessionModeVoiceChat");

    // The speaker plays noise and the microphone hears half of it back.
    std::minstd_rand noise(7);
    double heardEnergy = 0, keptEnergy = 0;
    int32_t chunks = 0;
    for (int slice = 0; slice < 400; ++slice) {
        std::vector<int16_t> played(640), heard(640);
        for (size_t i = 0; i < played.size(); ++i) {
            // The remainder is 0 to 16000, giving -8000 to 8000. The cast comes before the
            // subtraction because the generator's numbers are unsigned and would wrap below zero.
            played[i] = int16_t(int32_t(noise() % 16001) - 8000);
            heard[i] = int16_t(played[i] / 2);
        }
        // The played samples go in before their echo, as the canceller needs to know what was
        // played to remove it from what is recorded.
        input.playedOut(played.data(), int32_t(played.size()));
        source.push(heard);
        bool ready = false;
        // Reads until nothing is ready, because conversion need not yield exactly one chunk for
        // each slice.
        do {
            std::vector<int16_t> chunk(320);
            ASSERT_TRUE(input.read(chunk.data(), &ready));
            if (ready) {
                ++chunks;
                // The first 300 slices, six seconds, are time for the canceller to learn. Only the
                // last 100 are measured.
                if (slice >= 300)
                    for (int16_t s : chunk)
                        keptEnergy += double(s) * s;
            }
        } while (ready);
        // A slice has 640 samples at the hardware rate but yields only 320 at the capture rate.
        // Halving the sum makes the two energies comparable.
        if (slice >= 300)
            for (int16_t s : heard)
                heardEnergy += double(s) * s / 2; // per capture-rate sample
    }
    // 400 slices would give 400 chunks, and up to nine may be missing.
    EXPECT_GT(chunks, 390) << "a 20 ms chunk at 16 kHz for each 20 ms slice at 32 kHz";
    // A tenth of the energy, so the echo must fall by more than 10 dB.
    EXPECT_LT(keptEnergy, heardEnergy * 0.1) << "the echo is cancelled once the canceller has learnt it";
}

// A sink that plays the one queue it is given a buffer at a time.
class SliceSink final : public AudioOutputSink {
public:
    bool startQueue(AudioQueue& q) override
    {
        queue = &q;
        return true;
    }
    // Only the queue being played is forgotten. If another has started since, a late stop of the
    // old one must not silence it.
    void stopQueue(AudioQueue& q) override
    {
        if (queue == &q)
            queue = nullptr;
    }
    int32_t nowMs() const override { return 0; }
    // Reads one sample at a time until the queue reports a finished buffer, so a call never runs
    // on into the next one. The result is empty if no queue is running or the queue has nothing to
    // give.
    std::vector<int16_t> playOne()
    {
        std::vector<AudioQueueBuffer*> done;
        std::vector<int16_t> out;
        int16_t sample = 0;
        while (done.empty() && queue && queue->read(reinterpret_cast<uint8_t*>(&sample), 2, done) == 2)
            out.push_back(sample);
        // Finished buffers are returned to the queue so that they can be filled again.
        for (AudioQueueBuffer* buffer : done)
            queue->handBack(buffer);
        return out;
    }
    AudioQueue* queue = nullptr;
};

TEST_F(MicrophoneInputTest, WhatAStreamPlaysWhileTheEnhancedInputRecordsIsCancelledFromIt)
{
    SliceSink sink;
    // The sink, the output factory and the link to the enhanced microphone are all global. They
    // are set before a player exists and undone at the end of the test, before the local sink goes
    // out of scope.
    setAudioOutputSink(&sink);
    registerStreamAudioOutputs();
    EnhancedMicrophoneManager::connectStreamOutputs();
    EnhancedMicrophoneManager& manager = EnhancedMicrophoneManager::instance();
    AudioSession::system().sampleRate = 16000;
    AudioSession::system().ioBufferDuration = 0.02;
    ASSERT_TRUE(manager.setEnhanced(true, 21));
    ScriptedSource* source = nullptr;
    // No factory for plain inputs is given, so the input obtained here has to be the shared
    // enhanced one.
    auto input = manager.acquireInput(nullptr, nullptr, [&] {
        auto made = std::make_unique<ScriptedSource>();
        source = made.get();
        return made;
    });
    ASSERT_TRUE(input && input->open(640, 16000));
    EXPECT_TRUE(manager.sharedInput()->gainControl());

    double heardEnergy = 0, keptEnergy = 0;
    {
        // The inner scope destroys the player, and its output with it, before the input is closed
        // and the outputs are disconnected.
        StreamAudioPlayer player(nullptr, nullptr);
        // With any other kind of output the canceller would not learn what was played, so the test
        // stops here if the wrong one was made.
        ASSERT_NE(dynamic_cast<VoiceProcessingStreamOutput*>(player.output()), nullptr);
        // Noise at 22050 Hz mono, 20 ms a message; the microphone hears half
        // of what the speaker plays.
        std::minstd_rand noise(11);
        for (int slice = 0; slice < 400; ++slice) {
            StreamAudioMessage message;
            message.timestamp = slice * 20;
            // One header byte and 441 samples of two bytes: 441 at 22050 Hz last 20 ms, in step
            // with the timestamps.
            message.payload.resize(1 + 441 * 2);
            message.payload[0] = 0x3A;
            for (int i = 0; i < 441; ++i) {
                const auto value = int16_t(int32_t(noise() % 16001) - 8000);
                // The samples start at an odd offset behind the header byte, where writing through
                // an int16_t pointer would be misaligned.
                std::memcpy(message.payload.data() + 1 + 2 * i, &value, 2);
            }
            player.playMessage(message);
            // Playing comes before pushing, so the output has run by the time its echo reaches the
            // microphone. Until a first buffer has been played there is no echo, and the round is
            // skipped.
            std::vector<int16_t> heard = sink.playOne();
            if (heard.empty())
                continue;
            for (int16_t& s : heard)
                s = int16_t(s / 2);
            source->push(heard);
            bool ready = false;
            do {
                std::vector<int16_t> chunk(320);
                ASSERT_TRUE(input->read(chunk.data(), &ready));
                if (ready && slice >= 300)
                    for (int16_t s : chunk)
                        keptEnergy += double(s) * s;
            } while (ready);
            // Hardware and capture rate are both 16000 here, so neither sum needs scaling.
            if (slice >= 300)
                for (int16_t s : heard)
                    heardEnergy += double(s) * s;
        }
    }
    input->close();
    input.reset();
    setStreamOutputFactory(nullptr);
    VoiceProcessingStreamOutput::setEnhancedMicrophone({});
    setAudioOutputSink(nullptr);
    // Tells a run in which nothing was played from a canceller that failed, since 0 < 0 would fail
    // the next check too.
    EXPECT_GT(heardEnergy, 0);
    EXPECT_LT(keptEnergy, heardEnergy * 0.1) << "the canceller heard what the stream's unit played";
}

TEST_F(MicrophoneInputTest, TheSharedInputServesOneDeviceAtATime)
{
    EnhancedMicrophoneManager& manager = EnhancedMicrophoneManager::instance();
    int plainInputs = 0;
    std::vector<ScriptedSource*> sources;
    // The device is built without inputs because its factory needs the device's own address to
    // name it as the holder. That pointer is captured by value, as the local device is moved out
    // on return.
    auto makeDevice = [&](int32_t index) {
        auto device = std::make_unique<CoreMicrophone>(index, "Scripted", 50, false, nullptr, testClock);
        device->setInputs([&, raw = device.get()] {
            return manager.acquireInput(
                raw,
                [&] {
                    ++plainInputs;
                    return std::make_unique<AudioQueueMicrophoneInput>(std::make_unique<ScriptedSource>());
                },
                [&] {
                    auto source = std::make_unique<ScriptedSource>();
                    // One entry for each source made for the shared input, so the length shows how
                    // often it was built.
                    sources.push_back(source.get());
                    return source;
                });
        });
        return device;
    };
    auto a = makeDevice(0);
    auto b = makeDevice(1);
    Listener heardA, heardB;
    a->addSink(&heardA);
    b->addSink(&heardB);

    // Plain: a device each.
    ASSERT_TRUE(a->beginCapture());
    ASSERT_TRUE(b->beginCapture());
    EXPECT_EQ(plainInputs, 2);
    a->endCapture();
    b->endCapture();

    // Content of version 20 asks in vain; newer content gets the shared input.
    ASSERT_TRUE(manager.setEnhanced(true, 20));
    // The request was accepted as a change of mode, yet the device still gets a plain input and
    // nobody becomes the holder.
    ASSERT_TRUE(a->beginCapture());
    EXPECT_EQ(plainInputs, 3);
    EXPECT_EQ(manager.holder(), nullptr);
    a->endCapture();
    // Back to the starting mode, so that the next request counts as a change. setEnhanced()
    // returns false when nothing changes, as the repeated call below shows.
    manager.reset();
    ASSERT_TRUE(manager.setEnhanced(true, 21));
    EXPECT_FALSE(manager.setEnhanced(true, 21)) << "no change";
    ASSERT_TRUE(a->beginCapture());
    EXPECT_EQ(manager.holder(), a.get());
    // b takes the input while a is still capturing. Nothing is refused: a's sink is told that its
    // device closed, and a finds out at its next block.
    ASSERT_TRUE(b->beginCapture());
    EXPECT_EQ(manager.holder(), b.get());
    EXPECT_EQ(heardA.closes, 1) << "the device that had it closes its instances";
    EXPECT_EQ(heardB.closes, 0);
    EXPECT_FALSE(a->captureBlock()) << "and its loop ends";
    EXPECT_EQ(sources.size(), 1u) << "one shared input, made once";
    EXPECT_EQ(plainInputs, 3);
    // a no longer holds the input, so its ending must not release it. Only the present holder's
    // ending does, as b shows next.
    a->endCapture();
    EXPECT_EQ(manager.holder(), b.get()) << "a's ending leaves b's hold";
    b->endCapture();
    EXPECT_EQ(manager.holder(), nullptr);

    // On hold the plain inputs serve again.
    manager.setHold(true);
    // Enhanced mode is still requested here. The hold alone sends the device to a plain input, the
    // fourth made.
    ASSERT_TRUE(a->beginCapture());
    EXPECT_EQ(plainInputs, 4);
    a->endCapture();
    a->removeSink(&heardA);
    b->removeSink(&heardB);
}

TEST_F(MicrophoneInputTest, AnEnhancedModeFlipReopensTheRunningInputWhileSomeoneListens)
{
    EnhancedMicrophoneManager& manager = EnhancedMicrophoneManager::instance();
    int plainInputs = 0;
    int sharedSources = 0;
    // The factory is set afterwards because it refers to the device itself. The two counters tell
    // which kind of input each opening made.
    CoreMicrophone device(0, "Scripted", 50, false, nullptr, testClock);
    device.setInputs([&] {
        return manager.acquireInput(
            &device,
            [&] {
                ++plainInputs;
                return std::make_unique<AudioQueueMicrophoneInput>(std::make_unique<ScriptedSource>());
            },
            [&] {
                ++sharedSources;
                return std::make_unique<ScriptedSource>();
            });
    });
    Listener heard;
    device.addSink(&heard);
    ASSERT_TRUE(device.beginCapture());
    EXPECT_EQ(plainInputs, 1);

    // Asked for under the running plain input: the next block reopens on
    // the shared one, and back again when the request is withdrawn.
    ASSERT_TRUE(manager.setEnhanced(true, 21));
    // No samples are ever pushed in this test, so true only means that the loop goes on. The mode
    // is compared at each block, and this one swaps the inputs.
    EXPECT_TRUE(device.captureBlock());
    EXPECT_EQ(manager.holder(), &device);
    EXPECT_EQ(sharedSources, 1);
    // The input now matches the mode. If the check did not settle, the device would reopen at
    // every block.
    EXPECT_TRUE(device.captureBlock()) << "settled: no second reopen";
    EXPECT_EQ(manager.holder(), &device);
    ASSERT_TRUE(manager.setEnhanced(false, 21));
    EXPECT_TRUE(device.captureBlock());
    EXPECT_EQ(plainInputs, 2);
    // Leaving the shared input also gives up the hold, so another device could take it.
    EXPECT_EQ(manager.holder(), nullptr);

    // With nobody listening the loop ends instead.
    device.removeSink(&heard);
    EXPECT_FALSE(device.anyInstanceWantsData());
    ASSERT_TRUE(manager.setEnhanced(true, 21));
    // The mode has changed again, but without a sink there is no one to reopen for. The false
    // result ends the loop, and no further plain input is made.
    EXPECT_FALSE(device.captureBlock());
    EXPECT_EQ(plainInputs, 2);
    device.endCapture();
}

} // namespace
} // namespace microphoneinput
