// media/stream/decode/tests/DecodeQueuesTest.cpp: the threaded decoder's
// input queue (what a late decode thread skips), the frame pool (when a
// picture is due, what it drops) and the PCM queue (gaps, format changes).
#include "media/stream/decode/DecodeInputQueue.h"
#include "media/stream/decode/DecodedFramePool.h"
#include "media/stream/decode/PcmBufferQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the three queues from one thread, passing clock times in as plain numbers so that no test
// has to wait. Samples made here go into the input queue, and a test releases each one it takes
// out. The frame pool reports unshown pictures to its owner, which records their times in order.
// In the PCM queue an entry is opened with beginWrite before commitWrite, writeGap or writeFormat
// finishes it, and reads then see the entries in time order.
MediaSample* sample(int32_t type, int32_t kind, int32_t time, int32_t size = 10)
{
    MediaSample* s = MediaSample::make(type, time);
    s->kind = kind;
    s->size = size;
    return s;
}

// 100 key, 140, 180, 220 key, 260; with a configuration sample at 150.
void fill(DecodeInputQueue& queue, bool withConfiguration)
{
    queue.push(sample(kSampleVideo, kKindKeyframe, 100));
    queue.push(sample(kSampleVideo, kKindInter, 140));
    if (withConfiguration)
        queue.push(sample(kSampleVideo, kKindConfiguration, 150));
    queue.push(sample(kSampleVideo, kKindInter, 180));
    queue.push(sample(kSampleVideo, kKindKeyframe, 220));
    queue.push(sample(kSampleVideo, kKindInter, 260));
}

// At 230 the key frame at 220 is due, so 100, 140 and 180 are dropped. At 50 nothing is due and
// the oldest sample is taken. A configuration sample stops the skipping at 150, so only 100 and
// 140 go. At 1000 the inter frame at 260 is late as well, but the jump still ends on the key frame
// before it.
TEST(DecodeInputQueueTest, NextToDecodeSkipsToTheDueKeyframe)
{
    struct Case {
        bool configuration;
        int32_t now;
        int32_t taken;
        int32_t dropped;
    } cases[] = {
        { false, 230, 220, 3 },
        { false, 50, 100, 0 },
        { true, 230, 150, 2 },
        { false, 1000, 220, 3 },
    };
    for (const Case& c : cases) {
        DecodeInputQueue queue;
        fill(queue, c.configuration);
        int32_t before = queue.byteTotal();
        // Starts at -1 so that a reported 0 proves the call wrote it, for the empty queue below
        // too.
        int32_t dropped = -1;
        MediaSample* taken = queue.takeNextToDecode(c.now, dropped);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->time, c.taken) << c.now;
        EXPECT_EQ(dropped, c.dropped) << c.now;
        // The taken sample leaves the total along with the dropped ones: in the first case 50 - 10
        // * 4 = 10, the frame at 260.
        EXPECT_EQ(queue.byteTotal(), before - 10 * (c.dropped + 1));
        taken->release();
    }
    DecodeInputQueue empty;
    int32_t dropped = -1;
    EXPECT_EQ(empty.takeNextToDecode(0, dropped), nullptr);
    EXPECT_EQ(dropped, 0);
}

TEST(DecodeInputQueueTest, SpanAndClearKeepingConfiguration)
{
    DecodeInputQueue queue;
    EXPECT_EQ(queue.span(), 0);
    queue.push(sample(kSampleAudio, 0, 40, 7));
    EXPECT_EQ(queue.span(), 0);
    queue.push(sample(kSampleAudioFormatChange, 0, 60, 3));
    queue.push(sample(kSampleAudio, 0, 90, 7));
    // Newest less oldest time, 90 - 40; a single sample spans 0.
    EXPECT_EQ(queue.span(), 50);
    queue.clear(true);
    // Of 7 + 3 + 7 bytes only the format change's 3 remain.
    EXPECT_EQ(queue.byteTotal(), 3);
    MediaSample* kept = queue.takeOldest();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->type, kSampleAudioFormatChange);
    EXPECT_TRUE(queue.empty());
    kept->release();
    // Recycled nodes keep the list sound.
    for (int i = 0; i < 20; ++i)
        queue.push(sample(kSampleAudio, 0, i));
    EXPECT_EQ(queue.span(), 19);
    queue.clear(false);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.byteTotal(), 0);
}

// Counts the pictures the pool hands back unshown.
class CountingOwner final : public MediaDecoder {
public:
    static CountingOwner* make() { return new CountingOwner; }
    void releaseFrame(DecodedFrame& frame) override { released.push_back(frame.time); }
    std::vector<int32_t> released;
};

// One static int lends every picture a non-null surface pointer, so pictures are told apart by
// time alone.
DecodedFrame picture(int32_t time)
{
    static int carrier;
    DecodedFrame frame;
    frame.time = time;
    frame.pixelSurface = &carrier;
    return frame;
}

TEST(DecodedFramePoolTest, DueAndDroppedPictures)
{
    CountingOwner* owner = CountingOwner::make();
    {
        // The inner scope destroys the pool before the owner it points to is released.
        DecodedFramePool pool(owner, 3);
        EXPECT_TRUE(pool.put(picture(0), -1));
        EXPECT_TRUE(pool.put(picture(40), -1));
        EXPECT_TRUE(pool.put(picture(80), -1));
        DecodedFrame out;
        // All three are due at 85, so the newest is given and the two older ones go back to the
        // owner, oldest first, counted as dropped.
        ASSERT_TRUE(pool.take(85, out, false));
        EXPECT_EQ(out.time, 80);
        EXPECT_EQ(pool.droppedCount(), 2u);
        EXPECT_EQ(owner->released, (std::vector<int32_t> { 0, 40 }));
        // Due halfway between the last taken (80) and 140: 110.
        EXPECT_TRUE(pool.put(picture(140), 85));
        EXPECT_FALSE(pool.take(100, out, false));
        // The last argument takes the picture at 100 although it is not due until 110.
        EXPECT_TRUE(pool.take(100, out, true));
        EXPECT_EQ(out.time, 140);
    }
    owner->release();
}

TEST(DecodedFramePoolTest, TakeBeforeDueAndEarlierPictureDiscardsLater)
{
    CountingOwner* owner = CountingOwner::make();
    {
        DecodedFramePool pool(owner, 4);
        DecodedFrame out;
        pool.put(picture(40), 0);
        ASSERT_TRUE(pool.take(40, out, false));
        pool.put(picture(100), 40);
        // Due at (40 + 100) / 2 = 70, so 60 is too early and 70 is just enough.
        EXPECT_FALSE(pool.take(60, out, false));
        EXPECT_TRUE(pool.take(70, out, false));

        pool.put(picture(200), 0);
        pool.put(picture(240), 0);
        // Earlier than both waiting pictures, so they are discarded, the latest first, and 150
        // alone stays ready.
        pool.put(picture(150), 0);
        EXPECT_EQ(owner->released, (std::vector<int32_t> { 240, 200 }));
        EXPECT_EQ(pool.readyCount(), 1u);
        ASSERT_TRUE(pool.take(kAnyFrameTime, out, false));
        EXPECT_EQ(out.time, 150);

        pool.put(picture(300), 0);
        pool.flush();
        EXPECT_EQ(pool.readyCount(), 0u);
        EXPECT_EQ(owner->released.back(), 300);
        // The one-record pool of the wrapper refuses a second picture.
        DecodedFramePool single(owner, 1);
        EXPECT_TRUE(single.put(picture(10), 0));
        EXPECT_FALSE(single.put(picture(20), 0));
    }
    owner->release();
}

// Keeps only the last format change; changedAt stays -1 until one is reported.
class FormatClient final : public DecoderClient {
public:
    void renderModeChanged(int32_t, int32_t) override { }
    void drained(int32_t) override { }
    void videoSizeChanged(int32_t, int32_t) override { }
    void audioFormatChanged(int64_t value, const AudioFormatRecord& record) override
    {
        changedAt = value;
        format = record;
    }
    void error(int32_t, int32_t) override { }
    void stateChanged(int32_t, int32_t) override { }
    void setAuxiliaryValue(int64_t) override { }
    void discardShownFrame() override { }
    void exclusivePlaybackStarted() override { }
    void replayNeeded() override { }
    void firstFrameReady() override { }
    void setPresentationAllowed(uint8_t) override { }
    int64_t changedAt = -1;
    AudioFormatRecord format;
};

// A failed assertion here ends this helper, not the test that called it.
void writeData(PcmBufferQueue& queue, int32_t time, uint32_t bytes, uint8_t value)
{
    uint8_t* out = nullptr;
    ASSERT_GE(queue.beginWrite(out), bytes);
    std::fill(out, out + bytes, value);
    queue.commitWrite(time, bytes);
}

TEST(PcmBufferQueueTest, GapGivesSilenceUntilTheNextData)
{
    FormatClient client;
    PcmBufferQueue queue(&client, 4096, 10);
    // Ten buffers give room for nine, since one is held back from the writer.
    EXPECT_EQ(queue.freeRoom(), 9u * 4096);
    uint8_t* out = nullptr;
    queue.beginWrite(out);
    queue.writeGap(1000);
    writeData(queue, 1500, 400, 7);

    // 500 ms at 176400 bytes a second.
    std::vector<uint8_t> read(100000, 0xEE);
    uint32_t silence = 0;
    int32_t time = 0, firstTime = -1;
    while (uint32_t n = queue.read(read.data(), 4096, time)) {
        // The first byte of 7 marks the data after the gap, so silence counts gap bytes alone:
        // 176400 * 0.5 = 88200, which takes at least 22 reads of 4096.
        if (read[0] == 7)
            break;
        EXPECT_EQ(read[0], 0);
        if (firstTime < 0)
            firstTime = time;
        silence += n;
    }
    EXPECT_EQ(firstTime, 1000);
    EXPECT_EQ(silence, 88200u);
    EXPECT_EQ(time, 1500);
}

TEST(PcmBufferQueueTest, FormatChangeReadsNothingAndSetsTheRate)
{
    FormatClient client;
    PcmBufferQueue queue(&client, 4096, 10);
    uint8_t* out = nullptr;
    AudioFormatRecord mono;
    mono.rate = 11025;
    mono.channels = 1;
    mono.sampleBits = 16;
    queue.beginWrite(out);
    queue.writeFormat(200, mono);
    writeData(queue, 200, 4000, 1);
    uint8_t read[4096];
    int32_t time = 0;
    // The read that meets the format entry delivers no bytes but tells the client, so a return of
    // 0 here does not mean the queue is empty. The new rate is 11025 * 1 * 2 = 22050 bytes a
    // second.
    EXPECT_EQ(queue.read(read, sizeof read, time), 0u);
    EXPECT_EQ(client.changedAt, 200);
    EXPECT_EQ(client.format.rate, 11025);
    EXPECT_EQ(queue.byteRate(), 22050u);
    // Half the buffer read: the rest starts 100 ms on at the new rate.
    EXPECT_EQ(queue.read(read, 2205, time), 2205u);
    // Asks for more than is left and gets the remaining 4000 - 2205 bytes. The time is 200 plus
    // 2205 / 22050 of a second.
    EXPECT_EQ(queue.read(read, 4096, time), 1795u);
    EXPECT_EQ(time, 300);
    EXPECT_EQ(queue.readableBytes(), 0u);
}

TEST(PcmBufferQueueTest, ResetKeepsTheNewestFormatEntry)
{
    FormatClient client;
    PcmBufferQueue queue(&client, 4096, 10);
    uint8_t* out = nullptr;
    AudioFormatRecord format;
    format.rate = 22050;
    format.channels = 2;
    format.sampleBits = 16;
    writeData(queue, 0, 100, 1);
    queue.beginWrite(out);
    queue.writeFormat(10, format);
    format.rate = 44100;
    queue.beginWrite(out);
    queue.writeFormat(20, format);
    writeData(queue, 30, 100, 1);
    // Leaves a buffer open, so the reset also has to cope with an unfinished write.
    queue.beginWrite(out);
    queue.reset();
    EXPECT_EQ(queue.readyCount(), 1u);
    EXPECT_EQ(queue.readableBytes(), 0u);
    // The kept format entry still occupies one buffer; reading it below gives that room back.
    EXPECT_EQ(queue.freeRoom(), 9u * 4096 - 4096);
    uint8_t read[16];
    int32_t time = 0;
    EXPECT_EQ(queue.read(read, sizeof read, time), 0u);
    EXPECT_EQ(client.format.rate, 44100);
    EXPECT_EQ(queue.freeRoom(), 9u * 4096);
    // The writer never takes the last free buffer.
    int written = 0;
    while (queue.beginWrite(out)) {
        // Ten bytes use up a whole buffer, so the loop counts buffers and not bytes.
        queue.commitWrite(written, 10);
        ++written;
    }
    EXPECT_EQ(written, 9);
}

} // namespace
