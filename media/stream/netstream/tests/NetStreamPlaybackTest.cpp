// media/stream/netstream/tests/NetStreamPlaybackTest.cpp: the stream's
// buffer-time change and rebuffer times, its step inside the buffer, what
// it reads of its codecs and how it meets a codec change, the playhead and
// the sound channel's pull, the stream playout of a stream without a
// buffer time.
#include "media/sound/CSoundChannel.h"
#include "media/sound/SoundDecoder.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMixHooks.h"
#include "media/sound/StreamAudioPlayer.h"
#include "media/stream/decode/StreamAudioDecoder.h"
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace netstreamplaybacktest {

using streamtests::message;

const std::initializer_list<uint8_t> kAvcHeader { 0x17, 0, 0, 0, 0, 1, 0x64 };
const std::initializer_list<uint8_t> kOtherAvcHeader { 0x17, 0, 0, 0, 0, 1, 0x4D };
const std::initializer_list<uint8_t> kAvcKey { 0x17, 1, 0, 0, 0, 0xAA };
const std::initializer_list<uint8_t> kAvcInter { 0x27, 1, 0, 0, 0, 0xBB };
const std::initializer_list<uint8_t> kAacRaw { 0xAF, 1, 0x21 };

// What the test decoder answers and was asked.
struct Script {
    bool hardware = false;
    bool reconfigures = false;
    int reconfigureCalls = 0;
    // Sound formats taken besides the usual ones.
    std::vector<int32_t> moreAudio;
    std::vector<int32_t> queueLimits;
    int32_t playhead = 0;
    int32_t mediaTime = 0;
    int32_t lastBytesWanted = -1;
    // The type and time of each sample the decoder took.
    std::vector<std::pair<int32_t, int32_t>> pushed;
    // Its pauses and stops, in order.
    std::vector<std::string> calls;
};

class ScriptedDecoder final : public MediaDecoder {
public:
    explicit ScriptedDecoder(Script& script)
        : m_script(script)
    {
    }
    bool getCapabilities(VideoOutputHost*, DecoderCapabilities& caps) override
    {
        for (int32_t v : { 7, 4, kNoCodec })
            caps.addVideo(v);
        for (int32_t a : { kFormatAac, 0x20, kNoCodec })
            caps.addAudio(a);
        for (int32_t a : m_script.moreAudio)
            caps.addAudio(a);
        if (m_script.hardware)
            caps.flags |= DecoderCapabilities::kTakesMediaDirectly;
        return true;
    }
    bool configure(CodecRecord&, AudioFormatRecord&) override { return true; }
    bool reconfigure(CodecRecord&, AudioFormatRecord&) override
    {
        ++m_script.reconfigureCalls;
        return m_script.reconfigures;
    }
    bool push(MediaSample* sample, bool) override
    {
        m_script.pushed.push_back({ sample->type, sample->time });
        sample->release();
        return true;
    }
    void setQueueLimit(int32_t ms) override { m_script.queueLimits.push_back(ms); }
    void pause(int32_t, int32_t) override { m_script.calls.push_back("pause"); }
    bool stop(bool) override
    {
        m_script.calls.push_back("stop");
        return true;
    }
    int32_t getPlayheadTime(int32_t, int32_t) override { return m_script.playhead; }
    bool readAudio(AudioReadRequest& request) override
    {
        m_script.lastBytesWanted = request.bytesWanted;
        request.bytesDelivered = request.bytesWanted;
        request.mediaTime = m_script.mediaTime;
        return true;
    }

private:
    Script& m_script;
};

Script* g_script = nullptr;

class RecordingStream final : public NetStream {
public:
    explicit RecordingStream(NetConnection* connection = nullptr)
        : NetStream(nullptr, connection, nullptr)
    {
    }
    bool notifyStatus(const char* code, const char*, const char*, const char*, const ScriptAtom*, bool,
        const char* const*, const ScriptAtom*) override
    {
        codes.push_back(code);
        return false;
    }
    std::vector<std::string> codes;
};

uint32_t zeroClock(void*)
{
    return 0;
}

class NetStreamPlaybackTest : public ::testing::Test {
protected:
    NetStreamPlaybackTest()
    {
        g_script = &script;
        NetStreamDecoderFactory factory;
        factory.hardware
            = [](NetStream*, View*, int32_t) -> MediaDecoder* { return new ScriptedDecoder(*g_script); };
        factory.wrapper = [](NetStream*) -> MediaDecoder* { return new ScriptedDecoder(*g_script); };
        factory.clock = [](NetStream*) { return 5000; };
        setNetStreamDecoderFactory(factory);
    }
    ~NetStreamPlaybackTest() override
    {
        stream.reset();
        setNetStreamDecoderFactory({});
    }
    void queue(uint8_t type, uint32_t time, std::initializer_list<uint8_t> payload)
    {
        stream->playBuffer().push(message(type, time, payload));
    }
    void start()
    {
        stream->requestDecoderStart();
        stream->startDecoding();
    }

    Script script;
    std::unique_ptr<RecordingStream> stream = std::make_unique<RecordingStream>();
};

TEST_F(NetStreamPlaybackTest, TheDecodersQueueLimitFollowsTheBufferTime)
{
    struct Case {
        uint32_t bufferTime;
        int32_t limit;
    } cases[] = { { 0, 0 }, { 100, 2000 }, { 200, 2000 }, { 349, 2000 }, { 350, 100 }, { 400, 100 },
        { 1000, 650 }, { 2000, 1650 }, { 2349, 1999 }, { 2350, 2000 }, { 3000, 2000 } };
    for (const Case& c : cases)
        EXPECT_EQ(NetStream::decoderQueueLimit(c.bufferTime), c.limit) << c.bufferTime;

    // The decoder hears of a change, and of nothing when the time stays.
    queue(8, 0, kAacRaw);
    start();
    ASSERT_NE(stream->decoder(), nullptr);
    stream->setBufferTime(1000);
    stream->setBufferTime(1000);
    EXPECT_EQ(script.queueLimits, (std::vector<int32_t> { 650 }));
    EXPECT_EQ(stream->codecs().queueLimitMs, 650);
}

TEST_F(NetStreamPlaybackTest, ZeroBufferTimeMovesEverythingQueuedIntoTheDirectQueueInOrder)
{
    stream->setBufferTime(2000);
    queue(9, 0, kAvcKey);
    queue(8, 0, kAacRaw);
    queue(18, 5, { 2, 0, 1, 'x' });
    queue(9, 40, kAvcInter);
    queue(8, 23, kAacRaw);
    queue(18, 30, { 2, 0, 1, 'y' });
    stream->setBufferTime(0);
    EXPECT_FALSE(stream->playBuffer().hasMedia());
    EXPECT_FALSE(stream->playBuffer().hasQueued(NetStreamBuffer::kOther));
    EXPECT_TRUE(stream->queues().isDirectActive());
    EXPECT_TRUE(stream->timeFrozen());
    auto times = [&](int kind) {
        std::vector<uint32_t> out;
        for (const auto& m : stream->queues().takeDirect(kind))
            out.push_back(m->timestamp());
        return out;
    };
    EXPECT_EQ(times(NetStreamBuffer::kVideo), (std::vector<uint32_t> { 0, 40 }));
    EXPECT_EQ(times(NetStreamBuffer::kAudio), (std::vector<uint32_t> { 0, 23 }));
    EXPECT_EQ(times(NetStreamBuffer::kOther), (std::vector<uint32_t> { 5, 30 }));
}

// What the play buffer took in before the stream began to wait for its
// source to restart goes over whole when the buffer time becomes 0. What
// arrives while the stream waits is released until play started again or
// a flush ended the wait.
TEST_F(NetStreamPlaybackTest, ZeroBufferTimeKeepsWhatWasQueuedWhileArrivalsWaitForTheRestart)
{
    stream->setBufferTime(2000);
    queue(9, 0, kAvcKey);
    queue(8, 0, kAacRaw);
    stream->setResumeAfterFlush(true);
    stream->setBufferTime(0);
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kVideo), 1u);
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kAudio), 1u);

    // The switch's own flush ended the wait; a seek starts another.
    stream->setResumeAfterFlush(true);
    stream->directMessage(message(9, 40, kAvcInter));
    stream->directAudioMessage(message(8, 23, kAacRaw));
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kVideo), 1u);
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kAudio), 1u);
    stream->queues().setDirectStarted(true);
    stream->directMessage(message(9, 80, kAvcInter));
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kVideo), 2u);
    stream->queues().setDirectStarted(false);
    stream->playBuffer().flush(false, false);
    stream->directAudioMessage(message(8, 46, kAacRaw));
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kAudio), 2u);
}

int32_t g_clockMs = 0;

// A server's stream begin on a stream without a buffer time: what the
// direct queue held before it goes, and the queue goes on taking what
// comes after it, the sound of an audio-only stream too (it enters only
// an active queue). Every accepted arrival, sound as well, restarts the
// queue's quiet time, by which an audio-only stream with little queued
// waits a moment before it starts.
TEST_F(NetStreamPlaybackTest, AStreamBeginEmptiesTheDirectQueueAndItKeepsTakingSound)
{
    NetStreamDecoderFactory factory = netStreamDecoderFactory();
    factory.clock = [](NetStream*) { return g_clockMs; };
    setNetStreamDecoderFactory(factory);
    g_clockMs = 5000;
    stream->setBufferTime(2000);
    stream->setBufferTime(0);
    ASSERT_TRUE(stream->queues().isDirectActive());
    for (uint32_t at : { 0u, 23u, 46u })
        stream->takeMediaMessage(message(8, at, kAacRaw));
    stream->takeMediaMessage(message(9, 0, kAvcKey));

    // The begin, and the first sound of the stream's new start.
    g_clockMs = 6000;
    stream->controlEvent(0);
    stream->takeMediaMessage(message(8, 0, kAacRaw));
    stream->takeStreamEvents();
    EXPECT_TRUE(stream->hasStarted());
    EXPECT_TRUE(stream->queues().isDirectActive());
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kVideo), 0u);
    ASSERT_EQ(stream->queues().direct.count(NetStreamBuffer::kAudio), 1u);
    EXPECT_EQ(stream->queues().direct.peek(NetStreamBuffer::kAudio)->timestamp(), 0u);

    // More sound goes in; a little of it waits for more or for 250 ms
    // without any.
    g_clockMs = 6100;
    stream->takeMediaMessage(message(8, 23, kAacRaw));
    EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kAudio), 2u);
    EXPECT_EQ(stream->queues().direct.sinceLastInsert(6300), 200);
    EXPECT_EQ(stream->mayStartPlayback(), 0);
    g_clockMs = 6349;
    EXPECT_EQ(stream->mayStartPlayback(), 0);
    g_clockMs = 6350;
    EXPECT_EQ(stream->mayStartPlayback(), 1);
    // Enough of it starts at once.
    stream->takeMediaMessage(message(8, 69, kAacRaw));
    EXPECT_EQ(stream->mayStartPlayback(), 1);
}

// Without a buffer time the stream plays from its direct queue: its
// codecs come from there, and the feeder takes each message as it falls
// due by the stream's time, its sound a little ahead; of the pictures due
// at once the disposable ones behind a later due picture are late and go.
TEST_F(NetStreamPlaybackTest, WithoutABufferTimeTheFeederTakesTheDirectQueuesMessagesAsTheyFallDue)
{
    const std::initializer_list<uint8_t> key { 0x14, 0, 0 }, inter { 0x24, 0, 0 }, disposable { 0x34, 0, 0 },
        sound { 0x2F, 0xFF, 0xFB };
    for (uint32_t at : { 0u, 40u, 80u, 120u, 500u })
        stream->directMessage(message(9, at, at == 0 || at == 500 ? key : at == 120 ? inter : disposable));
    for (uint32_t at : { 0u, 200u, 600u })
        stream->directAudioMessage(message(8, at, sound));
    ASSERT_TRUE(stream->queues().isDirectActive());
    start();
    ASSERT_NE(stream->decoder(), nullptr);
    EXPECT_EQ(stream->codecs().videoCodec, 4);
    EXPECT_EQ(stream->codecs().audioCodec, 0x20);
    struct Step {
        int32_t time;
        std::vector<std::pair<int32_t, int32_t>> fed;
    } steps[] = {
        { -1, { { kSampleVideo, 0 }, { kSampleAudio, 0 }, { kSampleAudio, 200 } } },
        { 130, { { kSampleVideo, 120 } } },
        { 400, { { kSampleAudio, 600 } } },
        { 499, {} },
        { 500, { { kSampleVideo, 500 } } },
    };
    for (const Step& step : steps) {
        script.pushed.clear();
        if (step.time >= 0)
            stream->freezeTime(step.time);
        stream->feederPass();
        EXPECT_EQ(script.pushed, step.fed) << "at " << step.time;
    }
    EXPECT_EQ(stream->queues().directLength(), 0u);
}

// A close keeps the decoders, stopped, for the last picture of a display
// that shows the stream from a display tree; forced, or with no display
// standing to show it, they go.
TEST_F(NetStreamPlaybackTest, ACloseKeepsTheStoppedDecodersOnlyForAShownLastPicture)
{
    const struct {
        bool attached;
        bool inTree;
        bool force;
        bool keeps;
    } cases[] = { { true, true, false, true }, { true, true, true, false }, { true, false, false, false },
        { false, false, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attached << c.inTree << c.force);
        stream = std::make_unique<RecordingStream>();
        script.calls.clear();
        queue(9, 0, { 0x14, 0, 0 });
        start();
        ASSERT_NE(stream->decoder(), nullptr);
        stream->startFeeder();
        stream->setDisplayAttached(c.attached, c.inTree);
        // A picture the decoders gave back waits in the host's pool.
        ASSERT_NE(stream->videoHost(), nullptr);
        stream->videoHost()->recyclePlanarImage(stream->videoHost()->acquirePlanarImage());
        ASSERT_EQ(stream->videoHost()->pooled(), 1u);
        stream->close(c.force);
        EXPECT_FALSE(stream->feederRunning());
        EXPECT_EQ(stream->decoder() != nullptr, c.keeps);
        EXPECT_EQ(stream->keepsPicture(), c.keeps);
        if (c.keeps) {
            EXPECT_EQ(stream->videoHost()->pooled(), 0u) << "the pool goes, the shown picture stays";
        }
        const std::vector<std::string> stopped { "pause", "stop" };
        EXPECT_EQ(script.calls, c.keeps ? stopped : std::vector<std::string>());
        EXPECT_FALSE(stream->update()) << "nothing more is shown";
    }
}

TEST_F(NetStreamPlaybackTest, RunningDryRaisesTheBufferTimeTo5000ThenTo10000)
{
    stream->setBufferTime(1000);
    for (uint32_t expected : { 5000u, 10000u }) {
        stream->playBuffer().startIfReady();
        stream->playBuffer().enterBuffering();
        EXPECT_EQ(stream->bufferTime(), expected);
        EXPECT_TRUE(stream->playBuffer().isBuffering());
    }
    EXPECT_EQ(stream->rebufferCount(), 2);
}

TEST_F(NetStreamPlaybackTest, StepsInsideTheBuffer)
{
    NetConnection connection(zeroClock, nullptr);
    connection.setCapabilities(0x40);
    stream = std::make_unique<RecordingStream>(&connection);
    stream->setInBufferSeek(true);
    stream->setBufferTime(3000);
    ASSERT_TRUE(stream->inBufferSeekActive());
    // A stream without video steps through its sound.
    stream->playBuffer().keepPlayed(*message(8, 0, kAacRaw));
    stream->playBuffer().keepPlayed(*message(8, 40, kAacRaw));

    // Two kept messages cannot serve three frames back: only the feeder
    // starts.
    stream->stepInBuffer(-3, nullptr);
    EXPECT_EQ(stream->stepTarget(), -1);
    EXPECT_FALSE(stream->seekPending());
    EXPECT_TRUE(stream->feederRunning());

    stream->playBuffer().push(message(8, 80, kAacRaw));
    stream->setTime(0.04);
    stream->stepInBuffer(1, nullptr);
    EXPECT_EQ(stream->stepTarget(), 80);
    EXPECT_TRUE(stream->seekPending());
    EXPECT_EQ(stream->frozenTimeMs(), 80);
    stream->playBuffer().postNotifications();
    EXPECT_EQ(stream->codes, (std::vector<std::string> { "NetStream.Step.Notify", "NetStream.Play.Start" }));
    stream->stopFeeder();
    stream.reset();
}

// A server's data messages travel with the stream's media: into the play
// buffer with a buffer time, into the direct queue without one, and the
// data step reads them from there.
TEST_F(NetStreamPlaybackTest, AServersDataMessagesWaitWithTheStreamsMedia)
{
    for (uint32_t bufferTime : { 1000u, 0u }) {
        SCOPED_TRACE(bufferTime);
        NetConnection connection(zeroClock, nullptr);
        stream = std::make_unique<RecordingStream>(&connection);
        stream->setBufferTime(bufferTime);
        auto* data = new MediaMessageBuffer(0);
        data->setType(18);
        data->setTimestamp(40);
        stream->takeData(data);
        EXPECT_EQ(stream->playBuffer().hasQueued(NetStreamBuffer::kOther), bufferTime != 0);
        EXPECT_EQ(stream->queues().direct.count(NetStreamBuffer::kOther), bufferTime == 0 ? 1u : 0u);
        ASSERT_NE(stream->peekQueue(NetStreamBuffer::kOther), nullptr);
        EXPECT_EQ(stream->peekQueue(NetStreamBuffer::kOther)->timestamp(), 40u);
        std::unique_ptr<MediaMessageBuffer> taken(stream->popQueue(NetStreamBuffer::kOther));
        EXPECT_NE(taken, nullptr);
        EXPECT_EQ(stream->peekQueue(NetStreamBuffer::kOther), nullptr);
        stream.reset();
    }
}

// What a stream plays is kept for a seek back only while it seeks in its
// buffer: a buffer time, the server's leave and the stream's setting.
TEST_F(NetStreamPlaybackTest, PlayedDataIsKeptOnlyForAStreamThatSeeksInItsBuffer)
{
    struct Case {
        uint32_t capabilities;
        bool inBufferSeek;
        uint32_t bufferTime;
        size_t kept;
    } cases[]
        = { { 0x40, true, 3000, 1 }, { 0x40, false, 3000, 0 }, { 0, true, 3000, 0 }, { 0x40, true, 0, 0 } };
    for (const Case& c : cases) {
        NetConnection connection(zeroClock, nullptr);
        connection.setCapabilities(c.capabilities);
        stream = std::make_unique<RecordingStream>(&connection);
        stream->setInBufferSeek(c.inBufferSeek);
        stream->setBufferTime(c.bufferTime);
        auto* data = new MediaMessageBuffer(0);
        data->setType(18);
        EXPECT_EQ(stream->processDataMessage(data), 1);
        EXPECT_EQ(stream->playBuffer().keptCount(NetStreamBuffer::kOther), c.kept)
            << c.capabilities << " " << c.inBufferSeek << " " << c.bufferTime;
        stream.reset();
    }
}

// A recorded stream that played to its end and is seeked back into what
// it kept: the server has nothing more to send, so once it said so
// (stream end or stream dry, even right after a stream begin) the buffer
// plays what it holds from the point at once; without that word it waits
// for a full buffer. Either way the seek asks for its Seek.Notify and
// Play.Start, and its sound starts at the point.
TEST_F(NetStreamPlaybackTest, ASeekBackAfterTheServersEndPlaysWhatTheBufferKept)
{
    NetConnection connection(zeroClock, nullptr);
    connection.setCapabilities(0x40);
    struct Case {
        std::vector<int> events;
        bool waits;
    } cases[] = { { {}, true }, { { 1 }, false }, { { 2 }, false }, { { 0, 1 }, false } };
    for (const Case& c : cases) {
        std::string name;
        for (int event : c.events)
            name += " " + std::to_string(event);
        SCOPED_TRACE("events" + name);
        stream = std::make_unique<RecordingStream>(&connection);
        stream->setInBufferSeek(true);
        stream->setBufferTime(2000);
        stream->playBuffer().setRecorded(true);
        for (int event : c.events)
            stream->controlEvent(event);
        stream->takeStreamEvents();
        for (uint32_t t = 0; t < 1000; t += 40)
            stream->playBuffer().keepPlayed(*message(8, t, kAacRaw));
        for (uint32_t t = 1000; t <= 1200; t += 40)
            queue(8, t, kAacRaw);
        stream->setTime(1.0);
        stream->codes.clear();

        ASSERT_TRUE(stream->trySeekInBuffer(400, false));
        EXPECT_TRUE(stream->seekPending());
        EXPECT_TRUE(stream->timeFrozen());
        EXPECT_EQ(stream->playBuffer().isBuffering(), c.waits);
        ASSERT_NE(stream->playBuffer().peek(NetStreamBuffer::kAudio), nullptr);
        EXPECT_EQ(stream->playBuffer().peek(NetStreamBuffer::kAudio)->timestamp(), 400u);
        stream->playBuffer().postNotifications();
        // Started again, the buffer reports full; the end's word itself
        // asked for a Buffer.Flush.
        std::vector<std::string> expected { "NetStream.Seek.Notify", "NetStream.Play.Start" };
        if (!c.waits)
            expected.insert(expected.end(), { "NetStream.Buffer.Full", "NetStream.Buffer.Flush" });
        EXPECT_EQ(stream->codes, expected);
        stream.reset();
    }
}

TEST_F(NetStreamPlaybackTest, TheSoundFormatFromTheHeadOfTheQueues)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, bool>> audio; // time, empty
        bool video;
        int32_t format;
        size_t markers;
    } cases[] = {
        { "audio 200 ms after video", { { 200, false } }, true, 0xAF, 1 },
        { "audio 300 ms after video", { { 300, false } }, true, kNoCodec, 0 },
        { "audio with video", { { 0, false } }, true, 0xAF, 0 },
        { "only empty audio", { { 0, true }, { 20, true } }, false, 47, 0 },
        { "empty audio skipped", { { 0, true }, { 100, false } }, true, 0xAF, 0 },
        { "no audio", {}, true, kNoCodec, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream = std::make_unique<RecordingStream>();
        if (c.video)
            queue(9, 0, kAvcKey);
        for (auto [time, empty] : c.audio)
            if (empty)
                queue(8, time, {});
            else
                queue(8, time, kAacRaw);
        EXPECT_EQ(stream->probeSoundFormat(), c.format);
        EXPECT_EQ(stream->pendingCount(), c.markers);
        if (c.markers) {
            EXPECT_EQ(stream->pendingSamples()[0]->type, kSampleEmpty);
            EXPECT_EQ(stream->pendingSamples()[0]->time, 0);
        }
    }
}

TEST_F(NetStreamPlaybackTest, EarlyDataGoesOutBeforeTheCodecsAreRead)
{
    struct Case {
        uint32_t time;
        bool taken;
    } cases[] = { { 0, true }, { 5, true }, { 9, true }, { 10, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        stream = std::make_unique<RecordingStream>();
        stream->setStartedMarks(true, false);
        stream->setBufferTime(1000);
        queue(18, c.time, { 2, 0, 1, 'x' });
        queue(9, 20, kAvcKey);
        queue(8, 20, kAacRaw);
        stream->readCodecsFromQueues();
        EXPECT_EQ(stream->peekQueue(NetStreamBuffer::kOther) == nullptr, c.taken);
    }
    EXPECT_EQ(stream->codecs().videoCodec, 7);
    EXPECT_EQ(stream->codecs().audioCodec, kFormatAac);
    EXPECT_EQ(stream->detectedSoundFormat(), 0xAF);
    EXPECT_EQ(stream->codecs().queueLimitMs, 650);
}

TEST_F(NetStreamPlaybackTest, ACodecChangeReconfiguresOrRestarts)
{
    queue(9, 0, kAvcHeader);
    queue(9, 0, kAvcKey);
    start();
    stream->thawTime();
    stream->freezeTime(0);
    stream->feederPass();
    ASSERT_EQ(stream->detectedVideoCodec(), 7);
    // The same header again is fed on as it is.
    auto same = message(9, 40, kAvcHeader);
    MediaMessageBuffer* const pair[2] = { nullptr, same.get() };
    EXPECT_EQ(stream->handleCodecChange(pair, 1), 0);
    EXPECT_EQ(script.reconfigureCalls, 0);

    // A new configuration the decoder cannot take restarts the stream.
    auto other = message(9, 80, kOtherAvcHeader);
    MediaMessageBuffer* const changed[2] = { nullptr, other.get() };
    EXPECT_EQ(stream->handleCodecChange(changed, 1), 1);
    EXPECT_EQ(script.reconfigureCalls, 1);
    EXPECT_TRUE(stream->restartRequested());
    // After the restart that header is the one in force, not a change
    // again (which would restart the stream for ever).
    EXPECT_EQ(stream->handleCodecChange(changed, 1), 0);

    // One it takes is fed on behind a change marker.
    stream = std::make_unique<RecordingStream>();
    script.reconfigures = true;
    queue(9, 0, kAvcKey);
    queue(8, 0, kAacRaw);
    start();
    auto vp6 = message(9, 40, { 0x14, 0, 0 });
    MediaMessageBuffer* const codec[2] = { nullptr, vp6.get() };
    EXPECT_EQ(stream->handleCodecChange(codec, 1), 0);
    EXPECT_EQ(stream->detectedVideoCodec(), 4);
    EXPECT_FALSE(stream->restartRequested());
}

TEST_F(NetStreamPlaybackTest, ThePlayhead)
{
    // Without sound the time is the last picture shown.
    stream->setLastShownFrameTime(1234);
    EXPECT_EQ(stream->currentTimeMs(), 1234);

    // A decoder that keeps the clock: -1 asks for the newest time taken
    // out, -2 for the stream's own.
    script.hardware = true;
    stream->setDecodeOptions(NetStream::kPreferHardware);
    queue(9, 0, kAvcKey);
    start();
    ASSERT_EQ(stream->decodingMode(), kModeHardware);
    stream->setTime(1.5);
    stream->setLastTaken(1900, 2100);
    struct Case {
        int32_t reported;
        int32_t expected;
    } cases[] = { { -1, 2100 }, { -2, 1500 } };
    for (const Case& c : cases) {
        script.playhead = c.reported;
        EXPECT_EQ(stream->currentTimeMs(), c.expected) << c.reported;
    }
}

TEST_F(NetStreamPlaybackTest, TheSoundChannelsPullKeepsTheClockInStep)
{
    queue(8, 0, kAacRaw);
    start();
    stream->thawTime();
    CSoundChannel channel;
    // 44.1 kHz, 16-bit stereo: four bytes a frame, samples counted as they
    // are.
    stream->playBuffer().setSoundChannel(&channel, 0x0F);
    uint8_t pcm[4096];

    struct Case {
        int32_t mediaTime;
        int32_t offset;
    } cases[] = { { 1051, 51 }, { 1050, 0 }, { 949, -51 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaTime);
        stream->playBuffer().setClockOffsetMs(0);
        stream->playBuffer().setDeliveredSamples(44100);
        script.mediaTime = c.mediaTime;
        EXPECT_EQ(stream->readAudioForChannel(pcm, 0), 0);
        EXPECT_EQ(stream->readAudioForChannel(pcm, 1), 1);
        EXPECT_EQ(stream->playBuffer().clockOffsetMs(), c.offset);
    }

    // An hour of samples wraps the count; the offset carries the hour.
    stream->playBuffer().startClock(0);
    stream->playBuffer().setDeliveredSamples(158760000 - 10);
    channel.playedSamples = 158760000 - 10;
    script.mediaTime = 3600000;
    const int32_t before = stream->playBuffer().playbackTime();
    EXPECT_EQ(stream->readAudioForChannel(pcm, 100), 100);
    EXPECT_EQ(stream->playBuffer().deliveredSamples(), 90);
    EXPECT_EQ(channel.playedSamples, -10);
    EXPECT_EQ(stream->playBuffer().clockOffsetMs(), 3600000);
    EXPECT_EQ(stream->playBuffer().playbackTime() - before, 2);
    stream->playBuffer().setSoundChannel(nullptr, 0);
}

TEST_F(NetStreamPlaybackTest, TheSoundChannelDecoderAsksTheStream)
{
    // No decoder: nothing, which the channel takes as an underrun.
    StreamAudioDecoder idle(stream.get());
    uint8_t pcm[64];
    EXPECT_EQ(idle.decode(pcm, 16), 0);

    queue(8, 0, kAacRaw);
    start();
    stream->thawTime();
    StreamAudioDecoder decoder(stream.get());
    EXPECT_EQ(decoder.decode(pcm, -5), 0);
    EXPECT_EQ(script.lastBytesWanted, 0);
    // AAC's byte says 16-bit stereo: four bytes a frame.
    EXPECT_EQ(decoder.decode(pcm, 16), 16);
    EXPECT_EQ(script.lastBytesWanted, 64);
    stream->setPaused(true);
    EXPECT_EQ(decoder.decode(pcm, 16), 0);
}

// An output of the stream playout that keeps what it is given until the
// test plays it.
class HeldOutput final : public StreamAudioOutput {
public:
    explicit HeldOutput(StreamAudioPlayer& player)
        : m_player(player)
    {
    }
    bool open() override { return true; }
    void stop() override
    {
        while (!pending.empty())
            playOne();
    }
    void close() override { stop(); }
    void pause() override { paused = true; }
    void resume() override { paused = false; }
    bool isPaused() const override { return paused; }
    void enqueue(AudioBufferNode* node) override { pending.push_back(node); }
    void playOne()
    {
        AudioBufferNode* node = pending.front();
        pending.erase(pending.begin());
        m_player.bufferPlayed(node);
    }

    bool paused = false;
    std::vector<AudioBufferNode*> pending;

private:
    StreamAudioPlayer& m_player;
};

std::unique_ptr<StreamAudioOutput> makeHeldOutput(StreamAudioPlayer& player)
{
    return std::make_unique<HeldOutput>(player);
}

int32_t g_playoutClock = 0;

// 100 ms of 16-bit mono PCM at 22050 Hz.
std::shared_ptr<MediaMessageBuffer> pcmSound(uint32_t time)
{
    auto buffer = std::make_shared<MediaMessageBuffer>(uint32_t(1 + 2205 * 2));
    buffer->setType(8);
    buffer->setTimestamp(time);
    std::vector<uint8_t> bytes(1 + 2205 * 2, 0);
    bytes[0] = 0x3A;
    for (size_t i = 1; i < bytes.size(); i += 2)
        bytes[i + 1] = uint8_t(i % 64);
    buffer->append(bytes.data(), uint32_t(bytes.size()));
    buffer->setSizeField(uint32_t(bytes.size()));
    return buffer;
}

class NetStreamPlayoutTest : public NetStreamPlaybackTest {
protected:
    NetStreamPlayoutTest()
    {
        setStreamOutputFactory(makeHeldOutput);
        script.moreAudio = { 0x30 };
    }
    ~NetStreamPlayoutTest() override
    {
        stream.reset();
        setStreamOutputFactory(nullptr);
    }
};

// Without a buffer time the stream's sound goes from the direct queue to
// the stream playout as it comes, not to the decoder, which still takes
// the pictures; the stream's time is the playout's played time while it
// plays, else the time of the last sound handed over, and the live delay
// counts what the playout holds.
TEST_F(NetStreamPlayoutTest, WithoutABufferTimeTheSoundPlaysThroughTheStreamPlayoutWhoseTimeIsTheStreams)
{
    stream->directMessage(message(9, 0, { 0x14, 0, 0 }));
    for (uint32_t at : { 0u, 100u })
        stream->directAudioMessage(pcmSound(at));
    start();
    stream->resetAudioPlayout();
    StreamAudioPlayer* playout = stream->streamPlayout();
    ASSERT_NE(playout, nullptr);
    playout->setClock([] { return g_playoutClock; });
    g_playoutClock = 1000;
    // Its sound starts with the stream's clock, once the time runs.
    stream->thawTime();
    stream->feederPass();
    EXPECT_EQ(script.pushed, (std::vector<std::pair<int32_t, int32_t>> { { kSampleVideo, 0 } }));
    EXPECT_EQ(stream->queues().directLength(), 0u);
    EXPECT_EQ(playout->queuedMs(), 200);
    EXPECT_EQ(stream->liveDelay(), 200u);
    EXPECT_EQ(stream->lastDeliveredAudioTime(), 100);

    stream->thawTime();
    auto& output = *static_cast<HeldOutput*>(playout->output());
    ASSERT_EQ(output.pending.size(), 2u);
    output.playOne();
    struct Case {
        int32_t clock;
        int32_t time;
    };
    for (const Case& c : { Case { 1000, 100 }, Case { 1040, 140 }, Case { 1090, 190 } }) {
        g_playoutClock = c.clock;
        EXPECT_EQ(stream->currentTimeMs(), c.time) << c.clock;
    }
    // Played out: the last sound handed over.
    output.stop();
    EXPECT_EQ(stream->currentTimeMs(), 100);
    EXPECT_EQ(stream->liveDelay(), 0u);
}

// The playout exists only while the direct queue is active (which the
// decode option word's forced buffer keeps off), and not on a host with no
// output for it; without one the decoder takes the sound.
TEST_F(NetStreamPlayoutTest, TheStreamPlayoutIsMadeOnlyWhereItCanSoundAStreamWithoutABufferTime)
{
    struct Case {
        const char* name;
        uint32_t bufferTime;
        uint32_t options;
        bool output;
        bool playout;
    } cases[] = {
        { "zero buffer", 0, 0, true, true },
        { "sound kept on the decoder", 0, NetStream::kNoAudioBypass, true, false },
        { "no streamed output", 0, 0, false, false },
        { "a buffer time", 2000, 0, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream = std::make_unique<RecordingStream>();
        script.pushed.clear();
        setStreamOutputFactory(c.output ? makeHeldOutput : nullptr);
        stream->setDecodeOptions(stream->decodeOptions() | c.options);
        stream->setBufferTime(2000);
        stream->setBufferTime(0);
        stream->resetAudioPlayout();
        stream->setBufferTime(c.bufferTime);
        stream->resetAudioPlayout();
        EXPECT_EQ(stream->streamPlayout() != nullptr, c.playout);
        // The option makes a buffer time of 0 one of 1 ms.
        if (!stream->queues().isDirectActive())
            continue;
        stream->directAudioMessage(pcmSound(0));
        start();
        stream->feederPass();
        EXPECT_EQ(script.pushed.size(), c.playout ? 0u : 1u);
    }
}

// The AAC configurations the player's decoders were prepared with.
std::vector<std::vector<uint8_t>> g_configurations;

class ConfiguredAacDecoder final : public SoundDecoder {
public:
    bool applyConfiguration(const uint8_t* data, int32_t length) override
    {
        g_configurations.emplace_back(data, data + length);
        return true;
    }
    int32_t decode(uint8_t*, int32_t) override { return 0; }
};

// An AAC sequence header that goes through the stream playout is the one
// the stream keeps: the playout's decoder is prepared with it, and so is
// the decoder of a playout made after it went by.
TEST_F(NetStreamPlayoutTest, TheStreamKeepsTheAacHeaderForEveryPlayoutDecoder)
{
    const SoundMixHooks saved = soundMixHooks();
    SoundMixHooks hooks = saved;
    hooks.createDecoder = [](CorePlayer*, uint32_t shifted) -> std::unique_ptr<SoundDecoder> {
        if (shifted == soundformat::kCodecAac << 4)
            return std::make_unique<ConfiguredAacDecoder>();
        return nullptr;
    };
    setSoundMixHooks(hooks);
    g_configurations.clear();
    stream->setBufferTime(2000);
    stream->setBufferTime(0);
    stream->directAudioMessage(message(8, 0, { 0xAF, 0, 0x12, 0x10 }));
    stream->directAudioMessage(message(8, 0, kAacRaw));
    start();
    ASSERT_EQ(stream->codecs().audioCodec, kFormatAac);
    stream->resetAudioPlayout();
    stream->thawTime();
    stream->feederPass();
    const std::vector<std::vector<uint8_t>> header { { 0x12, 0x10 } };
    EXPECT_EQ(g_configurations, header);
    EXPECT_EQ(script.pushed.size(), 0u) << "the sound is the playout's";

    // A buffer time and back: a new playout, the header long gone by.
    stream->setBufferTime(2000);
    stream->resetAudioPlayout();
    EXPECT_EQ(stream->streamPlayout(), nullptr);
    stream->setBufferTime(0);
    stream->resetAudioPlayout();
    ASSERT_NE(stream->streamPlayout(), nullptr);
    stream->directAudioMessage(message(8, 23, kAacRaw));
    stream->thawTime();
    stream->feederPass();
    EXPECT_EQ(g_configurations, (std::vector<std::vector<uint8_t>> { { 0x12, 0x10 }, { 0x12, 0x10 } }));
    setSoundMixHooks(saved);
}

} // namespace netstreamplaybacktest
