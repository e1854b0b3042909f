// text/fonts/tests/FontInstanceTest.cpp
#include "text/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace fontengine::test {
namespace {

// Checks what an opened font reports: metrics and their fallbacks, character lookup, the outline
// source, synthetic styles and failures. Most tests put an sfnt together in memory from a few
// tables, open it through OpenFont and query it with that object's status, so a table left out is
// as much test input as one put in. The failure tests hand in a counting allocator and read its
// live count after OpenFont has gone out of scope. The last test opens installed fonts and
// compares lookup and advances with FreeType.
Bytes asciiCmap()
{
    // One code lies below 128 and one above, so a lookup test can reach both the ASCII cache and
    // the subtable behind it.
    return cmapTable({ { 3, 1, format4({ { 0x41, 1 }, { 0x101, 2 } }) } });
}

// Writes a 96-byte version 3 table in field order. The calls carry no offsets, so adding or
// dropping one value shifts the fields after it.
Bytes os2Table(int32_t typoAscender, int32_t typoDescender, int32_t typoLineGap, uint32_t contrast = 0)
{
    Writer w;
    // The 700 is the weight class that SyntheticStylesAndHeadFlags reads back.
    w.u16(3).s16(500).u16(700).u16(5).u16(0);
    w.s16(11).s16(12).s16(13).s16(14).s16(21).s16(22).s16(23).s16(24).s16(55).s16(250).s16(0);
    // Ten panose bytes: four fixed ones, the contrast, then five zeros. Contrast has to stay the
    // fifth.
    w.u8(2).u8(0).u8(5).u8(0).u8(contrast).zeros(5);
    w.zeros(16).tag("TEST").u16(0).u16(0x20).u16(0xFFFF);
    // The three typo values start at byte 68, after 10 + 22 + 10 + 26 bytes.
    w.s16(typoAscender).s16(typoDescender).s16(typoLineGap).u16(900).u16(300).zeros(8).zeros(10);
    return w.bytes;
}

// Field order matters: the case table fills this by position, as in { 750, -250, 100 }.
struct Lines {
    int32_t ascent, descent, lineGap;
};

// The status stays local, so a caller judges by the three values alone; they start at zero and not
// at a plausible default.
Lines lines(FontInstance* font)
{
    Lines l = {};
    FontStatus status = 0;
    fontGetLineMetrics(&status, font, &l.ascent, &l.descent, &l.lineGap);
    return l;
}

// The font has a head with 1000 units per em and a cmap, nothing else, so the metric values below
// are fallbacks and not table data. A change to a fallback shows up here first.
TEST(FontInstance, MissingTablesGiveTheDefaults)
{
    OpenFont open(buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() } }));
    ASSERT_NE(open.font, nullptr) << open.status;
    FontInstance* font = open.font;
    const Lines l = lines(font);
    EXPECT_EQ(l.ascent, 723);
    EXPECT_EQ(l.descent, -272);
    EXPECT_EQ(l.lineGap, 200);
    EXPECT_EQ(fontGetHheaDescender(font), -272);
    EXPECT_EQ(fontGetAdvanceWidth(&open.status, font, 1), 0);
    EXPECT_EQ(fontGetAdvanceHeight(&open.status, font, 1), 1000) << "unitsPerEm without vmtx";
    EXPECT_EQ(fontGetTopSideBearing(&open.status, font, 1), 0);
    // -1 stands for no weight class, which keeps a missing OS/2 apart from a stored value.
    EXPECT_EQ(fontGetWeightClass(font), -1);
    int32_t a = 0, b = 0, c = 0, d = 0;
    fontGetSubscriptMetrics(&open.status, font, &a, &b, &c, &d);
    EXPECT_EQ(a, 600);
    EXPECT_EQ(b, 650);
    EXPECT_EQ(d, 75);
    fontGetSuperscriptMetrics(&open.status, font, &a, &b, &c, &d);
    EXPECT_EQ(d, 350);
    fontGetUnderlineMetrics(&open.status, font, &a, &b);
    EXPECT_EQ(a, -75);
    EXPECT_EQ(b, 50);
    fontGetStrikeoutMetrics(&open.status, font, &a, &b);
    EXPECT_EQ(a, 262);
    EXPECT_EQ(b, 50);

    // No BASE: horizontally the ideographic box is the ascender and the
    // descender; vertically roman is -descender.
    EXPECT_EQ(fontGetBaseline(&open.status, font, 0, 0), 723);
    // The third argument picks the baseline and the fourth the direction, 0 for horizontal and 1
    // for vertical.
    EXPECT_EQ(fontGetBaseline(&open.status, font, 2, 0), -272);
    EXPECT_EQ(fontGetBaseline(&open.status, font, 3, 1), 272);
    // In the vertical direction the box is measured from its bottom, so the top is the full
    // height, 723 + 272 = 995, and the bottom, asked for next, is 0.
    EXPECT_EQ(fontGetBaseline(&open.status, font, 0, 1), 723 + 272);
    EXPECT_EQ(fontGetBaseline(&open.status, font, 2, 1), 0);
    EXPECT_EQ(fontGetVerticalOrigin(&open.status, font, 1), 723) << "the horizontal ideographic top";
    fontGetIdeographicBounds(&open.status, font, &a, &b, &c, &d);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, -272);
    // The box is as wide as it is high: 995 is 723 - (-272).
    EXPECT_EQ(c, 995);
    EXPECT_EQ(d, 723);
    // This has to come before the bad baseline below, which leaves an error in the same status.
    EXPECT_EQ(open.status, 0u);

    // Baseline 6 is refused: the result is 0 and the status tells it from a real baseline at 0.
    EXPECT_EQ(fontGetBaseline(&open.status, font, 6, 0), 0);
    EXPECT_EQ(fontErrorKind(open.status), FontErrorBadArgument);
}

// Covers the choice between the OS/2 typo values, hhea and the defaults. In the third case the
// typo ascender 750 and line gap 10 are kept and just the sign of the descender changes, 250 to
// -250, because hhea has -200. With the same OS/2 but no hhea there is no sign to follow, and 250
// comes back.
TEST(FontInstance, LineMetricsChooseTypoHheaOrDefaults)
{
    struct Case {
        const char* name;
        Bytes os2;
        bool hhea;
        Lines expected;
    } const cases[] = {
        { "typo values", os2Table(750, -250, 100), true, { 750, -250, 100 } },
        { "typo ascender not above descender falls back to hhea", os2Table(100, 100, 5), true,
            { 800, -200, 67 } },
        { "a positive typo descender under a negative hhea one", os2Table(750, 250, 10), true,
            { 750, -250, 10 } },
        { "a positive typo descender without hhea stays", os2Table(750, 250, 10), false, { 750, 250, 10 } },
        { "no usable typo values and no hhea", os2Table(0, 0, 0), false, { 723, -272, 200 } },
    };
    for (const Case& c : cases) {
        // The map is built anew for each case, so the hhea of one case can't reach the next.
        std::map<std::string, Bytes> tables
            = { { "head", headTable(1000) }, { "cmap", asciiCmap() }, { "OS/2", c.os2 } };
        if (c.hhea)
            tables["hhea"] = metricsHeader(800, -200, 67, 0);
        OpenFont open(buildSfnt(tables));
        ASSERT_NE(open.font, nullptr) << c.name;
        const Lines l = lines(open.font);
        EXPECT_EQ(l.ascent, c.expected.ascent) << c.name;
        EXPECT_EQ(l.descent, c.expected.descent) << c.name;
        EXPECT_EQ(l.lineGap, c.expected.lineGap) << c.name;
        // This query does not follow the typo choice: it gives -200 in the first case although the
        // line descent there is -250.
        EXPECT_EQ(fontGetHheaDescender(open.font), c.hhea ? -200 : -272) << c.name;
    }
}

// Opens the same table map three times, adding vertical metrics and then taking glyf away, to show
// which tables decide the outline source and the vertical origin.
TEST(FontInstance, OutlinesComeFromGlyfOrCff)
{
    // The head made here has indexToLocFormat 0, so loca holds halved offsets: 5 means 10 bytes,
    // exactly the length of the glyf data below. That makes one glyph.
    const Bytes loca = Writer().u16(0).u16(5).bytes;
    // A glyph header alone: the contour count, then xMin 0, yMin -10, xMax 100 and yMax 600. The
    // vertical origin needs just the yMax.
    const Bytes glyf = Writer().s16(1).s16(0).s16(-10).s16(100).s16(600).bytes;
    std::map<std::string, Bytes> tables = { { "head", headTable(1000) }, { "cmap", asciiCmap() },
        { "CFF ", Bytes(8, 0) }, { "loca", loca }, { "glyf", glyf }, { "maxp", Bytes(6, 0) } };
    OpenFont both(buildSfnt(tables));
    ASSERT_NE(both.font, nullptr);
    EXPECT_NE(both.font->glyphLocator, nullptr);
    EXPECT_FALSE(fontHasCFF(both.font)) << "the CFF reader stays unopened";
    EXPECT_NE(fontGetMaxpTable(both.font), nullptr);
    // Null although the file has such a table: glyf wins when both are there.
    EXPECT_EQ(fontGetCFFTable(both.font), nullptr);

    // With vmtx and glyf, the vertical origin is yMax plus the top side
    // bearing.
    tables["vhea"] = metricsHeader(500, -500, 0, 1);
    // One long metric, advance 1000 and top side bearing 70, matching the count of 1 given to
    // vhea.
    tables["vmtx"] = Writer().u16(1000).s16(70).bytes;
    OpenFont vertical(buildSfnt(tables));
    ASSERT_NE(vertical.font, nullptr);
    EXPECT_EQ(fontGetVerticalOrigin(&vertical.status, vertical.font, 0), 600 + 70);
    EXPECT_EQ(fontGetAdvanceHeight(&vertical.status, vertical.font, 0), 1000);
    EXPECT_TRUE(fontHasVerticalMetrics(vertical.font));

    // loca stays behind, so glyf alone being absent is enough to turn the font to CFF.
    tables.erase("glyf");
    OpenFont cff(buildSfnt(tables));
    ASSERT_NE(cff.font, nullptr);
    EXPECT_TRUE(fontHasCFF(cff.font));
    EXPECT_EQ(cff.font->glyphLocator, nullptr);
}

// The (3, 0) record makes this a symbol font. It maps 0x20 directly and 0x41 just at 0xF000 + 0x41
// = 0xF041, so both ways of finding a character are reached.
TEST(FontInstance, SymbolFontsLookInThePrivateUseRows)
{
    OpenFont open(buildSfnt({ { "head", headTable(1000) },
        { "cmap", cmapTable({ { 3, 0, format4({ { 0x20, 3 }, { 0xF041, 7 } }) } }) } }));
    ASSERT_NE(open.font, nullptr);
    EXPECT_TRUE(fontIsSymbolEncoded(open.font));
    // The plain lookup does not try the 0xF000 row. A caller has to pass the code through
    // fontSymbolCharCode first.
    EXPECT_EQ(fontGlyphForChar(&open.status, open.font, 0x41), 0u);
    EXPECT_EQ(fontSymbolCharCode(&open.status, open.font, 0x41), 0xF041u);
    EXPECT_EQ(fontSymbolCharCode(&open.status, open.font, 0x20), 0x20u) << "mapped as it is";
    EXPECT_EQ(fontSymbolCharCode(&open.status, open.font, 0x42), 0x42u) << "no row maps it";
    EXPECT_EQ(fontSymbolCharCode(&open.status, open.font, 0x141), 0x141u) << "above 255";

    OpenFont unicode(buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() } }));
    EXPECT_FALSE(fontIsSymbolEncoded(unicode.font));
    // 0x42 is unmapped in this font too, and it comes back unchanged.
    EXPECT_EQ(fontSymbolCharCode(&unicode.status, unicode.font, 0x42), 0x42u);
    EXPECT_EQ(fontGlyphForChar(&unicode.status, unicode.font, 0x41), 1u) << "from the ASCII cache";
    EXPECT_EQ(fontGlyphForChar(&unicode.status, unicode.font, 0x101), 2u) << "from the subtable";
}

// File scope, because the destructors are lambdas without captures, which is what lets them
// convert to plain function pointers.
int gDestroyed = 0;

TEST(FontInstance, ClientDataIsDestroyedOnce)
{
    // Reset here so that a repeated run in the same process starts from zero.
    gDestroyed = 0;
    {
        OpenFont open(buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() } }));
        int first = 1, second = 2;
        fontSetClientData(open.font, &first, [](void*) { gDestroyed += 1; });
        EXPECT_EQ(fontGetClientData(open.font), &first);
        fontSetClientData(
            open.font, &second, [](void* data) { gDestroyed += *static_cast<int*>(data) * 10; });
        EXPECT_EQ(gDestroyed, 1) << "the old pair is destroyed when replaced";
    }
    EXPECT_EQ(gDestroyed, 21) << "and the last one at close, once";
    // Closing null must simply return; there is no result to check.
    fontClose(nullptr);
}

// Both styles are requested, and the font's own data decides whether the bold is still made.
TEST(FontInstance, SyntheticStylesAndHeadFlags)
{
    const FontOpenOptions both = { 1, 1 };
    OpenFont plain(
        buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() } }), fontHeapAllocator(), 0, &both);
    EXPECT_TRUE(fontWantsSyntheticBold(plain.font));
    EXPECT_TRUE(fontWantsSyntheticItalic(plain.font));
    EXPECT_EQ(fontSyntheticBoldWidth(plain.font), 30);
    EXPECT_EQ(fontSyntheticBoldStroke(plain.font), 20);
    // headTable writes flags 0x000B, and bit 3 of these is the one that asks for whole ppem
    // values.
    EXPECT_TRUE(fontHasIntegerPpem(plain.font));

    // macStyle 1 is the bold bit. The font is already bold, so the request for bold is dropped
    // while the one for italic stands.
    OpenFont bold(buildSfnt({ { "head", headTable(1000, 1) }, { "cmap", asciiCmap() },
                      { "OS/2", os2Table(700, -200, 0, 7) } }),
        fontHeapAllocator(), 0, &both);
    EXPECT_FALSE(fontWantsSyntheticBold(bold.font));
    EXPECT_TRUE(fontWantsSyntheticItalic(bold.font));
    EXPECT_EQ(fontSyntheticBoldStroke(bold.font), 0);
    EXPECT_EQ(fontGetWeightClass(bold.font), 700);

    const FontOpenOptions boldOnly = { 1, 0 };
    // The OS/2 bytes are those of the bold font, weight 700 included, but macStyle is 0. A stroke
    // that is not 0 shows that the weight class alone does not stop synthetic bold.
    OpenFont contrast(buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() },
                          { "OS/2", os2Table(700, -200, 0, 7) } }),
        fontHeapAllocator(), 0, &boldOnly);
    EXPECT_EQ(fontSyntheticBoldStroke(contrast.font), 10) << "high contrast strokes thinner";
}

// Each font has one thing wrong. The two with version 2 have the full length of their tables, 54
// and 36 bytes, so it is the version that is refused and not the size. The short hmtx holds 8
// bytes where 50 long metrics of 4 bytes need 200.
TEST(FontInstance, BrokenFontsFailWithAClearKind)
{
    struct Case {
        const char* name;
        Bytes file;
        FontErrorKind kind;
    } const cases[] = {
        { "no head", buildSfnt({ { "cmap", asciiCmap() } }), FontErrorBadData },
        { "head version 2",
            buildSfnt({ { "head", Writer().u16(2).zeros(52).bytes }, { "cmap", asciiCmap() } }),
            FontErrorBadData },
        { "hhea version 2",
            buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() },
                { "hhea", Writer().u16(2).zeros(34).bytes } }),
            FontErrorBadData },
        { "short hmtx",
            buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() },
                { "hhea", metricsHeader(1, -1, 0, 50) }, { "hmtx", Bytes(8, 0) } }),
            FontErrorTableRead },
        { "short OS/2",
            buildSfnt({ { "head", headTable(1000) }, { "cmap", asciiCmap() }, { "OS/2", Bytes(20, 0) } }),
            FontErrorTableRead },
    };
    for (const Case& c : cases) {
        // Declared outside the inner scope so that it outlives OpenFont; the live count means
        // something only after the font and the file are gone.
        CountingAllocator allocator;
        {
            OpenFont open(c.file, allocator.get());
            EXPECT_EQ(open.font, nullptr) << c.name;
            EXPECT_EQ(fontErrorKind(open.status), c.kind) << c.name;
        }
        EXPECT_EQ(allocator.live, 0) << c.name;
    }

    FontStatus status = 0;
    EXPECT_EQ(fontOpenDefault(fontHeapAllocator(), &status, nullptr, 0), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadArgument);
}

// Every allocation of an open may fail: the open then reports no memory and
// gives every block back.
TEST(FontInstance, EachAllocationFailureIsReportedAndLeaksNothing)
{
    const Bytes file = readFile(fixturePath("metrics.ttf"));
    CountingAllocator counting;
    {
        OpenFont open(file, counting.get());
        ASSERT_NE(open.font, nullptr);
    }
    // Read after the scope has closed, so it covers opening the file, opening the font and closing
    // both.
    const int64_t requests = counting.requests;
    // Keeps the loop below from passing with next to nothing to fail.
    ASSERT_GT(requests, 10);
    // Starts at 1 because requests are counted from 1; a failAt of 0 would fail none.
    for (int64_t n = 1; n <= requests; ++n) {
        CountingAllocator failing;
        failing.failAt = n;
        {
            OpenFont open(file, failing.get());
            // For a low n the file accessor itself may fail. OpenFont then skips fontOpen and the
            // font stays null, with the same error kind expected.
            EXPECT_EQ(open.font, nullptr) << n;
            EXPECT_EQ(fontErrorKind(open.status), FontErrorNoMemory) << n;
        }
        EXPECT_EQ(failing.live, 0) << n;
    }
}

// Whole system fonts, beside the reference engine: every character of
// their maps and every glyph's advance.
TEST(FontInstance, SystemFontsAgreeWithTheReferenceEngine)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const char* path : { kDejaVuSans, kLiberationSans }) {
        SCOPED_TRACE(path);
        OpenFont open(readFile(path));
        ASSERT_NE(open.font, nullptr) << open.status;
        FT_Face face;
        // FreeType reads from these bytes without copying them, so the face must be released
        // before open goes out of scope at the end of the loop body.
        ASSERT_EQ(FT_New_Memory_Face(library, open.bytes.data(), FT_Long(open.bytes.size()), 0, &face), 0);
        EXPECT_EQ(fontGetUnitsPerEm(&open.status, open.font), face->units_per_EM);
        FT_UInt glyph = 0;
        uint32_t characters = 0;
        // FreeType reports the end of the map by setting the glyph index to 0, so that is what is
        // tested and not the code.
        for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
             code = FT_Get_Next_Char(face, code, &glyph)) {
            ASSERT_EQ(fontGlyphForChar(&open.status, open.font, uint32_t(code)), glyph) << std::hex << code;
            characters += 1;
        }
        // Without this, a face with no usable map would end the loop at once and the comparison
        // would pass on nothing.
        EXPECT_GT(characters, 2000u);
        for (FT_Long g = 0; g < face->num_glyphs; ++g) {
            FT_Fixed advance = 0;
            // FT_LOAD_NO_SCALE gives the advance in font units, the unit fontGetAdvanceWidth uses,
            // so the two compare exactly and no size has to be set.
            ASSERT_EQ(FT_Get_Advance(face, FT_UInt(g), FT_LOAD_NO_SCALE, &advance), 0);
            ASSERT_EQ(fontGetAdvanceWidth(&open.status, open.font, uint32_t(g)), advance) << g;
        }
        EXPECT_EQ(open.status, 0u);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

} // namespace
} // namespace fontengine::test
