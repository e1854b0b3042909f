// media/stream/decode/tests/SoftwareVideoDecodersTest.cpp: the stream's
// software video decoders: Sorenson pictures beside libavcodec's of the
// same bytes, the size it starts at and follows, what each decoder
// refuses, and the one picture held between push and getFrame.
#include "media/stream/decode/SoftwareVideoDecoders.h"
#include "media/stream/decode/VideoOutputHost.h"
#include "media/stream/decode/YUVPlanes.h"
#include "media/video/h263/tests/H263TestSupport.h"
#include "media/video/vp6/tests/Vp6Oracle.h"
#include "media/video/vp6/tests/Vp6TestEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

// A view whose pixel surfaces are plain CPU surfaces.
class SurfaceView final : public VideoHostView {
public:
    // The mutex is recursive, so a thread that already holds it can lock it again.
    std::recursive_mutex& lock() override { return m_lock; }
    int32_t displayContextKind() override { return kind; }
    // Hands the caller a new CPU surface and counts the request, which lets a test see whether a
    // payload got as far as asking for one. The other carriers below are null, so this is the one
    // kind the view offers.
    VideoCarrier* createPixelSurface(int32_t width, int32_t height, int32_t, int32_t) override
    {
        ++surfacesAsked;
        return new StreamPixelSurface(width, height);
    }
    VideoCarrier* hardwareSurface() override { return nullptr; }
    VideoCarrier* image(int32_t, int32_t, bool) override { return nullptr; }
    VideoCarrier* videoSource(bool) override { return nullptr; }
    int32_t kind = 0;
    int surfacesAsked = 0;

private:
    std::recursive_mutex m_lock;
};

// Connects a decoder to a host and a CPU view and configures it during construction. Each test
// then feeds it payloads through decode() and gives the pictures back with releaseFrame.
struct Harness {
    explicit Harness(MediaDecoder* (*make)(void*), int32_t codec, int32_t width = 0, int32_t height = 0)
        : host(frameLock, &view, false)
        , decoder(make(nullptr))
    {
        record.videoCodec = codec;
        record.videoWidth = width;
        record.videoHeight = height;
        record.videoHost = &host;
        AudioFormatRecord output;
        // The result is stored and not checked here, so that a test can also expect a refusal.
        configured = decoder->configure(record, output);
    }
    // Runs before the members are destroyed, so the decoder is released while the host, the view
    // and the lock it was set up with still exist.
    ~Harness() { decoder->release(); }
    // Pushes payload at time; the picture it gave, if any.
    bool decode(
        const std::vector<uint8_t>& payload, int32_t time, DecodedFrame& frame, int32_t headerLength = 1)
    {
        // The sample takes ownership of its bytes, so it gets a copy and the caller's vector stays
        // free for reuse.
        auto bytes = std::make_unique<uint8_t[]>(payload.size());
        std::memcpy(bytes.get(), payload.data(), payload.size());
        MediaSample* sample
            = MediaSample::make(kSampleVideo, time, std::move(bytes), int32_t(payload.size()));
        // Tells the decoder how many bytes come before the coded data. The Sorenson tests use 1
        // for the tag byte; the screen video and VP6 tests pass 0 and leave the tag byte in the
        // payload.
        sample->headerLength = headerLength;
        // Push is expected to succeed even for a payload that cannot be decoded; a bad payload
        // shows as false from getFrame. An accepted sample is not released here, unlike a refused
        // one, which stays with the caller.
        EXPECT_TRUE(decoder->push(sample, false));
        return decoder->getFrame(time, frame, false);
    }

    // Order matters: the host is built from the lock and the view, so both must be declared before
    // it.
    std::recursive_mutex frameLock;
    SurfaceView view;
    VideoOutputHost host;
    CodecRecord record;
    MediaDecoder* decoder;
    bool configured = false;
};

// Reads each plane by its own pitch, which can be wider than the picture. Call it before
// releaseFrame, which gives the image back for reuse.
h263test::Picture planesOf(const DecodedFrame& frame)
{
    const auto* planes = static_cast<const YUVPlanes*>(frame.planarImage);
    const uint8_t* p[3] = { planes->planes[0], planes->planes[1], planes->planes[2] };
    const int strides[3] = { planes->pitches[0], planes->pitches[1], planes->pitches[2] };
    return h263test::copyPicture(p, strides, planes->width, planes->height);
}

TEST(SorensonDecoderTest, PicturesEqualLibavcodecAndFollowTheStreamSize)
{
    h263test::HeldTables tables;
    const auto pictures = h263test::readFixture("sor_176x144.flv");
    ASSERT_GT(pictures.size(), 4u);
    const auto oracle = h263test::oracleDecode(pictures);
    ASSERT_EQ(oracle.size(), pictures.size());

    Harness h(SorensonDecoder::create, 2);
    ASSERT_TRUE(h.configured);
    auto* sorenson = static_cast<SorensonDecoder*>(h.decoder);
    // No size was given in the record, so the decoder starts at 320 by 240; the pictures below are
    // 176 by 144 and it has to change over at the first one.
    EXPECT_EQ(sorenson->handle()->width, 320);
    EXPECT_EQ(sorenson->handle()->height, 240);
    std::string name;
    EXPECT_TRUE(h.decoder->getCodecName(name));
    EXPECT_EQ(name, "Software,Sorenson,Sorenson,,");
    for (size_t i = 0; i < pictures.size(); ++i) {
        // The tag byte says inter frame for every picture, the first included, so decoding cannot
        // depend on its frame type.
        std::vector<uint8_t> payload { 0x22 };
        payload.insert(payload.end(), pictures[i].begin(), pictures[i].end());
        DecodedFrame frame;
        ASSERT_TRUE(h.decode(payload, int32_t(i) * 40, frame)) << i;
        EXPECT_EQ(frame.width, 176);
        EXPECT_EQ(frame.height, 144);
        EXPECT_EQ(frame.time, int32_t(i) * 40);
        const h263test::Picture picture = planesOf(frame);
        // The planes are compared by signal-to-noise ratio, not byte by byte, so small rounding
        // differences between the two decoders pass.
        for (int p = 0; p < 3; ++p)
            EXPECT_GE(h263test::compare(picture.planes[p], oracle[i].planes[p]).psnr, 48.0) << i << " " << p;
        // Returning the picture on each pass lets one planar image serve the whole stream, which
        // the pool count after the loop checks.
        h.decoder->releaseFrame(frame);
    }
    // The planar images were given back and are reused.
    EXPECT_EQ(h.host.pooled(), 1u);
}

TEST(SorensonDecoderTest, PendingPictureRefusesThePushAndOversizeIsRefused)
{
    h263test::HeldTables tables;
    const auto pictures = h263test::readFixture("sor_100x75.flv");
    ASSERT_FALSE(pictures.empty());
    Harness h(SorensonDecoder::create, 2, 100, 75);
    ASSERT_TRUE(h.configured);
    std::vector<uint8_t> payload { 0x12 };
    payload.insert(payload.end(), pictures[0].begin(), pictures[0].end());
    auto sampleOf = [&](const std::vector<uint8_t>& bytes) {
        auto owned = std::make_unique<uint8_t[]>(bytes.size());
        std::memcpy(owned.get(), bytes.data(), bytes.size());
        MediaSample* s = MediaSample::make(kSampleVideo, 0, std::move(owned), int32_t(bytes.size()));
        s->headerLength = 1;
        return s;
    };
    ASSERT_TRUE(h.decoder->push(sampleOf(payload), false));
    // The first picture has not been fetched yet and there is room for one, so this push is
    // refused and the sample keeps its single reference, the test's.
    MediaSample* second = sampleOf(payload);
    EXPECT_FALSE(h.decoder->push(second, false));
    EXPECT_EQ(second->refCount(), 1);
    DecodedFrame frame;
    ASSERT_TRUE(h.decoder->getFrame(0, frame, false));
    h.decoder->releaseFrame(frame);
    // The very same sample is accepted once the pending picture has been taken.
    ASSERT_TRUE(h.decoder->push(second, false));
    ASSERT_TRUE(h.decoder->getFrame(0, frame, false));
    h.decoder->releaseFrame(frame);

    // A key picture 40000 wide: refused, and the stream's next picture
    // still decodes.
    uint8_t header[12] = {};
    uint64_t bits = 0;
    int count = 0;
    // Appends a field of n bits at the low end. The fields come to 17 + 5 + 8 + 3 + 16 + 16 = 65
    // bits, one more than the variable holds; the bit pushed out is a leading zero of the first
    // field, so nothing is lost.
    auto put = [&](uint64_t value, int n) {
        bits = bits << n | value;
        count += n;
    };
    // Start code, version 0, picture number 0, then size code 1, which means that width and height
    // follow in 16 bits each: 40000 and 16.
    put(1, 17), put(0, 5), put(0, 8), put(1, 3), put(40000, 16), put(16, 16);
    uint64_t rest = 0;
    int restCount = 0;
    std::vector<uint8_t> huge { 0x12 };
    // With a count of 65 the shifts run 57, 49, down to 1, which writes 8 whole bytes and leaves
    // one bit over.
    for (int i = count - 8; i >= 0; i -= 8)
        huge.push_back(uint8_t(bits >> i));
    restCount = count % 8;
    // The leftover bit goes on top of the last 16 bits. With restCount 1 it is shifted by 15, the
    // picture type by 13 and the quantiser by 7, and the zero bits between and below are the
    // flags.
    rest = bits & ((1u << restCount) - 1);
    // Picture type 0, no deblocking, quantiser 1, no extra bytes.
    const uint32_t tail
        = uint32_t(rest) << (16 - restCount) | (0u << (14 - restCount)) | (1u << (8 - restCount));
    huge.push_back(uint8_t(tail >> 8));
    huge.push_back(uint8_t(tail));
    // Twelve zero bytes follow, so the payload does not end right behind its header.
    huge.insert(huge.end(), std::begin(header), std::end(header));
    EXPECT_FALSE(h.decode(huge, 40, frame));
    EXPECT_TRUE(h.decode(payload, 80, frame));
    h.decoder->releaseFrame(frame);
    // The refused width of 40000 has not stuck: after the good picture the decoder is at 100
    // again.
    EXPECT_EQ(static_cast<SorensonDecoder*>(h.decoder)->handle()->width, 100);
}

TEST(ScreenVideoStreamDecoderTest, HeaderFieldsAndRefusedPayloads)
{
    Harness h(StreamScreenVideoDecoder::create, 3);
    ASSERT_TRUE(h.configured);
    // The name starts with a value so that a refusal that wrote to it would show.
    std::string name = "kept";
    EXPECT_FALSE(h.decoder->getCodecName(name));
    EXPECT_EQ(name, "kept");
    DecodedFrame frame;
    // Key frame, block nibble 15 (256 pixels), width 4095 in 12 bits,
    // height 16 with 16-pixel blocks: 16 blocks, none with data.
    std::vector<uint8_t> wide { 0x13, 0xFF, 0xFF, 0x00, 0x10 };
    // 4095 / 256 rounds up to 16 columns in one row. Each block has a two-byte length, all zero
    // here, behind the five header bytes.
    wide.resize(5 + 16 * 2, 0);
    ASSERT_TRUE(h.decode(wide, 0, frame, 0));
    EXPECT_EQ(frame.width, 4095);
    EXPECT_EQ(frame.height, 16);
    ASSERT_NE(frame.pixelSurface, nullptr);
    const auto* surface = static_cast<StreamPixelSurface*>(static_cast<VideoCarrier*>(frame.pixelSurface));
    // The last pixel of the top row lies in the partly filled sixteenth block. Blocks without data
    // in a key frame come out as opaque black.
    EXPECT_EQ(surface->pixels()[4094], 0xFF000000u);
    h.decoder->releaseFrame(frame);

    // Each row breaks one rule. A 16 by 16 picture needs seven bytes: the tag, four for the sizes
    // and two for the length of its one block. The last row announces 16 blocks but carries the
    // length of one.
    struct Case {
        std::vector<uint8_t> payload;
        const char* what;
    } refused[] = {
        { { 0x13, 0x00, 0x10, 0x00, 0x10, 0x00 }, "six bytes" },
        { { 0x13, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00 }, "width 0" },
        { { 0x03, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00 }, "frame type 0" },
        { { 0x13, 0xFF, 0xFF, 0x00, 0x10, 0x00, 0x00 }, "blocks cut short" },
    };
    for (const Case& c : refused)
        EXPECT_FALSE(h.decode(c.payload, 40, frame, 0)) << c.what;
    // The wide picture asked for the one surface; none of the refused payloads asked for another.
    EXPECT_EQ(h.view.surfacesAsked, 1);
}

// Rows of a plane packed to its width.
std::vector<uint8_t> packed(const uint8_t* plane, int32_t stride, int32_t width, int32_t rows)
{
    // Skips the bytes between the width and the stride, so the result can be compared directly
    // with planes stored without padding.
    std::vector<uint8_t> out;
    for (int32_t r = 0; r < rows; ++r)
        out.insert(out.end(), plane + r * stride, plane + r * stride + width);
    return out;
}

TEST(ScreenVideoStreamDecoderTest, EveryFrameEqualsLibavcodec)
{
    for (const char* name : { "sv1_100x70.flv", "sv2_320x240.flv" }) {
        // The third character of the fixture's name is the screen video version: 2 selects codec
        // 6, 1 selects codec 3.
        const int codec = name[2] == '2' ? 6 : 3;
        const auto frames
            = videotest::videoTagPayloads(std::string(VH_SCREEN_VIDEO_FIXTURES) + "/" + name, codec);
        ASSERT_GE(frames.size(), 4u) << name;
        const AVCodec* oracleCodec
            = avcodec_find_decoder(codec == 6 ? AV_CODEC_ID_FLASHSV2 : AV_CODEC_ID_FLASHSV);
        AVCodecContext* context = avcodec_alloc_context3(oracleCodec);
        ASSERT_EQ(avcodec_open2(context, oracleCodec, nullptr), 0);
        AVPacket* packet = av_packet_alloc();
        AVFrame* picture = av_frame_alloc();
        Harness h(StreamScreenVideoDecoder::create, codec);
        ASSERT_TRUE(h.configured);
        for (size_t i = 0; i < frames.size(); ++i) {
            DecodedFrame frame;
            ASSERT_TRUE(h.decode(frames[i], int32_t(i) * 100, frame, 0)) << name << " " << i;
            // libavcodec expects the data without the tag byte, and its input must be followed by
            // zeroed padding because its readers may run past the end. The packet size counts
            // neither, and the buffer has to live until the packet is sent.
            h263test::Bytes padded(frames[i].begin() + 1, frames[i].end());
            padded.resize(padded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = padded.data();
            packet->size = int(frames[i].size() - 1);
            // The tag byte was cut off, so its frame type, 1 for a key frame, is passed on as the
            // packet flag.
            packet->flags = (frames[i][0] >> 4) == 1 ? AV_PKT_FLAG_KEY : 0;
            ASSERT_EQ(avcodec_send_packet(context, packet), 0);
            ASSERT_EQ(avcodec_receive_frame(context, picture), 0);
            ASSERT_EQ(frame.width, picture->width);
            ASSERT_EQ(frame.height, picture->height);
            const auto* surface
                = static_cast<StreamPixelSurface*>(static_cast<VideoCarrier*>(frame.pixelSurface));
            // Differences are counted over the whole picture and checked once per frame. A pixel
            // also counts as different when its alpha is not 255.
            int differing = 0;
            for (int y = 0; y < picture->height; ++y)
                for (int x = 0; x < picture->width; ++x) {
                    const uint8_t* p = picture->data[0] + y * picture->linesize[0] + x * 3;
                    const uint32_t mine = surface->pixels()[size_t(y) * size_t(surface->width()) + size_t(x)];
                    bool same = (mine >> 24) == 0xFF;
                    for (int c = 0; c < 3; ++c) {
                        // Byte c of the three-byte pixel belongs to bits 8c and up of the 32-bit
                        // one. For a 15-bit colour 0xF8 here, 0xF8 | 0xF8 >> 5 is 0xFF, and either
                        // value is accepted.
                        const int m = int(mine >> (8 * c)) & 0xFF;
                        // A 15-bit colour: libavcodec repeats its high bits below.
                        same &= p[c] == m || ((m & 7) == 0 && p[c] == (m | m >> 5));
                    }
                    differing += !same;
                }
            EXPECT_EQ(differing, 0) << name << " frame " << i;
            h.decoder->releaseFrame(frame);
        }
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
}

TEST(VP6StreamDecoderTest, PicturesEqualLibavcodecWithTheCrop)
{
    const auto stream = vp6TestStream(320, 240, 4, 5, 0, false, false);
    Vp6Oracle oracle(false);
    Harness h(VP6Decoder::create, 4);
    ASSERT_TRUE(h.configured);
    for (size_t i = 0; i < stream.size(); ++i) {
        Vp6OraclePicture expected;
        ASSERT_TRUE(oracle.decode(stream[i], nullptr, &expected)) << i;
        // The tag byte is 0x14 for the first, key picture and 0x24 for the inter pictures after
        // it. The second byte is the crop, zero here, so the full 320 by 240 comes out.
        std::vector<uint8_t> payload { uint8_t(i == 0 ? 0x14 : 0x24), 0x00 };
        payload.insert(payload.end(), stream[i].begin(), stream[i].end());
        DecodedFrame frame;
        ASSERT_TRUE(h.decode(payload, int32_t(i) * 40, frame, 0)) << i;
        ASSERT_NE(frame.planarImage, nullptr);
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 240);
        const auto* planes = static_cast<const YUVPlanes*>(frame.planarImage);
        // VP6 is compared byte for byte, with no tolerance. The chroma planes have half the width
        // and half the height.
        EXPECT_EQ(packed(planes->planes[0], planes->pitches[0], 320, 240), expected.y) << i;
        EXPECT_EQ(packed(planes->planes[1], planes->pitches[1], 160, 120), expected.u) << i;
        EXPECT_EQ(packed(planes->planes[2], planes->pitches[2], 160, 120), expected.v) << i;
        h.decoder->releaseFrame(frame);
    }
    // The crop byte: 2 columns and 8 rows off the coded size.
    Harness cropped(VP6Decoder::create, 4);
    // The crop byte 0x28 splits into 2 and 8, so the picture is 320 - 2 = 318 wide and 240 - 8 =
    // 232 high. The first picture is a key picture and decodes in a new decoder.
    std::vector<uint8_t> payload { 0x14, 0x28 };
    payload.insert(payload.end(), stream[0].begin(), stream[0].end());
    DecodedFrame frame;
    ASSERT_TRUE(cropped.decode(payload, 0, frame, 0));
    EXPECT_EQ(frame.width, 318);
    EXPECT_EQ(frame.height, 232);
    int32_t width = 0, height = 0;
    // The size the decoder reports is the cropped one, in agreement with the frame.
    cropped.decoder->getVideoSize(width, height);
    EXPECT_EQ(width, 318);
    cropped.decoder->releaseFrame(frame);
}

TEST(VP6StreamDecoderTest, AlphaOffsetPastThePayloadIsRefused)
{
    // Codec 5 carries a three-byte alpha offset after the crop byte, which codec 4 does not have.
    // That offset and the colour data it spans must fit in the payload: 3 + 6 = 9.
    Harness h(VP6Decoder::create, 5);
    ASSERT_TRUE(h.configured);
    std::string name;
    EXPECT_TRUE(h.decoder->getCodecName(name));
    EXPECT_EQ(name, "Software,VP6,On2,,");
    DecodedFrame frame;
    // n = 10 - 2 = 8; an offset of 6 needs 9.
    EXPECT_FALSE(h.decode({ 0x15, 0x00, 0x00, 0x00, 0x06, 0, 0, 0, 0, 0 }, 0, frame, 0));
    // The payload ends after the crop byte, so there are no bytes left for the offset.
    EXPECT_FALSE(h.decode({ 0x15, 0x00 }, 0, frame, 0));
    Harness plain(VP6Decoder::create, 4);
    // Without an alpha offset the three bytes after the crop are taken as the picture itself, and
    // they do not decode.
    EXPECT_FALSE(plain.decode({ 0x14, 0x00, 0x00, 0x12, 0x34 }, 0, frame, 0));
    // Not a VP6 codec, or audio with it: refused at configuration.
    Harness other(VP6Decoder::create, 2);
    // Codec 2 is the one the Sorenson tests use; the VP6 decoder turns it down when it is
    // configured, before any payload is seen.
    EXPECT_FALSE(other.configured);
}

} // namespace
