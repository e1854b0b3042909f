// media/stream/tests/StreamCloseTimingTest.cpp: a stream's close (the
// picture a displayed stream keeps, the settings it returns to), the
// queues' buffer times, the buffer length of each direction and the clock
// of outgoing timestamps.
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "media/stream/netstream/PublishClock.h"
#include "media/stream/tests/StreamFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// Drives streams built without a connection and checks the state they report, so no server peer
// takes part. The close tests give a stream state that differs from its defaults, close it and
// read back what stayed. The buffer tests set direction, buffer times and queue contents
// separately, since the reported buffer length depends on all three. The last test needs no
// stream: it feeds source times to a publish clock and checks the arithmetic.
class StreamCloseTimingTest : public StreamFixture {
protected:
    ::NetStream* newNative()
    {
        m_natives.push_back(std::make_unique<::NetStream>(player(), nullptr, nullptr));
        return m_natives.back().get();
    }
    // Owns the streams, so the raw pointers from newNative() stay valid for the whole test; growth
    // of the vector moves only the owning pointers.
    std::vector<std::unique_ptr<::NetStream>> m_natives;
};

TEST_F(StreamCloseTimingTest, ADisplayedStreamKeepsItsLastPictureUnlessTheCloseIsForced)
{
    ::NetStream* stream = newNative();
    stream->setDisplayAttached(true, true);
    stream->setDirection(::NetStream::kPlaying);
    stream->setDecodeOptions(0x01);
    stream->close();
    EXPECT_TRUE(stream->keepsPicture());
    // The decoders stayed for the picture.
    EXPECT_EQ(stream->decodeOptions(), 0x01u);
    // A forced close still takes effect on a stream that is already closed: it gives up the
    // picture the first close kept.
    stream->close(true);
    EXPECT_FALSE(stream->keepsPicture());
    EXPECT_EQ(stream->decodeOptions(), 0x80u);
    // Without a display, or with one outside the display tree, the
    // decoders go at once.
    for (bool attachedOutsideTree : { false, true }) {
        ::NetStream* other = newNative();
        if (attachedOutsideTree)
            other->setDisplayAttached(true, false);
        other->setDecodeOptions(0x01);
        other->close();
        EXPECT_FALSE(other->keepsPicture());
        EXPECT_EQ(other->decodeOptions(), 0x80u);
    }
}

TEST_F(StreamCloseTimingTest, CloseReturnsTheStreamToIdleWithItsDefaults)
{
    ::NetStream* stream = newNative();
    stream->setMaxPauseBufferTime(5000);
    stream->setBufferTime(3000);
    stream->setDirection(::NetStream::kPlaying);
    stream->setTime(7.5);
    stream->setPaused(true);
    stream->setAudioSampleAccess(true);
    stream->queues().writeLastVideoTime(7000);
    stream->setMetaDataCopy({ 2, 0, 1, 'x' });
    stream->setResourceName("clip");
    stream->close();
    EXPECT_EQ(stream->maxPauseBufferTime(), 600000u);
    // The buffer time is the one setting here that survives the close; the pause maximum goes from
    // 5000 back to 600000.
    EXPECT_EQ(stream->bufferTime(), 3000u);
    EXPECT_EQ(stream->direction(), ::NetStream::kIdle);
    EXPECT_EQ(stream->time(), 0);
    EXPECT_FALSE(stream->paused());
    EXPECT_FALSE(stream->audioSampleAccess());
    EXPECT_EQ(stream->queues().readLastVideoTime(), -1);
    EXPECT_TRUE(stream->metaDataCopy().empty());
    EXPECT_EQ(stream->resourceName(), "");
    EXPECT_EQ(stream->bufferLength(), 0);
}

TEST_F(StreamCloseTimingTest, QueueBufferTimesByDirection)
{
    // A zero time flushes the play length in both directions, but turns direct mode on only when
    // playing. Publishing raises a short nonzero time to 500, so 300 becomes 500 while 0 stays 0.
    const struct {
        int32_t direction;
        uint32_t ms;
        uint32_t publishTime;
        bool directActive;
        bool flushed;
    } cases[] = {
        { ::NetStream::kPlaying, 0, 0, true, true },
        { ::NetStream::kPlaying, 2000, 2000, false, false },
        { ::NetStream::kPublishing, 300, 500, false, false },
        { ::NetStream::kPublishing, 0, 0, false, true },
        { ::NetStream::kIdle, 700, 700, false, false },
    };
    for (const auto& c : cases) {
        ::NetStream* stream = newNative();
        stream->setDirection(c.direction);
        // A nonzero length set beforehand makes a flush visible: it reads 0 afterwards instead of
        // 900.
        stream->queues().playBufferLength = 900;
        stream->setQueueBufferTimes(c.ms, false);
        SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.ms));
        EXPECT_EQ(stream->queues().playBufferTime, c.ms);
        EXPECT_EQ(stream->queues().publishBufferTime, c.publishTime);
        EXPECT_EQ(stream->queues().isDirectActive(), c.directActive);
        EXPECT_EQ(stream->queues().playBufferLength, c.flushed ? 0u : 900u);
    }
}

TEST_F(StreamCloseTimingTest, BufferLengthIsWhatTheDirectionBuffers)
{
    ::NetStream* stream = newNative();
    // 1200, 300 and 40 differ, so each result below shows which queue it was read from.
    stream->queues().playBufferLength = 1200;
    // 300 ms of video wait to be published, 40 ms of audio to be played.
    stream->setStreamIndex(1);
    stream->publishQueue().setBufferTime(1000);
    for (uint32_t t : { 0u, 300u })
        stream->publishQueue().enqueue(streamtests::message(9, t, { 0x12 }));
    for (uint32_t t : { 10u, 50u })
        stream->queues().insertDirect(streamtests::message(8, t, { 0x2E }), 0);
    // An idle stream reports 0 even though all three sources hold something.
    EXPECT_EQ(stream->bufferLength(), 0);
    stream->setDirection(::NetStream::kPublishing);
    EXPECT_EQ(stream->bufferLength(), 300);
    stream->setDirection(::NetStream::kPlaying);
    stream->queues().playBufferTime = 1000;
    EXPECT_EQ(stream->bufferLength(), 1200);
    // With no buffer time the 1200 no longer counts, and the direct queue's 50 - 10 = 40 ms counts
    // only once direct mode is active.
    stream->queues().playBufferTime = 0;
    EXPECT_EQ(stream->bufferLength(), 0);
    stream->queues().setDirectActive(true);
    EXPECT_EQ(stream->bufferLength(), 40);
}

TEST_F(StreamCloseTimingTest, ThePublishClockGoesOnWithoutAJumpAfterAReanchor)
{
    PublishClock clock;
    EXPECT_EQ(clock.timestamp(5000), 5000u);
    EXPECT_EQ(clock.timestamp(5040), 5040u);
    // The next source time, whatever it is, maps to 5040 and later ones keep their distance from
    // it: 9010 gives 5040 + 10 = 5050.
    clock.reanchor(5040);
    EXPECT_EQ(clock.timestamp(9000), 5040u);
    EXPECT_EQ(clock.timestamp(9010), 5050u);
    // Anchored: the base plus the source's elapsed time, less the offset.
    uint32_t elapsed = 100;
    // Captured by reference, so the later change to 30 reaches the clock.
    clock.setElapsedSource([&] { return elapsed; });
    clock.setBase(1000, 40);
    // 1000 + 100 - 40 = 1060; the argument 0 plays no part once the clock is anchored.
    EXPECT_EQ(clock.timestamp(0), 1060u);
    elapsed = 30;
    EXPECT_EQ(clock.timestamp(0), 990u);
}

} // namespace
} // namespace tvmplus::player_vm_test
