// render/bitmap/codecs/tests/JpegDecoderTest.cpp: the JPEG front end
// beside libjpeg-turbo's own decoding of files it writes at test time, at
// every scale, and the front end's own rules: sizes, the Huffman flag, the
// reader's position after the image and the deblocking segment.
#include "render/bitmap/codecs/JpegDecoder.h"

#include "player/movie/StreamReader.h"
#include "render/bitmap/codecs/JpegDeblock.h"
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// What one run of decode leaves behind. position is the reader's offset from the start of the
// file's bytes, so tests can compare it with sizes directly.
struct Result {
    bool ok = false;
    bool badHuffman = false;
    int32_t position = 0;
};

// Runs the whole front end on a file in memory with a fresh decoder. A failed open skips the
// decode but still reaches jpegClose. Open and decode each report bad Huffman tables through their
// own flag, and the two are merged so that a test needn't care which step met the table.
Result decode(const std::vector<uint8_t>& file, SBitmapCore& core, uint32_t divisor, uint32_t record = 0)
{
    Result result;
    StreamReader reader;
    reader.init(file.data(), 0, int32_t(file.size()));
    auto decoder = std::make_unique<JpegDecoder>();
    JpegDecoder::clear(decoder.get());
    bool badOpen = false;
    result.ok = jpegOpen(decoder.get(), &reader, &badOpen)
        && jpegDecodeInto(decoder.get(), &core, &result.badHuffman, record, divisor);
    result.badHuffman = result.badHuffman || badOpen;
    // Taken before jpegClose, so it is the place where decoding itself left the reader.
    result.position = reader.position();
    jpegClose(decoder.get());
    return result;
}

// Copies the core's pixels into a vector without gaps, where pixel (x, y) is word y * width + x.
// It goes row by row because rowBytes() need not equal width * 4, and the buffer is read only
// between lockBits and unlockBits.
std::vector<uint32_t> pixelsOf(SBitmapCore& core)
{
    std::vector<uint32_t> words(size_t(core.getWidth()) * core.getHeight());
    core.lockBits(false);
    for (int y = 0; y < core.getHeight(); ++y)
        std::memcpy(&words[size_t(y) * core.getWidth()], core.getPixelBuffer() + y * core.rowBytes(),
            size_t(core.getWidth()) * 4);
    core.unlockBits();
    return words;
}

// Returns the index of the 0xFF byte of the first matching pair. It compares bytes and doesn't
// walk segments, so a pair inside a payload would match too. The search starts after the two bytes
// of SOI, which leaves 0 free to mean not found.
size_t findMarker(const std::vector<uint8_t>& file, uint8_t marker)
{
    for (size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == marker)
            return i;
    return 0;
}

TEST(JpegDecoder, EveryLayoutAndScaleMatchesTheLibrary)
{
    // h and v are the sampling factors handed to the writer: 2, 2 is 4:2:0 and 2, 1 is 4:2:2. A
    // restart of 0 writes no restart markers.
    struct Case {
        const char* name;
        J_COLOR_SPACE input, stored;
        int h, v;
        bool progressive;
        int restart;
        bool truncated;
    };
    const Case cases[] = {
        { "grey", JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, false, 0, false },
        { "4:2:0", JCS_RGB, JCS_YCbCr, 2, 2, false, 0, false },
        { "4:2:2", JCS_RGB, JCS_YCbCr, 2, 1, false, 0, false },
        { "4:4:4", JCS_RGB, JCS_YCbCr, 1, 1, false, 0, false },
        { "RGB stored as RGB", JCS_RGB, JCS_RGB, 1, 1, false, 0, false },
        { "CMYK", JCS_CMYK, JCS_CMYK, 1, 1, false, 0, false },
        { "YCCK with the colour-transform segment", JCS_CMYK, JCS_YCCK, 1, 1, false, 0, false },
        { "progressive", JCS_RGB, JCS_YCbCr, 2, 2, true, 0, false },
        { "restart markers", JCS_RGB, JCS_YCbCr, 2, 2, false, 2, false },
        { "truncated mid-scan", JCS_RGB, JCS_YCbCr, 2, 2, false, 0, true },
        { "truncated progressive", JCS_RGB, JCS_YCbCr, 2, 2, true, 0, true },
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        JpegImageSpec spec;
        // Neither side is a multiple of 8 or 16, so the last blocks are partly outside the
        // picture: with 16 x 16 units, 45 leaves 13 columns and 37 leaves 5 rows. The library
        // rounds scaled sides up, giving 23 x 19 at 1/2 and 6 x 5 at 1/8.
        spec.width = 45;
        spec.height = 37;
        spec.input = c.input;
        spec.stored = c.stored;
        spec.hSampling = c.h;
        spec.vSampling = c.v;
        spec.progressive = c.progressive;
        spec.restartInterval = c.restart;
        spec.seed = seed++;
        std::vector<uint8_t> file = writeJpegWithOracle(spec);
        ASSERT_FALSE(file.empty()) << c.name;
        // Keeps the first three fifths, so 1000 bytes become 600. The decode must still succeed,
        // and what it puts in place of the lost data must equal the library's own filling, pixel
        // for pixel.
        if (c.truncated)
            file.resize(file.size() * 3 / 5);
        for (uint32_t divisor : { 1u, 2u, 4u, 8u }) {
            SCOPED_TRACE(std::string(c.name) + " 1/" + std::to_string(divisor));
            const OracleJpeg oracle = readJpegWithOracle(file, divisor);
            ASSERT_TRUE(oracle.ok);
            SBitmapCore core;
            const Result result = decode(file, core, divisor);
            ASSERT_TRUE(result.ok);
            EXPECT_FALSE(result.badHuffman);
            // The sizes must be asserted before the pixels: the loop below indexes oracle.argb by
            // the core's pixel count and would run past its end if the core were larger.
            ASSERT_EQ(uint32_t(core.getWidth()), oracle.width);
            ASSERT_EQ(uint32_t(core.getHeight()), oracle.height);
            EXPECT_EQ(core.format(), SBitmapCore::kFormat32);
            const std::vector<uint32_t> got = pixelsOf(core);
            // Counting gives one failure for a broken case instead of up to 1665 at full size.
            size_t mismatches = 0;
            for (size_t i = 0; i < got.size(); ++i)
                mismatches += got[i] != oracle.argb[i];
            EXPECT_EQ(mismatches, 0u);
        }
    }
}

TEST(JpegDecoder, CmykConversionRoundsAsTheFormulaSays)
{
    // One pixel: c = 200, k = 100 gives (20000 + 78 + 1) >> 8 = 78.
    JpegImageSpec spec;
    spec.input = JCS_CMYK;
    spec.stored = JCS_CMYK;
    spec.hSampling = spec.vSampling = 1;
    const auto file = writeJpegWithOracle(spec);
    // Read at full scale, like the decode below, so pixel i and the four raw samples from i * 4
    // belong together.
    const RawJpeg raw = readRawJpegWithOracle(file, 1);
    ASSERT_TRUE(raw.ok);
    SBitmapCore core;
    ASSERT_TRUE(decode(file, core, 1).ok);
    const std::vector<uint32_t> got = pixelsOf(core);
    for (size_t i = 0; i < got.size(); ++i) {
        const uint8_t* p = &raw.samples[i * 4];
        // The formula stands in for a division by 255 and is exact at both ends: 0 gives 1 >> 8 =
        // 0, and 255 * 255 = 65025 gives (65025 + 254 + 1) >> 8 = 255. Samples are multiplied as
        // stored, so 255 in both is full red. Only the red byte is checked here.
        const uint32_t kc = uint32_t(p[3]) * p[0];
        ASSERT_EQ((got[i] >> 16) & 0xFF, (kc + kc / 256 + 1) >> 8) << i;
    }
}

TEST(JpegDecoder, FailuresAndTheReaderAfterTheImage)
{
    JpegImageSpec spec;
    const std::vector<uint8_t> file = writeJpegWithOracle(spec);

    // A DHT whose counts add up to more than 256 codes.
    std::vector<uint8_t> badHuffman = file;
    const size_t dht = findMarker(badHuffman, 0xC4);
    ASSERT_NE(dht, 0u);
    // After the marker come two length bytes and one table id byte, so the sixteen code counts
    // start at offset 5. These two alone add up to 510.
    badHuffman[dht + 5] = 0xFF;
    badHuffman[dht + 6] = 0xFF;
    SBitmapCore core;
    Result result = decode(badHuffman, core, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.badHuffman);

    // A side above 65500.
    for (int side : { 0, 1 }) {
        std::vector<uint8_t> wide = file;
        const size_t sof = findMarker(wide, 0xC0);
        ASSERT_NE(sof, 0u);
        // A frame header holds the marker, two length bytes and the precision, then the height at
        // offset 5 and the width at offset 7. Side 0 is thus the height and side 1 the width.
        // 0xFFDD is 65501, one more than the limit.
        wide[sof + 5 + 2 * side] = 0xFF;
        wide[sof + 6 + 2 * side] = 0xDD;
        SBitmapCore big;
        // At 1/8 the output side would be only about 8188, so this shows that the limit applies to
        // the coded size and not to the scaled one.
        result = decode(wide, big, 8);
        EXPECT_FALSE(result.ok) << "side " << side;
        EXPECT_FALSE(result.badHuffman);
    }

    // Not a JPEG at all.
    SBitmapCore none;
    EXPECT_FALSE(decode(std::vector<uint8_t>(40, 0x11), none, 1).ok);

    // An APP1 segment after the image is skipped: the reader stands at
    // the alpha data that follows.
    std::vector<uint8_t> withAlpha = file;
    // The length of 6 counts its own two bytes and the four letters, so the whole segment takes 8
    // bytes with its marker.
    const std::vector<uint8_t> app1 = { 0xFF, 0xE1, 0x00, 0x06, 'a', 'b', 'c', 'd' };
    withAlpha.insert(withAlpha.end(), app1.begin(), app1.end());
    const size_t alphaAt = withAlpha.size();
    withAlpha.insert(withAlpha.end(), { 0x78, 0x9C, 1, 2, 3, 4 });
    SBitmapCore image;
    result = decode(withAlpha, image, 1);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.position, int32_t(alphaAt));
}

// The stream's own deblocking segment, after SOI.
std::vector<uint8_t> withDeblockingSegment(const std::vector<uint8_t>& file, uint16_t strength)
{
    // SOI has to stay first, so the file is split after its two bytes and the segment goes between
    // the halves.
    std::vector<uint8_t> out(file.begin(), file.begin() + 2);
    // An APP14 segment. Its length 0x0B is 2 length bytes, 5 of product id, 2 zeros and 2 of
    // strength. The strength is big-endian: 300 is written as 0x01, 0x2C.
    const std::vector<uint8_t> segment = { 0xFF, 0xEE, 0x00, 0x0B, kDeblockingProductId[0],
        kDeblockingProductId[1], kDeblockingProductId[2], kDeblockingProductId[3], kDeblockingProductId[4], 0,
        0, uint8_t(strength >> 8), uint8_t(strength) };
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), file.begin() + 2, file.end());
    return out;
}

// The deblocked image built from the library's raw output with the
// filter's own pieces: what the front end must wire together.
std::vector<uint32_t> deblockedFromRaw(const RawJpeg& raw, uint32_t s)
{
    // Each side is rounded up to a multiple of 8 and given 24 more, 8 of them ahead of the image.
    // A 43 x 29 image gets planes of 72 x 56.
    const uint32_t stride = (raw.width + 31) & ~7u, height = (raw.height + 31) & ~7u;
    const size_t planeBytes = size_t(stride) * height;
    std::vector<uint8_t> planes(planeBytes * raw.components), scratch(planeBytes);
    for (uint32_t y = 0; y < raw.height; ++y)
        placeRowInPlanes(&raw.samples[size_t(y) * raw.width * raw.components], raw.width, raw.components, y,
            planes.data(), stride, height);
    // Needs every row in place first, and must come before the filter, which works over the whole
    // padded plane.
    for (uint32_t k = 0; k < raw.components; ++k)
        padPlaneRows(&planes[k * planeBytes], stride, height, raw.height);
    // A missing quantisation table is passed as null, not as a pointer into an empty vector. The
    // first plane is filtered with the luma strength and the others with the chroma strength.
    uint32_t luma, chroma;
    deblockStrengths(raw.table0.empty() ? nullptr : raw.table0.data(),
        raw.table1.empty() ? nullptr : raw.table1.data(), s, &luma, &chroma);
    for (uint32_t k = 0; k < raw.components; ++k)
        deblockPlane(int32_t(stride), stride / 8, height / 8, &planes[k * planeBytes], scratch.data(),
            k == 0 ? luma : chroma);
    std::vector<uint32_t> out(size_t(raw.width) * raw.height);
    // Each channel is clamped before it is shifted into place. Without that, a sum such as 255 +
    // 178 would spill into the next channel.
    auto clamp = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (uint32_t y = 0; y < raw.height; ++y) {
        for (uint32_t x = 0; x < raw.width; ++x) {
            // Skips the 8 rows and 8 columns of margin: with a stride of 72, pixel (0, 0) is at 8
            // * 72 + 8 = 584.
            const size_t at = size_t(y + 8) * stride + 8 + x;
            const int Y = planes[at];
            if (raw.components == 1) {
                out[size_t(y) * raw.width + x] = 0xFF000000u | uint32_t(Y) * 0x010101u;
                continue;
            }
            // The factors are 1.402, 0.344, 0.714 and 1.772 times 65536. No half is added, so the
            // shift rounds down: cr = 100 adds 140 to red, and cr = -1 takes away 2, not 1. The
            // green sum is shifted first and then subtracted, which rounds it the other way.
            const int cb = planes[planeBytes + at] - 128, cr = planes[2 * planeBytes + at] - 128;
            out[size_t(y) * raw.width + x] = 0xFF000000u | clamp(Y + ((cr * 91881) >> 16)) << 16
                | clamp(Y - ((cb * 22554 + cr * 46802) >> 16)) << 8 | clamp(Y + ((cb * 116130) >> 16));
        }
    }
    return out;
}

TEST(JpegDecoder, DeblockingFollowsTheRecordAndTheSegment)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE input, stored;
        int segment; // -1 none
        uint32_t record;
        bool deblocked;
        uint32_t s;
    };
    // The second row shows that the segment's strength wins over the record's, and the third that
    // the record's counts when there is no segment. In the last row both ask for filtering and the
    // stored colour space overrules them.
    const Case cases[] = {
        { "grey, segment 0, record 0: off", JCS_GRAYSCALE, JCS_GRAYSCALE, 0, 0, false, 0 },
        { "grey, segment 512, record 256", JCS_GRAYSCALE, JCS_GRAYSCALE, 512, 256, true, 512 },
        { "grey, no segment, record 128", JCS_GRAYSCALE, JCS_GRAYSCALE, -1, 128, true, 128 },
        { "YCbCr, segment 300, record 0", JCS_RGB, JCS_YCbCr, 300, 0, true, 300 },
        { "YCbCr, no segment, record 0: off", JCS_RGB, JCS_YCbCr, -1, 0, false, 0 },
        { "RGB streams are never deblocked", JCS_RGB, JCS_RGB, 512, 256, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegImageSpec spec;
        spec.width = 43;
        spec.height = 29;
        spec.input = c.input;
        spec.stored = c.stored;
        // Low quality gives coarse quantisation tables, from which the filter strengths are
        // derived. The check below that filtering changes the image depends on the filter having a
        // visible effect.
        spec.quality = 30;
        std::vector<uint8_t> file = writeJpegWithOracle(spec);
        if (c.segment >= 0)
            file = withDeblockingSegment(file, uint16_t(c.segment));
        for (uint32_t divisor : { 1u, 2u }) {
            SCOPED_TRACE(divisor);
            SBitmapCore core;
            ASSERT_TRUE(decode(file, core, divisor, c.record).ok);
            const std::vector<uint32_t> got = pixelsOf(core);
            if (c.deblocked) {
                // Read at the same divisor, because the filter runs on the scaled samples: at 1/2
                // its planes are built for 22 x 15.
                const RawJpeg raw = readRawJpegWithOracle(file, divisor);
                ASSERT_TRUE(raw.ok);
                EXPECT_EQ(got, deblockedFromRaw(raw, c.s));
                // The expected image is built with the same filter functions, so equality alone
                // would also pass if the filter did nothing on both sides.
                EXPECT_NE(got, readJpegWithOracle(file, divisor).argb) << "the filter changed something";
            } else {
                EXPECT_EQ(got, readJpegWithOracle(file, divisor).argb);
            }
        }
    }
}

// A definition learns its size from the header alone; the decode that
// follows starts from that header and fills the same core.
TEST(JpegDecoder, HeaderSizesTheCoreWithoutPixels)
{
    JpegImageSpec spec;
    spec.width = 37;
    spec.height = 21;
    const std::vector<uint8_t> file = writeJpegWithOracle(spec);
    // The reader and decoder are kept here instead of going through decode, since the header call
    // and the later decode must share one open decoder.
    StreamReader reader;
    reader.init(file.data(), 0, int32_t(file.size()));
    auto decoder = std::make_unique<JpegDecoder>();
    JpegDecoder::clear(decoder.get());
    bool badHuffman = false;
    ASSERT_TRUE(jpegOpen(decoder.get(), &reader, &badHuffman));
    SBitmapCore core;
    ASSERT_TRUE(jpegReadHeaderInto(decoder.get(), &core));
    EXPECT_EQ(core.format(), uint32_t(SBitmapCore::kFormat32));
    EXPECT_EQ(core.getWidth(), 37);
    EXPECT_EQ(core.getHeight(), 21);
    EXPECT_EQ(core.rowBytes(), 4 * 37);
    EXPECT_FALSE(core.hasBits());
    // Asking again reads nothing more.
    ASSERT_TRUE(jpegReadHeaderInto(decoder.get(), &core));
    ASSERT_TRUE(jpegDecodeInto(decoder.get(), &core, &badHuffman, 0, 1));
    jpegClose(decoder.get());
    SBitmapCore direct;
    ASSERT_TRUE(decode(file, direct, 1).ok);
    EXPECT_EQ(pixelsOf(core), pixelsOf(direct));

    // A stream of tables only has no image to size from.
    SBitmapCore none;
    // Twenty bytes end before the frame header, which the library writes after the quantisation
    // tables.
    reader.init(file.data(), 0, 20);
    JpegDecoder::clear(decoder.get());
    // The result is ignored on purpose: opening may succeed or fail here, but the header call
    // after it has to fail and leave the core without bits.
    jpegOpen(decoder.get(), &reader, &badHuffman);
    EXPECT_FALSE(jpegReadHeaderInto(decoder.get(), &none));
    EXPECT_FALSE(none.hasBits());
    jpegClose(decoder.get());
}

// Bitmap records and the movies made for loaded images may put an end of
// image and a second start of image ahead of the stream: the same picture
// decodes, and the reader ends after the image as before.
TEST(JpegDecoder, AnEndOfImageAheadOfTheStreamIsSteppedOver)
{
    JpegImageSpec spec;
    spec.width = 23;
    spec.height = 17;
    const std::vector<uint8_t> file = writeJpegWithOracle(spec);
    // The file keeps its own start of image, so the decoder meets an end marker and then two start
    // markers in a row.
    std::vector<uint8_t> prefixed { 0xFF, 0xD9, 0xFF, 0xD8 };
    prefixed.insert(prefixed.end(), file.begin(), file.end());
    SBitmapCore plain, stepped;
    const Result direct = decode(file, plain, 1);
    const Result result = decode(prefixed, stepped, 1);
    ASSERT_TRUE(direct.ok);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(pixelsOf(stepped), pixelsOf(plain));
    // The prefix is four bytes long, and the position counts them.
    EXPECT_EQ(result.position, direct.position + 4);
    // Only that pair is stepped over: an end of image alone still fails.
    const std::vector<uint8_t> endOnly { 0xFF, 0xD9, 0x00, 0x00, 0xFF, 0xD8 };
    SBitmapCore none;
    EXPECT_FALSE(decode(endOnly, none, 1).ok);
}

// The reader never stands outside its data: the end marker made up for a
// stream cut short is not given back, and an APPn segment that runs past
// the data is not skipped.
TEST(JpegDecoder, TheReaderStaysWithinItsData)
{
    JpegImageSpec spec;
    const std::vector<uint8_t> file = writeJpegWithOracle(spec);
    // The cuts leave the start marker alone, half of the file, and everything except the two bytes
    // of the end marker. A cut of 0 stands for 2 bytes.
    for (size_t cut : { size_t(0), file.size() / 2, file.size() - 2 }) {
        SCOPED_TRACE(cut);
        const std::vector<uint8_t> part(file.begin(), file.begin() + long(cut == 0 ? 2 : cut));
        SBitmapCore core;
        // Whether the decode succeeds is left open for each cut; only the position is checked.
        const Result result = decode(part, core, 1);
        EXPECT_GE(result.position, 0);
        EXPECT_LE(result.position, int32_t(part.size()));
    }
    std::vector<uint8_t> withSegment = file;
    const size_t segmentAt = withSegment.size();
    // The length claims 32767 bytes, but only 6 follow the marker. The image still decodes, and
    // the reader must stay at the segment's 0xFF, not partway into it.
    withSegment.insert(withSegment.end(), { 0xFF, 0xE1, 0x7F, 0xFF, 'a', 'b', 'c', 'd' });
    SBitmapCore core;
    const Result result = decode(withSegment, core, 1);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.position, int32_t(segmentAt));
}

} // namespace
