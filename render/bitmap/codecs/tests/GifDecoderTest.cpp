// render/bitmap/codecs/tests/GifDecoderTest.cpp: the GIF decoder beside
// giflib's DGifSlurp over files giflib writes, and hand-made code streams
// for transparency, interlacing, index masking and the failure rules.
#include "render/bitmap/codecs/GifDecoder.h"

#include "render/bitmap/codecs/tests/oracle/GifOracle.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// LZW codes packed least significant bit first into sub-blocks, the code
// size growing as the decoder's does.
class CodeWriter {
public:
    // With a minimum code size of 2 the literals are 0 to 3, the clear code is 4 and the end code
    // 5. Construction sets the starting state but writes no clear code; callers do that
    // themselves.
    explicit CodeWriter(int minimum)
        : m_minimum(minimum)
        , m_clear(1u << minimum)
    {
        reset();
    }
    void clear()
    {
        // The clear code goes out at the width in force before it. Resetting first would write it
        // too narrow once the codes have grown.
        put(m_clear);
        reset();
    }
    // Writes literals and no string codes, yet counts the table entries a decoder adds, because
    // those decide when the code width grows. With minimum 2 the next entry starts at 6: the
    // second literal makes it 7, the third makes it 8, and so the fourth is written with 4 bits
    // instead of 3.
    void literal(uint32_t value)
    {
        put(value);
        // The first code after a clear has no predecessor to combine with, so the decoder adds no
        // entry for it.
        if (m_first) {
            m_first = false;
            return;
        }
        ++m_next;
        // Codes stop at 12 bits even when the table goes on filling, which lets a test write a
        // stream that overfills it.
        if (m_next >= (1u << m_size) && m_size < 12)
            ++m_size;
    }
    void end() { put(m_clear + 1); }
    // The minimum code size byte and the sub-blocks; with terminator the
    // zero-length sub-block.
    std::vector<uint8_t> bytes(bool terminator)
    {
        // Works on a copy, so the same stream can be fetched twice, once with the terminator and
        // once without.
        std::vector<uint8_t> packed = m_packed;
        // Bits short of a whole byte are flushed with zeros above them; without this the end code
        // could be lost.
        if (m_bitCount)
            packed.push_back(uint8_t(m_bits));
        std::vector<uint8_t> out = { uint8_t(m_minimum) };
        // A sub-block's length is one byte, so it carries 255 bytes at most: 600 packed bytes
        // become blocks of 255, 255 and 90.
        for (size_t i = 0; i < packed.size(); i += 255) {
            const size_t n = std::min<size_t>(255, packed.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), packed.begin() + long(i), packed.begin() + long(i + n));
        }
        if (terminator)
            out.push_back(0);
        return out;
    }

private:
    void reset()
    {
        // The clear and end codes occupy the two values after the literals, so the first free
        // entry is m_clear + 2. One bit more than the minimum is needed to write those two codes.
        m_next = m_clear + 2;
        m_size = uint32_t(m_minimum) + 1;
        m_first = true;
    }
    void put(uint32_t code)
    {
        // Fewer than 8 bits are left over between calls, and a code adds at most 12, so the 32-bit
        // accumulator cannot overflow.
        m_bits |= code << m_bitCount;
        m_bitCount += m_size;
        while (m_bitCount >= 8) {
            m_packed.push_back(uint8_t(m_bits));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }

    int m_minimum;
    uint32_t m_clear;
    // The table entry the decoder would define next; it has to stay in step with the decoder or
    // the two disagree about code widths.
    uint32_t m_next = 0;
    uint32_t m_size = 0;
    bool m_first = true;
    uint32_t m_bits = 0;
    uint32_t m_bitCount = 0;
    std::vector<uint8_t> m_packed;
};

void putLE16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// GIF89a, a screen with a global table of 2 << tableBits grey entries.
std::vector<uint8_t> screen(uint32_t width, uint32_t height, int tableBits, uint8_t background = 0)
{
    std::vector<uint8_t> out = { 'G', 'I', 'F', '8', '9', 'a' };
    putLE16(out, width);
    putLE16(out, height);
    // The top bit announces a global table and the low three bits give its size: tableBits 1 means
    // 2 << 1 = 4 entries.
    out.push_back(uint8_t(0x80 | tableBits));
    out.push_back(background);
    out.push_back(0);
    // Entry j is the grey j * 10, so entry 1 is 0x0A0A0A. The largest table used here has 16
    // entries and ends at 150, within a byte.
    for (int j = 0; j < (2 << tableBits); ++j)
        out.insert(out.end(), { uint8_t(j * 10), uint8_t(j * 10), uint8_t(j * 10) });
    return out;
}

// Appends the ten bytes that introduce an image. Flag 0x40 marks it as interlaced; with the local
// table bit unset, the colours come from the screen's table.
void imageDescriptor(
    std::vector<uint8_t>& out, uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t flags)
{
    out.push_back(0x2C);
    putLE16(out, left);
    putLE16(out, top);
    putLE16(out, width);
    putLE16(out, height);
    out.push_back(flags);
}

// 0 header failed, 1 decode failed, 2 decoded.
int decode(const std::vector<uint8_t>& file, SBitmapCore& core)
{
    GifDecoder decoder(file.data(), uint32_t(file.size()), &core);
    // The header has to be read before the image. Keeping the two failures apart lets the tests
    // state at which step a file must be rejected.
    if (!decoder.readHeader())
        return 0;
    return decoder.decodeFirstImage() ? 2 : 1;
}

// Reads the stored palette index, not a colour. The bits are locked around the access, and rows
// are rowBytes apart, which may exceed the width. The caller keeps x and y inside the image.
uint8_t index(SBitmapCore& core, int x, int y)
{
    core.lockBits(false);
    const uint8_t v = core.getPixelBuffer()[y * core.rowBytes() + x];
    core.unlockBits();
    return v;
}

TEST(GifDecoder, GraphicControlIndexBecomesTransparentBlack)
{
    std::vector<uint8_t> file = screen(2, 1, 1);
    // A graphic control extension: four bytes of data with flag 1 for transparency, a delay of
    // zero, transparent index 3, then the terminator.
    file.insert(file.end(), { 0x21, 0xF9, 4, 0x01, 0, 0, 3, 0 });
    imageDescriptor(file, 0, 0, 2, 1, 0);
    CodeWriter codes(2);
    codes.clear();
    codes.literal(3);
    codes.literal(1);
    codes.end();
    const auto data = codes.bytes(true);
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0x3B);
    SBitmapCore core;
    ASSERT_EQ(decode(file, core), 2);
    EXPECT_EQ(core.format(), SBitmapCore::kFormat8);
    EXPECT_TRUE(core.isTransparent());
    // Transparency lives in the palette: the colour of index 3 becomes 0 while the pixel keeps the
    // value 3. Colours sit one slot up, behind the count.
    EXPECT_EQ(core.palette()[1 + 3], 0u);
    EXPECT_EQ(core.palette()[1 + 1], 0xFF0A0A0Au);
    EXPECT_EQ(index(core, 0, 0), 3);
    EXPECT_EQ(index(core, 1, 0), 1);
}

TEST(GifDecoder, InterlacedRowsFillInPassOrderAndIndicesAreMasked)
{
    // Width 1, height 10: the k-th pixel of the stream carries k, so each
    // row tells when it was filled.
    std::vector<uint8_t> file = screen(1, 10, 3);
    imageDescriptor(file, 0, 0, 1, 10, 0x40);
    CodeWriter codes(4);
    // A clear before each literal keeps the codes at 5 bits, so the stream stays simple and the
    // row order is what gets tested.
    for (uint32_t k = 0; k < 10; ++k) {
        codes.clear();
        codes.literal(k);
    }
    codes.end();
    auto data = codes.bytes(true);
    file.insert(file.end(), data.begin(), data.end());
    SBitmapCore core;
    ASSERT_EQ(decode(file, core), 2);
    // The passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows. Pixel 3 of the stream
    // therefore lands in row 2. No trailer byte follows the image, and the decode succeeds without
    // one.
    const int kRowsInOrder[] = { 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 };
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(index(core, 0, kRowsInOrder[k]), k) << "row " << kRowsInOrder[k];

    // A table of 4 entries keeps the low two bits of value 7.
    std::vector<uint8_t> small = screen(1, 1, 1);
    imageDescriptor(small, 0, 0, 1, 1, 0);
    // A minimum code size of 3 allows literals up to 7, beyond the four colours of the table; 7 &
    // 3 leaves 3.
    CodeWriter three(3);
    three.clear();
    three.literal(7);
    three.end();
    data = three.bytes(true);
    small.insert(small.end(), data.begin(), data.end());
    SBitmapCore masked;
    ASSERT_EQ(decode(small, masked), 2);
    EXPECT_EQ(index(masked, 0, 0), 3);
}

TEST(GifDecoder, StreamsThatFail)
{
    auto withImage = [](const std::vector<uint8_t>& data) {
        std::vector<uint8_t> file = screen(4, 4, 1);
        imageDescriptor(file, 0, 0, 4, 4, 0);
        file.insert(file.end(), data.begin(), data.end());
        return file;
    };
    CodeWriter complete(2);
    complete.clear();
    for (int k = 0; k < 16; ++k)
        complete.literal(uint32_t(k & 3));
    complete.end();
    // A table filled without a clear: the 4,092nd literal after a clear
    // would define entry 4096. A clear before that keeps it going.
    CodeWriter full(2), cleared(2);
    // Both streams hold far more literals than the 16 pixels of the image. The surplus alone is no
    // failure, as the cleared stream decodes, but a full table is one even after the last pixel
    // has been supplied.
    full.clear();
    cleared.clear();
    for (int k = 0; k < 4100; ++k) {
        full.literal(0);
        if (k == 3000)
            cleared.clear();
        cleared.literal(0);
    }
    full.end();
    cleared.end();
    std::vector<uint8_t> truncatedBlock = withImage(complete.bytes(false));
    // Now the sub-block's length byte promises one byte more than the file contains.
    truncatedBlock.pop_back();
    std::vector<uint8_t> badGce = screen(1, 1, 1);
    badGce.insert(badGce.end(), { 0x21, 0xF9, 3, 1, 0, 0, 0 });
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int expected;
    };
    const Case cases[] = {
        { "complete", withImage(complete.bytes(true)), 2 },
        { "no terminator after the image data", withImage(complete.bytes(false)), 1 },
        { "data ending inside a sub-block", truncatedBlock, 1 },
        { "table full without a clear", withImage(full.bytes(true)), 1 },
        { "table cleared in time", withImage(cleared.bytes(true)), 2 },
        { "graphic control of 3 bytes", badGce, 1 },
        { "trailer before any image",
            [] {
                auto f = screen(1, 1, 1);
                f.push_back(0x3B);
                return f;
            }(),
            1 },
        { "minimum code size 12", withImage({ 12, 1, 0, 0 }), 1 },
        { "short global table",
            [] {
                auto f = screen(1, 1, 2);
                // The signature and screen descriptor take 13 bytes and the table of 8 entries
                // needs 24, of which 7 remain, so the header step fails.
                f.resize(20);
                return f;
            }(),
            0 },
        { "bad signature",
            [] {
                auto f = screen(1, 1, 1);
                // Turns the signature into GIF88a.
                f[4] = '8';
                return f;
            }(),
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SBitmapCore core;
        EXPECT_EQ(decode(c.file, core), c.expected);
    }
}

// The count must be a power of two, or giflib returns no map. The caller owns the result and
// releases it with GifFreeMapObject. The three random calls stand in a braced list and so run left
// to right, which keeps the colours repeatable for a given seed.
ColorMapObject* randomMap(int count, std::mt19937& random)
{
    ColorMapObject* map = GifMakeMapObject(count, nullptr);
    for (int j = 0; j < count; ++j)
        map->Colors[j] = { GifByteType(random()), GifByteType(random()), GifByteType(random()) };
    return map;
}

TEST(GifDecoder, GiflibFilesMatchTheSlurpedImageOnTheScreen)
{
    struct Case {
        int screenWidth, screenHeight, left, top, width, height;
        bool local, interlaced;
        int colours;
    };
    // The last case reaches past its screen: 50 columns from 30 would end at 80, so 34 of them are
    // visible on a screen 64 wide, and likewise for the rows.
    const Case cases[] = {
        { 40, 30, 10, 10, 17, 13, false, false, 16 },
        { 40, 30, 10, 10, 17, 13, true, false, 256 },
        { 40, 30, 0, 0, 40, 30, true, true, 8 },
        { 33, 21, 5, 2, 20, 19, false, true, 2 },
        { 64, 64, 30, 30, 50, 50, true, false, 64 },
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + (c.local ? " local" : " global")
            + (c.interlaced ? " interlaced" : ""));
        std::vector<uint8_t> file;
        int error = 0;
        GifFileType* out = EGifOpen(&file, appendGifBytes, &error);
        ASSERT_NE(out, nullptr);
        // With a local table the global one gets just four colours, so a decoder that picked the
        // wrong table would fail the count and colour checks.
        ColorMapObject* global = randomMap(c.local ? 4 : c.colours, random);
        EGifSetGifVersion(out, true);
        ASSERT_EQ(EGifPutScreenDesc(out, c.screenWidth, c.screenHeight, 8, 1, global), GIF_OK);
        ColorMapObject* local = c.local ? randomMap(c.colours, random) : nullptr;
        ASSERT_EQ(EGifPutImageDesc(out, c.left, c.top, c.width, c.height, c.interlaced, local), GIF_OK);
        // Smooth runs with noise, so the code table grows, clears and reuses.
        std::vector<GifPixelType> pixels(size_t(c.width) * c.height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = GifPixelType((i / 7 + (random() % 3)) % c.colours);
        // giflib writes an interlaced image's lines in pass order.
        const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
        // A plain image is a single pass from row 0 in steps of 1; an interlaced one takes four.
        for (int pass = 0; pass < (c.interlaced ? 4 : 1); ++pass)
            for (int y = c.interlaced ? starts[pass] : 0; y < c.height; y += c.interlaced ? steps[pass] : 1)
                ASSERT_EQ(EGifPutLine(out, &pixels[size_t(y) * c.width], c.width), GIF_OK);
        ASSERT_EQ(EGifCloseFile(out, &error), GIF_OK);
        // giflib made its own copies of both maps, so they can go now. A null local map is
        // accepted.
        GifFreeMapObject(global);
        GifFreeMapObject(local);

        GifMemorySource reader { &file, 0 };
        GifFileType* in = DGifOpen(&reader, readGifBytes, &error);
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(DGifSlurp(in), GIF_OK);
        const SavedImage& image = in->SavedImages[0];
        // The image's own table wins over the screen's, the rule the decoder's palette is checked
        // against.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : in->SColorMap;
        // Pixels the image does not cover keep the background index, which was written as 1 above,
        // even when the palette is a local one.
        std::vector<uint8_t> painted(size_t(in->SWidth) * in->SHeight, uint8_t(in->SBackGroundColor));
        // Painted on the screen, clipped to it.
        for (int y = 0; y < image.ImageDesc.Height; ++y) {
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const int sx = x + image.ImageDesc.Left, sy = y + image.ImageDesc.Top;
                if (sx < in->SWidth && sy < in->SHeight)
                    painted[size_t(sy) * in->SWidth + size_t(sx)]
                        = image.RasterBits[size_t(y) * image.ImageDesc.Width + x];
            }
        }

        SBitmapCore core;
        ASSERT_EQ(decode(file, core), 2);
        ASSERT_EQ(core.getWidth(), in->SWidth);
        ASSERT_EQ(core.getHeight(), in->SHeight);
        // Counting the differences gives one failure with a number in place of one message per
        // pixel.
        int mismatches = 0;
        for (int y = 0; y < in->SHeight; ++y)
            for (int x = 0; x < in->SWidth; ++x)
                mismatches += index(core, x, y) != painted[size_t(y) * in->SWidth + x];
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(core.palette()[0], uint32_t(map->ColorCount));
        for (int j = 0; j < map->ColorCount; ++j) {
            const GifColorType& rgb = map->Colors[j];
            EXPECT_EQ(core.palette()[1 + j],
                0xFF000000u | uint32_t(rgb.Red) << 16 | uint32_t(rgb.Green) << 8 | rgb.Blue);
        }
        DGifCloseFile(in, &error);
    }
}

} // namespace
