// media/jpegxr/tests/JxrCodestreamReaderTest.cpp: the codestream's headers,
// written here bit by bit, and what the decoder accepts or refuses.
#include "media/jpegxr/JxrCodestreamReader.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/tests/JxrHeapFixture.h"

#include <vector>

using namespace jpegxr;

namespace {

// The fields of an image header and a grey plane header.
struct Header {
    uint8_t modeFlags = 0x01; // overlap 1, spatial, no tiles
    uint8_t formatFlags = 0x80; // short header
    uint8_t outputFormat = (kYOnly << 4) | kBd8;
    uint32_t width = 16, height = 16;
    std::vector<uint32_t> tileWidths, tileHeights; // all but the last
    uint8_t margins[4] = {}; // with WINDOWING_FLAG
    uint8_t internalFormat = kInternalYOnly;
    uint8_t components = 1; // NCOMPONENT's count
    std::vector<std::pair<uint8_t, uint8_t>> profiles; // PROFILE_LEVEL_INFO records
    bool signatureOk = true;
};

// Writes the image header, the plane header, the optional index table and the profile list in
// stream order. No macroblock data follows, so a test that decodes past the headers runs into the
// end of the bytes.
std::vector<uint8_t> codestream(const Header& h)
{
    JxrOutputStream out;
    const char* signature = h.signatureOk ? "WMPHOTO" : "WMPHOTX";
    // Eight bytes, not seven: the literal's terminating zero is part of the signature.
    for (int i = 0; i < 8; ++i)
        out.putBitsN(uint8_t(signature[i]), 8);
    out.putBitsN(0, 8); // reserved, hard tiling 0, reserved
    out.putBitsN(h.modeFlags, 8);
    out.putBitsN(h.formatFlags, 8);
    out.putBitsN(h.outputFormat, 8);
    int sizeBits = h.formatFlags & 0x80 ? 16 : 32;
    // Sizes are stored less one, so 16 goes out as 15, and a width of 0xFFFFFFF1 still fits the 32
    // bits of the long header.
    out.putBitsN(h.width - 1, sizeBits);
    out.putBitsN(h.height - 1, sizeBits);
    if (h.modeFlags & 0x80) {
        // Tile counts are stored less one as well. The vectors leave out the last tile, so their
        // size is already the value to write: { 1, 1 } writes 2 and means three columns.
        out.putBitsN(uint32_t(h.tileWidths.size()), 12);
        out.putBitsN(uint32_t(h.tileHeights.size()), 12);
        for (uint32_t w : h.tileWidths)
            out.putBitsN(w, h.formatFlags & 0x80 ? 8 : 16);
        for (uint32_t t : h.tileHeights)
            out.putBitsN(t, h.formatFlags & 0x80 ? 8 : 16);
    }
    // Margins are six bits each, so a value above 63 cannot be expressed.
    if (h.formatFlags & 0x20)
        for (uint8_t m : h.margins)
            out.putBitsN(m, 6);
    // The plane header starts on a byte boundary, so the bits of the image header are padded out
    // first.
    out.flushBits();
    // Plane header: format, scaled, all bands; the uniform quantisers.
    out.putBitsN(h.internalFormat, 3);
    out.putBit(1);
    out.putBitsN(0, 4);
    if (h.internalFormat == kInternalNComponent) {
        // Stored less one in four bits: nine components go out as 8.
        out.putBitsN(uint32_t(h.components - 1), 4);
        out.putBitsN(0, 4);
    }
    out.putBit(1);
    out.putBitsN(1, 8); // DC QP
    out.putBit(0);
    out.putBit(1);
    out.putBitsN(1, 8); // LP QP
    out.putBit(0);
    out.putBit(1);
    out.putBitsN(1, 8); // HP QP
    out.flushBits();
    if (h.modeFlags & 0x04) {
        out.putBitsN(1, 16);
        // One index entry per tile. Each vector is one short, hence the added ones: { 1, 1 } and {
        // 1 } make 3 * 2 = 6.
        uint32_t tiles = uint32_t((h.tileWidths.size() + 1) * (h.tileHeights.size() + 1));
        for (uint32_t i = 0; i < tiles; ++i)
            out.putVlwEsc(0);
    }
    // The length of the profile list in bytes: each record below is 8 + 8 + 15 + 1 = 32 bits, or
    // four bytes. With no profiles it is 0 and the loop writes nothing.
    out.putVlwEsc(4 * h.profiles.size());
    for (size_t i = 0; i < h.profiles.size(); ++i) {
        out.putBitsN(h.profiles[i].first, 8);
        out.putBitsN(h.profiles[i].second, 8);
        out.putBitsN(0, 15);
        // The closing bit is 1 on the last record alone and tells the reader where the list ends.
        out.putBit(i + 1 == h.profiles.size());
    }
    out.flushBits();
    return std::vector<uint8_t>(out.bytes(), out.bytes() + out.size());
}

// What the container claims about the image. The defaults agree with those of Header, so a test
// changes just the field it is about.
struct Expected {
    int pixelFormat = 48; // 8bppGray
    uint32_t width = 16, height = 16;
};

// Keeps the returned code and the context's stored error apart, because some refusals are returned
// without being stored.
struct Outcome {
    int32_t result;
    int32_t stored;
    uint32_t paddedWidth, paddedHeight;
    int32_t tileColumns, tileRows;
    uint8_t profile, level;
    int delivered;
};

// Counts deliveries through the user data, which must point to an int that outlives the decoding.
void countMacroblock(JxrCodecContext* context, int32_t, int32_t, int32_t*)
{
    ++*static_cast<int*>(context->userData());
}

Outcome decodeOf(const Header& h, const Expected& e, int headerOnly = 0)
{
    std::vector<uint8_t> bytes = codestream(h);
    JxrCodecContext* c = JxrCodecContext::create();
    int delivered = 0;
    c->setUserData(&delivered);
    c->setOutputCallback(countMacroblock);
    c->setContainerInfo(e.pixelFormat, e.width, e.height, 0, 255, 255, 0);
    Outcome o {};
    o.result = jxrDecodeImage(c, bytes.data(), int32_t(bytes.size()), headerOnly);
    o.stored = c->error();
    // Fields are read directly, since the getters answer 0 once an error is set, and before
    // destroy, since the context is gone afterwards.
    o.paddedWidth = c->paddedWidth;
    o.paddedHeight = c->paddedHeight;
    o.tileColumns = c->tileColumns;
    o.tileRows = c->tileRows;
    o.profile = c->profile;
    o.level = c->level;
    o.delivered = delivered;
    JxrCodecContext::destroy(c);
    return o;
}

class JxrCodestreamReaderTest : public JxrHeapFixture { };

TEST_F(JxrCodestreamReaderTest, ForeignSignatureIsReturnedNotStored)
{
    Header h;
    h.signatureOk = false;
    Outcome o = decodeOf(h, Expected {});
    EXPECT_EQ(o.result, -2);
    EXPECT_EQ(o.stored, 0);
}

TEST_F(JxrCodestreamReaderTest, MismatchWithTheContainerIsRefusedBeforeAnyMacroblock)
{
    struct Case {
        const char* what;
        Header header;
        Expected expected;
    };
    // Each header differs from the default container claim in one field, so the refusal can be
    // traced to that field.
    Header wider;
    wider.width = 32;
    Header deeper;
    deeper.outputFormat = (kYOnly << 4) | kBd16;
    Header colour;
    colour.outputFormat = (kRgb << 4) | kBd8;
    Header alpha;
    // 0x80 keeps the short header and bit 0 announces an alpha plane, while pixel format 48 and
    // the alpha offset of 0 promise none.
    alpha.formatFlags = 0x81;
    const Case cases[] = {
        { "width", wider, Expected {} },
        { "bit depth", deeper, Expected {} },
        { "colour format", colour, Expected {} },
        { "alpha plane", alpha, Expected {} },
    };
    for (const Case& c : cases) {
        Outcome o = decodeOf(c.header, c.expected);
        EXPECT_EQ(o.result, -5) << c.what;
        EXPECT_EQ(o.stored, -5) << c.what;
        EXPECT_EQ(o.delivered, 0) << c.what;
    }
    // The header says black-is-one and pixel format 54 says white-is-one. Decoding just the
    // headers is enough to compare them.
    Header black;
    black.outputFormat = (kYOnly << 4) | kBd1Black1;
    Expected white;
    white.pixelFormat = 54;
    EXPECT_EQ(decodeOf(black, white, 1).result, 0) << "black-is-one counts as white-is-one";
}

TEST_F(JxrCodestreamReaderTest, PaddingAndTilesOfTheHeader)
{
    // 17 rounds up to 32 and 9 to 16, the next multiples of the macroblock size.
    Header odd;
    odd.width = 17;
    odd.height = 9;
    Expected oddSize;
    oddSize.width = 17;
    oddSize.height = 9;
    Outcome o = decodeOf(odd, oddSize, 1);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.paddedWidth, 32u);
    EXPECT_EQ(o.paddedHeight, 16u);

    Header tiled;
    // 0x80 turns tiles on and 0x04 the index table. The image is 3 x 2 macroblocks, so widths 1
    // and 1 leave one column for the last tile, and height 1 leaves one row.
    tiled.modeFlags = 0x80 | 0x04 | 0x01;
    tiled.width = 48;
    tiled.height = 32;
    tiled.tileWidths = { 1, 1 };
    tiled.tileHeights = { 1 };
    Expected tiledSize;
    tiledSize.width = 48;
    tiledSize.height = 32;
    o = decodeOf(tiled, tiledSize, 1);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.tileColumns, 3);
    EXPECT_EQ(o.tileRows, 2);

    Header tooWide = tiled;
    // 2 + 2 = 4 columns are spoken for before the last tile, but the image has 3.
    tooWide.tileWidths = { 2, 2 };
    EXPECT_EQ(decodeOf(tooWide, tiledSize, 1).result, -5) << "tiles past the padded width";

    Header window;
    window.formatFlags = 0x80 | 0x20;
    // 16 lines plus margins of 3 and 13 make 32, a multiple of 16; with 12 the sum is 31 and the
    // header is refused.
    window.margins[0] = 3; // top
    window.margins[2] = 13;
    EXPECT_EQ(decodeOf(window, Expected {}, 1).paddedHeight, 32u);
    window.margins[2] = 12;
    EXPECT_EQ(decodeOf(window, Expected {}, 1).result, -5) << "margins off the macroblock grid";
}

TEST_F(JxrCodestreamReaderTest, WidthNearTheLimitIsRefusedNotWrapped)
{
    // 0xFFFFFFF1 plus its 15 columns of padding is 2^32: in 32 bits a
    // multiple of 16 that would decode nothing.
    Header huge;
    huge.formatFlags = 0x00; // long header
    huge.width = 0xFFFFFFF1u;
    Expected hugeSize;
    // The container has to claim the same width, or the mismatch check could give the -5 and the
    // test would prove nothing about wrapping.
    hugeSize.width = 0xFFFFFFF1u;
    Outcome o = decodeOf(huge, hugeSize);
    EXPECT_EQ(o.result, -5);
    EXPECT_EQ(o.stored, -5);
}

TEST_F(JxrCodestreamReaderTest, PlaneHeaderRefusals)
{
    Header nine;
    nine.internalFormat = kInternalNComponent;
    nine.components = 9;
    EXPECT_EQ(decodeOf(nine, Expected {}).result, -5);
    Header reserved;
    // The three-bit field can hold this code, but it names no internal format the decoder accepts.
    reserved.internalFormat = 5;
    EXPECT_EQ(decodeOf(reserved, Expected {}).result, -5);
}

TEST_F(JxrCodestreamReaderTest, ProfileListKeepsTheLastRecordAndIsChecked)
{
    Header two;
    two.profiles = { { 55, 4 }, { 66, 8 } };
    // The result is not compared, because no macroblock data follows the headers; the profile and
    // level are already set by then.
    Outcome o = decodeOf(two, Expected {});
    EXPECT_EQ(o.profile, 66);
    EXPECT_EQ(o.level, 8);

    Header refused;
    refused.profiles = { { 112, 255 } };
    o = decodeOf(refused, Expected {});
    EXPECT_EQ(o.result, -5);
    EXPECT_EQ(o.stored, 0) << "a refused profile is returned, not stored";
}

TEST_F(JxrCodestreamReaderTest, FrequencyModeWithoutIndexTableFailsAtTheFirstTile)
{
    Header frequency;
    // 0x40 selects frequency order, and leaving out 0x04 means no index table is written. The
    // headers still parse, so the error comes from the tile and is stored.
    frequency.modeFlags = 0x40 | 0x01;
    Outcome o = decodeOf(frequency, Expected {});
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.stored, -1);
    EXPECT_EQ(o.delivered, 0);
}

TEST_F(JxrCodestreamReaderTest, ARestrictedRowNeedsAnIndexTable)
{
    std::vector<uint8_t> bytes = codestream(Header {});
    JxrCodecContext* c = JxrCodecContext::create();
    c->setContainerInfo(48, 16, 16, 0, 255, 255, 0);
    // Row 0 exists in this one-tile image, so it is the missing index table that causes the
    // refusal and not the row number.
    c->setTileRowToDecode(0);
    EXPECT_EQ(jxrDecodeImage(c, bytes.data(), int32_t(bytes.size()), 0), -5);
    // The second call has the same good bytes and context, and answers with the error stored by
    // the first.
    EXPECT_EQ(jxrDecodeImage(c, bytes.data(), int32_t(bytes.size()), 0), -5) << "the error is sticky";
    JxrCodecContext::destroy(c);
}

} // namespace
