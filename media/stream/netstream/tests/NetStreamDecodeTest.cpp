// media/stream/netstream/tests/NetStreamDecodeTest.cpp: decode start and
// decoder choice, the feeder's start time and pacing, and the update's
// completion reports, against a recording decoder.
#include "media/stream/decode/SoundCodecDecoder.h"
#include "media/stream/decode/ThreadedDecoder.h"
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using streamtests::message;

// What a test's decoder answers, and what it was given.
struct DecoderScript {
    std::vector<int32_t> video { 7, kNoCodec };
    std::vector<int32_t> audio { kFormatAac, kNoCodec };
    int32_t flags = DecoderCapabilities::kTakesMediaDirectly;
    int configureFailures = 0;
    int refusals = 0;
    bool caughtUp = true;
    std::vector<DecodedFrame> frames;

    std::mutex lock;
    std::condition_variable pushed;
    struct Push {
        int32_t type, time, kind;
        uint8_t first, second;
        int32_t size, headerLength;
    };
    std::vector<Push> pushes;
    int getFrameCalls = 0;
    int seeks = 0;
    int32_t lastSeek = -1;
};

class RecordingDecoder final : public MediaDecoder {
public:
    explicit RecordingDecoder(DecoderScript& script)
        : m_script(script)
    {
    }
    bool getCapabilities(VideoOutputHost*, DecoderCapabilities& caps) override
    {
        for (int32_t v : m_script.video)
            caps.addVideo(v);
        for (int32_t a : m_script.audio)
            caps.addAudio(a);
        caps.flags |= m_script.flags;
        return true;
    }
    bool configure(CodecRecord&, AudioFormatRecord&) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        return m_script.configureFailures-- <= 0;
    }
    bool push(MediaSample* sample, bool) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        if (m_script.refusals > 0) {
            --m_script.refusals;
            return false;
        }
        m_script.pushes.push_back({ sample->type, sample->time, sample->kind,
            sample->data && sample->size > 0 ? sample->data[0] : uint8_t(0),
            sample->data && sample->size > 1 ? sample->data[1] : uint8_t(0), sample->size,
            sample->headerLength });
        sample->release();
        m_script.pushed.notify_all();
        return true;
    }
    void seek(int32_t ms) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        ++m_script.seeks;
        m_script.lastSeek = ms;
    }
    bool caughtUp() override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        return m_script.caughtUp;
    }
    bool getFrame(int32_t, DecodedFrame& frame, bool) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        ++m_script.getFrameCalls;
        if (m_script.frames.empty())
            return false;
        frame = m_script.frames.front();
        m_script.frames.erase(m_script.frames.begin());
        return true;
    }

private:
    DecoderScript& m_script;
};

struct Status {
    std::string code, level, description;
};

class RecordingStream final : public NetStream {
public:
    explicit RecordingStream(NetConnection* connection = nullptr)
        : NetStream(nullptr, connection, nullptr)
    {
    }
    bool notifyStatus(const char* code, const char* level, const char* description, const char*,
        const ScriptAtom*, bool, const char* const*, const ScriptAtom*) override
    {
        statuses.push_back({ code, level, description ? description : "" });
        return false;
    }
    std::vector<std::string> codes() const
    {
        std::vector<std::string> list;
        for (const Status& s : statuses)
            list.push_back(s.code);
        return list;
    }
    std::vector<Status> statuses;
};

// The hooks' decoders come from the running test's scripts.
DecoderScript* g_hardware = nullptr;
DecoderScript* g_wrapper = nullptr;
DecoderScript* g_audio = nullptr;
int32_t g_now = 10000;

class NetStreamDecodeTest : public ::testing::Test {
protected:
    NetStreamDecodeTest()
    {
        g_hardware = &hardware;
        g_wrapper = nullptr;
        g_audio = nullptr;
        g_now = 10000;
        NetStreamDecoderFactory factory;
        factory.hardware = [](NetStream*, View*, int32_t) -> MediaDecoder* {
            return g_hardware ? new RecordingDecoder(*g_hardware) : nullptr;
        };
        factory.wrapper = [](NetStream*) -> MediaDecoder* {
            if (g_wrapper)
                return new RecordingDecoder(*g_wrapper);
            return ThreadedDecoder::create();
        };
        factory.audio
            = [](NetStream*) -> MediaDecoder* { return g_audio ? new RecordingDecoder(*g_audio) : nullptr; };
        factory.clock = [](NetStream*) { return g_now; };
        setNetStreamDecoderFactory(factory);
    }
    ~NetStreamDecodeTest() override
    {
        stream.reset();
        setNetStreamDecoderFactory({});
    }
    void queue(uint8_t type, uint32_t time, std::initializer_list<uint8_t> payload)
    {
        stream->playBuffer().push(message(type, time, payload));
    }
    // Decoding starts as a play would make it start.
    void start()
    {
        stream->requestDecoderStart();
        stream->startDecoding();
    }

    DecoderScript hardware;
    std::unique_ptr<RecordingStream> stream = std::make_unique<RecordingStream>();
};

const std::initializer_list<uint8_t> kAvcHeader { 0x17, 0, 0, 0, 0, 1, 0x64 };
const std::initializer_list<uint8_t> kAvcKey { 0x17, 1, 0, 0, 0, 0xAA };
const std::initializer_list<uint8_t> kAvcInter { 0x27, 1, 0, 0, 0, 0xBB };
const std::initializer_list<uint8_t> kAacRaw { 0xAF, 1, 0x21 };

TEST_F(NetStreamDecodeTest, NoCodecAtAllStopsTheStreamAndDrainsAtTheEnd)
{
    stream->setEndReachedByServer(true);
    queue(18, 0, { 2, 0, 1, 'x' });
    start();
    EXPECT_EQ(stream->codes(), (std::vector<std::string> { "NetStream.Play.Stop" }));
    EXPECT_EQ(stream->statuses[0].level, "status");
    EXPECT_TRUE(stream->drainAtEnd());
    EXPECT_EQ(stream->decoder(), nullptr);
}

TEST_F(NetStreamDecodeTest, NoConfigurableDecoderFailsThenStops)
{
    DecoderScript wrapper;
    wrapper.video = { 2, kNoCodec };
    wrapper.configureFailures = 2; // a retry as software fails too
    wrapper.flags = DecoderCapabilities::kRetryAsSoftware;
    g_wrapper = &wrapper;
    stream->setDecodeOptions(NetStream::kReplayQueueOn);
    queue(9, 0, { 0x12, 0, 0 });
    start();
    EXPECT_EQ(stream->codes(), (std::vector<std::string> { "NetStream.Play.Failed", "NetStream.Play.Stop" }));
    for (const Status& s : stream->statuses)
        EXPECT_EQ(s.level, "status");
    EXPECT_EQ(stream->decoder(), nullptr);
}

TEST_F(NetStreamDecodeTest, TheDecoderAndModeFollowTheHardwareCandidateAndTheCapabilities)
{
    struct Case {
        const char* name;
        uint32_t options;
        int32_t hardwareFlags; // -1: no hardware decoder at all
        int32_t wrapperFlags;
        bool wrapperIsThreaded;
        int32_t expectedMode;
        const char* expected; // "hardware", "wrapper", "null", "failed"
    } cases[] = {
        { "hardware accepted", NetStream::kPreferHardware, DecoderCapabilities::kTakesMediaDirectly, 0, false,
            kModeHardware, "hardware" },
        { "hardware refuses", NetStream::kPreferHardware, 0, 0, false, kModeSoftware, "wrapper" },
        { "hardware refuses, retry", NetStream::kPreferHardware, 0, DecoderCapabilities::kRetryAsSoftware,
            false, kModeSoftwareRetry, "wrapper" },
        // The threaded wrapper finds no AVC decoder without the platform's.
        { "no hardware decoder", NetStream::kPreferHardware, -1, 0, true, kModeSoftware, "failed" },
        { "software: the wrapper has no AVC", 0, DecoderCapabilities::kTakesMediaDirectly, 0, true,
            kModeSoftware, "null" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream = std::make_unique<RecordingStream>();
        DecoderScript hw, wrapper;
        hw.flags = c.hardwareFlags < 0 ? 0 : c.hardwareFlags;
        g_hardware = c.hardwareFlags < 0 ? nullptr : &hw;
        wrapper.video = { 2, 3 }; // no AVC: the wrapper is kept without a check
        wrapper.flags = c.wrapperFlags;
        g_wrapper = c.wrapperIsThreaded ? nullptr : &wrapper;
        stream->setDecodeOptions(c.options);
        queue(9, 0, kAvcHeader);
        queue(9, 0, kAvcKey);
        start();
        if (std::string(c.expected) == "failed") {
            EXPECT_EQ(stream->decoder(), nullptr);
            EXPECT_EQ(stream->codes(),
                (std::vector<std::string> { "NetStream.Play.Failed", "NetStream.Play.Stop" }));
            continue;
        }
        ASSERT_NE(stream->decoder(), nullptr);
        EXPECT_EQ(stream->decodingMode(), c.expectedMode);
        EXPECT_TRUE(stream->codes().empty());
        const bool isThreaded = dynamic_cast<ThreadedDecoder*>(stream->decoder()) != nullptr;
        const bool isRecording = dynamic_cast<RecordingDecoder*>(stream->decoder()) != nullptr;
        const std::string what = std::string(c.expected);
        if (what == "null") {
            EXPECT_TRUE(!isThreaded && !isRecording);
        } else if (what == "wrapper" && c.wrapperIsThreaded) {
            EXPECT_TRUE(isThreaded);
        } else {
            EXPECT_TRUE(isRecording);
        }
    }
}

TEST_F(NetStreamDecodeTest, AStreamLeftWithTheNullDecoderKeepsItsTime)
{
    // The update starts the feeder thread; a pass of the thread's before
    // the update's own look at the time would have the time running
    // before the test's pass could show where it starts.
    stream->holdFeederThread(true);
    stream->setDecodeOptions(0);
    queue(9, 2000, kAvcKey);
    queue(9, 2040, kAvcInter);
    stream->requestDecoderStart();
    EXPECT_FALSE(stream->update());
    ASSERT_NE(stream->decoder(), nullptr);
    EXPECT_EQ(dynamic_cast<ThreadedDecoder*>(stream->decoder()), nullptr);
    stream->stopFeeder();
    stream->feederPass();
    EXPECT_EQ(stream->frozenTimeMs(), 2000);
    stream->update();
    EXPECT_FALSE(stream->timeFrozen());
    g_now += 750;
    stream->update();
    EXPECT_DOUBLE_EQ(stream->time(), 2.75);
    EXPECT_TRUE(stream->currentFrame().empty());
}

TEST_F(NetStreamDecodeTest, AnUnlistedSoundFormatGoesThroughTheSeparateAudioDecoderAsPcm)
{
    DecoderScript wrapper, audio;
    wrapper.video = { 2, kNoCodec };
    wrapper.audio = { 0, kNoCodec }; // takes PCM, not MP3
    g_wrapper = &wrapper;
    g_audio = &audio;
    queue(9, 0, { 0x12, 0, 0 });
    queue(8, 0, { 0x2F, 0xFF, 0xFB });
    start();
    ASSERT_NE(stream->decoder(), nullptr);
    EXPECT_TRUE(stream->useSeparateAudioDecoder());
    EXPECT_NE(stream->audioDecoder(), nullptr);
    EXPECT_EQ(stream->codecs().audioCodec, 0);
    // Without a separate decoder the format stays as it is.
    stream = std::make_unique<RecordingStream>();
    g_audio = nullptr;
    queue(9, 0, { 0x12, 0, 0 });
    queue(8, 0, { 0x2F, 0xFF, 0xFB });
    start();
    EXPECT_FALSE(stream->useSeparateAudioDecoder());
    EXPECT_EQ(stream->codecs().audioCodec, 0x20);
}

// Made by default, the separate audio decoder is the player's sound
// decoders: linear sound comes out of it as PCM samples for the main
// decoder.
TEST_F(NetStreamDecodeTest, TheDefaultSeparateAudioDecoderDecodesTheSoundToPcm)
{
    NetStreamDecoderFactory factory = netStreamDecoderFactory();
    factory.audio = nullptr;
    setNetStreamDecoderFactory(factory);
    DecoderScript wrapper;
    wrapper.video = { 2, kNoCodec };
    wrapper.audio = { 0, kNoCodec }; // takes PCM only
    g_wrapper = &wrapper;
    queue(9, 0, { 0x12, 0, 0 });
    // Linear 16-bit mono at 44.1 kHz, little-endian: four samples each.
    for (uint32_t t : { 0u, 10u, 20u })
        queue(8, t, { 0x3E, 1, 0, 2, 0, 3, 0, 4, 0 });
    start();
    ASSERT_NE(stream->decoder(), nullptr);
    EXPECT_TRUE(stream->useSeparateAudioDecoder());
    EXPECT_NE(dynamic_cast<SoundCodecDecoder*>(stream->audioDecoder()), nullptr);
    EXPECT_EQ(stream->codecs().audioCodec, 0);
    stream->playBuffer().startIfReady();
    for (int pass = 0; pass < 3; ++pass)
        stream->feederPass();
    std::lock_guard<std::mutex> hold(wrapper.lock);
    const auto pcm = std::find_if(wrapper.pushes.begin(), wrapper.pushes.end(),
        [](const DecoderScript::Push& push) { return push.type == kSampleAudio && push.size > 1; });
    ASSERT_NE(pcm, wrapper.pushes.end());
    // The rate byte, then the decoded samples.
    EXPECT_EQ(pcm->second, 1);
}

TEST_F(NetStreamDecodeTest, AMidGroupSeekWithoutReplayFeedsConfigurationKeyframeAndEndOfSequenceFirst)
{
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(9, 0, kAvcHeader);
    queue(9, 0, kAvcKey);
    queue(9, 40, kAvcInter);
    start();
    stream->feederPass();
    {
        std::lock_guard<std::mutex> hold(hardware.lock);
        ASSERT_EQ(hardware.pushes.size(), 3u);
        hardware.pushes.clear();
    }
    // A seek into the middle of the group: the next queued frame is an
    // inter frame, and decoding restarts.
    queue(9, 5040, kAvcInter);
    stream->setStepTarget(5040, false);
    start();
    stream->feederPass();
    std::lock_guard<std::mutex> hold(hardware.lock);
    ASSERT_GE(hardware.pushes.size(), 4u);
    EXPECT_EQ(hardware.pushes[0].kind, kKindConfiguration);
    EXPECT_EQ(hardware.pushes[0].second, 0) << "the AVC sequence header";
    EXPECT_EQ(hardware.pushes[1].kind, kKindKeyframe);
    EXPECT_EQ(hardware.pushes[2].kind, kKindConfiguration);
    EXPECT_EQ(hardware.pushes[2].second, 2) << "an end of sequence";
    EXPECT_EQ(hardware.pushes[3].time, 5040);
}

TEST_F(NetStreamDecodeTest, AnEmptyAudioMessageIsAnEmptyMarkerSample)
{
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(8, 0, kAacRaw);
    queue(8, 23, {});
    queue(8, 46, kAacRaw);
    start();
    stream->feederPass();
    std::lock_guard<std::mutex> hold(hardware.lock);
    ASSERT_EQ(hardware.pushes.size(), 3u);
    EXPECT_EQ(hardware.pushes[1].type, kSampleEmpty);
    EXPECT_EQ(hardware.pushes[1].size, 0);
    EXPECT_EQ(hardware.pushes[1].headerLength, 0);
    EXPECT_EQ(hardware.pushes[1].time, 23);
    EXPECT_EQ(hardware.pushes[2].type, kSampleAudio);
    EXPECT_EQ(hardware.pushes[2].headerLength, 2);
}

TEST_F(NetStreamDecodeTest, ARestartReplaysTheKeptSamplesFromTheFirstKeptAudio)
{
    stream->setDecodeOptions(NetStream::kPreferHardware | NetStream::kReplayQueueOn);
    queue(9, 1000, kAvcKey);
    queue(8, 1010, kAacRaw);
    queue(9, 1040, kAvcInter);
    queue(8, 1033, kAacRaw);
    start();
    stream->feederPass();
    {
        std::lock_guard<std::mutex> hold(hardware.lock);
        // The video starts 10 ms early: a marker, then the four messages.
        ASSERT_EQ(hardware.pushes.size(), 5u);
        hardware.pushes.clear();
    }
    // The decoder is replaced (a new video target, say): nothing comes
    // from the network again, the kept samples do.
    start();
    EXPECT_EQ(stream->frozenTimeMs(), 1010);
    EXPECT_EQ(hardware.lastSeek, 1010);
    stream->feederPass();
    std::lock_guard<std::mutex> hold(hardware.lock);
    std::vector<int32_t> times;
    for (auto& p : hardware.pushes)
        times.push_back(p.time);
    // Audio before video in the pending passes, video in the order kept;
    // then the end of sequence the configuration re-send queued.
    EXPECT_EQ(times, (std::vector<int32_t> { 1010, 1033, 1000, 1040, 0 }));
    EXPECT_EQ(hardware.pushes.back().second, 2);
}

TEST_F(NetStreamDecodeTest, TheFeederChoosesTheStartTime)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint32_t>> queued; // type, time
        int32_t expectedStart;
        bool expectMarker;
    } cases[] = {
        { "audio only", { { 8, 1200 }, { 8, 1223 } }, 1200, false },
        { "video 2 s before audio", { { 9, 1000 }, { 8, 3000 } }, 2500, true },
        { "video 300 ms before audio", { { 9, 2700 }, { 8, 3000 } }, 2700, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream = std::make_unique<RecordingStream>();
        stream->setBufferTime(1000);
        for (auto [type, time] : c.queued)
            if (type == 8)
                queue(8, time, kAacRaw);
            else
                queue(9, time, kAvcKey);
        stream->playBuffer().startIfReady(); // the buffer is full
        hardware.pushes.clear();
        stream->setDecodeOptions(NetStream::kPreferHardware);
        start();
        stream->feederPass();
        EXPECT_EQ(stream->frozenTimeMs(), c.expectedStart);
        std::lock_guard<std::mutex> hold(hardware.lock);
        ASSERT_FALSE(hardware.pushes.empty());
        const bool marker = hardware.pushes[0].type == kSampleEmpty;
        EXPECT_EQ(marker, c.expectMarker);
        if (marker) {
            EXPECT_EQ(hardware.pushes[0].time, c.expectedStart);
        }
    }
}

TEST_F(NetStreamDecodeTest, InformationFramesAndTheFeedLimit)
{
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(9, 0, kAvcHeader);
    queue(9, 0, kAvcKey);
    queue(9, 20, { 0x57, 5 }); // an information frame of command 5
    queue(9, 40, kAvcInter);
    queue(9, 5000, kAvcInter); // beyond the switch point
    start();
    stream->setFeedLimit(1000);
    stream->feederPass();
    {
        std::lock_guard<std::mutex> hold(hardware.lock);
        std::vector<int32_t> times;
        for (auto& p : hardware.pushes)
            times.push_back(p.time);
        EXPECT_EQ(times, (std::vector<int32_t> { 0, 0, 40 })) << "the command-5 frame is dropped";
    }
    ASSERT_NE(stream->playBuffer().peek(NetStreamBuffer::kVideo), nullptr);
    EXPECT_EQ(stream->playBuffer().peek(NetStreamBuffer::kVideo)->timestamp(), 5000u);
    stream->setFeedLimit(0xFFFFFFFF);
    stream->feederPass();
    EXPECT_EQ(stream->playBuffer().peek(NetStreamBuffer::kVideo), nullptr);
}

TEST_F(NetStreamDecodeTest, ARefusedPushIsRetriedByTheThreadOnItsOwn)
{
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(9, 0, kAvcKey);
    start();
    hardware.refusals = 3;
    stream->startFeeder();
    std::unique_lock<std::mutex> hold(hardware.lock);
    // No queue insert or notice wakes the thread: its own pacing does.
    EXPECT_TRUE(
        hardware.pushed.wait_for(hold, std::chrono::seconds(10), [&] { return !hardware.pushes.empty(); }));
    EXPECT_EQ(hardware.refusals, 0);
    hold.unlock();
    stream->stopFeeder();
}

TEST_F(NetStreamDecodeTest, SeekAndStepCompletionDescriptions)
{
    struct Case {
        bool stepping;
        const char* code;
        const char* description;
    } cases[] = {
        { false, "NetStream.Seek.Complete", "Seek Complete 1500" },
        { true, "NetStream.Step.Complete", "Step Complete1500" },
    };
    for (const Case& c : cases) {
        stream = std::make_unique<RecordingStream>();
        stream->setDecodeOptions(NetStream::kPreferHardware);
        hardware.flags = 0; // the recording decoder becomes the software wrapper
        g_wrapper = &hardware;
        queue(9, 1500, kAvcKey);
        start();
        stream->feederPass();
        PlanarImage image;
        DecodedFrame frame;
        frame.time = 1500;
        frame.planarImage = &image;
        hardware.frames = { frame };
        stream->setStepTarget(1500, c.stepping);
        stream->update();
        ASSERT_FALSE(stream->statuses.empty());
        EXPECT_EQ(stream->statuses.back().code, c.code);
        EXPECT_EQ(stream->statuses.back().description, c.description);
        EXPECT_EQ(stream->statuses.back().level, "status");
    }
}

// A seek the stream serves itself (its file player's, or the appended
// data's): what was queued goes, and the decoder drops what it holds
// before anything after the seek reaches it, so the first picture is the
// new time's, even after the end was reached. Only the file's seek waits
// for its picture to report.
TEST_F(NetStreamDecodeTest, ALocalSeekEmptiesTheQueuesAndSeeksTheDecoderBeforeTheNewMedia)
{
    struct Case {
        const char* name;
        bool fromFile;
        bool atOnce; // the decoder seeks to the target in the seek itself
        int32_t decoderSeek, start;
        bool completes;
    } cases[] = {
        { "file", true, false, 1520, 1520, true },
        { "file, decoder seeks at once", true, true, 1500, 1500, true },
        { "appended data", false, false, 1520, 1520, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetConnection connection(nullptr, nullptr);
        connection.setLocal(true);
        stream = std::make_unique<RecordingStream>(&connection);
        hardware.seeks = 0;
        hardware.lastSeek = -1;
        hardware.flags = 0; // the recording decoder becomes the software wrapper
        g_wrapper = &hardware;
        stream->setDecodeOptions(
            NetStream::kPreferHardware | (c.atOnce ? uint32_t(NetStream::kLocalStartsAtStep) : 0u));
        queue(9, 0, kAvcKey);
        queue(9, 40, kAvcInter);
        start();
        stream->feederPass();
        // The whole file came and the decoder was told of its end.
        stream->playBuffer().setReachedEnd(true);
        stream->feederPass();
        queue(9, 80, kAvcInter);

        stream->beginLocalSeek(1500, c.fromFile);
        EXPECT_FALSE(stream->playBuffer().hasQueued(NetStreamBuffer::kVideo));
        EXPECT_TRUE(stream->timeFrozen());
        EXPECT_EQ(stream->frozenTimeMs(), -1);
        EXPECT_EQ(stream->seekPending(), c.fromFile);
        {
            std::lock_guard<std::mutex> hold(hardware.lock);
            EXPECT_EQ(hardware.seeks, c.atOnce ? 1 : 0);
            hardware.pushes.clear();
        }
        // Nothing after the seek came yet: the start waits for it.
        stream->feederPass();
        EXPECT_EQ(stream->frozenTimeMs(), -1);
        // The first message after the seek: the key frame at or after it.
        queue(9, 1520, kAvcKey);
        queue(9, 1560, kAvcInter);
        stream->feederPass();
        EXPECT_EQ(stream->frozenTimeMs(), c.start);
        {
            std::lock_guard<std::mutex> hold(hardware.lock);
            EXPECT_EQ(hardware.seeks, 1);
            EXPECT_EQ(hardware.lastSeek, c.decoderSeek);
            ASSERT_FALSE(hardware.pushes.empty());
            for (const auto& push : hardware.pushes)
                EXPECT_GE(push.time, 1520);
        }
        PlanarImage image;
        DecodedFrame frame;
        frame.time = 1520;
        frame.planarImage = &image;
        hardware.frames = { frame };
        stream->statuses.clear();
        stream->update();
        const std::vector<std::string> codes = stream->codes();
        const bool completed = std::count(codes.begin(), codes.end(), "NetStream.Seek.Complete") == 1;
        EXPECT_EQ(completed, c.completes) << ::testing::PrintToString(codes);
        if (completed) {
            EXPECT_EQ(stream->statuses.back().description, "Seek Complete 1500");
        }
        stream.reset();
    }
}

TEST_F(NetStreamDecodeTest, AHardwareErrorFallsBackToSoftwareOnceAndASecondOneFails)
{
    DecoderScript wrapper;
    wrapper.flags = 0;
    g_wrapper = &wrapper;
    // The thread's pass would hand the keyframe to the failing decoder:
    // with nothing left queued, the fallback would wait for more media.
    stream->holdFeederThread(true);
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(9, 0, kAvcKey);
    stream->requestDecoderStart();
    stream->update();
    EXPECT_EQ(stream->decodingMode(), kModeHardware);
    stream->decoderClient().error(1, -1);
    stream->update();
    EXPECT_TRUE(stream->forceSoftware());
    EXPECT_EQ(stream->decodingMode(), kModeSoftware);
    EXPECT_TRUE(stream->codes().empty());
    stream->decoderClient().error(1, -1);
    stream->update();
    EXPECT_EQ(stream->codes(), (std::vector<std::string> { "NetStream.Play.Failed", "NetStream.Play.Stop" }));
    EXPECT_EQ(stream->decoder(), nullptr);
}

TEST_F(NetStreamDecodeTest, OnlyAFrameOfANewSizeChangesTheDimensions)
{
    hardware.flags = 0;
    g_wrapper = &hardware;
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(9, 0, kAvcKey);
    start();
    stream->feederPass();
    PlanarImage image;
    DecodedFrame frame;
    frame.planarImage = &image;
    frame.width = 320;
    frame.height = 240;
    for (int i = 0; i < 3; ++i) {
        frame.time = 40 * i;
        hardware.frames.push_back(frame);
    }
    hardware.frames.back().width = 640;
    int changes[3];
    for (int& count : changes) {
        stream->statuses.clear();
        ASSERT_TRUE(stream->presentFrame(200, false));
        const std::vector<std::string> codes = stream->codes();
        count = int(std::count(codes.begin(), codes.end(), "NetStream.Video.DimensionChange"));
    }
    EXPECT_EQ(changes[0], 1);
    EXPECT_EQ(changes[1], 0) << "the same size again";
    EXPECT_EQ(changes[2], 1);
    // A reported width of 0 changes nothing.
    stream->decoderClient().videoSizeChanged(0, 480);
    stream->statuses.clear();
    stream->update();
    EXPECT_TRUE(stream->codes().empty());
    EXPECT_EQ(stream->codecs().videoWidth, 640);
}

TEST_F(NetStreamDecodeTest, WhileBufferingWithNoFirstFramePendingTheDecoderIsNotAsked)
{
    hardware.flags = 0;
    g_wrapper = &hardware;
    stream->setBufferTime(3000);
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(9, 0, kAvcKey);
    stream->playBuffer().startIfReady();
    start();
    stream->feederPass();
    PlanarImage image;
    DecodedFrame frame;
    frame.planarImage = &image;
    hardware.frames = { frame, frame };
    EXPECT_TRUE(stream->presentFrame(0, false)); // the first frame is asked for
    stream->playBuffer().enterBuffering();
    const int before = hardware.getFrameCalls;
    EXPECT_FALSE(stream->presentFrame(40, false));
    EXPECT_EQ(hardware.getFrameCalls, before);
}

// A media-server stream learns its end from the server alone: once the
// server stopped it after its start, what the stream holds plays out
// though the buffer never filled, the end of play held back goes when the
// decoder drained, and the stream does not sit buffering at its end.
// Without that word it waits for the buffer to fill.
TEST_F(NetStreamDecodeTest, AServerStreamReachesItsEndOnceTheServerStopsIt)
{
    NetConnection connection([](void*) -> uint32_t { return 0; }, nullptr);
    // The stream holds back a data message that names both texts.
    auto playComplete = [] {
        const std::string text = "onPlayStatus NetStream.Play.Complete";
        auto* message = new MediaMessageBuffer(uint32_t(text.size()));
        message->setType(18);
        message->setTimestamp(40);
        message->append(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
        message->setSizeField(uint32_t(text.size()));
        return message;
    };
    for (bool stopped : { false, true }) {
        SCOPED_TRACE(stopped ? "stopped by the server" : "still going");
        stream = std::make_unique<RecordingStream>(&connection);
        hardware.flags = 0; // the recording decoder becomes the software wrapper
        g_wrapper = &hardware;
        stream->setDecodeOptions(NetStream::kPreferHardware);
        stream->setBufferTime(3000);
        stream->setStartedMarks(true, false); // as the server's Play.Start leaves them
        queue(9, 0, kAvcKey);
        queue(9, 40, kAvcInter);
        EXPECT_EQ(stream->processDataMessage(playComplete()), 0);
        ASSERT_NE(stream->heldPlayComplete(), nullptr);
        start();
        stream->feederPass();
        stream->feederPass();
        if (stopped)
            stream->setStartedMarks(true, true); // and its Play.Stop after the start
        stream->decoderClient().drained(0);
        for (int i = 0; i < 3; ++i) {
            g_now += 500;
            stream->update();
        }
        EXPECT_EQ(stream->timeFrozen(), !stopped);
        EXPECT_EQ(stream->drainAtEnd(), stopped);
        EXPECT_EQ(stream->heldPlayComplete() == nullptr, stopped);
        if (stopped) {
            // The next play starts with its own end still to come: its
            // Play.Complete is held again, not let go at the first update.
            stream->resetPipeline(false, false);
            stream->setStartedMarks(true, false);
            EXPECT_EQ(stream->processDataMessage(playComplete()), 0);
            stream->update();
            EXPECT_FALSE(stream->drainAtEnd());
            EXPECT_NE(stream->heldPlayComplete(), nullptr);
        }
        stream.reset();
    }
}

TEST_F(NetStreamDecodeTest, SettlingWaitsForTheFeederAndTheDecoderWithinItsTime)
{
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        int refusals;
        bool caughtUp;
        bool settled;
        bool allMoved;
    } cases[] = {
        // Returns with all of it in the decoder, the feeder's thread only
        // just started.
        { "a decoder that takes all", 0, true, true, true },
        // Full: nothing moves, and nothing more is to come of it.
        { "a decoder that takes nothing", 1000000, true, true, false },
        { "a decoder that never catches up", 0, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream = std::make_unique<RecordingStream>();
        stream->setDecodeOptions(NetStream::kPreferHardware);
        queue(9, 0, kAvcKey);
        queue(8, 10, kAacRaw);
        queue(9, 100, kAvcInter);
        queue(8, 33, kAacRaw);
        start();
        {
            std::lock_guard<std::mutex> hold(hardware.lock);
            hardware.pushes.clear();
            hardware.refusals = c.refusals;
            hardware.caughtUp = c.caughtUp;
        }
        stream->startFeeder();
        const auto budget = c.settled ? std::chrono::milliseconds(20000) : std::chrono::milliseconds(200);
        EXPECT_EQ(stream->settleDecoding(Clock::now() + budget), c.settled);
        {
            std::lock_guard<std::recursive_mutex> hold(stream->playBuffer().lock());
            EXPECT_EQ(stream->playBuffer().peek(NetStreamBuffer::kAudio) == nullptr, c.allMoved);
            EXPECT_EQ(stream->playBuffer().peek(NetStreamBuffer::kVideo) == nullptr, c.allMoved);
        }
        if (!c.allMoved) {
            std::lock_guard<std::mutex> hold(hardware.lock);
            EXPECT_TRUE(hardware.pushes.empty());
        }
        // After a wait that ran out the next one only looks: an hour's
        // time would stall the test.
        if (!c.settled) {
            EXPECT_FALSE(stream->settleDecoding(Clock::now() + std::chrono::hours(1)));
        }
        // And a stream without its feeder has nothing to wait for.
        stream->stopFeeder();
        EXPECT_TRUE(stream->settleDecoding(Clock::now() + std::chrono::hours(1)));
        stream.reset();
    }
}

// A software video decoder for the threaded decoder whose decoding the
// test holds back: a push waits while the gate is shut, as a decode on a
// loaded machine takes its time. It holds one picture, as the real ones.
struct VideoGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    bool toldEnd = false;
    void set(bool to)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            open = to;
        }
        changed.notify_all();
    }
};
VideoGate g_gate;

class GatedVideoDecoder final : public MediaDecoder {
public:
    static MediaDecoder* make(void*) { return new GatedVideoDecoder; }
    bool configure(CodecRecord&, AudioFormatRecord&) override { return true; }
    bool push(MediaSample* sample, bool) override
    {
        if (sample->type == kSampleVideo) {
            if (m_ready)
                return false;
            std::unique_lock<std::mutex> hold(g_gate.lock);
            g_gate.changed.wait(hold, [] { return g_gate.open; });
            m_time = sample->time;
            m_ready = true;
        }
        sample->release();
        return true;
    }
    bool getFrame(int32_t, DecodedFrame& frame, bool) override
    {
        if (!m_ready)
            return false;
        static int carrier;
        frame.time = m_time;
        frame.pixelSurface = &carrier;
        m_ready = false;
        return true;
    }
    void endOfData() override
    {
        std::lock_guard<std::mutex> hold(g_gate.lock);
        g_gate.toldEnd = true;
    }

private:
    bool m_ready = false;
    int32_t m_time = 0;
};

// On a virtual clock a frame takes its picture after the wait: the video
// thread has decoded what it was given (a decode held back keeps the wait
// going, else the picture due would be missing), the end of the stream
// reached its video decoder, or the wait ran out of its time for a decode
// that never ends.
TEST_F(NetStreamDecodeTest, SettlingWaitsForTheVideoThreadsPicturesWithinItsTime)
{
    using Clock = std::chrono::steady_clock;
    const ThreadedDecoder::Factories saved = ThreadedDecoder::factories();
    ThreadedDecoder::Factories gated = saved;
    gated.sorenson = GatedVideoDecoder::make;
    ThreadedDecoder::setFactories(gated);
    struct Case {
        const char* name;
        int shutMs; // how long decoding is held back; -1: for good
        bool endLater; // the server ends the stream once it was settled
        bool settled;
    } cases[] = {
        { "caught up", 0, false, true },
        { "behind with a picture due", 150, false, true },
        { "ended after it caught up", 0, true, true },
        { "stalled", -1, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_gate.set(c.shutMs == 0);
        g_gate.toldEnd = false;
        stream = std::make_unique<RecordingStream>();
        queue(9, 0, { 0x12, 0, 0 });
        queue(9, 100, { 0x22, 0, 0 });
        start();
        ASSERT_NE(dynamic_cast<ThreadedDecoder*>(stream->decoder()), nullptr);
        stream->startFeeder();
        std::thread opener;
        if (c.shutMs > 0)
            opener = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.shutMs));
                g_gate.set(true);
            });
        const auto budget = c.settled ? std::chrono::milliseconds(20000) : std::chrono::milliseconds(200);
        EXPECT_EQ(stream->settleDecoding(Clock::now() + budget), c.settled);
        // The picture due is there at once, or none is (a stalled decode).
        DecodedFrame frame;
        EXPECT_EQ(stream->decoder()->getFrame(0, frame, false), c.settled);
        if (c.settled) {
            EXPECT_EQ(frame.time, 0);
            stream->decoder()->releaseFrame(frame);
        }
        if (c.endLater) {
            stream->setEndReachedByServer(true);
            EXPECT_TRUE(stream->settleDecoding(Clock::now() + budget));
            std::lock_guard<std::mutex> hold(g_gate.lock);
            EXPECT_TRUE(g_gate.toldEnd);
        }
        g_gate.set(true);
        if (opener.joinable())
            opener.join();
        stream->stopFeeder();
        stream.reset();
    }
    ThreadedDecoder::setFactories(saved);
}

// The intake's wait: it ends as soon as the media due is in; with the
// connection caught up it ends once the server has sent nothing more for
// the quiet time, however long the budget, and at once while that same
// quiet goes on; with bytes still coming and never the media due, it
// gives up at its deadline.
TEST(NetStreamIntakeWaitTest, TheWaitEndsWithTheMediaDueOrAQuietServerWithinItsTime)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    constexpr milliseconds kQuiet { 40 };
    struct Case {
        const char* name;
        // The look at which the media due is in (-1: never), and the
        // connection's answer at each look.
        int dueAt;
        std::function<uint64_t(int)> caughtUp;
        uint64_t quietWait;
        milliseconds budget;
        bool settled;
        uint64_t quietAfter;
        bool waitedTheQuiet;
    } cases[] = {
        { "intake behind, then the media due comes", 30, [](int) { return uint64_t(0); }, 0,
            milliseconds(3600000), true, 0, false },
        { "caught up, the server sends nothing more", -1, [](int) { return uint64_t(7); }, 0,
            milliseconds(3600000), true, 7, true },
        { "caught up, after a read the server stalls", -1,
            [](int look) { return look < 20 ? uint64_t(look % 2 ? 3 : 0) : uint64_t(5); }, 0,
            milliseconds(3600000), true, 5, true },
        { "the same quiet as the last call's", -1, [](int) { return uint64_t(7); }, 7, milliseconds(3600000),
            true, 7, false },
        { "bytes keep coming, never the media due", -1, [](int look) { return uint64_t(2 * look + 1); }, 0,
            milliseconds(150), false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int looks = 0;
        uint64_t quietWait = c.quietWait;
        const auto start = Clock::now();
        const bool settled = NetConnectionIO::waitForPeer(
            start + c.budget, kQuiet, [&] { return c.dueAt >= 0 && looks >= c.dueAt; },
            [&] { return c.caughtUp(looks++); }, quietWait);
        const auto waited = Clock::now() - start;
        EXPECT_EQ(settled, c.settled);
        EXPECT_EQ(quietWait, c.quietAfter);
        if (c.dueAt >= 0) {
            EXPECT_EQ(looks, c.dueAt);
        }
        if (c.waitedTheQuiet) {
            EXPECT_GE(waited, kQuiet);
        }
        if (!c.settled) {
            EXPECT_GE(waited, c.budget);
        }
        if (c.quietWait != 0) {
            EXPECT_EQ(looks, 1);
        }
    }
}

} // namespace
