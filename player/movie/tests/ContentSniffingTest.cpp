// player/movie/tests/ContentSniffingTest.cpp: what content kinds the
// signatures and MP3 frames give, the response headers that refuse
// content, and the movies made of images, MP3 files and MP3 streams.
#include "player/movie/ContentSniffing.h"
#include "player/movie/ContentMovieBuilder.h"
#include "player/movie/Mp3StreamConverter.h"
#include "player/movie/tests/ContentSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace content;
using contenttest::mp3Frames;
using contenttest::parseMovie;
using contenttest::pngHeader;

// Checks the content functions directly, without a player: classification of a buffer, the search
// for an MP3 start, the header rules, and the writers that wrap images and sound in a movie.
// Inputs are small synthetic PNG headers and MP3 frames, and outputs are read back with parseMovie
// and a bit reader, so expected values are worked out independently of the writer. The image
// builders depend on the size reader that the ContentMovieTest fixture sets and clears.
// Mp3StreamConverter keeps state between deliveries, so each comparison of splits uses a fresh
// converter.
std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Both vectors are taken by value, so the caller's data stays as it was. The result is the garbage
// followed by the bytes, which puts the real start at the garbage's length.
std::vector<uint8_t> withGarbage(std::vector<uint8_t> bytes, std::vector<uint8_t> garbage)
{
    garbage.insert(garbage.end(), bytes.begin(), bytes.end());
    return garbage;
}

// The version and the two load flags are part of the input because the same bytes can give a
// different kind: MP3 frames are nothing on a movie load, and on a sound load the streaming flag
// picks between two kinds.
struct ClassifyCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int version;
    bool sound;
    bool streaming;
    int32_t expected;
};

TEST(ContentSniffing, KindsFollowSignaturesVersionsAndLoadKinds)
{
    // The RIFF row holds the same valid frames as the rows above it. The MP3 search skips leading
    // garbage, so the four letters have to rule the buffer out before that search could find the
    // frames behind them.
    const ClassifyCase cases[] = {
        { "JPEG at any version", { 0xFF, 0xD8, 0xFF }, 6, false, false, kJpeg },
        { "one JPEG byte is not enough", { 0xFF }, 10, false, false, kNone },
        { "PNG at version 8", pngHeader(1, 1), 8, false, false, kPng },
        { "PNG below version 8", pngHeader(1, 1), 7, false, false, kNone },
        { "GIF89a", bytesOf("GIF89a...."), 9, false, false, kGif },
        { "GIF for version-7 content", bytesOf("GIF87a...."), 7, false, false, kNone },
        { "GIF needs six bytes", bytesOf("GIF89"), 9, false, false, kNone },
        { "JPEG XR", { 'I', 'I', 0xBC, 0x01 }, 9, false, false, kJpegXr },
        { "texture container", bytesOf("KTF!"), 9, false, false, kTexture },
        { "MP3 on a sound load", mp3Frames(2), 9, true, false, kEventMp3 },
        { "MP3 on a streaming sound load", mp3Frames(2), 9, true, true, kStreamedMp3 },
        { "MP3 on a movie load", mp3Frames(2), 9, false, false, kNone },
        { "RIFF is no MP3", withGarbage(mp3Frames(2), bytesOf("RIFF")), 9, true, false, kNone },
        { "text", bytesOf("hello world"), 10, true, false, kNone },
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyBuffer(c.bytes.data(), int64_t(c.bytes.size()), c.version, c.sound, c.streaming),
            c.expected);
    }
}

TEST(ContentSniffing, Mp3SearchNeedsAFollowingHeaderOrTheExactEnd)
{
    // Two frames of 417 bytes: the header at 0 is confirmed by the one at 417.
    const std::vector<uint8_t> two = mp3Frames(2);
    EXPECT_EQ(findMp3Start(two.data(), int64_t(two.size())), 0);
    const std::vector<uint8_t> shifted = withGarbage(two, { 0x12, 0x34 });
    EXPECT_EQ(findMp3Start(shifted.data(), int64_t(shifted.size())), 2);
    // A sync byte that starts a valid header but whose frame neither ends
    // the data nor is followed by a header is passed over.
    std::vector<uint8_t> falseStart = withGarbage(two, { 0xFF, 0xFB, 0x90, 0x00, 0x00 });
    // The five extra bytes look like a header announcing 417 bytes. Offset 417 falls inside the
    // first real frame's payload, and the data is 839 bytes long, so neither proof holds and the
    // search moves on to 5.
    EXPECT_EQ(findMp3Start(falseStart.data(), int64_t(falseStart.size())), 5);
    // One frame that ends exactly at the end of the data.
    const std::vector<uint8_t> one = mp3Frames(1);
    EXPECT_EQ(findMp3Start(one.data(), int64_t(one.size())), 0);
    // A frame cut short is not found.
    EXPECT_EQ(findMp3Start(one.data(), int64_t(one.size()) - 1), -1);
    // Three bytes cannot hold the four-byte frame header, so the answer is -1 even though the sync
    // is there.
    EXPECT_EQ(findMp3Start(one.data(), 3), -1);
}

TEST(ContentSniffing, ResponseHeadersThatRefuseContent)
{
    EXPECT_TRUE(isAttachment("attachment"));
    EXPECT_TRUE(isAttachment("Attachment; filename=\"game.qmv\""));
    EXPECT_FALSE(isAttachment("inline"));
    EXPECT_FALSE(isAttachment(nullptr));

    EXPECT_TRUE(isNoSniffRefusal("nosniff", "text/html"));
    EXPECT_TRUE(isNoSniffRefusal("NoSniff", "application/octet-stream"));
    EXPECT_FALSE(isNoSniffRefusal("nosniff", "application/x-pelmora-vexa"));
    // Parameters after the semicolon do not take part in the comparison of the type.
    EXPECT_FALSE(isNoSniffRefusal("nosniff", "application/x-pelmora-vexa; charset=binary"));
    // A missing type is no mismatch: nosniff refuses only on a type that was actually sent.
    EXPECT_FALSE(isNoSniffRefusal("nosniff", nullptr));
    EXPECT_FALSE(isNoSniffRefusal(nullptr, "text/html"));
}

TEST(ContentMovieWriter, GrowthRectanglesEdgesAndTagHeaders)
{
    // Small buffers start at 256, then capacity doubles up to 65536, and beyond that it grows by
    // 65536: 65537 becomes 131073. Where that is still too little, as with 300 bytes plus 100000,
    // the result is the exact need plus 1024.
    EXPECT_EQ(ContentMovieWriter::grownCapacity(0, 0, 10), 256u);
    EXPECT_EQ(ContentMovieWriter::grownCapacity(1000, 1000, 10), 2000u);
    EXPECT_EQ(ContentMovieWriter::grownCapacity(65536, 65536, 1), 131072u);
    EXPECT_EQ(ContentMovieWriter::grownCapacity(65537, 65537, 1), 131073u);
    EXPECT_EQ(ContentMovieWriter::grownCapacity(300, 300, 100000), 300u + 100000 + 1024);

    // The rectangle's fields are at least 15 bits wide; 2000 twips need 12
    // (11 bits and the sign), 40000 need 17.
    for (const auto& [extent, bits] : { std::pair { 2000, 15 }, std::pair { 40000, 17 } }) {
        ContentMovieWriter writer;
        // The arguments go in as xmin, xmax, ymin, ymax, and the negative ymax checks that the
        // sign survives at the chosen width.
        writer.writeRect(0, extent, 0, -extent);
        contenttest::Bits reader { writer.data(), writer.length() };
        EXPECT_EQ(int(reader.read(5)), bits);
        EXPECT_EQ(reader.readSigned(bits), 0);
        EXPECT_EQ(reader.readSigned(bits), extent);
        EXPECT_EQ(reader.readSigned(bits), 0);
        EXPECT_EQ(reader.readSigned(bits), -extent);
        // Five width bits and four fields, rounded up to whole bytes: 65 bits take 9 bytes at
        // width 15, and 73 bits take 10 at width 17.
        EXPECT_EQ(writer.length(), (5 + 4 * size_t(bits) + 7) / 8);
    }

    // A long edge goes in steps of at most 0x7FFF that add up.
    ContentMovieWriter edges;
    // -65536 splits into -32767, -32767 and -2, which is why the loop below reads three records.
    edges.writeStraightEdge(-0x10000, true);
    // The last record can end in the middle of a byte, and that byte has to be written out before
    // the data is read.
    edges.flushBits();
    contenttest::Bits reader { edges.data(), edges.length() };
    int32_t sum = 0;
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(reader.read(2), 3u); // edge, straight
        // The stored count is two less than the number of bits in the delta.
        const int n = int(reader.read(4)) + 2;
        EXPECT_EQ(reader.read(1), 0u);
        EXPECT_EQ(reader.read(1), 1u); // vertical
        const int32_t delta = reader.readSigned(n);
        EXPECT_GE(delta, -0x7FFF);
        sum += delta;
    }
    EXPECT_EQ(sum, -0x10000);

    // Short and long tag headers count the bytes after them.
    ContentMovieWriter tags;
    tags.beginTag(26, false);
    tags.write32(7);
    tags.endTag();
    tags.beginTag(90, true);
    tags.write16(1);
    tags.endTag();
    // The writer holds bare tags here, so the walk must not look for a movie header.
    const auto parsed = parseMovie(std::vector<uint8_t>(tags.data(), tags.data() + tags.length()), false);
    ASSERT_EQ(parsed.tags.size(), 2u);
    EXPECT_EQ(parsed.tags[0].code, 26);
    EXPECT_EQ(parsed.tags[0].length, 4u);
    EXPECT_EQ(parsed.tags[1].code, 90);
    EXPECT_EQ(parsed.tags[1].length, 2u);
    // The short tag takes a 2-byte header and 4 bytes of body, the long one a 6-byte header and 2
    // bytes, 14 in all. The long form is used on request although its body would fit the short
    // one.
    EXPECT_EQ(tags.length(), 2u + 4 + 6 + 2);
}

class ContentMovieTest : public ::testing::Test {
protected:
    void SetUp() override { setImageSizeReader(contenttest::readPngSize); }
    void TearDown() override { setImageSizeReader(nullptr); }

    // A copy of the writer's bytes has the same offsets, so the tag starts found by parseMovie can
    // be applied to out.data() in the tests.
    static std::vector<uint8_t> bytes(const ContentMovieWriter& writer)
    {
        return std::vector<uint8_t>(writer.data(), writer.data() + writer.length());
    }
};

TEST_F(ContentMovieTest, APngForALoaderBecomesATX3MovieWithItsImageRecord)
{
    const std::vector<uint8_t> png = pngHeader(100, 50);
    ContentMovieWriter out;
    ImageMovieOptions options;
    options.forLoader = true;
    options.movieVersion = 8;
    options.deblockingFilter = 0.5;
    ASSERT_TRUE(buildImageMovie(out, 2, png.data(), uint32_t(png.size()), options));
    const auto movie = parseMovie(bytes(out));
    ASSERT_TRUE(movie.valid);
    EXPECT_EQ(movie.version, 9); // at least 9 for a Loader
    EXPECT_EQ(movie.fileLength, out.length());
    EXPECT_EQ(movie.rect[1], 2000);
    EXPECT_EQ(movie.rect[3], 1000);
    // The rate is 8.8 fixed point, so 0x0C00 is 12 frames a second.
    EXPECT_EQ(movie.rate, 0x0C00);
    EXPECT_EQ(movie.frames, 1);
    // The list stops after the ShowFrame without an End tag; the walk simply reaches the end of
    // the bytes.
    ASSERT_EQ(movie.tags.size(), 4u);
    EXPECT_EQ(movie.tags[0].code, 69);
    EXPECT_EQ(out.data()[movie.tags[0].start], 8);
    EXPECT_EQ(movie.tags[1].code, 90);
    const uint8_t* image = out.data() + movie.tags[1].start;
    EXPECT_EQ(image[0] | image[1] << 8, 1); // character id
    // The length field covers the two deblocking bytes as well as the image: 33 + 2 = 35 for this
    // header.
    EXPECT_EQ(uint32_t(image[2] | image[3] << 8 | image[4] << 16 | image[5] << 24), png.size() + 2);
    EXPECT_EQ(image[6] | image[7] << 8, 128); // deblocking 0.5 x 256
    // The image starts after id (2), length (4) and deblocking (2) and is embedded byte for byte.
    EXPECT_EQ(std::vector<uint8_t>(image + 8, image + 8 + png.size()), png);
    EXPECT_EQ(movie.tags[2].code, 85);
    EXPECT_EQ(movie.tags[3].code, 1);
}

TEST_F(ContentMovieTest, WithoutALoaderTheImageIsABitmapShapeCentredOnTheOrigin)
{
    const std::vector<uint8_t> png = pngHeader(100, 50);
    // Version 8 is where the fill type changes. Without a loader the header keeps the version
    // asked for and is not raised to 9.
    for (const auto& [version, fillType, headerVersion] :
        { std::tuple { 6, 0x41, 6 }, std::tuple { 7, 0x41, 7 }, std::tuple { 8, 0x43, 8 } }) {
        SCOPED_TRACE(version);
        ContentMovieWriter out;
        ImageMovieOptions options;
        options.movieVersion = version;
        ASSERT_TRUE(buildImageMovie(out, 2, png.data(), uint32_t(png.size()), options));
        const auto movie = parseMovie(bytes(out));
        ASSERT_EQ(movie.tags.size(), 4u);
        EXPECT_EQ(movie.version, headerVersion);
        EXPECT_EQ(movie.tags[0].code, 21);
        EXPECT_EQ(movie.tags[1].code, 2);
        EXPECT_EQ(movie.tags[2].code, 26);
        EXPECT_EQ(movie.tags[3].code, 1);
        // The shape: id 2, its rectangle, two bitmap fills of the type.
        const uint8_t* shape = out.data() + movie.tags[1].start;
        EXPECT_EQ(shape[0] | shape[1] << 8, 2);
        // The rectangle follows the two-byte id and ends on a byte boundary, so the fill list is
        // found by reading its width, skipping four fields and rounding up.
        contenttest::Bits rect { shape + 2, movie.tags[1].length - 2 };
        const int n = int(rect.read(5));
        rect.read(4 * n);
        const uint8_t* fills = shape + 2 + (rect.bit + 7) / 8;
        EXPECT_EQ(fills[0], 2);
        EXPECT_EQ(fills[1], fillType);
        EXPECT_EQ(fills[2] | fills[3] << 8, 0xFFFF);
        // The second fill starts ten bytes after the first. The first names bitmap 0xFFFF and the
        // second names bitmap 1, so the two must not be swapped.
        EXPECT_EQ(fills[11], fillType);
        EXPECT_EQ(fills[12] | fills[13] << 8, 1);
        // The placement's translation is minus half the size in twips.
        const uint8_t* place = out.data() + movie.tags[2].start;
        EXPECT_EQ(place[0], 0x02);
        // Flags (1), depth (2) and character id (2) come before the matrix. Its first two bits are
        // zero because it has neither scale nor rotation, only the translation.
        contenttest::Bits matrix { place + 5, movie.tags[2].length - 5 };
        EXPECT_EQ(matrix.read(2), 0u);
        EXPECT_EQ(matrix.read(5), 16u);
        EXPECT_EQ(matrix.readSigned(16), -1000);
        EXPECT_EQ(matrix.readSigned(16), -500);
    }
}

// Half of 4000 pixels is 40000 twips: 16 bits would wrap the translation.
TEST_F(ContentMovieTest, AWideImagesPlacementTakesTheBitsItNeeds)
{
    const std::vector<uint8_t> png = pngHeader(4000, 10);
    ContentMovieWriter out;
    ASSERT_TRUE(buildImageMovie(out, 2, png.data(), uint32_t(png.size()), {}));
    const auto movie = parseMovie(bytes(out));
    ASSERT_EQ(movie.tags.size(), 4u);
    const uint8_t* place = out.data() + movie.tags[2].start;
    contenttest::Bits matrix { place + 5, movie.tags[2].length - 5 };
    EXPECT_EQ(matrix.read(2), 0u);
    const int bits = int(matrix.read(5));
    // 40000 needs 16 bits and the sign adds one. Both translations share this width, so the small
    // one is read with 17 bits too.
    EXPECT_EQ(bits, 17);
    EXPECT_EQ(matrix.readSigned(bits), -40000);
    EXPECT_EQ(matrix.readSigned(bits), -100);
}

TEST_F(ContentMovieTest, AnImageWithoutAReadableHeaderBuildsNothing)
{
    const std::vector<uint8_t> png = pngHeader(100, 50);
    ContentMovieWriter out;
    // The bytes are a good PNG, but type 1 makes the PNG-only reader decline, and a failed build
    // has to leave the writer empty.
    EXPECT_FALSE(buildImageMovie(out, 1, png.data(), uint32_t(png.size()), {}));
    EXPECT_EQ(out.length(), 0u);
    // Having no reader at all is handled like an unreadable header: the build returns false.
    setImageSizeReader(nullptr);
    EXPECT_FALSE(buildImageMovie(out, 2, png.data(), uint32_t(png.size()), {}));
}

TEST_F(ContentMovieTest, AnMp3FileBecomesOneRawAudioDefinition)
{
    const std::vector<uint8_t> mp3 = withGarbage(mp3Frames(3), { 0x00, 0x11 });
    ContentMovieWriter out;
    ASSERT_TRUE(buildEventSoundMovie(out, mp3.data(), uint32_t(mp3.size()), 9));
    const auto movie = parseMovie(bytes(out));
    ASSERT_EQ(movie.tags.size(), 1u);
    EXPECT_EQ(movie.rect[1], 20);
    EXPECT_EQ(movie.tags[0].code, 1022);
    const uint8_t* sound = out.data() + movie.tags[0].start;
    EXPECT_EQ(sound[0] | sound[1] << 8, 1);
    EXPECT_EQ(sound[2], 0x2F);
    EXPECT_EQ(uint32_t(sound[3] | sound[4] << 8 | sound[5] << 16 | sound[6] << 24), 3u * 1152);
    // Nine bytes of fields come before the sound, then 3 x 417 bytes. The two garbage bytes in
    // front are left out, giving 1260 and not 1262.
    EXPECT_EQ(movie.tags[0].length, 9u + 3 * 417); // from the first frame on
    EXPECT_FALSE(buildEventSoundMovie(out, mp3.data(), 3, 9));
}

// The converted movie of every delivery, concatenated.
std::vector<uint8_t> convertInPieces(
    const std::vector<uint8_t>& mp3, const std::vector<size_t>& sizes, Mp3StreamConverter& converter)
{
    std::vector<uint8_t> movie;
    ContentMovieWriter out;
    size_t at = 0;
    for (size_t i = 0; at < mp3.size(); ++i) {
        // The sizes are used in rotation and the last piece is cut to what remains. The list must
        // not be empty, and at least one size must be above zero or the loop would never end.
        const size_t n = std::min(sizes[i % sizes.size()], mp3.size() - at);
        converter.convert(mp3.data() + at, int64_t(n), out, 9, 1234);
        // The writer is reused, and after each call it holds just that delivery's output, so the
        // pieces are gathered here.
        movie.insert(movie.end(), out.data(), out.data() + out.length());
        at += n;
    }
    Mp3StreamConverter::writeEnd(out);
    movie.insert(movie.end(), out.data(), out.data() + out.length());
    return movie;
}

TEST(Mp3StreamConverter, EachFrameBecomesAShowFrameAndAStreamBlock)
{
    constexpr int kFrames = 40;
    // The garbage contains a lone 0xFF, so the converter also has to get past a sync byte that
    // starts no header.
    const std::vector<uint8_t> mp3 = withGarbage(mp3Frames(kFrames), { 0x00, 0xFF, 0x01 });
    Mp3StreamConverter whole;
    const std::vector<uint8_t> movie = convertInPieces(mp3, { mp3.size() }, whole);
    const auto parsed = parseMovie(movie);
    ASSERT_TRUE(parsed.valid);
    EXPECT_EQ(parsed.version, 6); // 6 unless the movie is of version 7 or 8
    EXPECT_EQ(parsed.rect[1], 200);
    EXPECT_EQ(parsed.frames, 1000);
    // 1000 / 26.12 ms frames: 38 frames a second.
    EXPECT_EQ(parsed.rate, 38 * 256);
    EXPECT_EQ(parsed.count(18), 1u);
    EXPECT_EQ(parsed.count(1), size_t(kFrames));
    EXPECT_EQ(parsed.count(19), size_t(kFrames) + 1); // a silent block first
    EXPECT_EQ(parsed.tags.back().code, 0);
    EXPECT_EQ(whole.frameCount(), kFrames);
    EXPECT_NEAR(whole.frameIntervalMs(), 1152 * 1000.0 / 44100, 1e-9);
    EXPECT_DOUBLE_EQ(whole.startTimeMs(), 1234);
    // The last block carries the last frame's bytes.
    const auto& last = parsed.tags[parsed.tags.size() - 2];
    EXPECT_EQ(last.code, 19);
    EXPECT_EQ(last.length, 4u + 417);
    EXPECT_EQ(movie[last.start + 4], 0xFF);
    // Four bytes of block fields and four of MP3 header lead to the first payload byte, which
    // mp3Frames sets to the frame's index plus one, here 40.
    EXPECT_EQ(movie[last.start + 8], uint8_t(kFrames));

    // Any split of the deliveries gives the same tags (the head's rate is
    // measured on the first delivery, so it may differ).
    std::mt19937 random(7);
    // The generator's seed is fixed, so a failing split comes back on the next run.
    for (int round = 0; round < 10; ++round) {
        std::vector<size_t> sizes;
        for (int i = 0; i < 16; ++i)
            sizes.push_back(std::uniform_int_distribution<size_t>(1, 900)(random));
        Mp3StreamConverter split;
        std::vector<uint8_t> pieces = convertInPieces(mp3, sizes, split);
        ASSERT_EQ(pieces.size(), movie.size());
        // The rate sits at offsets 17 and 18: 8 bytes of header plus a 9-byte rectangle. Those two
        // are levelled so that all other bytes are compared strictly.
        pieces[17] = movie[17];
        pieces[18] = movie[18];
        EXPECT_EQ(pieces, movie);
    }
}

TEST(Mp3StreamConverter, GarbageAndOversizedSlicesAreDropped)
{
    Mp3StreamConverter converter;
    ContentMovieWriter out;
    const std::vector<uint8_t> noise(3000, 0x5A);
    converter.convert(noise.data(), int64_t(noise.size()), out, 9, 0);
    EXPECT_EQ(out.length(), 0u);
    EXPECT_FALSE(converter.headWritten());
    // Up to three trailing bytes may stay behind, as they are too few to be judged as a header.
    EXPECT_LT(converter.buffered(), 4);
    // A delivery is taken in slices of 5000, so even a large one fits the ring.
    const std::vector<uint8_t> mp3 = mp3Frames(60);
    // The same converter carries on after the noise. These 25020 bytes take six slices, the last
    // of only 20 bytes.
    converter.convert(mp3.data(), int64_t(mp3.size()), out, 8, 0);
    EXPECT_EQ(converter.frameCount(), 60);
    // Version 8 is kept in the header, whereas the 9 passed in the tests above comes out as 6.
    EXPECT_EQ(out.data()[3], 8);
}

} // namespace
