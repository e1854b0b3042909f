// tools/movie/tests/ShapesTest.cpp: fill and line styles and shape records,
// read back with the tests' own reader in the order the shape parser reads
// them.
#include "tools/movie/tests/TestShapeReader.h"

#include "tools/movie/Shapes.h"

#include <gtest/gtest.h>

namespace qmvwriter {
namespace {

using testing::ShapeReader;
using testing::TestBitReader;
using Bytes = std::vector<uint8_t>;

// Compares field by field. The stop counts are compared before the loop, which a mismatch skips,
// so indexing b with a's size stays in range.
bool sameFill(const FillStyle& a, const FillStyle& b)
{
    bool same = a.kind == b.kind && a.color == b.color && a.matrix == b.matrix && a.spread == b.spread
        && a.interpolation == b.interpolation && a.stops.size() == b.stops.size()
        && a.focalPoint == b.focalPoint && a.bitmapId == b.bitmapId && a.clipped == b.clipped
        && a.smoothed == b.smoothed;
    for (size_t i = 0; same && i < a.stops.size(); ++i)
        same = a.stops[i].ratio == b.stops[i].ratio && a.stops[i].color == b.stops[i].color;
    return same;
}

// Builds a gradient that differs by kind: a spread other than 0 for radial and focal, and an
// interpolation and focal point other than 0 for focal alone. The three stops have different
// colours and alphas, so a swapped channel or order shows up.
FillStyle gradient(FillKind kind)
{
    FillStyle f;
    f.kind = kind;
    f.matrix.a = f.matrix.d = 0x8000;
    f.matrix.tx = 100;
    f.spread = kind == FillKind::Linear ? 0 : 1;
    f.interpolation = kind == FillKind::Focal ? 1 : 0;
    f.stops = { { 0, Rgba { 255, 0, 0, 255 } }, { 128, Rgba { 0, 255, 0, 128 } },
        { 255, Rgba { 0, 0, 255, 0 } } };
    f.focalPoint = kind == FillKind::Focal ? -128 : 0;
    return f;
}

// Writes one shape with each fill kind and both sorts of line, then checks that the reader gets
// every style back and uses up all the bytes.
TEST(ShapesTest, EveryFillAndLineStyleReadsBack)
{
    Shape shape;
    shape.styles.fills.push_back(FillStyle { .color = Rgba { 1, 2, 3, 4 } });
    for (FillKind kind : { FillKind::Linear, FillKind::Radial, FillKind::Focal })
        shape.styles.fills.push_back(gradient(kind));
    FillStyle bitmap { .kind = FillKind::Bitmap, .bitmapId = 7, .clipped = true, .smoothed = false };
    // The scale is 16.16 fixed point, so this is 20.0 on both axes.
    bitmap.matrix.a = bitmap.matrix.d = 20 << 16;
    shape.styles.fills.push_back(bitmap);
    LineStyle plain { .width = 40, .color = Rgba { 9, 8, 7, 255 } };
    // The two caps differ and just one of the scale flags is set, so a writer that mixes up either
    // pair fails below.
    LineStyle styled { .width = 100,
        .startCap = CapStyle::Square,
        .endCap = CapStyle::None,
        .join = JoinStyle::Miter,
        .noHorizontalScale = true,
        .pixelHinting = true,
        .noClose = true,
        .miterLimit = 0x180,
        .fill = gradient(FillKind::Radial) };
    shape.styles.lines = { plain, styled };

    // The first flag gives colours an alpha byte, the second selects the extended line styles that
    // can hold caps, joins and a fill.
    const ShapeForm form { true, true };
    BitWriter w;
    writeShapeWithStyle(w, shape, form);
    const Bytes bytes = w.take();
    TestBitReader r(bytes);
    ShapeReader reader { r, form };
    // Passing true makes the reader take the style arrays before the records. It returns one set
    // per pair of arrays met, and no record here brings new ones, hence one set.
    const auto sets = reader.shape(true);
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].fills.size(), shape.styles.fills.size());
    for (size_t i = 0; i < shape.styles.fills.size(); ++i)
        EXPECT_TRUE(sameFill(sets[0].fills[i], shape.styles.fills[i])) << "fill " << i;
    ASSERT_EQ(sets[0].lines.size(), 2u);
    EXPECT_EQ(sets[0].lines[0].width, 40u);
    EXPECT_EQ(sets[0].lines[0].color, plain.color);
    const LineStyle& back = sets[0].lines[1];
    EXPECT_EQ(back.startCap, CapStyle::Square);
    EXPECT_EQ(back.endCap, CapStyle::None);
    EXPECT_EQ(back.join, JoinStyle::Miter);
    EXPECT_EQ(back.miterLimit, 0x180u);
    EXPECT_TRUE(back.noHorizontalScale && !back.noVerticalScale && back.pixelHinting && back.noClose);
    ASSERT_TRUE(back.fill.has_value());
    EXPECT_TRUE(sameFill(*back.fill, *styled.fill));
    // The shape has no records, so the end record is all the reader may see.
    EXPECT_EQ(reader.seen, std::vector<std::string> { "end" });
    EXPECT_TRUE(r.atEnd());

    // Line style 1 in RGB: no alpha, no style-2 fields.
    BitWriter rgb;
    writeLineStyle(rgb, plain, ShapeForm { false, false });
    EXPECT_EQ(rgb.take(), (Bytes { 40, 0, 9, 8, 7 }));
    // The plain line form has no room for caps, joins or a fill, so a line that uses them is
    // refused even though its colour would fit. The fill after it is refused for its alpha of 4 in
    // an RGB form.
    EXPECT_THROW(writeLineStyle(rgb, styled, ShapeForm { true, false }), EncodeError);
    EXPECT_THROW(writeFillStyle(rgb, FillStyle { .color = Rgba { 1, 2, 3, 4 } }, ShapeForm { false, false }),
        EncodeError);
}

// Covers each record kind in one run. The reader logs every record as text: the number after the
// slash is the bit width used for coordinates, and "bits" gives the fill and line index widths in
// force.
TEST(ShapesTest, RecordsOfEveryKind)
{
    Shape shape;
    shape.styles.fills.resize(3);
    shape.styles.lines.resize(1);
    ShapeRecord start = ShapeRecord::moveTo(200, -20);
    start.fill0 = 3;
    start.line = 1;
    auto newStyles = std::make_shared<StyleArrays>();
    // One fill is available after this change, yet the new widths are 0,0: the one record that
    // follows selects no fill and sets its line to 0.
    newStyles->fills.resize(1);
    ShapeRecord change;
    change.newStyles = newStyles;
    change.fill1 = 1; // refers to the new arrays, read with the old widths
    // An explicit move to 0,0 differs from leaving the move unset. It is written as a move with a
    // coordinate width of 0.
    change.moveX = 0;
    change.moveY = 0;
    ShapeRecord lineOff;
    lineOff.line = 0;
    // 65535 and -65535 take 17 bits, the widest an edge can have. -3 takes three bits, and the
    // curve's width comes from its largest delta, 300, at ten bits.
    shape.records
        = { start, ShapeRecord::lineBy(100, 0), ShapeRecord::lineBy(0, -3), ShapeRecord::lineBy(-1, 1),
              ShapeRecord::lineBy(65535, -65535), ShapeRecord::curveBy(10, 0, -10, 300), change, lineOff };

    BitWriter w;
    writeShapeRecords(w, shape, ShapeForm { true, false });
    const Bytes bytes = w.take();
    TestBitReader r(bytes);
    ShapeReader reader { r, ShapeForm { true, false } };
    reader.shape(false);
    const std::vector<std::string> expected = {
        "style move 200,-20 /9 fill0=3 line=1 bits 2,1",
        "horizontal 100 /8",
        "vertical -3 /3",
        "line -1 1 /2",
        "line 65535 -65535 /17",
        "curve 10 0 -10 300 /10",
        "style move 0,0 /0 fill1=1 new bits 0,0",
        "style line=0 bits 0,0",
        "end",
    };
    EXPECT_EQ(reader.seen, expected);
    EXPECT_TRUE(r.atEnd());
}

TEST(ShapesTest, RecordFaults)
{
    const ShapeForm form { true, false };
    // Writes the records against a given number of fills and discards the bytes, so that the
    // checks below see just whether the writer throws.
    const auto write = [&](std::vector<ShapeRecord> records, size_t fills) {
        Shape shape;
        shape.styles.fills.resize(fills);
        shape.records = std::move(records);
        BitWriter w;
        writeShapeRecords(w, shape, form);
    };
    ShapeRecord tooHigh = ShapeRecord::moveTo(0, 0);
    // Indexes count from 1, with 0 for no style. Index 2 is thus beyond an array of one fill and
    // the last entry of an array of two.
    tooHigh.fill0 = 2;
    EXPECT_THROW(write({ tooHigh }, 1), EncodeError);
    EXPECT_NO_THROW(write({ tooHigh }, 2));
    EXPECT_THROW(write({ ShapeRecord {} }, 0), EncodeError); // changes nothing: would read as the end
    // 65536 needs 18 signed bits, one more than an edge can state. -65537 in the curve is also
    // just past the limit, as -65536 would still fit in 17.
    EXPECT_THROW(write({ ShapeRecord::lineBy(65536, 0) }, 0), EncodeError);
    EXPECT_THROW(write({ ShapeRecord::curveBy(0, 0, 0, -65537) }, 0), EncodeError);
}

// Checks both sides of the point where a one-byte count no longer suffices: 255 itself is the
// escape mark, so a count of 255 already takes the long form.
TEST(ShapesTest, StyleCountsEscapeFrom255)
{
    for (size_t count : { 254u, 255u, 300u }) {
        StyleArrays styles;
        styles.fills.resize(count);
        styles.lines.resize(count);
        BitWriter w;
        writeStyleArrays(w, styles, ShapeForm { false, false });
        const Bytes bytes = w.take();
        const size_t header = count < 255 ? 1 : 3;
        EXPECT_EQ(bytes.size(), 2 * header + count * 4 + count * 5) << count;
        TestBitReader r(bytes);
        ShapeReader reader { r, ShapeForm { false, false } };
        const StyleArrays back = reader.styles();
        EXPECT_EQ(back.fills.size(), count);
        EXPECT_EQ(back.lines.size(), count);
    }
}

} // namespace
} // namespace qmvwriter
