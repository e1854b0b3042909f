// media/stream/decode/tests/ThreadedDecoderTest.cpp: the threaded
// decoder's choice of video decoder, the errors it passes on, its push
// limit, its threads around a seek and its pictures through the pool.
#include "media/stream/decode/ThreadedDecoder.h"
#include "media/stream/decode/AudioFormatFlags.h"
#include "media/stream/decode/StreamDecoderClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// A platform or software decoder the test steers.
class FakeVideoDecoder final : public MediaDecoder {
public:
    // Static, since the factories make the fakes inside ThreadedDecoder: a test sets their
    // behaviour before an instance exists and reads the counts after it is gone.
    static inline int made = 0;
    static inline int released = 0;
    static inline const char* vendor = "";
    static inline bool reportError = false;
    static inline bool refuseAll = false;

    // Constructor and destructor only count, so that comparing made with released shows whether a
    // decoder leaked, even one that ThreadedDecoder made and then turned down.
    FakeVideoDecoder() { ++made; }
    ~FakeVideoDecoder() override { ++released; }
    static void resetCounts()
    {
        // Clears the behaviour switches as well as the counts, so a test must set vendor,
        // reportError or refuseAll after this call, not before it.
        made = released = 0;
        vendor = "";
        reportError = refuseAll = false;
    }

    bool configure(CodecRecord& codecs, AudioFormatRecord& output) override
    {
        m_client = codecs.client;
        std::strncpy(output.vendorName, vendor, sizeof output.vendorName - 1);
        return true;
    }
    // Holds one picture at a time. A false return leaves the sample unreleased and still the
    // caller's, to be offered again; only an accepted sample is released here, after its time has
    // been copied out.
    bool push(MediaSample* sample, bool) override
    {
        if (reportError) {
            m_client->error(kSampleVideo, 3);
            return false;
        }
        if (refuseAll)
            return false;
        if (m_pending) {
            return false;
        }
        m_pending = true;
        m_time = sample->time;
        sample->release();
        return true;
    }
    // Gives out the one pending picture and empties the slot, which lets the next push succeed.
    // The requested time is ignored, so the order of pictures is simply the order of pushes.
    bool getFrame(int32_t, DecodedFrame& frame, bool) override
    {
        if (!m_pending)
            return false;
        // Only its address is used: the frame needs some pixel surface that is not null, and
        // nothing in the fake reads through it.
        static int carrier;
        frame.time = m_time;
        frame.pixelSurface = &carrier;
        m_pending = false;
        return true;
    }

private:
    DecoderClient* m_client = nullptr;
    bool m_pending = false;
    int32_t m_time = 0;
};

class FakeFactory final : public PlatformDecoderFactory {
public:
    MediaDecoder* createDecoder(int32_t, int32_t) override { return new FakeVideoDecoder; }
};

// A platform whose decoder setting is off: it makes nothing.
class EmptyFactory final : public PlatformDecoderFactory {
public:
    MediaDecoder* createDecoder(int32_t, int32_t) override { return nullptr; }
};

// Stands in for the VP6, Sorenson and screen video factories at once, so the index the decoder
// reports, not the kind of object made, tells the tests which entry was chosen.
MediaDecoder* fakeSoftware(void*)
{
    return new FakeVideoDecoder;
}

class ThreadedDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factories are shared by the whole process. They are saved here and put back in
        // TearDown, and the fakes start from a copy so that entries not replaced keep their real
        // values.
        saved = ThreadedDecoder::factories();
        ThreadedDecoder::Factories fakes = saved;
        fakes.vp6 = fakes.sorenson = fakes.screenVideo = fakeSoftware;
        ThreadedDecoder::setFactories(fakes);
        FakeVideoDecoder::resetCounts();
        record.client = &client;
        record.platformFactory = &factory;
        record.queueLimitMs = 100;
    }
    void TearDown() override
    {
        // The decoder goes while the client, factory and record it was configured with are still
        // alive, as fixture members are destroyed after TearDown. A test that releases the decoder
        // itself sets the pointer to null to prevent a second release.
        if (decoder)
            decoder->release();
        ThreadedDecoder::setFactories(saved);
    }
    // Makes the decoder on first use, or again after a test has released it and cleared the
    // pointer. Other fields of record keep what the test last put in them, so they carry over from
    // one call to the next.
    bool configure(int32_t video, int32_t audio = kNoCodec)
    {
        if (!decoder)
            decoder = ThreadedDecoder::create();
        record.videoCodec = video;
        record.audioCodec = audio;
        AudioFormatRecord format = audioFormatOf(0x0F);
        return decoder->configure(record, format);
    }
    // Asks at most once after condition held (it may take something).
    static bool waitFor(const std::function<bool()>& condition)
    {
        // At most 400 tries with 5 ms between them, so a condition that never holds fails after
        // about 2 seconds instead of hanging the test.
        for (int i = 0; i < 400; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static MediaSample* video(int32_t time, int32_t kind = kKindKeyframe)
    {
        MediaSample* sample = MediaSample::make(kSampleVideo, time);
        sample->kind = kind;
        return sample;
    }
    // Sound of the configured format (0x0F): its format entry, then count
    // blocks of kPcmBytes from block from on, 10 ms apart.
    static constexpr int32_t kPcmBytes = 1764;
    // A failed ASSERT in a helper leaves only the helper, so the tests call this one and pushPcm
    // through ASSERT_NO_FATAL_FAILURE to stop as well.
    void pushPcmFormat()
    {
        MediaSample* change = MediaSample::make(kSampleAudioFormatChange, 0);
        change->markerValue = 0;
        change->markerFormat = audioFormatOf(0x0F);
        ASSERT_TRUE(decoder->push(change, false));
    }
    void pushPcm(int32_t from, int32_t count)
    {
        // Times follow from the block number, so a later call can carry on where one ended:
        // pushPcm(0, 5) covers 0 to 40 ms and pushPcm(5, 3) continues with 50, 60 and 70.
        for (int32_t i = from; i < from + count; ++i) {
            // One header byte comes before the sound and headerLength says so, which is why a
            // block adds 1764 and not 1765 bytes to the PCM queue. At a rate of 44100, 10 ms is
            // 441 sample frames of 4 bytes.
            auto bytes = std::make_unique<uint8_t[]>(1 + kPcmBytes);
            bytes[0] = 0x0F;
            MediaSample* pcm = MediaSample::make(kSampleAudio, i * 10, std::move(bytes), 1 + kPcmBytes);
            pcm->headerLength = 1;
            ASSERT_TRUE(decoder->push(pcm, false));
        }
    }

    ThreadedDecoder::Factories saved;
    ThreadedDecoder* decoder = nullptr;
    StreamDecoderClient client;
    FakeFactory factory;
    CodecRecord record;
};

TEST_F(ThreadedDecoderTest, ChoiceOfVideoDecoder)
{
    // The made column separates two kinds of refusal. AVC with software only fails before a
    // decoder is made (0), while the Broadcom vendor with flag 1 fails after one was made (1),
    // because the vendor name is known only once the decoder has been configured. Either condition
    // alone, the vendor or the flag, is accepted.
    struct Case {
        int32_t codec;
        uint8_t softwareOnly;
        int32_t flags;
        const char* vendor;
        bool configured;
        int made;
        int32_t index;
    } cases[] = {
        { kCodecAvc, 0, 0, "", true, 1, 0 },
        { kCodecAvc, 1, 0, "", false, 0, 0 },
        { kCodecAvc, 0, 1, "Broadcom VideoCore", false, 1, 0 },
        { kCodecAvc, 0, 0, "Broadcom VideoCore", true, 1, 0 },
        { kCodecAvc, 0, 1, "Other", true, 1, 0 },
        { 4, 1, 0, "", true, 1, 1 },
        { 5, 0, 0, "", true, 1, 2 },
        { 2, 0, 0, "", true, 1, 3 },
        { 6, 0, 0, "", true, 1, 5 },
    };
    for (const Case& c : cases) {
        FakeVideoDecoder::resetCounts();
        FakeVideoDecoder::vendor = c.vendor;
        record.preferSoftware = c.softwareOnly;
        record.decoderFlags = c.flags;
        EXPECT_EQ(configure(c.codec), c.configured) << c.codec << " " << c.vendor;
        EXPECT_EQ(FakeVideoDecoder::made, c.made) << c.codec << " " << c.vendor;
        if (c.configured) {
            EXPECT_EQ(decoder->decoderIndex(), c.index);
        }
        // Released in each round, so the next case starts from a new decoder and the count below
        // also covers a decoder that was made and refused.
        decoder->release();
        decoder = nullptr;
        EXPECT_EQ(FakeVideoDecoder::released, FakeVideoDecoder::made);
    }
    // The last case left the software and flag fields at 0, so the hardware mode alone makes codec
    // 2 fail here, though the table configured it at index 3.
    record.decodingMode = kModeHardware;
    EXPECT_FALSE(configure(2));
}

// AVC is listed only when the platform's factory makes its decoder; the
// probe's decoder is given back.
TEST_F(ThreadedDecoderTest, ListsAvcOnlyWhenThePlatformMakesItsDecoder)
{
    EmptyFactory empty;
    struct Case {
        const char* name;
        PlatformDecoderFactory* platform;
        bool avc;
    } cases[] = { { "no platform", nullptr, false }, { "platform makes none", &empty, false },
        { "platform decoder", &factory, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVideoDecoder::resetCounts();
        // The platform comes in through create and configure is never called, so the list must
        // come from probing the factory, not from a decoder already chosen.
        ThreadedDecoder* wrapper = ThreadedDecoder::create(nullptr, c.platform);
        int32_t videoList[16], audioList[16];
        DecoderCapabilities caps { videoList, 16, 0, audioList, 16, 0, 0 };
        ASSERT_TRUE(wrapper->getCapabilities(nullptr, caps));
        EXPECT_EQ(caps.listsVideo(kCodecAvc), c.avc);
        // These codecs are expected in all three cases: their listing must not depend on the
        // platform.
        for (int32_t codec : { 2, 3, 4, 5, 6, kNoCodec })
            EXPECT_TRUE(caps.listsVideo(codec)) << codec;
        EXPECT_TRUE(caps.listsAudio(kFormatAac));
        EXPECT_EQ(FakeVideoDecoder::released, FakeVideoDecoder::made);
        wrapper->release();
    }
}

TEST_F(ThreadedDecoderTest, ErrorThreeWithNoLaterEntryReachesTheStream)
{
    for (int32_t codec : { kCodecAvc, 4 }) {
        FakeVideoDecoder::resetCounts();
        // Without this the error flag of the AVC round would still be up, and the wait in the
        // second round would pass before its decoder had reported anything.
        client.reset();
        ASSERT_TRUE(configure(codec));
        FakeVideoDecoder::reportError = true;
        ASSERT_TRUE(decoder->push(video(0), false));
        // The error is raised when the video thread offers the sample to the decoder, not inside
        // push, so the test has to wait for it.
        ASSERT_TRUE(waitFor([&] { return client.errorFlag.load(); })) << codec;
        EXPECT_EQ(client.errorCode.load(), 3);
        EXPECT_FALSE(client.replayNeededFlag.load());
        decoder->release();
        decoder = nullptr;
    }
}

TEST_F(ThreadedDecoderTest, VideoPastTheQueueLimitRefusedUnlessDue)
{
    FakeVideoDecoder::refuseAll = true;
    ASSERT_TRUE(configure(2));
    // The video thread keeps the first in hand; the rest span 100 ms.
    ASSERT_TRUE(decoder->push(video(0, kKindInter), false));
    // Waits until the thread has taken the sample at 0 off the queue. Otherwise it would count
    // towards the span, and 0 to 150 would pass the limit of 100 one push early.
    ASSERT_TRUE(waitFor([&] { return decoder->videoSamples().empty(); }));
    for (int32_t time : { 50, 100, 150 })
        ASSERT_TRUE(decoder->push(video(time, kKindInter), false));
    // The queue holds 50 to 150, a span of exactly 100, which is still allowed; 200 would make it
    // 150. The refused sample stays the test's, so the same pointer can be pushed again below.
    MediaSample* late = video(200, kKindInter);
    EXPECT_FALSE(decoder->push(late, false));
    DecodedFrame frame;
    // Called for its time, not for a picture: asking for 250 makes the sample at 200 due, and a
    // due sample is let in past the limit.
    decoder->getFrame(250, frame, false);
    EXPECT_TRUE(decoder->push(late, false));
    // No limit: everything goes in.
    decoder->setQueueLimit(0);
    EXPECT_TRUE(decoder->push(video(900, kKindInter), false));
}

TEST_F(ThreadedDecoderTest, PicturesGoThroughThePool)
{
    ASSERT_TRUE(configure(2));
    ASSERT_TRUE(decoder->push(video(0), false));
    ASSERT_TRUE(decoder->push(video(40, kKindInter), false));
    DecodedFrame frame;
    // A successful getFrame takes the picture, so the wait has to end at the first success and use
    // the frame that call filled.
    ASSERT_TRUE(waitFor([&] { return decoder->getFrame(0, frame, false); }));
    EXPECT_EQ(frame.time, 0);
    // The owner is the decoder the picture must go back to. releaseFrame clears it, so the same
    // DecodedFrame can be filled again for the picture at 40.
    ASSERT_NE(frame.owner, nullptr);
    EXPECT_EQ(frame.owner, decoder->videoDecoder());
    decoder->releaseFrame(frame);
    EXPECT_EQ(frame.owner, nullptr);
    ASSERT_TRUE(waitFor([&] { return decoder->getFrame(40, frame, false); }));
    EXPECT_EQ(frame.time, 40);
    decoder->releaseFrame(frame);
}

TEST_F(ThreadedDecoderTest, SeekRestartsBothThreadsKeepingTheFormatEntry)
{
    ASSERT_TRUE(configure(2, 0));
    ASSERT_TRUE(decoder->audioDecoder());
    ASSERT_NO_FATAL_FAILURE(pushPcmFormat());
    ASSERT_NO_FATAL_FAILURE(pushPcm(0, 5));
    // There must be decoded sound in the queue before the seek, or the later check that the queue
    // is empty would prove nothing.
    ASSERT_TRUE(waitFor([&] { return decoder->pcmQueue()->readableBytes() > 0; }));
    decoder->seek(5000);
    EXPECT_EQ(decoder->displayTime(), 5000);
    EXPECT_EQ(decoder->seekTime(), 5000);
    EXPECT_TRUE(decoder->audioThreadRunning());
    EXPECT_TRUE(decoder->videoThreadRunning());
    EXPECT_EQ(decoder->pcmQueue()->readableBytes(), 0u);
    uint8_t out[4096];
    AudioReadRequest request { out, sizeof out, 0, 0 };
    // No sound is left, so the read returns false, yet it still meets the format entry and reports
    // it to the client. A seek that dropped the entry would leave the flag down.
    EXPECT_FALSE(decoder->readAudio(request));
    EXPECT_TRUE(client.audioFormatChangedFlag.load());
    EXPECT_EQ(client.newAudioFormat.rate, 44100);
}

TEST_F(ThreadedDecoderTest, CaughtUpOnlyOnceTheAudioGivenIsDecoded)
{
    ASSERT_TRUE(configure(2, 0));
    ASSERT_TRUE(decoder->audioDecoder());
    ASSERT_NO_FATAL_FAILURE(pushPcmFormat());
    constexpr int32_t kBytes = kPcmBytes;
    ASSERT_NO_FATAL_FAILURE(pushPcm(0, 5));
    ASSERT_TRUE(waitFor([&] { return decoder->caughtUp(); }));
    // Five blocks of 1764 bytes make 8820. The exact count shows that caughtUp did not answer true
    // while a block was still waiting to be decoded.
    EXPECT_EQ(decoder->pcmQueue()->readableBytes(), uint32_t(5 * kBytes));
    // Sound read out, more given: caught up again only with it decoded.
    uint8_t out[2 * kBytes];
    AudioReadRequest request { out, sizeof out, 0, 0 };
    EXPECT_FALSE(decoder->readAudio(request)); // the format's entry first
    ASSERT_TRUE(decoder->readAudio(request));
    ASSERT_EQ(request.bytesDelivered, 2 * kBytes);
    ASSERT_NO_FATAL_FAILURE(pushPcm(5, 3));
    ASSERT_TRUE(waitFor([&] { return decoder->caughtUp(); }));
    // Of 8820 bytes, 3528 were read out and 5292 remained; three more blocks bring the queue to
    // 10584, which is six blocks. A caughtUp left over from the first wait would show fewer.
    EXPECT_EQ(decoder->pcmQueue()->readableBytes(), uint32_t(6 * kBytes));
}

} // namespace
