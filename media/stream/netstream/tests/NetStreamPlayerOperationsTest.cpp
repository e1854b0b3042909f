// media/stream/netstream/tests/NetStreamPlayerOperationsTest.cpp: what the
// player's walks ask of one stream: giving the hardware up by hint, the
// suspension and its end, the output's resumption, the release of a
// software decoder for a new rendering (the queued video then starts at a
// keyframe), against a counting decoder.
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace netstreamplayeroperations {
namespace {

using streamtests::message;

struct DecoderCounts {
    int pauses = 0;
    int resumes = 0;
    int alive = 0;
};

class CountingDecoder final : public MediaDecoder {
public:
    explicit CountingDecoder(DecoderCounts& counts)
        : m_counts(counts)
    {
        ++m_counts.alive;
    }
    ~CountingDecoder() override { --m_counts.alive; }
    bool getCapabilities(VideoOutputHost*, DecoderCapabilities& caps) override
    {
        caps.addVideo(7);
        caps.addVideo(kNoCodec);
        caps.addAudio(kFormatAac);
        caps.addAudio(kNoCodec);
        caps.flags |= DecoderCapabilities::kTakesMediaDirectly;
        return true;
    }
    bool configure(CodecRecord&, AudioFormatRecord&) override { return true; }
    bool push(MediaSample* sample, bool) override
    {
        sample->release();
        return true;
    }
    void pause(int32_t, int32_t) override { ++m_counts.pauses; }
    bool resume() override
    {
        ++m_counts.resumes;
        return true;
    }

private:
    DecoderCounts& m_counts;
};

DecoderCounts* g_counts = nullptr;

const std::initializer_list<uint8_t> kAvcHeader { 0x17, 0, 0, 0, 0, 1, 0x64 };
const std::initializer_list<uint8_t> kAvcKey { 0x17, 1, 0, 0, 0, 0xAA };
const std::initializer_list<uint8_t> kAvcInter { 0x27, 1, 0, 0, 0, 0xBB };
const std::initializer_list<uint8_t> kAacRaw { 0xAF, 1, 0x21 };
const std::initializer_list<uint8_t> kAacHeader { 0xAF, 0, 0x12, 0x10 };

class NetStreamPlayerOperationsTest : public ::testing::Test {
protected:
    NetStreamPlayerOperationsTest()
    {
        g_counts = &counts;
        NetStreamDecoderFactory factory;
        // Preferring hardware gives the stream a hardware decoder; without
        // the preference it decodes in software through the wrapper.
        factory.hardware
            = [](NetStream*, View*, int32_t) -> MediaDecoder* { return new CountingDecoder(*g_counts); };
        factory.wrapper = [](NetStream*) -> MediaDecoder* { return new CountingDecoder(*g_counts); };
        factory.clock = [](NetStream*) { return 5000; };
        setNetStreamDecoderFactory(factory);
    }
    ~NetStreamPlayerOperationsTest() override
    {
        stream.reset();
        setNetStreamDecoderFactory({});
        g_counts = nullptr;
    }
    // A stream with options that decodes (its video, and AAC sound when
    // asked), its decoder made.
    void decoding(uint32_t options, bool withSound = false)
    {
        stream = std::make_unique<NetStream>(nullptr, nullptr, nullptr);
        stream->setDecodeOptions(options);
        if (withSound)
            stream->playBuffer().push(message(8, 0, kAacHeader));
        stream->playBuffer().push(message(9, 0, kAvcHeader));
        stream->playBuffer().push(message(9, 0, kAvcKey));
        stream->requestDecoderStart();
        stream->startDecoding();
        ASSERT_NE(stream->decoder(), nullptr);
    }

    DecoderCounts counts;
    std::unique_ptr<NetStream> stream;
};

TEST_F(NetStreamPlayerOperationsTest, AStreamGivesTheHardwareUpByHint)
{
    const uint32_t exclusive = NetStream::kExclusiveHardware | NetStream::kPreferHardware;
    struct Case {
        const char* name;
        uint32_t options;
        bool paused;
        int32_t hint;
        bool keepsDecoder;
    } cases[] = {
        { "not exclusive", NetStream::kPreferHardware, false, 0, true },
        { "playing, the player pauses all", exclusive, false, 0, false },
        { "playing, another took it", exclusive, false, 1, true },
        { "playing, hint 2", exclusive, false, 2, true },
        { "paused, another took it", exclusive, true, 1, false },
        { "paused, the player pauses all", exclusive, true, 0, false },
        { "paused, hint 2", exclusive, true, 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decoding(c.options);
        stream->setPaused(c.paused);
        stream->yieldHardwarePlayback(c.hint);
        EXPECT_EQ(stream->decoder() != nullptr, c.keepsDecoder);
        EXPECT_EQ(counts.alive, c.keepsDecoder ? 1 : 0) << "a released decoder is gone";
        // A stream that gave its decoder up plays on when its output resumes.
        stream->setPaused(false);
        stream->resumeOutput();
        EXPECT_EQ(stream->decoderStartPending(), !c.keepsDecoder);
        stream.reset();
    }
}

TEST_F(NetStreamPlayerOperationsTest, OutputResumesOnlyForAnExclusiveUnpausedStreamWithoutDecoder)
{
    struct Case {
        const char* name;
        uint32_t options;
        bool paused;
        bool restarts;
    } cases[] = {
        { "exclusive", NetStream::kExclusiveHardware, false, true },
        { "exclusive, paused", NetStream::kExclusiveHardware, true, false },
        { "not exclusive", 0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetStream idle(nullptr, nullptr, nullptr);
        idle.setDecodeOptions(c.options);
        idle.setPaused(c.paused);
        idle.resumeOutput();
        EXPECT_EQ(idle.decoderStartPending(), c.restarts);
    }
    // A stream with a decoder has nothing to resume.
    decoding(NetStream::kExclusiveHardware | NetStream::kPreferHardware);
    stream->resumeOutput();
    EXPECT_FALSE(stream->decoderStartPending());
}

TEST_F(NetStreamPlayerOperationsTest, SuspensionPausesTheDecoderOnceAndItsEndResumesIt)
{
    decoding(NetStream::kExclusiveHardware | NetStream::kPreferHardware);
    stream->suspend();
    stream->suspend();
    EXPECT_TRUE(stream->suspended());
    EXPECT_EQ(counts.pauses, 1);
    EXPECT_TRUE(stream->timeFrozen());
    stream->resumeFromSuspend();
    EXPECT_FALSE(stream->suspended());
    EXPECT_EQ(counts.resumes, 1);
    stream->resumeFromSuspend();
    EXPECT_EQ(counts.resumes, 1) << "nothing to resume any more";

    // Without the exclusive option, or paused, a stream is not suspended.
    for (const bool paused : { false, true }) {
        decoding(
            paused ? NetStream::kExclusiveHardware | NetStream::kPreferHardware : NetStream::kPreferHardware);
        stream->setPaused(paused);
        stream->suspend();
        EXPECT_FALSE(stream->suspended());
        EXPECT_EQ(counts.pauses, 1);
    }
}

TEST_F(NetStreamPlayerOperationsTest, ANewRenderingRestartsASoftwareDecoderAtTheNextKeyframe)
{
    // A hardware decoder stays.
    decoding(NetStream::kPreferHardware);
    ASSERT_EQ(stream->decodingMode(), kModeHardware);
    stream->reviewHardwareDecoding();
    EXPECT_NE(stream->decoder(), nullptr);

    // A software one goes, to be made again; the queued video skips to its
    // next keyframe, stamped with the audio's time.
    decoding(0, true);
    ASSERT_EQ(stream->decodingMode(), kModeSoftware);
    stream->playBuffer().push(message(9, 40, kAvcInter));
    stream->playBuffer().push(message(9, 80, kAvcInter));
    stream->playBuffer().push(message(9, 120, kAvcKey));
    stream->playBuffer().push(message(9, 160, kAvcInter));
    stream->playBuffer().push(message(8, 100, kAacRaw));
    // What decoding started with is not what this looks at.
    for (const int kind : { NetStreamBuffer::kVideo, NetStreamBuffer::kAudio })
        while (stream->playBuffer().peek(kind) && stream->playBuffer().peek(kind)->timestamp() < 40)
            stream->playBuffer().removeHead(kind);
    stream->reviewHardwareDecoding();
    EXPECT_EQ(stream->decoder(), nullptr);
    EXPECT_EQ(counts.alive, 0);
    EXPECT_TRUE(stream->decoderStartPending());
    MediaMessageBuffer* head = stream->playBuffer().peek(NetStreamBuffer::kVideo);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(NetStreamBuffer::isKeyframe(*head));
    EXPECT_EQ(head->timestamp(), 100u);
    EXPECT_EQ(stream->playBuffer().queuedCount(NetStreamBuffer::kVideo), 2u);

    // The display's rectangle is sent again.
    const int32_t rect[4] = { 1, 2, 3, 4 };
    stream->setDisplayRect(rect);
    stream->resetDisplayRect();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stream->displayRect()[i], 0);
}

} // namespace
} // namespace netstreamplayeroperations
