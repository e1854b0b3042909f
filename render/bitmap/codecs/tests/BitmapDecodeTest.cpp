// render/bitmap/codecs/tests/BitmapDecodeTest.cpp: movie bitmap cores
// decoded from their definition records on first use, the header-only
// pass, failures that abort scripts, and decoding again after a purge.
#include "render/bitmap/codecs/BitmapDecode.h"

#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/codecs/ContentDecodeHooks.h"
#include "render/bitmap/codecs/tests/RecordFixture.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace recordtest;

// Each test assembles the bytes of a definition record, lets the fixture wrap them in a core, and
// checks what a decode makes of them. Asking for the words with wordsOf starts a full decode on
// first use, while buildBits called directly with true stops after the header. The results are
// then visible as premultiplied ARGB words, size and format, the transparency flags, and whether
// the core's cache item is listed. Abort flag and telemetry session live on the player, so a test
// that changes them has to put them back.
class BitmapRecords : public Records { };

TEST_F(BitmapRecords, Format3WithCountByte255ReadsAll256Colours)
{
    // Entry i is the colour (i, 255 - i, i / 2), so a wrong index shows in three channels at once.
    // Index 128 gives 0x80, 0x7F, 0x40, which is the word 0xFF807F40 expected below.
    std::vector<uint8_t> table;
    for (int i = 0; i < 256; ++i)
        table.insert(table.end(), { uint8_t(i), uint8_t(255 - i), uint8_t(i / 2) });
    // 3 wide: rows padded to 4 bytes.
    const std::vector<uint8_t> rows = { 0, 128, 255, 0, 255, 1, 2, 0 };
    // The count byte holds the number of colours minus one: 255 stands for 256 entries. Were it
    // taken as the count itself, entry 255 would be missing and the rows would start three bytes
    // early.
    SBitmapCore* core = coreOver(losslessTag(20, 3, 3, 2, table, 255, rows));
    const std::vector<uint32_t> words = wordsOf(*core);
    ASSERT_EQ(core->format(), SBitmapCore::kFormat8);
    // Slot 0 of the palette holds the colour count; the colours themselves start at slot 1.
    EXPECT_EQ(core->palette()[0], 256u);
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[2], 0xFFFF0000u | 127u) << "entry 255 read";
    // The first byte of the second row. It comes out right only if the padding byte after the
    // first row's three indices was skipped.
    EXPECT_EQ(words[3], 0xFFFF007Fu) << "entry 255, second row";
    EXPECT_EQ(words[1], 0xFF807F40u);
    EXPECT_FALSE(core->isTransparent());
}

TEST_F(BitmapRecords, ALosslessStreamEndingHalfwayLeavesTransparentBlackRows)
{
    // Two of four rows of big-endian ARGB words in the stream.
    std::vector<uint8_t> rows;
    // The colour bytes 0x40, 0x20 and 0 to 7 all lie below the alpha 0x80, so the words are
    // already valid premultiplied values and can be compared unchanged.
    for (int i = 0; i < 8; ++i)
        rows.insert(rows.end(), { 0x80, 0x40, 0x20, uint8_t(i) });
    SBitmapCore* core = coreOver(losslessTag(36, 5, 4, 4, {}, 0, rows));
    const std::vector<uint32_t> words = wordsOf(*core);
    ASSERT_EQ(words.size(), 16u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(words[i], 0x80402000u | uint32_t(i));
    // The rows the stream did not reach must read as zero, not as leftover memory.
    for (size_t i = 8; i < 16; ++i)
        EXPECT_EQ(words[i], 0u) << i;
    EXPECT_TRUE(core->isTransparent());
    EXPECT_TRUE(core->cacheItem()->isListed()) << "no failure: the bits are in the cache";
}

TEST_F(BitmapRecords, AlphaStreamsApplyToJpegDataOnly)
{
    // Applied to the pixels, this alpha plane would make the whole image transparent, so an opaque
    // result proves that it was ignored.
    const std::vector<uint8_t> zeros(8 * 8, 0);
    // A PNG in a code-35 record decodes as the PNG alone.
    SBitmapCore* png = coreOver(jpeg3Tag(pngFile(8, 8, false), zeros));
    SBitmapCore* plain = coreOver(jpeg2Tag(pngFile(8, 8, false)));
    EXPECT_EQ(wordsOf(*png), wordsOf(*plain));
    EXPECT_FALSE(png->isTransparent());
    // A GIF likewise.
    SBitmapCore* gif = coreOver(jpeg3Tag(gifFile(8, 8, -1), zeros));
    const std::vector<uint32_t> gifWords = wordsOf(*gif);
    ASSERT_EQ(gifWords.size(), 64u);
    // Alpha 0xFF despite the zero alpha plane in the record.
    EXPECT_EQ(gifWords[1], 0xFF505050u);
}

TEST_F(BitmapRecords, JpegAlphaLowersColoursAndAnImageFillingTheTagIsOpaque)
{
    // The reference colours come from decoding the same JPEG bytes without alpha. That way the
    // lossy compression affects both sides equally and the comparison can be exact.
    const std::vector<uint8_t> jpeg = jpegFile(16, 16);
    std::vector<uint8_t> alpha(16 * 16);
    // A 16 x 16 image has 256 pixels, so the ramp tries each alpha value from 0 to 255 exactly
    // once.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i);
    SBitmapCore* opaque = coreOver(jpeg2Tag(jpeg));
    const std::vector<uint32_t> colours = wordsOf(*opaque);
    const struct {
        const char* name;
        std::vector<uint8_t> tag;
        bool transparent;
    } kRows[] = {
        { "code 35", jpeg3Tag(jpeg, alpha), true },
        { "code 90 with alpha", jpeg4Tag(jpeg, alpha, 0), true },
        { "code 90 without", jpeg4Tag(jpeg, {}, 0), false },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SBitmapCore* core = coreOver(row.tag);
        const std::vector<uint32_t> words = wordsOf(*core);
        ASSERT_EQ(words.size(), colours.size());
        EXPECT_EQ(core->isTransparent(), row.transparent);
        for (size_t i = 0; i < words.size(); ++i) {
            const uint32_t a = row.transparent ? alpha[i] : 255;
            ASSERT_EQ(words[i] >> 24, a) << i;
            // Colours are capped at the alpha, not multiplied by it. With alpha 50 a colour of 200
            // becomes 50, while a colour of 30 stays 30; multiplying would have given 39 and 5.
            for (int shift = 0; shift < 24; shift += 8)
                ASSERT_EQ((words[i] >> shift) & 0xFF, std::min((colours[i] >> shift) & 0xFF, a)) << i;
        }
    }
}

TEST_F(BitmapRecords, AHeaderOnlyPassSizesWithoutPixels)
{
    // After the header alone a GIF is reported as transparent with needsDecode set, a provisional
    // answer that the decode settles. For the other kinds the header or record code is enough, so
    // needsDecode is false.
    const struct {
        const char* name;
        std::vector<uint8_t> tag;
        int32_t width, height;
        uint32_t format;
        bool transparent, needsDecode;
    } kRows[] = {
        { "gif", jpeg2Tag(gifFile(6, 5, -1)), 6, 5, 3, true, true },
        { "png", jpeg2Tag(pngFile(7, 3, true)), 7, 3, 5, true, false },
        { "jpeg", jpeg2Tag(jpegFile(9, 4)), 9, 4, 5, false, false },
        { "jpeg 35", jpeg3Tag(jpegFile(9, 4), std::vector<uint8_t>(36, 9)), 9, 4, 5, true, false },
        { "lossless 36", losslessTag(36, 5, 2, 3, {}, 0, std::vector<uint8_t>(24, 1)), 2, 3, 5, true, false },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SBitmapCore* core = coreOver(row.tag);
        buildBits(core, player(), true);
        EXPECT_FALSE(core->hasBits());
        EXPECT_EQ(core->getWidth(), row.width);
        EXPECT_EQ(core->getHeight(), row.height);
        EXPECT_EQ(core->format(), row.format);
        EXPECT_EQ(core->isTransparent(), row.transparent);
        EXPECT_EQ(core->transparencyNeedsDecode(), row.needsDecode);
    }
    // The GIF's flag is final after its decode: it names no transparent
    // index.
    SBitmapCore* gif = coreOver(jpeg2Tag(gifFile(6, 5, -1)));
    buildBits(gif, player(), true);
    // Asking for the decoded flag runs the full decode, which is why the bits exist on the next
    // line although the build before it was header-only.
    EXPECT_FALSE(gif->isTransparentDecoded());
    EXPECT_TRUE(gif->hasBits());
    // The last argument of gifFile is the transparent index, -1 for none. With index 2 named, the
    // provisional flag is confirmed.
    SBitmapCore* keyed = coreOver(jpeg2Tag(gifFile(6, 5, 2)));
    buildBits(keyed, player(), true);
    EXPECT_TRUE(keyed->isTransparentDecoded());
}

// Each build of a core's bits is one ".rend.buildbits" span of the
// player's recording session; without a session nothing is recorded.
TEST_F(BitmapRecords, EachBuildIsASpanOfTheRecordingSession)
{
    class Spans final : public VHgc::TelemetrySession {
    public:
        bool isRecording() const override { return true; }
        uint64_t spanStartValue() override { return 0; }
        void emitSpan(const char* name, uint64_t, uint64_t) override
        {
            // The comparison adds 0 or 1, so spans with other names pass through uncounted.
            count += std::strcmp(name, ".rend.buildbits") == 0;
        }
        int count = 0;
    } spans;
    player()->gc()->setTelemetry(&spans);
    buildBits(coreOver(jpeg2Tag(pngFile(7, 3, true))), player(), false);
    buildBits(coreOver(jpeg2Tag(jpegFile(9, 4))), player(), true);
    // The session is a local object, so it must be detached before the test returns or the
    // collector would keep a pointer to a dead one. Detaching it here also lets the third build
    // run without a session.
    player()->gc()->setTelemetry(nullptr);
    buildBits(coreOver(jpeg2Tag(jpegFile(9, 4))), player(), false);
    // One full and one header-only build: both kinds emit a span, and the build after the detach
    // adds none.
    EXPECT_EQ(spans.count, 2);
}

TEST_F(BitmapRecords, SharedTablesJpegWithoutAMovieDecodesNothingAndIsTriedAgain)
{
    std::vector<uint8_t> body;
    putU16(body, 1);
    const std::vector<uint8_t> jpeg = jpegFile(8, 8);
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    // A code 6 record takes its tables from the movie, and this core has none to ask. The outcome
    // is not remembered as final: with no bits and no cache entry, the next use starts a new
    // build.
    SBitmapCore* core = coreOver(rawTag(6, body));
    EXPECT_TRUE(wordsOf(*core).empty());
    EXPECT_FALSE(core->hasBits());
    EXPECT_FALSE(core->cacheItem()->isListed());
    EXPECT_TRUE(wordsOf(*core).empty()) << "the next use tries again, and finds no tables again";
}

TEST_F(BitmapRecords, NegativeLengthsAbortScriptExecutionAfterTheBuild)
{
    // A long header whose length has the sign bit set; an image length
    // with the sign bit set.
    std::vector<uint8_t> longHeader = { uint8_t((20 << 6) | 0x3F), uint8_t(20 >> 2) };
    putU32(longHeader, 0x80000010u);
    longHeader.resize(longHeader.size() + 16, 0);
    std::vector<uint8_t> body;
    putU16(body, 1);
    // Read as a signed number this image length is -16.
    putU32(body, 0xFFFFFFF0u);
    body.resize(body.size() + 8, 0);
    for (const auto& tag : { longHeader, rawTag(35, body), rawTag(90, body) }) {
        // Cleared for each record, so that a flag left by the previous one cannot make this one
        // pass.
        player()->setAbortFlag(false);
        SBitmapCore* core = coreOver(tag);
        EXPECT_TRUE(wordsOf(*core).empty());
        EXPECT_TRUE(player()->abortFlag());
    }
    player()->setAbortFlag(false);
}

TEST_F(BitmapRecords, TruncatedAndUnknownRecordsLeaveTheCoreEmpty)
{
    const std::vector<uint8_t> jpeg = jpegFile(8, 8);
    std::vector<uint8_t> halfJpeg = jpeg2Tag(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 40));
    std::vector<uint8_t> formatSeven = losslessTag(20, 7, 2, 2, {}, 0, std::vector<uint8_t>(16, 0));
    // Count byte 9 announces ten colours, 30 bytes, but the table holds 6. Unlike pixel rows that
    // end early, a short table is a failure and leaves the core without bits.
    std::vector<uint8_t> shortTable = losslessTag(20, 3, 2, 2, std::vector<uint8_t>(6, 1), 9, {});
    std::vector<uint8_t> idOnly = rawTag(21, { 1, 0 });
    std::vector<uint8_t> unknown = rawTag(2, { 1, 0, 0, 0 });
    for (const auto& tag : { halfJpeg, formatSeven, shortTable, idOnly, unknown }) {
        SBitmapCore* core = coreOver(tag);
        EXPECT_TRUE(wordsOf(*core).empty());
        EXPECT_FALSE(core->cacheItem()->isListed());
    }
}

// The size fields of a GIF's logical screen (little-endian) or a JPEG's
// frame header (big-endian), rewritten.
std::vector<uint8_t> withGifScreen(std::vector<uint8_t> gif, uint16_t width, uint16_t height)
{
    // The screen size follows the six-byte signature, low byte first: 18960 is 0x4A10 and is
    // stored as 0x10, 0x4A. The input must hold at least ten bytes.
    gif[6] = uint8_t(width);
    gif[7] = uint8_t(width >> 8);
    gif[8] = uint8_t(height);
    gif[9] = uint8_t(height >> 8);
    return gif;
}
std::vector<uint8_t> withJpegFrame(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // Starts after the two-byte start marker and looks for the baseline frame marker 0xFF 0xC0.
    // The bound keeps the last byte written, i + 8, inside the vector; without a match the bytes
    // are returned unchanged.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the marker come two length bytes and one precision byte, then the height
            // before the width, high byte first.
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    return jpeg;
}

TEST_F(BitmapRecords, SizesBeyondTheBitmapLimitsMakeNoPixels)
{
    // The fixture's content (version 10) allows 8,191 pixels a side.
    const struct {
        const char* name;
        std::vector<uint8_t> tag;
    } kRows[] = {
        { "gif screen", jpeg2Tag(withGifScreen(gifFile(6, 5, -1), 18960, 18758)) },
        { "jpeg frame", jpeg2Tag(withJpegFrame(jpegFile(16, 16), 20000, 20000)) },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // The size rule has to hold in both passes, since a header-only build would otherwise
        // publish a size that no decode can deliver.
        for (bool headerOnly : { true, false }) {
            SBitmapCore* core = coreOver(row.tag);
            buildBits(core, player(), headerOnly);
            EXPECT_FALSE(core->hasBits());
            EXPECT_EQ(core->getWidth(), 0);
        }
    }
    // The same GIF opened as content builds no movie around it.
    const std::vector<uint8_t> gif = withGifScreen(gifFile(6, 5, -1), 18960, 18758);
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_FALSE(readContentImageSize(player(), 3, gif.data(), uint32_t(gif.size()), &width, &height));
    // 8191 is the largest side allowed, and the area of 16,775,168 pixels is accepted too, so the
    // refusal above is due to the size and not to the rewritten bytes.
    const std::vector<uint8_t> fits = withGifScreen(gifFile(6, 5, -1), 8191, 2048);
    ASSERT_TRUE(readContentImageSize(player(), 3, fits.data(), uint32_t(fits.size()), &width, &height));
    EXPECT_EQ(width, 8191);
}

TEST_F(BitmapRecords, APurgedCoreDecodesAgainToTheSamePixels)
{
    // One record for each decoder. The lossless one has 16-bit pixels: three take 6 bytes and are
    // padded to 8, so two rows make the 16 bytes given.
    const std::vector<std::vector<uint8_t>> tags = {
        jpeg3Tag(jpegFile(12, 10), std::vector<uint8_t>(120, 200)),
        jpeg2Tag(pngFile(5, 5, true)),
        jpeg2Tag(gifFile(9, 3, 1)),
        losslessTag(20, 4, 3, 2, {}, 0,
            { 0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0 }),
    };
    BitmapCache& cache = player()->bitmapCache();
    for (const auto& tag : tags) {
        SBitmapCore* core = coreOver(tag);
        const std::vector<uint32_t> first = wordsOf(*core);
        ASSERT_FALSE(first.empty());
        ASSERT_TRUE(core->cacheItem()->isListed());
        const uint64_t bytes = cache.totalSize(1);
        // A lower bound, not an equality: from the second record on, the cache can still hold the
        // previous core, which was decoded again at the end of its turn.
        EXPECT_GE(bytes, uint64_t(core->rowBytes()) * uint64_t(core->getHeight()));
        cache.purgeOlderThan(BitmapCache::kPurgeAll);
        EXPECT_FALSE(core->hasBits());
        EXPECT_EQ(cache.totalSize(1), 0u);
        EXPECT_GT(core->getWidth(), 0) << "size and format survive";
        // Reading the words rebuilds the bits from the record, so the record bytes must outlive a
        // purge.
        EXPECT_EQ(wordsOf(*core), first);
    }
}

} // namespace
