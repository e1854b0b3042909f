// tools/movie/tests/RecordsTest.cpp: bit-packed records take the fewest bits
// that hold their fields and read back as written.
#include "tools/movie/tests/TestBitReader.h"

#include "tools/movie/BitWriter.h"
#include "tools/movie/Records.h"

#include <gtest/gtest.h>

namespace qmvwriter {
namespace {

using testing::TestBitReader;
using Bytes = std::vector<uint8_t>;

// Signed widths are two's complement with the sign bit counted, except that 0 takes no bits. So -1
// fits in one bit and 1 needs two (01). 11000 lies below 2^14 and takes 14 + 1 = 15 bits; -16384
// still fits in 15, but 16384 needs 16.
TEST(BitWriterTest, FieldWidths)
{
    EXPECT_EQ(signedBits(0), 0u);
    EXPECT_EQ(signedBits(-1), 1u);
    EXPECT_EQ(signedBits(1), 2u);
    EXPECT_EQ(signedBits(-2), 2u);
    EXPECT_EQ(signedBits(11000), 15u);
    EXPECT_EQ(signedBits(-16384), 15u);
    EXPECT_EQ(signedBits(16384), 16u);
    EXPECT_EQ(unsignedBits(0), 0u);
    EXPECT_EQ(unsignedBits(1), 1u);
    EXPECT_EQ(unsignedBits(255), 8u);

    BitWriter w;
    // 5 is 101 and -1 in one bit is 1, so 1011 is pending when the byte write comes and is padded
    // with zeros to 0xB0.
    w.bits(5, 3);
    w.signedBits(-1, 1);
    w.u8(0xAB); // flushes 1011 0000
    // Seven bits go out per byte, low group first, with the high bit set while more follow. 300 is
    // 2 * 128 + 44, giving 0xAC, 0x02; the full 32-bit value needs five bytes.
    w.encodedU32(300);
    w.encodedU32(0xFFFFFFFF);
    EXPECT_EQ(w.take(), (Bytes { 0xB0, 0xAB, 0xAC, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F }));
    // A value too wide for its field throws instead of being cut: 4 needs three bits, and two
    // signed bits reach from -2 to 1. The string is refused because its inner zero byte would end
    // it early.
    EXPECT_THROW(w.bits(4, 2), EncodeError);
    EXPECT_THROW(w.signedBits(2, 2), EncodeError);
    EXPECT_THROW(w.u16(0x10000), EncodeError);
    EXPECT_THROW(w.string(std::string("a\0b", 3)), EncodeError);
}

struct RectCase {
    const char* name;
    Rect rect;
    uint32_t bits;
    Bytes expected; // empty: only the round trip is checked
};

TEST(RecordsTest, RectTakesTheFewestBits)
{
    // A rectangle is a 5-bit width and four fields of that width, x pair first. For the third case
    // the bits are 00010 11 01 00 00, padded to 0x16, 0x80. In the second, 11000 sets the width at
    // 15, so 5 + 60 bits fill nine bytes.
    const RectCase cases[] = {
        { "all zero", { 0, 0, 0, 0 }, 0, { 0x00 } },
        { "550 x 400 pixels", { 0, 11000, 0, 8000 }, 15,
            { 0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00 } },
        { "minus one to one", { -1, 1, 0, 0 }, 2, { 0x16, 0x80 } },
        { "wide negative", { -100000, 5, -7, 3 }, 18, {} },
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        writeRect(w, c.rect);
        const Bytes bytes = w.take();
        if (!c.expected.empty()) {
            EXPECT_EQ(bytes, c.expected);
        }
        // The first reader looks at the width alone; a second one starts over to decode the whole
        // record and prove that nothing is left after it.
        TestBitReader r(bytes);
        EXPECT_EQ(r.bits(5), c.bits);
        TestBitReader again(bytes);
        EXPECT_EQ(again.rect(), c.rect);
        EXPECT_TRUE(again.atEnd());
    }
}

// The widths are the values of the 5-bit size fields. An empty expected list means that the bytes
// are not compared, only the flags, widths and round trip.
struct MatrixCase {
    const char* name;
    Matrix matrix;
    bool scale, rotate;
    uint32_t scaleBits, rotateBits, translateBits;
    Bytes expected;
};

TEST(RecordsTest, MatrixWritesScaleAndRotateOnlyWhenNeeded)
{
    // An absent scale reads back as 1.0, which is 0x10000. The rotation has both scale values 0,
    // so it must still set the scale flag, with width 0. In the translation, 20 and -20 need six
    // bits each. 0x10000 itself takes 18 bits, and 0x20000 takes 19.
    const MatrixCase cases[] = {
        { "identity", {}, false, false, 0, 0, 0, { 0x00 } },
        { "translation", { 0x10000, 0, 0, 0x10000, 20, -20 }, false, false, 0, 0, 6, { 0x0C, 0xA5, 0x80 } },
        { "scale", { 0x20000, 0, 0, 0x8000, 0, 0 }, true, false, 19, 0, 0, {} },
        { "one axis scaled", { 0x10000, 0, 0, -0x10000, 0, 0 }, true, false, 18, 0, 0, {} },
        { "rotation", { 0, 0x10000, -0x10000, 0, 3, 0 }, true, true, 0, 18, 3, {} },
        { "skew only", { 0x10000, 1, 0, 0x10000, 0, 0 }, false, true, 0, 2, 0, {} },
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        writeMatrix(w, c.matrix);
        const Bytes bytes = w.take();
        if (!c.expected.empty()) {
            EXPECT_EQ(bytes, c.expected);
        }
        TestBitReader r(bytes);
        EXPECT_EQ(r.bits(1), c.scale);
        if (c.scale) {
            EXPECT_EQ(r.bits(5), c.scaleBits);
            // Skips both scale values to bring the reader to the rotate flag; the values
            // themselves are checked by the second reader.
            r.bits(2 * c.scaleBits);
        }
        EXPECT_EQ(r.bits(1), c.rotate);
        if (c.rotate) {
            EXPECT_EQ(r.bits(5), c.rotateBits);
            r.bits(2 * c.rotateBits);
        }
        EXPECT_EQ(r.bits(5), c.translateBits);
        TestBitReader again(bytes);
        EXPECT_EQ(again.matrix(), c.matrix);
        EXPECT_TRUE(again.atEnd());
    }
}

struct CxformCase {
    const char* name;
    ColorTransform cx;
    bool withAlpha;
    bool add, mult;
    uint32_t bits;
};

TEST(RecordsTest, ColorTransformWithAndWithoutAlpha)
{
    // One width serves multipliers and addends alike. 256 means 1.0 and needs 10 signed bits, so a
    // single changed multiplier beside untouched ones gives 10; in the fifth case the largest is
    // 128, which needs 9.
    const CxformCase cases[] = {
        { "identity with alpha", {}, true, false, false, 0 },
        { "identity without alpha", {}, false, false, false, 0 },
        { "multipliers without alpha", { 128, 256, 256, 256, 0, 0, 0, 0 }, false, false, true, 10 },
        { "addends with alpha", { 256, 256, 256, 256, -255, 0, 10, 5 }, true, true, false, 9 },
        { "both with alpha", { 0, 0, 0, 128, 1, 2, 3, -4 }, true, true, true, 9 },
        { "alpha multiplier only", { 256, 256, 256, 0, 0, 0, 0, 0 }, true, false, true, 10 },
    };
    for (const CxformCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        writeColorTransform(w, c.cx, c.withAlpha);
        const Bytes bytes = w.take();
        TestBitReader r(bytes);
        EXPECT_EQ(r.bits(1), c.add);
        EXPECT_EQ(r.bits(1), c.mult);
        EXPECT_EQ(r.bits(4), c.bits);
        TestBitReader again(bytes);
        EXPECT_EQ(again.colorTransform(c.withAlpha), c.cx);
        EXPECT_TRUE(again.atEnd());
    }
    BitWriter w;
    ColorTransform alphaOnly;
    // Without an alpha channel this addend has nowhere to go, so the writer throws instead of
    // dropping it.
    alphaOnly.alphaAdd = 5;
    EXPECT_THROW(writeColorTransform(w, alphaOnly, false), EncodeError);
}

} // namespace
} // namespace qmvwriter
