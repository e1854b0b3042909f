// media/stream/decode/tests/MediaDecoderTest.cpp: the null decoder, the
// sample's hold on its message and its presentation time.
#include "media/stream/decode/MediaDecoder.h"
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using streamtests::message;

TEST(MediaDecoderTest, TheNullDecoderListsNothingAndTakesNothing)
{
    // The test starts with one reference to the decoder and ends it with the release on the last
    // line.
    MediaDecoder* decoder = MediaDecoder::createNull();
    int32_t video[16], audio[16];
    DecoderCapabilities caps { video, 16, 0, audio, 16, 0, 0 };
    EXPECT_TRUE(decoder->getCapabilities(nullptr, caps));
    EXPECT_EQ(caps.videoCount, 0);
    EXPECT_EQ(caps.audioCount, 0);
    EXPECT_EQ(caps.flags, 0);
    CodecRecord codecs;
    EXPECT_FALSE(decoder->configure(codecs, codecs.audioFormat));
    MediaSample* sample = MediaSample::overMessage(message(9, 0, { 0x17, 1, 0, 0, 0 }));
    EXPECT_FALSE(decoder->push(sample, true));
    // The refused push leaves the count at the 1 it had when the sample was made, so the caller
    // still has to release it.
    EXPECT_EQ(sample->refCount(), 1) << "a refused sample stays the caller's";
    sample->release();
    DecodedFrame frame;
    EXPECT_FALSE(decoder->getFrame(0, frame, true));
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(decoder->refCount(), 1);
    decoder->release();
}

TEST(MediaDecoderTest, ASampleKeepsItsMessageUntilTheLastQueueLetsGo)
{
    auto buffer = message(9, 40, { 0x27, 1, 0, 0, 0, 9 });
    // A weak pointer watches the message without holding it, so it expires at the moment the last
    // owner lets go.
    std::weak_ptr<MediaMessageBuffer> watch = buffer;
    // The move matters: a copy left in this function would keep the message alive and the last
    // expectation would fail.
    MediaSample* sample = MediaSample::overMessage(std::move(buffer));
    // Three queues take their references; the maker drops its own.
    for (int i = 0; i < 3; ++i)
        sample->addRef();
    // The count goes 1 + 3 - 1 = 3, one reference for each queue and none for the maker.
    sample->release();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(watch.expired()) << "after " << i << " of 3 queues let go";
        sample->release();
    }
    EXPECT_TRUE(watch.expired());
}

// Bytes 2 to 4 of an AVC payload are read as a signed big-endian 24-bit number and added to the
// message time of 1000: FF FF FF is -1 and gives 999, 00 00 28 is 40 and gives 1040, and 80 00 00
// is the most negative value, -0x800000.
TEST(MediaDecoderTest, PresentationTimeAddsTheAvcCompositionOffset)
{
    struct Case {
        uint8_t type;
        std::initializer_list<uint8_t> payload;
        int32_t expected;
    } cases[] = {
        { 9, { 0x17, 1, 0xFF, 0xFF, 0xFF }, 999 }, { 9, { 0x27, 1, 0x00, 0x00, 0x28 }, 1040 },
        { 9, { 0x27, 1, 0x80, 0x00, 0x00 }, 1000 - 0x800000 },
        { 9, { 0x22, 0xFF, 0xFF, 0xFF, 0xFF }, 1000 }, // not AVC: no offset
        { 9, { 0x17 }, 1000 }, // too short to carry one
        { 8, { 0xA7, 1, 0xFF, 0xFF, 0xFF }, 1000 }, // audio never has one
    };
    for (const Case& c : cases) {
        MediaSample* sample = MediaSample::overMessage(message(c.type, 1000, c.payload));
        // The cast prints the first payload byte as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(sample->timestamp(), c.expected) << int(*c.payload.begin());
        sample->release();
    }
    MediaSample* marker = MediaSample::make(kSampleEmpty, 77);
    EXPECT_EQ(marker->timestamp(), 77);
    marker->release();
}

// Audio goes by the high nibble of its first byte: 10 and 13 have a second header byte, 2 does
// not. Video goes by the low nibble: 7 (AVC) adds a packet type and three composition bytes to the
// first, which makes 5, while codec 2 has one byte.
TEST(MediaDecoderTest, HeaderLengthsByTypeAndCodec)
{
    struct Case {
        int32_t type;
        uint8_t first;
        int32_t expected;
    } cases[] = {
        { kSampleEmpty, 0, 0 },
        { kSampleAudio, 0xAF, 2 },
        { kSampleAudio, 0xD2, 2 },
        { kSampleAudio, 0x2F, 1 },
        { kSampleVideo, 0x17, 5 },
        { kSampleVideo, 0x22, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaSample::headerLengthFor(c.type, c.first), c.expected) << c.type << " " << int(c.first);
}

TEST(MediaDecoderTest, AnEmptyFrameHasNoPictureCarrier)
{
    DecodedFrame frame;
    // Size and time do not count as a picture; the frame stays empty until a carrier pointer is
    // set.
    frame.width = 320;
    frame.time = 5;
    EXPECT_TRUE(frame.empty());
    PlanarImage image;
    frame.planarImage = &image;
    EXPECT_FALSE(frame.empty());
    // The reset clears planarImage, so the last check rests on imageProvider alone.
    frame = {};
    int token = 0;
    frame.imageProvider = &token;
    EXPECT_FALSE(frame.empty());
}

} // namespace
