// Row services and pixel-row converters: nearest-neighbour resampling and
// its chunks, the ordered dither, key-frame tests, and every converter's
// read and write.
#include "render/gpu/renderer/RowServices.h"
#include "render/gpu/renderer/PixelRowConverter.h"
#include "render/gpu/renderer/TextureFormats.h"

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 32-bit image whose pixels are their own coordinates, that logs writes.
class CoordinateRows : public RowAccessor {
public:
    // The vector is built from the parameters rather than the members, so the order in which the
    // members are declared cannot affect its size.
    CoordinateRows(uint32_t width, uint32_t height)
        : m_width(width)
        , m_height(height)
        , pixels(size_t(width) * height)
    {
        // Pixel (7, 2) holds 0x00020007. Values stay distinct while x is below 65536, so a wrong
        // column or row in a copy shows in the value itself.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = (y << 16) | x;
    }
    uint32_t width() const override { return m_width; }
    uint32_t height() const override { return m_height; }
    // x and count are in pixels, four bytes each. There is no bounds check: a count that passes
    // the end of the row would run on into the next one.
    void readRow(uint32_t x, uint32_t y, uint8_t* out, uint32_t count) override
    {
        std::memcpy(out, &pixels[size_t(y) * m_width + x], size_t(count) * 4);
    }
    void writeRow(uint32_t x, uint32_t y, const uint8_t* in, uint32_t count) override
    {
        // One entry per call, in pixels, so a test can see how a copy was split up and not just
        // its result.
        writes.push_back(count);
        std::memcpy(&pixels[size_t(y) * m_width + x], in, size_t(count) * 4);
    }
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * m_width + x]; }

    std::vector<uint32_t> writes;

private:
    uint32_t m_width;
    uint32_t m_height;

public:
    std::vector<uint32_t> pixels;
};

TEST(RowServicesTest, HalvingAWidthTakesEverySecondPixel)
{
    // The destination also starts out filled with its own coordinates, so a pixel that was never
    // written would hold x instead of 2 * x. Only x = 0 cannot tell the two apart.
    CoordinateRows source(512, 4);
    CoordinateRows destination(256, 2);
    EXPECT_TRUE(resampleRows(source, destination));
    for (uint32_t x = 0; x < 256; ++x)
        ASSERT_EQ(destination.at(x, 0), 2 * x) << x;
    // Rows are picked the same way: destination row 1 is source row 2.
    EXPECT_EQ(destination.at(7, 1), (2u << 16) | 14);
}

TEST(RowServicesTest, EqualWidthsCopyInChunksOf256)
{
    CoordinateRows source(600, 1);
    CoordinateRows destination(600, 1);
    // Both images start with the same coordinates. Without this clearing, the comparison of pixels
    // below would pass even if nothing had been copied.
    std::fill(destination.pixels.begin(), destination.pixels.end(), 0);
    resampleRows(source, destination);
    // 600 = 256 + 256 + 88: the last chunk carries the remainder.
    EXPECT_EQ(destination.writes, (std::vector<uint32_t> { 256, 256, 88 }));
    EXPECT_EQ(destination.pixels, source.pixels);
    // A destination without rows is left alone.
    CoordinateRows empty(600, 0);
    // Having no rows to fill counts as success, not as failure, and must not lead to a write: this
    // image has no pixel storage at all.
    EXPECT_TRUE(resampleRows(source, empty));
    EXPECT_TRUE(empty.writes.empty());
    // Widening repeats pixels: 3 -> 6.
    CoordinateRows narrow(3, 1);
    // Pixel x of the wide row takes source pixel x / 2, rounded down, so 4 and 5 both take 2. An
    // untouched row would still read 0 to 5.
    CoordinateRows wide(6, 1);
    resampleRows(narrow, wide);
    EXPECT_EQ(wide.pixels, (std::vector<uint32_t> { 0, 0, 1, 1, 2, 2 }));
}

TEST(RowServicesTest, DitherAddsTheMatrixEntrySaturating)
{
    struct Case {
        uint32_t x, y;
        uint8_t expected;
    };
    // Starting from 250, the expected value minus 250 is the matrix entry, unless it saturates:
    // (1, 3) adds 7, and 257 is held at 255 instead of wrapping to 1. (6, 4) must match (2, 0), as
    // it does when the matrix repeats every four columns and rows.
    const Case cases[] = { { 2, 0, 252 }, { 1, 3, 255 }, { 0, 0, 250 }, { 6, 4, 252 }, { 3, 1, 255 } };
    for (const Case& c : cases) {
        // Made anew for each case because ditherRow changes the bytes in place. All four bytes,
        // alpha included, must gain the same amount.
        uint8_t pixel[4] = { 250, 250, 250, 250 };
        ditherRow(pixel, c.x, c.y, 1);
        for (uint8_t byte : pixel)
            EXPECT_EQ(byte, c.expected) << c.x << "," << c.y;
    }
    // A row steps through its columns from x.
    uint8_t row[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
    // From zero, the result is the matrix entry itself: 11 at column 1 of row 2, then 1 at column
    // 2. row[0] and row[4] are the first bytes of the two pixels.
    ditherRow(row, 1, 2, 2);
    EXPECT_EQ(row[0], 11);
    EXPECT_EQ(row[4], 1);
}

TEST(RowServicesTest, KeyFramesByCodec)
{
    // For codec 4 the top bit of the first byte decides: clear means key frame, and no data means
    // not a key frame. For codec 2 the top three bits of byte 3 choose where the tested field
    // starts. The 0x1f bytes show that the low five bits of the field's second byte are ignored,
    // since 0x1f >> 5 is 0. Codec 7 counts as key even without data.
    struct Case {
        int32_t codec;
        std::vector<uint8_t> data;
        bool key;
    };
    const Case cases[] = {
        { 4, { 0x80 }, false },
        { 4, { 0x00 }, true },
        { 4, {}, false },
        { 2, { 0, 0, 0, 0 }, false }, // four bytes or fewer
        // byte 3 >> 5 = 0: skip 3, bits (b3 << 3) | (b4 >> 5) all zero.
        { 2, { 1, 2, 3, 0x00, 0x00 }, true },
        { 2, { 1, 2, 3, 0x01, 0x00 }, false },
        // s = 1: skip 5; the field lies past a six-byte frame's end.
        { 2, { 0, 0, 0, 0x20, 0, 0 }, false },
        { 2, { 0, 0, 0, 0x20, 0, 0x00, 0x1f }, true },
        // s = 2: skip 1.
        { 2, { 0, 0x00, 0x1f, 0x40, 0 }, true },
        { 7, {}, true },
    };
    // data() of an empty vector may be null, so the empty cases also require that the size is
    // looked at before any byte.
    for (const Case& c : cases)
        EXPECT_EQ(isKeyFrameData(c.codec, c.data.data(), c.data.size()), c.key)
            << "codec " << c.codec << " size " << c.data.size();
}

// Reads one pixel of a format.
std::vector<uint8_t> readOne(int32_t format, std::vector<uint8_t> bytes, uint32_t x = 0,
    const uint32_t* palette = nullptr, uint32_t paletteCount = 0)
{
    // The image is one row of 8 pixels, so the byte count doubles as the row pitch. The result is
    // used without a null check: pass only formats that have a converter.
    auto converter
        = makePixelRowConverter(format, bytes.data(), uint32_t(bytes.size()), 8, 1, palette, paletteCount);
    std::vector<uint8_t> out(4);
    converter->readRow(x, 0, out.data(), 1);
    return out;
}

TEST(PixelRowConverterTest, ReadsEveryFormatAsRGBA)
{
    // Entries are 0xAARRGGBB words while the converters give R, G, B, A bytes, so entry 1 comes
    // out as 0x40, 0x50, 0x60, 0x80.
    const uint32_t palette[4] = { 0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF };
    struct Case {
        int32_t format;
        std::vector<uint8_t> bytes;
        uint32_t x;
        std::vector<uint8_t> rgba;
    };
    // Sixteen-bit formats store the low byte first: { 0x34, 0x12 } is 0x1234, whose four digits
    // widen to 0x11, 0x22, 0x33 and 0x44. In the 4-bit palette format pixel 1 sits in the low half
    // of the byte, so 0x01 gives it index 1.
    const Case cases[] = {
        // 1-bit: the leftmost pixel in the top bit; pixel 1 of 0b01000000.
        { kFormatPalette1, { 0x40 }, 1, { 0x40, 0x50, 0x60, 0x80 } },
        { kFormatPalette2, { 0x0C }, 2, { 0xFF, 0xFF, 0xFF, 0xFF } }, // pixel 2 has index 3
        { kFormatPalette4, { 0x01 }, 1, { 0x40, 0x50, 0x60, 0x80 } },
        { kFormatPalette8, { 9 }, 0, { 0, 0, 0, 0 } }, // past the palette: transparent black
        { kFormatRGBA4444, { 0x34, 0x12 }, 0, { 0x11, 0x22, 0x33, 0x44 } },
        { kFormatRGBA5551, { 0x3F, 0x00 }, 0, { 0, 0, 0xFF, 0xFF } }, // B in bits 1-5, A bit 0
        { kFormatRGBA5551, { 0x00, 0x04 }, 0, { 0, 0x84, 0, 0 } }, // G = 16: 0x80 | 0x04
        { kFormatRGB555, { 0x00, 0x7C }, 0, { 0xFF, 0, 0, 0xFF } },
        { kFormatRGB565, { 0xE0, 0x07 }, 0, { 0, 0xFF, 0, 0xFF } },
        { kFormatRGB888, { 1, 2, 3 }, 0, { 1, 2, 3, 255 } },
        { kFormatBGRX, { 1, 2, 3, 9 }, 0, { 3, 2, 1, 255 } },
        { kFormatBGRA, { 1, 2, 3, 9 }, 0, { 3, 2, 1, 9 } },
        { kFormatRGBX, { 1, 2, 3, 9 }, 0, { 1, 2, 3, 255 } },
        { kFormatAlpha8, { 77 }, 0, { 77, 77, 77, 77 } },
        { kFormatRGBA, { 1, 2, 3, 9 }, 0, { 1, 2, 3, 9 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        // 32 bytes cover 8 pixels of the widest format, four bytes each, so the row that readOne
        // declares is backed by data in every case.
        bytes.resize(32);
        EXPECT_EQ(readOne(c.format, bytes, c.x, palette, 4), c.rgba) << "format " << c.format;
    }
    // A format without a converter yields null rather than a converter that does nothing.
    EXPECT_EQ(makePixelRowConverter(16, nullptr, 0, 1, 1), nullptr);
}

TEST(PixelRowConverterTest, SixteenBitValuesSurviveAReadAndAWrite)
{
    // Widening repeats a field's top bits below it, so narrowing gets the field back: a five-bit
    // 16 becomes 0x84, whose top five bits are 16 again. 4-4-4-4 is left out because its writes
    // dither first and may change the value.
    for (int32_t format : { kFormatRGBA5551, kFormatRGB565, kFormatRGB555 }) {
        for (uint32_t v : { 0x0000u, 0x7FFFu, 0x1234u, 0xFFFFu, 0x8421u }) {
            // Bit 15 carries no colour in 5-5-5 and is lost in the RGBA pixel, so the expected
            // value drops it: 0x8421 is tested as 0x0421.
            if (format == kFormatRGB555)
                v &= 0x7FFF;
            uint8_t in[2] = { uint8_t(v), uint8_t(v >> 8) };
            auto source = makePixelRowConverter(format, in, 2, 1, 1);
            uint8_t rgba[4];
            source->readRow(0, 0, rgba, 1);
            uint8_t out[2] = { 0, 0 };
            // The temporary converter lives until the end of the full expression, so the write has
            // finished before it goes away.
            makePixelRowConverter(format, out, 2, 1, 1)->writeRow(0, 0, rgba, 1);
            EXPECT_EQ(out[0] | (out[1] << 8), int(v)) << "format " << format << " value " << v;
        }
    }
}

TEST(PixelRowConverterTest, FourFourFourFourWritesDitherFirst)
{
    // 0x88 at column 2 of row 0 gains 2 (0x8A, still 8 in four bits); 0x8F
    // at column 1 of row 3 gains 7 and reaches 9.
    uint8_t out[8] = {};
    // The third argument is the row pitch: 4 pixels of 2 bytes. This buffer holds row 0 only, so
    // no other row may be written through this converter.
    auto converter = makePixelRowConverter(kFormatRGBA4444, out, 8, 4, 4);
    const uint8_t a[4] = { 0x88, 0x88, 0x88, 0x88 };
    converter->writeRow(2, 0, a, 1);
    EXPECT_EQ(out[4] | (out[5] << 8), 0x8888);
    uint8_t rows[32] = {};
    auto converter3 = makePixelRowConverter(kFormatRGBA4444, rows, 8, 4, 4);
    const uint8_t b[4] = { 0x8F, 0x8F, 0x8F, 0x8F };
    converter3->writeRow(1, 3, b, 1);
    // Row 3, column 1 starts at byte 3 * 8 + 1 * 2 = 26. 0x8F + 7 = 0x96, which keeps 9 in its top
    // four bits.
    EXPECT_EQ(rows[3 * 8 + 2] | (rows[3 * 8 + 3] << 8), 0x9999);
    // The caller's pixels are not dithered in place.
    EXPECT_EQ(b[0], 0x8F);
}

TEST(PixelRowConverterTest, WritesLeaveTheIgnoredByteAlone)
{
    const uint8_t rgba[4] = { 1, 2, 3, 4 };
    // 0xEE marks the fourth byte. A converter that stored the pixel's alpha there would leave 4,
    // and one that cleared it would leave 0.
    uint8_t bgrx[4] = { 0, 0, 0, 0xEE };
    makePixelRowConverter(kFormatBGRX, bgrx, 4, 1, 1)->writeRow(0, 0, rgba, 1);
    EXPECT_EQ(std::vector<uint8_t>(bgrx, bgrx + 4), (std::vector<uint8_t> { 3, 2, 1, 0xEE }));
    uint8_t rgbx[4] = { 0, 0, 0, 0xEE };
    makePixelRowConverter(kFormatRGBX, rgbx, 4, 1, 1)->writeRow(0, 0, rgba, 1);
    EXPECT_EQ(std::vector<uint8_t>(rgbx, rgbx + 4), (std::vector<uint8_t> { 1, 2, 3, 0xEE }));
    uint8_t alpha = 0;
    makePixelRowConverter(kFormatAlpha8, &alpha, 1, 1, 1)->writeRow(0, 0, rgba, 1);
    EXPECT_EQ(alpha, 1) << "the first byte (R) of the pixel";
    // Writing would need a search for the nearest palette colour; the index must stay as it was
    // instead.
    uint8_t palette = 0x5A;
    makePixelRowConverter(kFormatPalette8, &palette, 1, 1, 1)->writeRow(0, 0, rgba, 1);
    EXPECT_EQ(palette, 0x5A) << "palette formats write nothing";
}

TEST(TextureFormatsTest, DeviceAdjustments)
{
    // The unadjusted table is the reference point: BGRA needs a swizzle here, and entry 16 uploads
    // as itself.
    const TextureFormatTable& base = baseTextureFormats();
    EXPECT_EQ(base[kFormatBGRA].swizzle, 1);
    EXPECT_EQ(base[16].uploadIndex, 16u);

    // Each flag is tried alone. With the second one set, BGRA loses its swizzle and takes another
    // internal format, and formats uploaded through it follow.
    const TextureFormatTable bgra = adjustedTextureFormats(false, true);
    EXPECT_EQ(bgra[kFormatBGRA].swizzle, 0);
    EXPECT_EQ(bgra[kFormatBGRA].internalFormat, 0x80E1u);
    EXPECT_EQ(bgra[kFormatPalette8].swizzle, 0) << "follows its upload format, 11";
    EXPECT_EQ(bgra[kFormatBGRX].internalFormat, unsigned(GL_RGB)) << "internal RGB: not changed";
    EXPECT_EQ(bgra[kFormatBGRX].swizzle, 0) << "converted to 8-8-8, which is not swapped";

    // With the first flag set, every format listed below moves to upload index 4 and needs no
    // swizzle.
    const TextureFormatTable sixteen = adjustedTextureFormats(true, false);
    for (int32_t i : { 0, 1, 2, 3, 11, 12 }) {
        EXPECT_EQ(sixteen[size_t(i)].uploadIndex, 4u) << i;
        EXPECT_EQ(sixteen[size_t(i)].swizzle, 0) << i;
    }
    EXPECT_EQ(sixteen[kFormatBGRX].uploadIndex, 9u) << "4-byte RGB pixels convert to 8-8-8";
}

} // namespace
