// tools/movie/tests/ContainerTest.cpp: tag headers and the three containers.
#include "tools/movie/tests/TestBitReader.h"

#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdlib>

namespace qmvwriter {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the bytes of tag headers and of whole movies in uncompressed, zlib and LZMA form.
// headerOf appends a tag with a filler body and cuts that body off the end, which leaves the
// header TagStream chose. The movie tests pass sampleTags and frameOf550x400 to writeMovie. The
// uncompressed movie is the reference: compressed ones are unpacked with zlib and liblzma directly
// and must give back the same body.
Bytes headerOf(TagCode code, size_t length)
{
    TagStream s;
    s.append(code, Bytes(length, 0xAA));
    return Bytes(s.bytes().begin(), s.bytes().end() - long(length));
}

TEST(TagHeaderTest, ShortAndLongForms)
{
    struct Case {
        const char* name;
        TagCode code;
        size_t length;
        Bytes header;
    };
    // A short header is one little-endian word, code * 64 + length, where length 63 means that a
    // 32-bit length follows. DefineShape is code 2, so 62 bytes give 0x80 + 0x3E = 0xBE, while 63
    // bytes give 0xBF and then the length. 70000 is 0x11170, stored as 70 11 01 00.
    const Case cases[] = {
        { "ShowFrame", TagCode::ShowFrame, 0, { 0x40, 0x00 } },
        { "End", TagCode::End, 0, { 0x00, 0x00 } },
        { "62 bytes stay short", TagCode::DefineShape, 62, { 0xBE, 0x00 } },
        { "63 bytes go long", TagCode::DefineShape, 63, { 0xBF, 0x00, 0x3F, 0x00, 0x00, 0x00 } },
        { "a 20-byte lossless bitmap", TagCode::DefineBitsLossless2, 20,
            { 0x3F, 0x09, 0x14, 0x00, 0x00, 0x00 } },
        { "a 1-byte stream sound block", TagCode::SoundStreamBlock, 1,
            { 0xFF, 0x04, 0x01, 0x00, 0x00, 0x00 } },
        { "a large body", TagCode::DefineBinaryData, 70000, { 0xFF, 0x15, 0x70, 0x11, 0x01, 0x00 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(headerOf(c.code, c.length), c.header);
    }
    TagStream s;
    s.showFrame();
    s.showFrame();
    EXPECT_EQ(s.frameCount(), 2u);
}

// The bitmap tags and SoundStreamBlock, and only they, take the long header
// even for an empty body.
TEST(TagHeaderTest, TheTableNamesTheAlwaysLongTags)
{
    const uint16_t alwaysLong[] = { 6, 19, 20, 21, 35, 36, 90 };
    for (const TagInfo& info : kTags) {
        SCOPED_TRACE(std::string(info.name));
        const bool expected
            = std::find(std::begin(alwaysLong), std::end(alwaysLong), info.code) != std::end(alwaysLong);
        EXPECT_EQ(headerOf(TagCode(info.code), 0).size(), expected ? 6u : 2u);
    }
    // The loop above walks kTags, so a code listed here but absent from the table would go
    // unnoticed without this second pass.
    for (uint16_t code : alwaysLong)
        EXPECT_TRUE(tagInfo(code).has_value()) << code;
    BitWriter out;
    // The code has the ten bits above the length's six, so 1023 is the highest and 1024 must
    // throw. A long length must fit a signed 32-bit number.
    EXPECT_THROW(writeTagHeader(out, 1024, 0, HeaderRule::Short), EncodeError);
    EXPECT_THROW(writeTagHeader(out, 2, uint64_t(INT32_MAX) + 1, HeaderRule::Long), EncodeError);
}

Bytes sampleTags()
{
    TagStream s;
    appendFileAttributes(s, kAttributeTx3);
    appendSetBackgroundColor(s, Rgba { 0x12, 0x34, 0x56, 255 });
    appendDefineBinaryData(s, 1, Bytes(300, 0x5A)); // something worth compressing
    s.showFrame();
    s.end();
    return s.bytes();
}

MovieHeader frameOf550x400(Compression compression, uint32_t version)
{
    MovieHeader h;
    h.compression = compression;
    h.version = version;
    // The rectangle is in twips, 20 to a pixel. 11000 needs 14 bits and a sign, so the packed form
    // takes 5 + 4 * 15 = 65 bits, or nine bytes.
    h.frame = Rect { 0, 550 * 20, 0, 400 * 20 };
    // The rate is 8.8 fixed point: 30 frames a second is 0x1E00, stored as 00 1E.
    h.rate = 30 * 256;
    h.frameCount = 1;
    return h;
}

Bytes inflateAll(const Bytes& in, size_t expected)
{
    Bytes out(expected);
    uLongf size = uLongf(expected);
    EXPECT_EQ(uncompress(out.data(), &size, in.data(), uLong(in.size())), Z_OK);
    EXPECT_EQ(size, expected);
    return out;
}

// Raw LZMA1 with the given properties; without a stated size the decoder
// stops only at the end marker, so success shows the marker is there.
Bytes decodeRawLzma(const uint8_t* properties, const Bytes& coded, size_t expected)
{
    lzma_filter filter { LZMA_FILTER_LZMA1, nullptr };
    EXPECT_EQ(lzma_properties_decode(&filter, nullptr, properties, 5), LZMA_OK);
    const lzma_filter filters[] = { filter, { LZMA_VLI_UNKNOWN, nullptr } };
    // The 16 spare bytes let a stream that decodes to more than expected show up as a longer
    // result instead of running out of room.
    Bytes out(expected + 16);
    size_t inPos = 0, outPos = 0;
    EXPECT_EQ(lzma_raw_buffer_decode(
                  filters, nullptr, coded.data(), &inPos, coded.size(), out.data(), &outPos, out.size()),
        LZMA_OK);
    // liblzma allocated the options with malloc, since no allocator was given, so they are freed
    // here.
    std::free(filter.options);
    EXPECT_EQ(inPos, coded.size());
    out.resize(outPos);
    return out;
}

TEST(ContainerTest, FrameRateAndTheFirstTag)
{
    const Bytes movie = writeMovie(frameOf550x400(Compression::None, 10), sampleTags());
    const Bytes expected = { 'V', 'M', 'Q', 10, 0, 0, 0, 0, 0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0,
        0x00, 0x00, 0x1E, 0x01, 0x00, 0x44, 0x11, 0x08, 0x00, 0x00, 0x00 };
    ASSERT_GE(movie.size(), expected.size());
    // Bytes 4 to 7 hold the file length, which expected leaves as zeros, so the comparison goes
    // around them.
    EXPECT_TRUE(std::equal(expected.begin() + 8, expected.end(), movie.begin() + 8));
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 4, movie.begin()));
    EXPECT_EQ(Bytes(movie.end() - 4, movie.end()), (Bytes { 0x40, 0x00, 0x00, 0x00 })); // ShowFrame, End
}

TEST(ContainerTest, CompressedBodiesDecodeToTheUncompressedBody)
{
    const Bytes tags = sampleTags();
    for (uint32_t version : { 13u, 1u, 6u, 255u }) {
        SCOPED_TRACE(version);
        const Bytes plain = writeMovie(frameOf550x400(Compression::None, version), tags);
        const Bytes body(plain.begin() + 8, plain.end());
        // The length counts the whole uncompressed movie, its eight header bytes included. The
        // compressed forms below must repeat the same four bytes.
        const uint32_t length = plain[4] | plain[5] << 8 | plain[6] << 16 | uint32_t(plain[7]) << 24;
        EXPECT_EQ(length, plain.size());
        EXPECT_EQ(plain[3], version);

        const Bytes zlibMovie = writeMovie(frameOf550x400(Compression::Zlib, version), tags);
        EXPECT_EQ(Bytes(zlibMovie.begin(), zlibMovie.begin() + 8),
            (Bytes { 'C', 'M', 'Q', uint8_t(version), plain[4], plain[5], plain[6], plain[7] }));
        EXPECT_EQ(zlibMovie[8], 0x78); // deflate with a 32 KiB window: window bits 15
        EXPECT_EQ(inflateAll(Bytes(zlibMovie.begin() + 8, zlibMovie.end()), body.size()), body);

        if (version < kFirstLzmaVersion) {
            EXPECT_THROW(writeMovie(frameOf550x400(Compression::Lzma, version), tags), EncodeError);
            continue;
        }
        const Bytes lzmaMovie = writeMovie(frameOf550x400(Compression::Lzma, version), tags);
        EXPECT_EQ(Bytes(lzmaMovie.begin(), lzmaMovie.begin() + 8),
            (Bytes { 'Z', 'M', 'Q', uint8_t(version), plain[4], plain[5], plain[6], plain[7] }));
        // An LZMA movie has the coded size at byte 8 and five property bytes at 12, so the data
        // starts at 8 + 4 + 5 = 17. The size counts the coded data alone.
        const uint32_t count
            = lzmaMovie[8] | lzmaMovie[9] << 8 | lzmaMovie[10] << 16 | uint32_t(lzmaMovie[11]) << 24;
        EXPECT_EQ(count, lzmaMovie.size() - 17);
        const Bytes coded(lzmaMovie.begin() + 17, lzmaMovie.end());
        EXPECT_EQ(decodeRawLzma(lzmaMovie.data() + 12, coded, body.size()), body);
    }
}

TEST(ContainerTest, HeaderFieldsOutOfRange)
{
    const Bytes tags = sampleTags();
    for (uint32_t version : { 0u, 256u })
        EXPECT_THROW(writeMovie(frameOf550x400(Compression::None, version), tags), EncodeError);
    MovieHeader h = frameOf550x400(Compression::None, 10);
    // The frame count and the rate are 16-bit fields, so 0x10000 is the first value that does not
    // fit.
    h.frameCount = 0x10000;
    EXPECT_THROW(writeMovie(h, tags), EncodeError);
    h = frameOf550x400(Compression::None, 10);
    h.rate = 0x10000;
    EXPECT_THROW(writeMovie(h, tags), EncodeError);
}

} // namespace
} // namespace qmvwriter
