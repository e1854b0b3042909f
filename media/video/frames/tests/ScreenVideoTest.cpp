// Screen video: the grid, the frame and block records, the palette and
// colour codes, priming and difference rows on hand-made frames, and every
// frame of the ffmpeg CLI's fixtures against libavcodec's decode.
#include "media/video/frames/ScreenVideoDecoder.h"
#include "media/video/tests/VideoTagFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes deflated(const Bytes& raw)
{
    // compressBound gives the worst case for the buffer; compress then overwrites size with the
    // bytes really written, and the resize cuts the rest off.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// Raw deflate of raw, its window primed with dictionary; sync-flushed,
// not ended, as a priming encoder writes it.
Bytes primedDeflate(const Bytes& dictionary, const Bytes& raw)
{
    z_stream s {};
    // Negative window bits select raw deflate, without the zlib header and checksum that
    // deflated() produces.
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Has to come before the deflate call, so that matches in raw can reach back into the
    // dictionary.
    EXPECT_EQ(deflateSetDictionary(&s, dictionary.data(), uInt(dictionary.size())), Z_OK);
    // The spare 256 bytes let one deflate call take these small inputs whole; there is no loop to
    // continue with a full buffer.
    Bytes out(raw.size() + 256);
    s.next_in = const_cast<Bytef*>(raw.data());
    s.avail_in = uInt(raw.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    // A sync flush brings the output to a byte boundary without a final block, hence Z_OK and not
    // Z_STREAM_END.
    EXPECT_EQ(deflate(&s, Z_SYNC_FLUSH), Z_OK);
    out.resize(out.size() - s.avail_out);
    // The stream was never finished, so the result is not checked; the state is freed all the
    // same.
    deflateEnd(&s);
    return out;
}

// Big-endian, and only the low 16 bits are kept: 0x0140 becomes 0x01, 0x40. Block and palette data
// must stay below 65536 bytes.
void put16(Bytes& b, size_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A version-2 block record: flags, the optional difference bytes, data.
void block2(Bytes& frame, uint8_t flags, const Bytes& data, int start = -1, int height = 0)
{
    // The size counts the flags byte and the two difference bytes but not itself: 20 bytes of data
    // with a start row give 23. A negative start means no difference bytes, and height is then
    // ignored.
    put16(frame, data.size() + 1 + (start >= 0 ? 2 : 0));
    frame.push_back(flags);
    if (start >= 0) {
        frame.push_back(uint8_t(start));
        frame.push_back(uint8_t(height));
    }
    frame.insert(frame.end(), data.begin(), data.end());
}

std::vector<uint32_t> paint(const ScreenVideoCodec& codec)
{
    // The fill has a top byte of 0x12, so a pixel that paintInto misses differs from any painted
    // one, whose top byte is 0xFF.
    std::vector<uint32_t> pixels(size_t(codec.imageWidth()) * size_t(codec.imageHeight()), 0x12345678);
    PixelTarget target;
    target.width = uint32_t(codec.imageWidth());
    target.rows = uint32_t(codec.imageHeight());
    target.rowBytes = codec.imageWidth() * 4;
    target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    codec.paintInto(target);
    return pixels;
}

// Pixels of a block as stored: bottom row first, B, G, R.
Bytes solid(int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    Bytes out;
    for (int i = 0; i < w * h; ++i)
        out.insert(out.end(), { b, g, r });
    return out;
}

} // namespace

TEST(ScreenVideo, GridAndHeader)
{
    int32_t remainder = -1;
    // 100 = 3 * 32 + 4, so there are four blocks and the remainder is the width of the last,
    // partial one.
    EXPECT_EQ(ceilDiv(100, 32, &remainder), 4);
    EXPECT_EQ(remainder, 4);

    ScreenVideoCodec codec;
    ASSERT_TRUE(codec.configure(100, 70, 32, 32));
    EXPECT_EQ(codec.blocksPerRow(), 4);
    EXPECT_EQ(codec.blockRows(), 3);
    // blockAt takes the row first, and rows count from the bottom: 70 = 2 * 32 + 6 puts the
    // 6-pixel band in row 2, at the top of the picture.
    EXPECT_EQ(codec.blockAt(2, 0)->rows, 6) << "the top band";
    EXPECT_EQ(codec.blockAt(0, 0)->rows, 32);
    EXPECT_EQ(codec.blockAt(0, 3)->columns, 4) << "the right column";
    EXPECT_EQ(codec.blockAt(0, 2)->columns, 32);
    EXPECT_EQ(codec.blockAt(3, 0), nullptr);

    // After the video byte come two big-endian pairs, each with 4 bits of block size and 12 bits
    // of image size. 0x3064 is a block of (3 + 1) * 16 = 64 and an image width of 0x064 = 100;
    // 0x1046 is a block of 32 and a height of 70.
    const uint8_t bytes[] = { 0x13, 0x30, 0x64, 0x10, 0x46 };
    ScreenVideoHeader h;
    ASSERT_TRUE(readScreenVideoHeader(bytes, 5, &h));
    EXPECT_EQ(h.blockWidth, 64);
    EXPECT_EQ(h.imageWidth, 100);
    EXPECT_EQ(h.blockHeight, 32);
    EXPECT_EQ(h.imageHeight, 70);

    EXPECT_EQ(ScreenVideoDecoder().codecId(0), 3);
    EXPECT_EQ(ScreenVideoDecoder().codecId(1), 6);
    EXPECT_EQ(ScreenVideoDecoder().codecId(2), -1);
}

TEST(ScreenVideo, VersionOneBlocksKeepTheirPixelsAndNeverPaintedOnesAreBlack)
{
    // 20 x 16 in 16 x 16 blocks: a full block and a 4-wide one.
    ScreenVideoDecoder decoder;
    // The video byte 0x13 holds frame type 1 in its high nibble and codec 3 in its low one. The
    // zero nibbles of the size pairs mean blocks of 16.
    Bytes frame = { 0x13, 0x00, 20, 0x00, 16 };
    const Bytes left = deflated(solid(16, 16, 0x10, 0x20, 0x30));
    put16(frame, left.size());
    frame.insert(frame.end(), left.begin(), left.end());
    // A size of 0 leaves the 4-wide block unchanged, and as it never had pixels it paints black,
    // which pixel 19 shows.
    put16(frame, 0);
    ASSERT_TRUE(decoder.decode(nullptr, frame.data(), int32_t(frame.size()), false));
    auto pixels = paint(decoder);
    // Stored bytes B 0x10, G 0x20, R 0x30 are painted as one word with alpha on top and blue in
    // the low byte.
    EXPECT_EQ(pixels[0], 0xFF302010u);
    EXPECT_EQ(pixels[19], 0xFF000000u) << "no pixels yet";

    // All sizes 0: nothing changes, and the frame counts as decoded.
    Bytes empty = { 0x23, 0x00, 20, 0x00, 16, 0, 0, 0, 0 };
    ASSERT_TRUE(decoder.decode(nullptr, empty.data(), int32_t(empty.size()), false));
    EXPECT_EQ(paint(decoder), pixels);
    EXPECT_EQ(decoder.framesDecoded(), 2);
}

// A timeline frame has no video byte: it is a key frame when it renews
// every block from nothing (no empty, primed or difference block).
TEST(ScreenVideo, TimelineKeyFramesRenewEveryBlock)
{
    const Bytes pixels = deflated(solid(16, 16, 1, 2, 3));
    // Builds one row of 16 x 16 blocks, one per flag, so the width is 16 times the number of
    // flags: three flags give 48. The version-2 header has one more flags byte after the sizes.
    const auto frame = [&](int version, std::vector<int> flags) {
        Bytes out = { 0x00, uint8_t(16 * flags.size()), 0x00, 16 };
        if (version == 6)
            out.push_back(0x00);
        for (const int f : flags) {
            // Flag 4 announces difference rows, so the record also needs its start and height
            // bytes; here they are row 0 and one row.
            if (f < 0)
                put16(out, 0);
            else if (version == 6)
                block2(out, uint8_t(f), pixels, f & 4 ? 0 : -1, f & 4 ? 1 : 0);
            else {
                put16(out, pixels.size());
                out.insert(out.end(), pixels.begin(), pixels.end());
            }
        }
        return out;
    };
    const struct {
        const char* name;
        int version;
        std::vector<int> flags; // per block: -1 empty, else version 2 flags
        bool key;
    } cases[] = {
        { "version 1, every block", 3, { 0, 0 }, true },
        { "version 1, an empty block", 3, { 0, -1 }, false },
        { "version 2, every block", 6, { 0, 0, 0 }, true },
        { "version 2, a primed block", 6, { 0, 1 }, false },
        { "version 2, difference rows", 6, { 4, 0 }, false },
    };
    for (const auto& c : cases) {
        const Bytes bytes = frame(c.version, c.flags);
        EXPECT_EQ(
            ScreenVideoDecoder::isTimelineKeyFrame(bytes.data(), int32_t(bytes.size()), c.version), c.key)
            << c.name;
        // Without its last byte the final block runs past the end, so even the frames that are key
        // frames when whole must be refused.
        EXPECT_FALSE(
            ScreenVideoDecoder::isTimelineKeyFrame(bytes.data(), int32_t(bytes.size()) - 1, c.version))
            << c.name << ", cut short";
    }
}

TEST(ScreenVideo, RefusedAndDamagedFrames)
{
    ScreenVideoDecoder decoder;
    // Six bytes of version 2: refused before the flags are read.
    Bytes six = { 0x16, 0x00, 16, 0x00, 16, 0x00 };
    EXPECT_FALSE(decoder.decode(nullptr, six.data(), 6, false));
    // Here the high nibble, the frame type, is 0; the remaining header is that of a valid 16 x 16
    // picture.
    Bytes zeroType = { 0x06, 0x00, 16, 0x00, 16, 0x00, 0x00, 0x00 };
    EXPECT_FALSE(decoder.decode(nullptr, zeroType.data(), int32_t(zeroType.size()), false));
    Bytes noWidth = { 0x16, 0x00, 0, 0x00, 16, 0x00, 0x00, 0x00 };
    EXPECT_FALSE(decoder.decode(nullptr, noWidth.data(), int32_t(noWidth.size()), false));

    // 32 x 16: the first block decodes, the second's data is not zlib.
    Bytes frame = { 0x16, 0x00, 32, 0x00, 16, 0x00 };
    block2(frame, 0x00, deflated(solid(16, 16, 1, 2, 3)));
    block2(frame, 0x00, Bytes { 1, 2, 3, 4, 5 });
    EXPECT_FALSE(decoder.decode(nullptr, frame.data(), int32_t(frame.size()), false));
    // A failed frame is not rolled back: the first block keeps its 768 bytes, the second has none,
    // and the frame is not counted as decoded.
    EXPECT_EQ(decoder.blockAt(0, 0)->pixelBytes, 16 * 16 * 3) << "decoded before the damage";
    EXPECT_EQ(decoder.blockAt(0, 1)->pixelBytes, 0);
    EXPECT_EQ(decoder.framesDecoded(), 0);

    // A size running past the end.
    Bytes past = { 0x16, 0x00, 16, 0x00, 16, 0x00, 0x00, 0x40 };
    // The block claims 0x0040 = 64 bytes where none follow.
    EXPECT_FALSE(decoder.decode(nullptr, past.data(), int32_t(past.size()), false));
}

TEST(ScreenVideo, PaletteRecordsAndColourCodes)
{
    ScreenVideoDecoder decoder;
    // A 3 x 1 picture: codes 0x85 0x20 (a 15-bit colour), 0x05 (palette
    // white) and 0x0A (palette red, or what a palette record made it).
    const Bytes codes = { 0x85, 0x20, 0x05, 0x0A };
    auto frameWith = [&](const Bytes& paletteRecord) {
        // The sixth byte is the frame's flags; 1 says that a palette record stands before the
        // blocks.
        Bytes frame = { 0x16, 0x00, 3, 0x00, 1, uint8_t(paletteRecord.empty() ? 0 : 1) };
        frame.insert(frame.end(), paletteRecord.begin(), paletteRecord.end());
        // The colour format sits above the three low flag bits; format 2 makes the data colour
        // codes instead of B, G, R triples.
        block2(frame, 2 << 3, deflated(codes));
        return frame;
    };
    Bytes frame = frameWith({});
    ASSERT_TRUE(decoder.decode(nullptr, frame.data(), int32_t(frame.size()), false));
    auto pixels = paint(decoder);
    // The high bit of 0x85 marks a two-byte code. The other 15 bits, 0x0520, split into red 1,
    // green 9 and blue 0, and each is shifted left by 3: 0x08, 0x48, 0x00.
    EXPECT_EQ(pixels[0], 0xFF084800u);
    EXPECT_EQ(pixels[1], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[2], 0xFFFF0000u);

    Bytes palette(384, 0);
    // An entry is three bytes in the order R, G, B, so entry 10 starts at byte 30 and reads
    // 0x123456. The 128 entries take 384 bytes in all.
    palette[30] = 0x12, palette[31] = 0x34, palette[32] = 0x56; // entry 10
    const Bytes whole = deflated(palette);
    // One byte short of a full palette: the frame still decodes, but entry 10 stays red.
    const Bytes shortOne = deflated(Bytes(palette.begin(), palette.end() - 1));
    struct Case {
        const char* name;
        Bytes record;
        uint32_t entry10;
    } cases[] = {
        { "size 0", { 0x00, 0x00 }, 0xFF0000 },
        { "383 bytes", {}, 0xFF0000 },
        { "384 bytes", {}, 0x123456 },
    };
    put16(cases[1].record, shortOne.size());
    cases[1].record.insert(cases[1].record.end(), shortOne.begin(), shortOne.end());
    put16(cases[2].record, whole.size());
    cases[2].record.insert(cases[2].record.end(), whole.begin(), whole.end());
    // One decoder runs through all the cases, so the full palette comes last and cannot affect the
    // two that expect the default red.
    for (const Case& c : cases) {
        Bytes f = frameWith(c.record);
        ASSERT_TRUE(decoder.decode(nullptr, f.data(), int32_t(f.size()), false)) << c.name;
        EXPECT_EQ(decoder.paletteEntry(10), c.entry10) << c.name;
        EXPECT_EQ(paint(decoder)[2], 0xFF000000u | c.entry10) << c.name;
    }
    // A static lookup, so it gives the built-in white whatever palette the decoder above was sent.
    EXPECT_EQ(ScreenVideoCodec::defaultPaletteEntry(5), 0xFFFFFFu);
}

TEST(ScreenVideo, PrimedBlocksAndDifferenceRows)
{
    ScreenVideoDecoder decoder;
    const int w = 4, h = 4;
    Bytes first = solid(w, h, 10, 20, 30);
    Bytes frame = { 0x16, 0x00, uint8_t(w), 0x00, uint8_t(h), 0x00 };
    block2(frame, 0x00, deflated(first));
    ASSERT_TRUE(decoder.decode(nullptr, frame.data(), int32_t(frame.size()), false));

    // Difference rows: stored rows 1 and 2 (from the bottom) replaced.
    const Bytes rows = solid(w, 2, 1, 2, 3);
    Bytes diff = { 0x26, 0x00, uint8_t(w), 0x00, uint8_t(h), 0x00 };
    // Start 1 and height 2 cover stored rows 1 and 2; rows 0 and 3 have to survive from the frame
    // before.
    block2(diff, 0x04, deflated(rows), 1, 2);
    ASSERT_TRUE(decoder.decode(nullptr, diff.data(), int32_t(diff.size()), false));
    auto pixels = paint(decoder);
    // Picture rows top first: stored row 3, 2, 1, 0.
    EXPECT_EQ(pixels[0 * w], 0xFF1E140Au);
    EXPECT_EQ(pixels[1 * w], 0xFF030201u);
    EXPECT_EQ(pixels[2 * w], 0xFF030201u);
    EXPECT_EQ(pixels[3 * w], 0xFF1E140Au);

    // Rows outside the block's previous pixels are refused.
    Bytes outside = { 0x26, 0x00, uint8_t(w), 0x00, uint8_t(h), 0x00 };
    // Start 3 plus 2 rows ends at row 5, and the block has only 4.
    block2(outside, 0x04, deflated(rows), 3, 2);
    EXPECT_FALSE(decoder.decode(nullptr, outside.data(), int32_t(outside.size()), false));

    // Primed with the last plainly decoded pixels (not the difference's).
    Bytes next = first;
    // Byte 0 is the blue of the first pixel in the bottom stored row, so 99 = 0x63 appears in
    // picture row 3 and nowhere else.
    next[0] = 99;
    Bytes primed = { 0x26, 0x00, uint8_t(w), 0x00, uint8_t(h), 0x00 };
    block2(primed, 0x01, primedDeflate(first, next));
    ASSERT_TRUE(decoder.decode(nullptr, primed.data(), int32_t(primed.size()), false));
    pixels = paint(decoder);
    EXPECT_EQ(pixels[3 * w], 0xFF1E1463u);
    EXPECT_EQ(pixels[0], 0xFF1E140Au);

    // Priming without earlier pixels fails the block.
    ScreenVideoDecoder fresh;
    EXPECT_FALSE(fresh.decode(nullptr, primed.data(), int32_t(primed.size()), false));
}

namespace {

std::vector<Bytes> readFlv(const std::string& name, int codec)
{
    // The payloads still begin with the video byte, which our decoder reads and libavcodec must
    // not be given.
    return videotest::videoTagPayloads(std::string(VH_SCREEN_VIDEO_FIXTURES) + "/" + name, codec);
}

} // namespace

class ScreenVideoOracle : public testing::TestWithParam<const char*> { };

TEST_P(ScreenVideoOracle, EveryFrameEqualsLibavcodec)
{
    const std::string name = GetParam();
    // rfind from position 0 tests for a prefix: sv2_100x70.flv is codec 6, and names that do not
    // begin with sv2 are codec 3.
    const int codec = name.rfind("sv2", 0) == 0 ? 6 : 3;
    const std::vector<Bytes> frames = readFlv(name, codec);
    // Guards against a fixture that yields no frames, over which the loop below would pass without
    // comparing anything.
    ASSERT_GE(frames.size(), 4u) << name;

    const AVCodec* oracleCodec
        = avcodec_find_decoder(codec == 6 ? AV_CODEC_ID_FLASHSV2 : AV_CODEC_ID_FLASHSV);
    // A failing ASSERT returns from the test at once, so the destructor frees the libavcodec
    // objects on every way out. Only the context is passed in; packet and picture come from their
    // initializers.
    struct Oracle {
        AVCodecContext* context;
        AVPacket* packet = av_packet_alloc();
        AVFrame* picture = av_frame_alloc();
        ~Oracle()
        {
            av_frame_free(&picture);
            av_packet_free(&packet);
            avcodec_free_context(&context);
        }
    } oracle { avcodec_alloc_context3(oracleCodec) };
    AVCodecContext* context = oracle.context;
    AVPacket* packet = oracle.packet;
    AVFrame* picture = oracle.picture;
    ASSERT_EQ(avcodec_open2(context, oracleCodec, nullptr), 0);

    // Both decoders live across the whole file, because later frames may keep, prime from or patch
    // the blocks of earlier ones. The frames must therefore go in file order.
    ScreenVideoDecoder decoder;
    int index = 0;
    for (const Bytes& frame : frames) {
        ASSERT_TRUE(decoder.decode(nullptr, frame.data(), int32_t(frame.size()), false))
            << name << " " << index;
        // libavcodec takes the frame after the video byte.
        Bytes padded(frame.begin() + 1, frame.end());
        // libavcodec may read beyond the packet, so it requires zeroed padding after the data. The
        // packet size below leaves the padding out.
        padded.resize(padded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        // The packet only borrows this pointer and does not own the memory, so padded has to live
        // until the packet is sent.
        packet->data = padded.data();
        packet->size = int(frame.size() - 1);
        packet->flags
            = ScreenVideoDecoder::isKeyFrame(frame.data(), int32_t(frame.size())) ? AV_PKT_FLAG_KEY : 0;
        // Checked in one direction only: nothing is asserted about a frame that is not marked as a
        // key frame.
        if (packet->flags & AV_PKT_FLAG_KEY) {
            EXPECT_TRUE(
                ScreenVideoDecoder::isTimelineKeyFrame(frame.data() + 1, int32_t(frame.size() - 1), codec))
                << "the same key frame on a timeline, " << name << " " << index;
        }
        // One packet in must give one picture out, or the two decoders would no longer be
        // comparing the same frame.
        ASSERT_EQ(avcodec_send_packet(context, packet), 0);
        ASSERT_EQ(avcodec_receive_frame(context, picture), 0);
        ASSERT_EQ(picture->width, decoder.imageWidth());
        ASSERT_EQ(picture->height, decoder.imageHeight());
        const auto ours = paint(decoder);
        int differing = 0;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x) {
                // The picture has three bytes per pixel, blue first, so component c lines up with
                // bits 8 * c of our word. Its rows are linesize apart, which can be more than
                // width * 3.
                const uint8_t* p = picture->data[0] + y * picture->linesize[0] + x * 3;
                const uint32_t mine = ours[size_t(y) * size_t(picture->width) + size_t(x)];
                bool same = true;
                for (int c = 0; c < 3; ++c) {
                    // For a 5-bit component of 9 we hold 0x48, while libavcodec holds 0x48 | 0x48
                    // >> 5 = 0x4A. The exception applies only where our three low bits are 0.
                    const int m = int(mine >> (8 * c)) & 0xFF;
                    // A 15-bit coded colour: we widen each component by
                    // a shift, libavcodec also repeats its high bits in
                    // the three low ones. Nothing else may differ.
                    same &= p[c] == m || ((m & 7) == 0 && p[c] == (m | m >> 5));
                }
                // A pixel counts once, whether a colour or its alpha is wrong; summing up gives
                // one message per frame instead of one per pixel.
                differing += !same || (mine >> 24) != 0xFF;
            }
        EXPECT_EQ(differing, 0) << name << " frame " << index;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScreenVideoOracle,
    testing::Values(
        "sv1_100x70.flv", "sv1_320x240.flv", "sv2_100x70.flv", "sv2_320x240.flv", "sv2_1024x768.flv"),
    [](const testing::TestParamInfo<const char*>& info) {
        // Test names may hold only letters, digits and underscores, so the name is cut at the dot:
        // sv1_100x70.flv becomes sv1_100x70.
        std::string n = info.param;
        return n.substr(0, n.find('.'));
    });
