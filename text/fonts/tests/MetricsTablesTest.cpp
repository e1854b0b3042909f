// text/fonts/tests/MetricsTablesTest.cpp
#include "text/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fontengine::test {
namespace {

// Checks the readers of metric and kerning tables, first on small tables written byte by byte and
// at the end on a whole font. MemoryTable wraps the bytes together with a status, and the tests
// look at both the returned value and that status, because missing data and broken data are told
// apart there. Helpers build kern subtables from pairs or glyph classes. The final test compares
// the values read through a FontInstance with FreeType's for the same bytes.
TEST(MetricsTables, ShortMetricsShareTheLastAdvance)
{
    Writer w;
    // Two full metrics of 4 bytes each are followed by bare bearings for glyphs 2 to 5, 16 bytes
    // in all.
    w.u16(600).s16(10).u16(700).s16(20);
    for (int32_t bearing : { 31, 32, 33, 34 })
        w.s16(bearing);
    MemoryTable hmtx(w.bytes);
    MetricsTable* metrics = metricsTableCreate(fontHeapAllocator(), &hmtx.status, hmtx.table, 2);
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics->lastAdvance, 700);
    EXPECT_EQ(metricsTableAdvance(&hmtx.status, metrics, 0), 600u);
    EXPECT_EQ(metricsTableAdvance(&hmtx.status, metrics, 5), 700u) << "metric 1's advance";
    EXPECT_EQ(metricsTableSideBearing(&hmtx.status, metrics, 5), 34) << "readS16(8 + 2*3)";
    EXPECT_EQ(metricsTableSideBearing(&hmtx.status, metrics, 1), 20);
    EXPECT_EQ(hmtx.status, 0u);
    // Glyph 6 would be read at 8 + 2 * 4 = 16, just past the end, so the result is 0 and the
    // status records the failed read.
    EXPECT_EQ(metricsTableSideBearing(&hmtx.status, metrics, 6), 0);
    EXPECT_EQ(fontErrorKind(hmtx.status), FontErrorTableRead);
    metricsTableDestroy(metrics);

    // Two metrics need 8 bytes and the table has 2, so creation itself fails.
    MemoryTable shortTable(Bytes { 0, 1 });
    EXPECT_EQ(metricsTableCreate(fontHeapAllocator(), &shortTable.status, shortTable.table, 2), nullptr);
    EXPECT_EQ(fontErrorKind(shortTable.status), FontErrorTableRead);
}

// A Windows kern table of the given subtables (coverage, body).
Bytes windowsKern(const std::vector<std::pair<uint32_t, Bytes>>& subtables)
{
    Writer w;
    w.u16(0).u16(uint32_t(subtables.size()));
    // The stated length includes the subtable's own 6-byte header. The high byte of the coverage
    // is the format, and its low bits tell horizontal, minimum and cross-stream data apart.
    for (const auto& [coverage, body] : subtables)
        w.u16(0).u16(uint32_t(6 + body.size())).u16(coverage).raw(body);
    return w.bytes;
}

Bytes pairs(const std::vector<std::tuple<uint32_t, uint32_t, int32_t>>& list)
{
    Writer w;
    // The three binary search fields after the count are left at 0, so these tests also need a
    // lookup that does not rely on them. The body takes 8 bytes plus 6 for each pair.
    w.u16(uint32_t(list.size())).u16(0).u16(0).u16(0);
    for (const auto& [left, right, value] : list)
        w.u16(left).u16(right).s16(value);
    return w.bytes;
}

// Format 2 over left glyphs [10, 12) and right glyphs [20, 22): value
// -(10 * row + column + 1).
Bytes classes()
{
    Writer w;
    // Offsets count from the subtable header: 6 + 8 = 14 for the left classes, and 8 bytes for
    // each class table give 22 and 30.
    const uint32_t leftTable = 14, rightTable = 22, array = 30;
    w.u16(4).u16(leftTable).u16(rightTable).u16(array);
    // Left entries hold the offset of a whole row and right entries the byte offset within it, so
    // their sum is the place of the value. Glyphs 11 and 21 give 34 + 2 = 36, the fourth value,
    // -12.
    w.u16(10).u16(2).u16(array).u16(array + 4);
    w.u16(20).u16(2).u16(0).u16(2);
    w.s16(-1).s16(-2).s16(-11).s16(-12);
    return w.bytes;
}

int32_t kernValue(KernTable* kerning, FontStatus* status, uint32_t left, uint32_t right)
{
    // The odd starting values make an output that was never written show up in the comparison.
    int32_t dx = -99, dy = -99;
    kernTablePairValue(kerning, status, left, right, &dx, &dy);
    EXPECT_EQ(dy, 0);
    return dx;
}

TEST(KernTable, UsedSubtablesAddUp)
{
    MemoryTable kern(windowsKern({ { 0x0001, pairs({ { 3, 4, -50 }, { 10, 21, 5 }, { 40, 41, 12 } }) },
        { 0x0201, classes() }, { 0x0003, pairs({ { 3, 4, 1000 } }) } }));
    KernTable* kerning = kernTableCreate(fontHeapAllocator(), &kern.status, kern.table);
    ASSERT_NE(kerning, nullptr);
    ASSERT_EQ(kerning->subtableCount, 3u);
    // The minimum subtable still counts as one of the three, but a data offset of 0 keeps it out
    // of the sum. Otherwise its value of 1000 would turn up for the pair 3, 4.
    EXPECT_EQ(kerning->subtables[2].dataOffset, 0u) << "minimum values are not kerning";
    struct Case {
        uint32_t left, right;
        int32_t value;
    } const cases[] = {
        { 3, 4, -50 },
        { 40, 41, 12 },
        { 4, 3, 0 },
        { 10, 20, -1 },
        { 11, 21, -12 },
        { 10, 21, -2 + 5 },
        { 11, 22, 0 }, // right glyph outside its class range, left inside
        { 9, 20, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(kernValue(kerning, &kern.status, c.left, c.right), c.value) << c.left << "," << c.right;
    EXPECT_EQ(kern.status, 0u);
    kernTableDestroy(kerning);
}

// Covers two kinds of refusal, both returning null. A readable table without usable kerning leaves
// the status clear, while a bad version or an impossible subtable count sets FontErrorBadData.
TEST(KernTable, UnusableTablesGiveNoKernTable)
{
    struct Case {
        const char* name;
        Bytes bytes;
        FontErrorKind error;
    } const cases[] = {
        { "only minimum values", windowsKern({ { 0x0003, pairs({ { 1, 2, 3 } }) } }), FontErrorKind(0) },
        { "only cross-stream", windowsKern({ { 0x0005, pairs({ { 1, 2, 3 } }) } }), FontErrorKind(0) },
        { "format 1", windowsKern({ { 0x0101, pairs({ { 1, 2, 3 } }) } }), FontErrorKind(0) },
        { "no subtables", windowsKern({}), FontErrorKind(0) },
        { "version above 0xFFFF", Bytes { 0, 2, 0, 0, 0, 0, 0, 0 }, FontErrorBadData },
        // Apple header, one subtable with a nonzero tupleIndex.
        { "Apple variation subtable",
            Writer().u32(0x00010000).u32(1).u32(8 + 14).u16(0x0000).u16(1).raw(pairs({ { 1, 2, 3 } })).bytes,
            FontErrorKind(0) },
        { "count beyond the table", Writer().u32(0x00010000).u32(0xFFFFFFFF).zeros(16).bytes,
            FontErrorBadData },
    };
    for (const Case& c : cases) {
        MemoryTable kern(c.bytes);
        EXPECT_EQ(kernTableCreate(fontHeapAllocator(), &kern.status, kern.table), nullptr) << c.name;
        EXPECT_EQ(fontErrorKind(kern.status), c.error) << c.name;
    }

    // The same Apple subtable without its tuple index is used.
    MemoryTable apple(
        Writer().u32(0x00010000).u32(1).u32(8 + 14).u16(0x0000).u16(0).raw(pairs({ { 1, 2, 3 } })).bytes);
    // This is the counterpart to the variation case above: with the tuple index at 0 the same
    // 22-byte subtable yields its pair value.
    KernTable* kerning = kernTableCreate(fontHeapAllocator(), &apple.status, apple.table);
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(kernValue(kerning, &apple.status, 1, 2), 3);
    kernTableDestroy(kerning);
}

TEST(MetricsTables, HdmxVorgAndBase)
{
    Writer hdmx;
    hdmx.u16(0).s16(2).u32(8);
    // A record is the size in pixels, the maximum width and then one width per glyph. Eight bytes
    // leave room for glyphs 0 to 5, so at size 12 glyph 1 gives 6 and glyph 6 is already outside.
    hdmx.u8(12).u8(9).u8(5).u8(6).u8(7).u8(8).u8(0).u8(0);
    hdmx.u8(16).u8(12).u8(7).u8(8).u8(9).u8(10).u8(0).u8(0);
    MemoryTable h(hdmx.bytes);
    EXPECT_EQ(hdmxWidth(h.table, 1, 12), 6);
    EXPECT_EQ(hdmxWidth(h.table, 3, 16), 10);
    EXPECT_EQ(hdmxWidth(h.table, 1, 13), -1) << "no record for 13";
    EXPECT_EQ(hdmxWidth(h.table, 6, 12), -1) << "glyph beyond the record";
    EXPECT_EQ(hdmxWidth(nullptr, 1, 12), -1);

    // The default is -30, with entries for glyphs 5 and 9. Glyph 6 falls between them, so a search
    // that settled for a neighbour would be noticed.
    MemoryTable vorg(Writer().u16(1).u16(0).s16(-30).u16(2).u16(5).s16(700).u16(9).s16(-5).bytes);
    EXPECT_EQ(vorgOriginY(vorg.table, &vorg.status, 5), 700);
    EXPECT_EQ(vorgOriginY(vorg.table, &vorg.status, 9), -5);
    EXPECT_EQ(vorgOriginY(vorg.table, &vorg.status, 6), -30) << "the default, also when negative";
    EXPECT_EQ(vorg.status, 0u);

    // BASE with a horizontal axis: tags ideo, romn; DFLT values at format
    // 1 and a coordinate of the given format.
    auto base = [](uint32_t romanFormat, uint32_t coordinates) {
        Writer w;
        // The axis starts at 8, its tag list at 8 + 4 = 12 and its script list at 8 + 14 = 22. The
        // DFLT script follows at 22 + 8 = 30, and its values at 30 + 6 = 36.
        w.u16(1).u16(0).u16(8).u16(0);
        w.u16(4).u16(14).u16(2).tag("ideo").tag("romn");
        w.u16(1).tag("DFLT").u16(8);
        w.u16(6).u16(0).u16(0);
        // Both coordinate offsets are written even when the count is 1, so the layout stays fixed.
        // From 36 they lead to 44 for ideo and 48 for romn.
        w.u16(0).u16(coordinates).u16(8).u16(12);
        w.u16(1).s16(-120).u16(romanFormat).s16(40);
        return w.bytes;
    };
    MemoryTable good(base(3, 2));
    int32_t value = 0;
    EXPECT_EQ(baseTableCoordinate(
                  fontHeapAllocator(), &good.status, good.table, fontTag("latn"), fontTag("romn"), 0, &value),
        1)
        << "a missing script falls back to DFLT";
    EXPECT_EQ(value, 40);
    // A tag that is not in the list is an ordinary miss: the result is 0 and the status stays
    // clear, as checked below.
    EXPECT_EQ(baseTableCoordinate(
                  fontHeapAllocator(), &good.status, good.table, fontTag("DFLT"), fontTag("idtp"), 0, &value),
        0);
    EXPECT_EQ(baseTableCoordinate(
                  fontHeapAllocator(), &good.status, good.table, fontTag("DFLT"), fontTag("ideo"), 1, &value),
        0)
        << "no vertical axis";
    EXPECT_EQ(good.status, 0u);

    MemoryTable shortList(base(1, 1));
    EXPECT_EQ(baseTableCoordinate(fontHeapAllocator(), &shortList.status, shortList.table, fontTag("DFLT"),
                  fontTag("romn"), 0, &value),
        0)
        << "a script with fewer values than tags has none for the later tags";
    EXPECT_EQ(shortList.status, 0u);

    // Format 4 does not exist for a coordinate. The call still returns 1 but gives 0 as the value,
    // so the bad data can be told from the status and not from the result.
    MemoryTable format4(base(4, 2));
    EXPECT_EQ(baseTableCoordinate(fontHeapAllocator(), &format4.status, format4.table, fontTag("DFLT"),
                  fontTag("romn"), 0, &value),
        1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(fontErrorKind(format4.status), FontErrorBadData);
}

TEST(MetricsTables, GlyphLocatorRejectsOffsetsThatRunBackwards)
{
    // Short offsets count in units of two bytes, so these are 0, 0, 10 and 8. Glyph 0 is empty,
    // glyph 1 has the 10 bytes of glyf, and glyph 2 would end before it starts.
    MemoryTable loca(Writer().u16(0).u16(0).u16(5).u16(4).bytes);
    MemoryTable glyf(Writer().s16(1).s16(-3).s16(-4).s16(30).s16(40).zeros(0).bytes);
    FontStatus status = 0;
    GlyphLocator* locator = glyphLocatorCreate(fontHeapAllocator(), &status, loca.table, glyf.table);
    FontBox box;
    glyphLocatorBounds(&status, locator, 0, 0, &box);
    EXPECT_EQ(box.yMax, 0) << "an empty glyph";
    glyphLocatorBounds(&status, locator, 0, 1, &box);
    EXPECT_EQ(box.xMin, -3);
    EXPECT_EQ(box.yMax, 40);
    EXPECT_EQ(status, 0u);
    uint32_t offset = 0, length = 0;
    // The length must be 0 here; subtracting 10 from 8 in unsigned arithmetic would give a huge
    // one.
    glyphLocatorFind(&status, locator, 0, 2, &offset, &length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData);
    glyphLocatorDestroy(locator);
}

// The metrics fixture: kern, hdmx, VORG, BASE and vertical metrics through a
// FontInstance, beside the reference engine's advances and kerning.
TEST(MetricsTables, FixtureAgreesWithTheReferenceEngine)
{
    OpenFont open(readFile(fixturePath("metrics.ttf")));
    ASSERT_NE(open.font, nullptr) << open.status;
    FontInstance* font = open.font;
    FontStatus& status = open.status;
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    // FreeType reads from these bytes without copying them, so open has to outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(library, open.bytes.data(), FT_Long(open.bytes.size()), 0, &face), 0);
    for (uint32_t glyph = 0; glyph < uint32_t(face->num_glyphs); ++glyph) {
        // Unscaled loading gives font units, which are the units the font's own advance functions
        // return.
        ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        EXPECT_EQ(fontGetAdvanceWidth(&status, font, glyph), face->glyph->metrics.horiAdvance) << glyph;
        EXPECT_EQ(fontGetAdvanceHeight(&status, font, glyph), face->glyph->metrics.vertAdvance) << glyph;
    }
    FT_Vector kerning;
    ASSERT_EQ(FT_Get_Kerning(face, 3, 4, FT_KERNING_UNSCALED, &kerning), 0);
    int32_t dx = 0, dy = 0;
    fontGetKerning(&status, font, 3, 4, &dx, &dy);
    EXPECT_EQ(dx, kerning.x);
    EXPECT_EQ(dx, -50);
    fontGetKerning(&status, font, 11, 21, &dx, &dy);
    EXPECT_EQ(dx, -40) << "format 2: row 1, column 1";
    fontGetKerning(&status, font, 10, 20, &dx, &dy);
    EXPECT_EQ(dx, -7) << "format 0 pair plus class value 0";
    EXPECT_TRUE(fontHasKernTable(font));
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // At 12 pixels the scaled advance of 365 would round to 4, while the fixture's hdmx entry is
    // one more than the truncated value, 5, so the result shows which source was used.
    EXPECT_EQ(fontGetDeviceAdvance(&status, font, 5, 12), (300 + 65) * 12 / 1000 + 1) << "from hdmx";
    // With no hdmx record for 13 the advance is scaled and rounded to nearest: (4745 + 500) / 1000
    // gives 5.
    EXPECT_EQ(fontGetDeviceAdvance(&status, font, 5, 13), (365 * 13 + 500) / 1000) << "scaled hmtx";
    EXPECT_EQ(fontGetVerticalOrigin(&status, font, 17), -40);
    EXPECT_EQ(fontGetVerticalOrigin(&status, font, 18), 880);
    EXPECT_EQ(fontGetBaseline(&status, font, 2, 0), -120) << "ideographic bottom from BASE";
    EXPECT_EQ(fontGetBaseline(&status, font, 0, 0), -120 + 1000) << "ideographic top: ideo plus the em";
    // The centre lies halfway between the top at 880 and the bottom at -120, which is 380.
    EXPECT_EQ(fontGetBaseline(&status, font, 1, 0), (880 - 120) / 2);
    EXPECT_EQ(status, 0u);
}

} // namespace
} // namespace fontengine::test
