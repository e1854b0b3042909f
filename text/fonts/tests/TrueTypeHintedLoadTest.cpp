// text/fonts/tests/TrueTypeHintedLoadTest.cpp
//
// Hinted glyph loads through the TrueType driver on small fonts built
// here: what a failing font, control value or glyph program leaves (the
// glyph as if unhinted), composite glyphs' own programs, and under hint
// mode 7 the unhinted retry, the double-scale retry of complex glyphs and
// the control value program results kept per scale variant.
#include "text/fonts/TrueTypeHintDriver.h"
#include "text/fonts/tests/TrueTypeHintingTestSupport.h"
#include "text/fonts/tests/TrueTypeTestSupport.h"

#include <gtest/gtest.h>

namespace fontengine::test {
namespace {

const Bytes kNoGlyph;

struct Extent {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
};

Extent extentOf(const GlyphOutline& outline)
{
    Extent e;
    for (const Segment& s : segmentsOf(outline))
        for (const Point& p : s.points) {
            e.minX = std::min(e.minX, p.x);
            e.maxX = std::max(e.maxX, p.x);
            e.minY = std::min(e.minY, p.y);
            e.maxY = std::max(e.maxY, p.y);
        }
    return e;
}

std::vector<double> pointsOf(const GlyphOutline& outline)
{
    std::vector<double> out;
    for (const Segment& s : segmentsOf(outline))
        for (const Point& p : s.points) {
            out.push_back(p.x);
            out.push_back(p.y);
        }
    return out;
}

// SHPIX of points 0-3 by amount along the axis (0x00 y, 0x01 x).
Bytes shiftFour(uint8_t axis, Bytes amount)
{
    Bytes p = { axis, 0xB3, 0, 1, 2, 3, 0xB0, 4, 0x17 };
    p.insert(p.end(), amount.begin(), amount.end());
    p.push_back(0x38);
    return p;
}
const Bytes kShiftRightOnePixel = shiftFour(0x01, { 0xB0, 64 });
const Bytes kStackUnderflow = { 0x60 };

TTLimits hintingLimits()
{
    TTLimits limits;
    limits.maxStorage = 4;
    limits.maxFunctionDefs = 4;
    limits.maxTwilightPoints = 4;
    return limits;
}

uint32_t resultFlags(const Scaled& s)
{
    return s.scaler->tt->request.resultFlags;
}

// A failing program anywhere leaves the glyph as it is without hinting;
// only a failing font or control value program marks the size (0x400).
TEST(TrueTypeHintedLoad, FailingProgramsLoadTheGlyphUnhinted)
{
    struct Case {
        const char* name;
        Bytes fpgm, prep, glyphProgram;
        bool moved;
        bool flagged;
    } const cases[] = {
        { "programs that work", {}, { 0xB0, 0, 0x21 }, kShiftRightOnePixel, true, false },
        { "failing font program", kStackUnderflow, {}, kShiftRightOnePixel, false, true },
        { "font program with an instruction outside definitions", { 0xB0, 0, 0x2C, 0x2D, 0x4B }, {},
            kShiftRightOnePixel, false, true },
        { "failing control value program", {}, kStackUnderflow, kShiftRightOnePixel, false, true },
        { "failing glyph program after it moved points", {}, {}, kShiftRightOnePixel + kStackUnderflow, false,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, Bytes> extra;
        if (!c.fpgm.empty())
            extra["fpgm"] = c.fpgm;
        if (!c.prep.empty())
            extra["prep"] = c.prep;
        const Bytes square = ttSimpleGlyph({ 3 },
            { { 100, 0, true }, { 100, 400, true }, { 500, 400, true }, { 500, 0, true } }, c.glyphProgram);
        const Bytes font = trueTypeFont({ kNoGlyph, square }, hintingLimits(), extra);
        Scaled hinted(font, RenderMono, ScalerHinting);
        Scaled plain(font, RenderMono, 0);
        ASSERT_TRUE(hinted.scaler && plain.scaler);
        ASSERT_EQ(hinted.outlineOf(1, scale(12)), 0u);
        ASSERT_EQ(plain.outlineOf(1, scale(12)), 0u);
        if (c.moved) {
            // One pixel to the right, give or take the origin's rounding.
            EXPECT_NEAR(extentOf(hinted.outline).minX - extentOf(plain.outline).minX, 1.0, 0.5);
        } else {
            EXPECT_EQ(pointsOf(hinted.outline), pointsOf(plain.outline));
        }
        EXPECT_EQ((resultFlags(hinted) & TTResultHintingOff) != 0, c.flagged);
    }
}

// A composite's own program runs over its merged components; when it
// fails, the composite loads unhinted.
TEST(TrueTypeHintedLoad, CompositeProgramsMoveTheirComponents)
{
    struct Case {
        const char* name;
        Bytes program;
        double moved;
    } const cases[] = {
        { "composite shifting right", kShiftRightOnePixel, 1.0 },
        { "composite program failing", kShiftRightOnePixel + kStackUnderflow, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes font = trueTypeFont(
            { kNoGlyph, ttSquareGlyph(), ttCompositeGlyph({ { 1, 0, 0, 0 } }, c.program) }, hintingLimits());
        Scaled hinted(font, RenderMono, ScalerHinting);
        Scaled plain(font, RenderMono, 0);
        ASSERT_TRUE(hinted.scaler && plain.scaler);
        ASSERT_EQ(hinted.outlineOf(2, scale(12)), 0u);
        ASSERT_EQ(plain.outlineOf(2, scale(12)), 0u);
        if (c.moved != 0.0)
            EXPECT_NEAR(extentOf(hinted.outline).minX - extentOf(plain.outline).minX, c.moved, 0.5);
        else
            EXPECT_EQ(pointsOf(hinted.outline), pointsOf(plain.outline));
    }
}

// Hinted, every glyph's advance lands on the pixel grid, whether or not
// the glyph has a program of its own: 500 units of a 1,024-unit em at 12
// pixels is 5.86 pixels, hinted 6.
TEST(TrueTypeHintedLoad, AdvancesAreRoundedWithOrWithoutAGlyphProgram)
{
    const Bytes noOp = { 0xB0, 0, 0x21 }; // PUSHB 0, POP
    const Bytes font = trueTypeFont(
        { kNoGlyph,
            ttSimpleGlyph(
                { 3 }, { { 100, 0, true }, { 100, 400, true }, { 500, 400, true }, { 500, 0, true } }, noOp),
            ttSquareGlyph(), ttCompositeGlyph({ { 1, 0, 0, 0 } }),
            ttCompositeGlyph({ { 1, 0, 0, 0 } }, noOp) },
        hintingLimits(), {}, 1024);
    Scaled hinted(font, RenderMono, ScalerHinting);
    Scaled plain(font, RenderMono, 0);
    ASSERT_TRUE(hinted.scaler && plain.scaler);
    const char* const names[] = { "", "simple, with a program", "simple, without", "composite, without",
        "composite, with a program" };
    for (uint32_t glyph = 1; glyph <= 4; ++glyph) {
        SCOPED_TRACE(names[glyph]);
        ASSERT_EQ(hinted.outlineOf(glyph, scale(12)), 0u);
        ASSERT_EQ(plain.outlineOf(glyph, scale(12)), 0u);
        EXPECT_EQ(hinted.outline.advanceX, 6 << 16);
        EXPECT_NEAR(plain.outline.advanceX / 65536.0, 500 * 12 / 1024.0, 1.0 / 64);
    }
}

// The font of the hint-mode-7 tests. Its control value program stores the
// ppem in storage 0; each glyph program rounds point 0 along y (MDAP, the
// flag that the hints suit oversampling) and then shifts points 0-3 along
// y by storage 0, so a glyph shows which size's results it saw.
//   1: a square;
//   2: a zigzag between x 0 and 1000, busy along the oversampled x axis;
//   3: a square hinted along x only (MDAP along x sets no flag).
Bytes oversampledFont()
{
    const Bytes yProgram = Bytes { 0x00, 0xB0, 0, 0x2F } + shiftFour(0x00, { 0xB0, 0, 0x43 });
    std::vector<TTPoint> zigzag;
    for (int32_t k = 0; k < 10; ++k) {
        zigzag.push_back({ 0, 80 * k + 10, true });
        zigzag.push_back({ 1000, 80 * k + 50, true });
    }
    const std::vector<TTPoint> square
        = { { 100, 10, true }, { 100, 410, true }, { 500, 410, true }, { 500, 10, true } };
    return trueTypeFont(
        { kNoGlyph, ttSimpleGlyph({ 3 }, square, yProgram), ttSimpleGlyph({ 19 }, zigzag, yProgram),
            ttSimpleGlyph({ 3 }, square, { 0x01, 0xB0, 0, 0x2F }) },
        hintingLimits(), { { "prep", { 0xB0, 0, 0x4B, 0x42 } } });
}

// Under hint mode 7 a composite's originals carry its components' offsets,
// so the fit along x compares like with like and leaves the placed square
// where the unhinted load puts it.
TEST(TrueTypeHintedLoad, OffsetComponentsKeepTheirPlaceUnderTheFit)
{
    const Bytes yProgram = { 0x00, 0xB0, 0, 0x2F };
    const std::vector<TTPoint> square
        = { { 100, 10, true }, { 100, 410, true }, { 500, 410, true }, { 500, 10, true } };
    const Bytes font = trueTypeFont(
        { kNoGlyph, ttSimpleGlyph({ 3 }, square, yProgram), ttCompositeGlyph({ { 1, 700, 0, 0 } }) },
        hintingLimits());
    Scaled hinted(font, RenderGrey, ScalerHinting);
    Scaled plain(font, RenderGrey, 0);
    ASSERT_TRUE(hinted.scaler && plain.scaler);
    ASSERT_EQ(hinted.outlineOf(2, scale(12)), 0u);
    ASSERT_EQ(plain.outlineOf(2, scale(12)), 0u);
    const Extent a = extentOf(hinted.outline), b = extentOf(plain.outline);
    EXPECT_NEAR(a.minX, b.minX, 0.25);
    EXPECT_NEAR(a.maxX, b.maxX, 0.25);
}

TEST(TrueTypeHintedLoad, HintsThatLeaveTheCrispAxisLoadUnhinted)
{
    const Bytes font = oversampledFont();
    Scaled hinted(font, RenderGrey, ScalerHinting);
    Scaled plain(font, RenderGrey, 0);
    ASSERT_TRUE(hinted.scaler && plain.scaler);
    ASSERT_EQ(hinted.outlineOf(3, scale(12)), 0u);
    ASSERT_EQ(plain.outlineOf(3, scale(12)), 0u);
    EXPECT_EQ(pointsOf(hinted.outline), pointsOf(plain.outline));
    ASSERT_EQ(hinted.outlineOf(1, scale(12)), 0u);
    ASSERT_EQ(plain.outlineOf(1, scale(12)), 0u);
    EXPECT_NE(pointsOf(hinted.outline), pointsOf(plain.outline));
    EXPECT_NE(resultFlags(hinted) & TTResultCrispAxisHinted, 0u);
}

// A complex glyph at 12 ppem is hinted at double scale once (drawn at its
// own size all the same); the next glyph is hinted at 12 ppem again, with
// the control value program's 12 ppem results restored, not rerun.
TEST(TrueTypeHintedLoad, ComplexGlyphLoadsAtDoubleScaleOnce)
{
    const Bytes font = oversampledFont();
    Scaled s(font, RenderGrey, ScalerHinting);
    Scaled plain(font, RenderGrey, 0);
    ASSERT_TRUE(s.scaler && plain.scaler);
    TTScalerState* tt = s.scaler->tt;

    ASSERT_EQ(s.outlineOf(1, scale(12)), 0u);
    const std::vector<double> squareAt12 = pointsOf(s.outline);
    EXPECT_EQ(tt->complexity, 0u);
    ASSERT_TRUE(tt->hint);
    EXPECT_EQ(tt->hint->controlValueRuns, 1u);

    ASSERT_EQ(s.outlineOf(2, scale(12)), 0u);
    EXPECT_EQ(tt->complexity, 1u);
    EXPECT_EQ(tt->hint->controlValueRuns, 2u);
    EXPECT_EQ(tt->scaleFactor, 1);
    EXPECT_EQ(tt->doubledScale, 0);
    ASSERT_EQ(plain.outlineOf(2, scale(12)), 0u);
    const Extent doubled = extentOf(s.outline), unhinted = extentOf(plain.outline);
    EXPECT_NEAR(doubled.maxX - doubled.minX, unhinted.maxX - unhinted.minX, 0.5);
    EXPECT_NEAR(doubled.maxY - doubled.minY, unhinted.maxY - unhinted.minY, 0.5);

    ASSERT_EQ(s.outlineOf(1, scale(12)), 0u);
    EXPECT_EQ(tt->complexity, 1u);
    EXPECT_EQ(tt->size.ppem, 12);
    EXPECT_EQ(tt->hint->controlValueRuns, 2u);
    EXPECT_EQ(pointsOf(s.outline), squareAt12);

    ASSERT_EQ(s.outlineOf(2, scale(12)), 0u);
    EXPECT_EQ(tt->complexity, 2u);
    EXPECT_EQ(tt->hint->controlValueRuns, 2u);

    // A new size runs the program again.
    ASSERT_EQ(s.outlineOf(1, scale(13)), 0u);
    EXPECT_EQ(tt->hint->controlValueRuns, 3u);
    ASSERT_EQ(s.outlineOf(1, scale(12)), 0u);
    EXPECT_EQ(tt->hint->controlValueRuns, 4u);
    EXPECT_EQ(pointsOf(s.outline), squareAt12);
}

} // namespace
} // namespace fontengine::test
