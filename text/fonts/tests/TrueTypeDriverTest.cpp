// text/fonts/tests/TrueTypeDriverTest.cpp
//
// The TrueType driver and glyph data on small fonts built here: the maxp
// checks, glyph indexes, the stem estimate, component nesting, glyph
// records the loader refuses and the codes it gives, component records,
// the loca rules and the render-mode factors.
#include "text/fonts/tests/TrueTypeTestSupport.h"

#include <gtest/gtest.h>

namespace fontengine::test {
namespace {

// Builds small fonts in memory, opens them through Scaled and checks the status of an outline
// request together with the state it leaves in the scaler's tt data. In those fonts glyph 0 is
// this empty record and the glyphs under test follow it. Where a table of cases lists refusals, a
// sound row usually sits beside them, tying the refusal to the bytes that differ. Component
// parsing, loca lookup, render factors and memory sizes are tested by direct calls, with no font
// opened.
const Bytes kEmpty;

TEST(TrueTypeDriver, MaxpOtherThanVersionOneOfThirtyTwoBytesIsBadData)
{
    Bytes longer = ttMaxpTable(2);
    // Pads a valid version 1.0 table with zeros, so its length is what sets it apart from the row
    // that passes.
    longer.resize(38);
    Writer half;
    // Version 0.5 carries just the version and the glyph count: 4 + 2 = 6 bytes.
    half.u32(0x00005000).u16(2);
    struct Case {
        const char* name;
        Bytes maxp;
        FontErrorKind kind;
    } const cases[] = {
        { "version 1.0 of 38 bytes", longer, FontErrorBadData },
        { "version 0.5 of 6 bytes", half.bytes, FontErrorBadData },
        { "version 1.0 of 32 bytes", ttMaxpTable(2), FontErrorKind(0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scaled s(trueTypeFont({ kEmpty, ttSquareGlyph() }, {}, { { "maxp", c.maxp } }));
        EXPECT_EQ(fontErrorKind(s.status), c.kind);
        // A refused font leaves no scaler, so this compares the pointer with the expected kind
        // instead of asserting that it exists.
        EXPECT_EQ(s.scaler != nullptr, c.kind == 0);
    }
}

TEST(TrueTypeDriver, GlyphIndexAtTheGlyphCountIsBadArgument)
{
    Scaled s(trueTypeFont({ kEmpty, ttSquareGlyph() }));
    ASSERT_TRUE(s.scaler) << std::hex << s.status;
    EXPECT_EQ(glyphScalerGlyphCount(s.scaler), 2u);
    EXPECT_EQ(s.outlineOf(1, scale(10)), 0u);
    // Two glyphs have indexes 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(fontErrorKind(s.outlineOf(2, scale(10))), FontErrorBadArgument);
    // The outline of glyph 1 was loaded into the same object just before; the refused request must
    // leave none of it behind.
    EXPECT_EQ(s.outline.wordCount, 0u);
}

TEST(TrueTypeDriver, StemEstimateFollowsTheWeightClass)
{
    auto os2 = [](uint32_t weight) {
        Writer w;
        // Version, average width, then the weight class at byte 4; the zeros fill the table to 2 +
        // 2 + 2 + 90 = 96 bytes.
        w.u16(4).s16(500).u16(weight).zeros(90);
        return w.bytes;
    };
    struct Case {
        const char* name;
        std::map<std::string, Bytes> extra;
        int32_t stem;
    } const cases[] = {
        { "weight 700", { { "OS/2", os2(700) } }, 110 },
        { "weight 300", { { "OS/2", os2(300) } }, 50 },
        { "weight 400", { { "OS/2", os2(400) } }, 75 },
        { "no OS/2", {}, 75 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scaled s(trueTypeFont({ kEmpty, ttSquareGlyph() }, {}, c.extra));
        ASSERT_TRUE(s.scaler) << std::hex << s.status;
        // The estimate is held as 16.16 fixed point, so 75 is stored as 75 << 16. A font without
        // OS/2 gets the same value as weight 400.
        EXPECT_EQ(s.scaler->tt->stemEstimate, c.stem << 16);
    }
}

// Glyph 1 holds glyph 2, which holds glyph 3: two levels of components.
TEST(TrueTypeDriver, CompositeDeeperThanTheDeclaredDepthIs140B)
{
    const std::vector<Bytes> glyphs = { kEmpty, ttCompositeGlyph({ { 2, 0, 0, 0 } }),
        ttCompositeGlyph({ { 3, 10, 0, 0 } }), ttSquareGlyph() };
    // The glyphs stay the same and just the declared limit changes: glyph 2 sits at depth 1 and
    // glyph 3 at depth 2, so a limit of 1 fails and 2 is enough.
    for (uint32_t depth : { 1u, 2u }) {
        SCOPED_TRACE(depth);
        TTLimits limits;
        limits.maxComponentDepth = depth;
        Scaled s(trueTypeFont(glyphs, limits));
        ASSERT_TRUE(s.scaler) << std::hex << s.status;
        const FontStatus status = s.outlineOf(1, scale(20));
        if (depth == 1) {
            EXPECT_EQ(fontErrorKind(status), FontErrorOutline);
            EXPECT_EQ(s.scaler->tt->loaderCode, 0x140B);
        } else {
            EXPECT_EQ(status, 0u);
            // The square reached through both levels draws its four sides.
            EXPECT_EQ(s.outline.lineCount, 4u);
        }
    }
}

TEST(TrueTypeDriver, MoreComponentsThanDeclaredIs140B)
{
    TTLimits limits;
    limits.maxComponentElements = 3;
    // All four entries name glyph 2: the limit counts references, not distinct glyphs, so repeats
    // use it up.
    std::vector<TTComponentSpec> four(4, { 2, 0, 0, 0 });
    Scaled s(trueTypeFont({ kEmpty, ttCompositeGlyph(four), ttSquareGlyph() }, limits));
    ASSERT_TRUE(s.scaler);
    EXPECT_EQ(fontErrorKind(s.outlineOf(1, scale(20))), FontErrorOutline);
    EXPECT_EQ(s.scaler->tt->loaderCode, 0x140B);
    std::vector<TTComponentSpec> three(3, { 2, 0, 0, 0 });
    Scaled fits(trueTypeFont({ kEmpty, ttCompositeGlyph(three), ttSquareGlyph() }, limits));
    EXPECT_EQ(fits.outlineOf(1, scale(20)), 0u);
    // Exactly at the limit passes, and each reference to the square starts a contour of its own,
    // hence three moves.
    EXPECT_EQ(fits.outline.moveCount, 3u);
}

// A glyph whose loca length is 0 is one on-curve point at the origin,
// which draws nothing but keeps its advance.
TEST(TrueTypeDriver, EmptyGlyphIsOneOnCurvePointAtTheOrigin)
{
    Scaled s(trueTypeFont({ kEmpty, ttSquareGlyph() }));
    ASSERT_TRUE(s.scaler);
    ASSERT_EQ(s.outlineOf(0, scale(10)), 0u);
    const TTZone& zone = s.scaler->tt->zone;
    // Asserted, not expected, because the reads of element 0 below need a point to be there.
    ASSERT_EQ(zone.pointCount, 1u);
    ASSERT_EQ(zone.contourCount, 1u);
    EXPECT_EQ(zone.onCurve[0], 1);
    EXPECT_EQ(zone.x[0], 0);
    EXPECT_EQ(zone.y[0], 0);
    EXPECT_EQ(s.outline.wordCount, 0u);
    EXPECT_EQ(s.outline.advanceX, 5 << 16);
}

// Without vmtx the vertical phantoms span ascent - descent from the
// ascent, for every glyph.
TEST(TrueTypeDriver, VerticalMetricsWithoutVmtxComeFromTheLineMetrics)
{
    Scaled s(trueTypeFont({ kEmpty, ttSquareGlyph(100, 0, 400), ttSquareGlyph(0, -100, 700) }));
    ASSERT_TRUE(s.scaler);
    for (uint32_t glyph : { 1u, 2u }) {
        SCOPED_TRACE(glyph);
        ASSERT_EQ(s.outlineOf(glyph, scale(10)), 0u);
        const TTZone& zone = s.scaler->tt->zone;
        // The four phantom points lie just past pointCount and are not counted in it: n and n + 1
        // are horizontal, n + 2 and n + 3 the vertical top and bottom.
        const uint32_t n = zone.pointCount;
        // The top is at 800 and the bottom at 800 - 1000 = -200 for both glyphs, although their
        // squares differ in height and position, so the glyph's own box plays no part.
        EXPECT_EQ(zone.uy[n + 2], 800);
        EXPECT_EQ(zone.uy[n + 2] - zone.uy[n + 3], 1000);
    }
}

TEST(TrueTypeDriver, BrokenGlyphRecordsGiveTheirLoaderCodes)
{
    Bytes zeroContours = ttSquareGlyph();
    // 10 bytes of glyph header plus 2 for the instruction length.
    zeroContours.resize(12);
    zeroContours[0] = zeroContours[1] = 0; // 0 contours, box, instruction length
    Bytes eight = ttSquareGlyph();
    // Shorter than the 10-byte glyph header, so even the box is incomplete.
    eight.resize(8);
    // Contour ends are point indexes and must rise strictly. An end of 5 means six points, so the
    // point count agrees here and the repeated end is the fault under test.
    const Bytes equalEnds = ttSimpleGlyph({ 5, 5 }, std::vector<TTPoint>(6, { 0, 0, true }));
    const Bytes falling = ttSimpleGlyph({ 5, 3 }, std::vector<TTPoint>(6, { 0, 0, true }));
    Bytes belowMinusOne = ttSquareGlyph();
    // 0xFFFE is -2 as a big-endian signed 16-bit value. -1 marks a composite glyph, so this is the
    // first value below the ones with a meaning.
    belowMinusOne[0] = 0xFF;
    belowMinusOne[1] = 0xFE;
    Bytes badBox = ttSquareGlyph();
    // Bytes 6 and 7 hold xMax after the contour count, xMin and yMin; a high byte of 0x80 makes it
    // strongly negative.
    badBox[6] = 0x80; // xMax far below xMin
    Bytes shortData = ttSquareGlyph();
    // The coordinates come last in the record, so the header, contour ends and flags stay whole
    // and reading fails near the end.
    shortData.resize(shortData.size() - 3);
    struct Case {
        const char* name;
        Bytes glyph;
        int32_t code;
    } const cases[] = {
        { "12 bytes of 0 contours", zeroContours, 0x1403 },
        { "8 bytes", eight, 0x140D },
        { "contour ends 5, 5", equalEnds, 0x1401 },
        { "contour ends 5, 3", falling, 0x1401 },
        { "numberOfContours -2", belowMinusOne, 0x1407 },
        { "xMax below xMin", badBox, 0x1400 },
        { "coordinates cut short", shortData, 0x140D },
        { "a good square", ttSquareGlyph(), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scaled s(trueTypeFont({ kEmpty, c.glyph }));
        ASSERT_TRUE(s.scaler);
        // loaderCode is set by this load, so the request has to come before the check below.
        const FontStatus status = s.outlineOf(1, scale(10));
        EXPECT_EQ(s.scaler->tt->loaderCode, c.code);
        // Callers see one error kind for all of these records; the exact reason is found in
        // loaderCode alone.
        EXPECT_EQ(fontErrorKind(status), c.code ? FontErrorOutline : FontErrorKind(0));
    }
}

TEST(TrueTypeDriver, ComponentFlagsSelectTheirScales)
{
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<int32_t> values; // F2Dot14, in file order
        // 16.16 values, four times the F2Dot14 ones: 0x4000 is 1.0 in the file and 0x10000 here,
        // 0x6000 (1.5) becomes 0x18000. Entries the flags leave out come from the identity matrix
        // or, for a single scale, repeat it on the diagonal.
        FixedMatrix expected;
    } const cases[] = {
        { "0x0080 reads xx, xy, yx, yy", 0x0080, { 0x4000, 0x1000, 0x2000, 0x3000 },
            { 0x10000, 0x4000, 0x8000, 0xC000 } },
        { "0x0040 reads x and y", 0x0040, { 0x2000, 0x6000 }, { 0x8000, 0, 0, 0x18000 } },
        { "0x0008 reads one scale", 0x0008, { -0x4000 }, { -0x10000, 0, 0, -0x10000 } },
        { "no scale", 0, {}, { 0x10000, 0, 0, 0x10000 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        // 0x0002 makes the arguments x and y offsets and 0x0200 asks for this component's metrics.
        // Without 0x0001 the offsets are signed bytes, so -3 is written as 0xFD and must be
        // sign-extended. Without 0x0020 no component follows, which is what isLast reports.
        w.u16(c.flags | 0x0002 | 0x0200).u16(7).u8(uint32_t(-3) & 0xFF).u8(4);
        for (int32_t v : c.values)
            w.s16(v);
        TTGlyphWindow window = { w.bytes.data(), 0, uint32_t(w.size()) };
        TTComponent component = {};
        ASSERT_EQ(ttParseComponent(&window, &component), 0);
        EXPECT_EQ(component.glyph, 7u);
        EXPECT_EQ(component.dx, -3);
        EXPECT_EQ(component.dy, 4);
        EXPECT_TRUE(component.useMyMetrics);
        EXPECT_TRUE(component.isLast);
        EXPECT_EQ(component.transform.a, c.expected.a);
        EXPECT_EQ(component.transform.b, c.expected.b);
        EXPECT_EQ(component.transform.c, c.expected.c);
        EXPECT_EQ(component.transform.d, c.expected.d);
        // Parsing must use up exactly the bytes its flags call for, since a following component
        // would start at this position.
        EXPECT_EQ(window.position, window.limit);
        // One byte short of the matrix is refused before anything is read.
        TTGlyphWindow cut = { w.bytes.data(), 0, uint32_t(w.size()) - 2 };
        // The cut window lacks the last two bytes, one F2Dot14 value. With no scale values the cut
        // would fall on the offsets instead, so that row is left out.
        if (!c.values.empty()) {
            EXPECT_EQ(ttParseComponent(&cut, &component), 0x140D);
        }
    }
}

// The loader over loca and glyf bytes held here.
struct LocaFixture {
    Bytes loca, glyf;
    std::vector<const uint8_t*> open;
    TTLoader loader = {};

    LocaFixture(std::vector<uint32_t> entries, bool longFormat, uint32_t glyfLength)
    {
        Writer w;
        // The short format stores half the offset, so 40 is written as 20 and entries given here
        // must be even.
        for (uint32_t e : entries)
            longFormat ? w.u32(e) : w.u16(e / 2);
        loca = w.bytes;
        // The content is plain zeros because the lookups depend on the length of glyf, not on its
        // bytes.
        glyf.assign(glyfLength, 0);
        loader.longLoca = longFormat;
        // The loader keeps a raw pointer to this fixture, so a copied or moved one would still
        // fetch from the original object.
        loader.client = this;
        loader.fetch = fetch;
        // Nothing to give back: fetch returns pointers into the vectors owned by the fixture.
        loader.release = [](void*, const uint8_t*) {};
        loader.directory.length[TTTableLoca] = uint32_t(loca.size());
        loader.directory.length[TTTableGlyf] = glyfLength;
    }
    // Stands in for the font's table access: a range that runs past the table gives null. Any tag
    // other than loca reads from glyf.
    static const uint8_t* fetch(void* client, uint32_t tag, uint32_t offset, uint32_t length)
    {
        auto* self = static_cast<LocaFixture*>(client);
        const Bytes& b = tag == fontTag("loca") ? self->loca : self->glyf;
        // The sum is taken in 64 bits, so a large offset plus length cannot wrap round and appear
        // to fit.
        return uint64_t(offset) + length <= b.size() ? b.data() + offset : nullptr;
    }
};

TEST(TrueTypeGlyphData, LocaLengthsFollowTheirEntries)
{
    // A long entry normally ends where the next begins: 100 - 40 = 60. If the next is lower, the
    // search goes on to a later entry above the offset: from 100 past 40 and 60 to 160, length 60.
    // With none above, the glyph takes the rest of glyf, 200 - 100 = 100, unless the last entry
    // equals the offset, which makes it empty.
    struct Case {
        const char* name;
        std::vector<uint32_t> entries;
        bool longFormat;
        uint32_t glyph;
        int32_t code;
        // An offset past glyf is still reported, with length 0; a range that crosses the end is
        // cut, as 180 to 260 becomes 200 - 180 = 20.
        uint32_t offset, length;
    } const cases[] = {
        { "long, forward", { 0, 40, 100, 160 }, true, 1, 0, 40, 60 },
        { "long, backward: the next entry above", { 0, 100, 40, 60, 160 }, true, 1, 0, 100, 60 },
        { "long, backward to the end: rest of glyf", { 0, 100, 40, 60, 80 }, true, 1, 0, 100, 100 },
        { "long, backward, last equal: empty", { 0, 100, 40, 100 }, true, 1, 0, 100, 0 },
        { "offset past glyf: empty", { 0, 300, 320 }, true, 1, 0, 300, 0 },
        { "range past glyf: cut", { 0, 180, 260 }, true, 1, 0, 180, 20 },
        { "short, forward", { 0, 40, 100 }, false, 1, 0, 40, 60 },
        { "loca too short", { 0, 40 }, true, 1, 0x1409, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has 200 bytes of glyf, the bound behind the cut and empty rows.
        LocaFixture f(c.entries, c.longFormat, 200);
        uint32_t offset = 0, length = 0;
        // The last argument is the glyph count, one less than the entries because loca ends with
        // an extra entry closing the last glyph.
        EXPECT_EQ(
            ttLocateGlyph(&f.loader, c.glyph, &offset, &length, uint32_t(c.entries.size()) - 1), c.code);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(length, c.length);
    }
    // A short entry that runs backwards leaves a wrapped length, which the
    // record's range check refuses.
    LocaFixture f({ 0, 100, 40 }, false, 200);
    TTGlyphWindow window;
    int32_t composite = 0, simple = 0, contours = 0;
    TTBox box;
    EXPECT_EQ(ttLoadGlyph(&f.loader, 1, &window, &composite, &simple, &contours, &box, 2), 0x1409);
}

// Oversampling is horizontal where it is used: grey and LCD raise the x factor and keep y at 1.
// The factor sets at the end go straight to ttCheckRenderFactors, which answers -13 for each.
TEST(TrueTypeGlyphData, RenderModesSetTheOversampling)
{
    TTRenderFactors grey = {};
    ASSERT_EQ(ttRenderModeFactors(RenderGrey, &grey), 0);
    EXPECT_EQ(grey.hintMode, 7);
    EXPECT_EQ(grey.xOversample, 8);
    EXPECT_EQ(grey.yOversample, 1);
    TTRenderFactors lcd = {};
    ASSERT_EQ(ttRenderModeFactors(RenderLcd, &lcd), 0);
    EXPECT_EQ(lcd.xOversample, 6);
    EXPECT_EQ(lcd.yOversample, 1);
    TTRenderFactors mono = {};
    ASSERT_EQ(ttRenderModeFactors(RenderMono, &mono), 0);
    EXPECT_EQ(mono.hintMode, 0);
    EXPECT_EQ(mono.xOversample, 1);
    TTRenderFactors five = { 7, 5, 1, 1, 0, 0, 0 };
    EXPECT_EQ(ttCheckRenderFactors(&five), -13);
    TTRenderFactors divisor = { 7, 8, 9, 1, 0, 0, 0 };
    EXPECT_EQ(ttCheckRenderFactors(&divisor), -13);
    TTRenderFactors mode = { 3, 8, 1, 4, 0, 0, 0 };
    EXPECT_EQ(ttCheckRenderFactors(&mode), -13);
}

// A per-glyph block above 512000 bytes is refused; one just below passes.
TEST(TrueTypeDriver, WorkingMemoryLimits)
{
    TTMaxp maxp = {};
    // 65528 points; at 8 bytes each they would already need 524224 bytes.
    maxp.maxPoints = 0xFFF8;
    uint64_t perFont = 0, perGlyph = 0;
    EXPECT_EQ(ttWorkingMemorySizes(maxp, 0, 0, &perFont, &perGlyph), 0x1400);
    // The same maxp is reused, so each step builds on the values set before it.
    maxp.maxPoints = 1000;
    maxp.maxContours = 100;
    EXPECT_EQ(ttWorkingMemorySizes(maxp, 0, 0, &perFont, &perGlyph), 0);
    // Points and contours keep the values that just passed, so the component count alone brings on
    // this refusal.
    maxp.maxComponentElements = 3000;
    EXPECT_EQ(ttWorkingMemorySizes(maxp, 0, 0, &perFont, &perGlyph), 0x1400);
}

} // namespace
} // namespace fontengine::test
