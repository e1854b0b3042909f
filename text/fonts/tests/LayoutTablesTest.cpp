// text/fonts/tests/LayoutTablesTest.cpp
#include "text/fonts/LayoutTables.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/FontTable.h"
#include "text/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace fontengine {
namespace {

using test::Bytes;
using test::Writer;

// A GSUB with one script, DFLT: its default language system lists liga
// (lookups 5, 2), kern (2) and vert (1); the language "TRK " lists liga
// only. Six empty lookups.
Bytes layoutTable()
{
    Writer w;
    const uint32_t scriptList = 10, script = scriptList + 8, featureList = 48, lookupList = 88;
    w.u32(0x00010000).u16(scriptList).u16(featureList).u16(lookupList);
    w.u16(1).tag("DFLT").u16(script - scriptList);
    // Script: DefaultLangSys at +10, one LangSysRecord (TRK at +22).
    w.u16(10).u16(1).tag("TRK ").u16(22);
    w.u16(0).u16(0xFFFF).u16(3).u16(0).u16(1).u16(2);
    w.u16(0).u16(0xFFFF).u16(1).u16(0);
    // FeatureList: liga at +20, kern at +28, vert at +34.
    w.u16(3).tag("liga").u16(20).tag("kern").u16(28).tag("vert").u16(34);
    w.u16(0).u16(2).u16(5).u16(2);
    w.u16(0).u16(1).u16(2);
    w.u16(0).u16(1).u16(1);
    // LookupList: six lookups of 6 bytes each after the offsets.
    w.u16(6);
    for (uint32_t k = 0; k < 6; ++k)
        w.u16(14 + 6 * k);
    for (uint32_t k = 0; k < 6; ++k)
        w.u16(1).u16(0).u16(0);
    EXPECT_EQ(w.bytes.size(), size_t(lookupList + 14 + 36));
    return w.bytes;
}

using test::MemoryTable;

std::vector<uint32_t> selectionIndices(FontTable* t, const OtLookupSelection* s)
{
    // Back from the offsets to the lookup indices: lookup k is at 88 + 14 + 6k.
    std::vector<uint32_t> out;
    for (int32_t k = 0; k < s->count; ++k)
        out.push_back((s->lookupOffsets[k] - 88 - 14) / 6);
    return out;
}

TEST(LayoutTables, ScriptsFallBackToDefault)
{
    MemoryTable gsub(layoutTable());
    FontStatus status = 0;
    OtLanguageSystem* latn
        = otOpenLanguageSystem(fontHeapAllocator(), &status, gsub.table, fontTag("latn"), fontTag("dflt"), 0);
    ASSERT_NE(latn, nullptr);
    ASSERT_EQ(latn->featureCount, 3);
    EXPECT_EQ(latn->features[0].tag, fontTag("liga"));
    EXPECT_EQ(latn->features[0].lookups[0], 2) << "lookup indices sorted";
    EXPECT_EQ(latn->features[0].lookups[1], 5);
    otCloseLanguageSystem(latn);
    EXPECT_EQ(otScriptExists(fontHeapAllocator(), &status, gsub.table, fontTag("latn")), 0);
    EXPECT_EQ(otScriptExists(fontHeapAllocator(), &status, gsub.table, fontTag("DFLT")), 1);

    // An unknown language uses the default language system; TRK its own.
    OtLanguageSystem* other
        = otOpenLanguageSystem(fontHeapAllocator(), &status, gsub.table, fontTag("latn"), fontTag("DEU "), 0);
    EXPECT_EQ(other->featureCount, 3);
    otCloseLanguageSystem(other);
    OtLanguageSystem* trk
        = otOpenLanguageSystem(fontHeapAllocator(), &status, gsub.table, fontTag("latn"), fontTag("TRK "), 1);
    ASSERT_EQ(trk->featureCount, 2) << "vert added";
    EXPECT_EQ(trk->features[1].tag, fontTag("vert"));
    otCloseLanguageSystem(trk);
    // A language system that lists vert gets no second one.
    OtLanguageSystem* withVert
        = otOpenLanguageSystem(fontHeapAllocator(), &status, gsub.table, fontTag("DFLT"), fontTag("dflt"), 1);
    EXPECT_EQ(withVert->featureCount, 3);
    otCloseLanguageSystem(withVert);
    EXPECT_EQ(status, 0u);

    // Without a DefaultLangSys, a language the script does not list has no
    // features.
    Bytes bytes = layoutTable();
    bytes[18] = bytes[19] = 0;
    MemoryTable noDefault(bytes);
    OtLanguageSystem* none = otOpenLanguageSystem(
        fontHeapAllocator(), &status, noDefault.table, fontTag("latn"), fontTag("DEU "), 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->featureCount, 0);
    otCloseLanguageSystem(none);
    EXPECT_EQ(status, 0u);

    EXPECT_EQ(otOpenLanguageSystem(nullptr, &status, gsub.table, 0, 0, 0), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadArgument);
}

TEST(LayoutTables, LookupSelectionOrder)
{
    MemoryTable gsub(layoutTable());
    FontStatus status = 0;
    OtLanguageSystem* system
        = otOpenLanguageSystem(fontHeapAllocator(), &status, gsub.table, fontTag("latn"), fontTag("dflt"), 0);
    struct Case {
        std::vector<uint32_t> tags;
        std::vector<uint32_t> lookups;
        std::vector<int32_t> requests;
    };
    const Case cases[] = {
        { { fontTag("liga"), fontTag("kern") }, { 2, 2, 5 }, { 0, 1, 0 } },
        { { fontTag("kern"), fontTag("liga") }, { 2, 2, 5 }, { 0, 1, 1 } },
        { { fontTag("smcp") }, {}, {} },
        { { 0, fontTag("vert") }, { 1 }, { 1 } },
    };
    for (const Case& c : cases) {
        OtLookupSelection* s = otCollectLookups(
            fontHeapAllocator(), &status, gsub.table, system, c.tags.data(), int32_t(c.tags.size()));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(selectionIndices(gsub.table, s), c.lookups);
        EXPECT_EQ(std::vector<int32_t>(s->requestIndices, s->requestIndices + s->count), c.requests);
        EXPECT_EQ(otHasLookups(fontHeapAllocator(), &status, s), c.lookups.empty() ? 0 : 1);
        otFreeLookupSelection(s);
    }
    EXPECT_EQ(status, 0u);
    otCloseLanguageSystem(system);
}

TEST(LayoutTables, CoverageAndClassDefinitions)
{
    Writer w;
    w.u16(1).u16(3).u16(10).u16(20).u16(30); // coverage format 1 at 0
    w.u16(2).u16(2).u16(40).u16(44).u16(0).u16(50).u16(50).u16(5); // format 2 at 10
    w.u16(3).u16(0); // format 3 at 26
    w.u16(1).u16(7).u16(3).u16(1).u16(2).u16(3); // ClassDef format 1 at 30
    w.u16(2).u16(1).u16(100).u16(200).u16(9); // ClassDef format 2 at 42
    MemoryTable t(w.bytes);
    struct Case {
        uint32_t offset;
        uint32_t glyph;
        uint32_t expected;
    };
    FontStatus status = 0;
    const Case coverage[] = { { 0, 10, 0 }, { 0, 30, 2 }, { 0, 25, kNotCovered }, { 10, 42, 2 },
        { 10, 50, 5 }, { 10, 45, kNotCovered } };
    for (const Case& c : coverage)
        EXPECT_EQ(otCoverageIndex(t.table, &status, c.glyph, c.offset), c.expected)
            << c.offset << " " << c.glyph;
    const Case classes[]
        = { { 30, 7, 1 }, { 30, 9, 3 }, { 30, 10, 0 }, { 30, 6, 0 }, { 42, 150, 9 }, { 42, 201, 0 } };
    for (const Case& c : classes)
        EXPECT_EQ(otClassOf(t.table, &status, c.glyph, c.offset), c.expected) << c.offset << " " << c.glyph;
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(otCoverageIndex(t.table, &status, 10, 26), kNotCovered);
    EXPECT_EQ(fontErrorKind(status), FontErrorUnsupported);
    // A coverage offset beyond the table is a read error, not a crash.
    status = 0;
    EXPECT_EQ(otCoverageIndex(t.table, &status, 10, 1000), kNotCovered);
    EXPECT_EQ(fontErrorKind(status), FontErrorTableRead);
}

// The font's decoded coverages and ClassDef tables answer as the tables do
// for every glyph, status included, on lists and ranges out of order,
// overlapping or past the index limit; those the table cannot hold whole,
// or of an unknown format, are not decoded and are read in place.
TEST(LayoutTables, DecodedCoveragesAndClassesAnswerAsTheTable)
{
    Writer w;
    w.u16(1).u16(4).u16(3).u16(9).u16(12).u16(300); // list at 0
    w.u16(1).u16(5).u16(20).u16(4).u16(17).u16(2).u16(40); // list out of order at 12
    w.u16(2).u16(3).u16(5).u16(9).u16(0).u16(7).u16(20).u16(5).u16(30).u16(31).u16(65534); // at 26
    w.u16(2).u16(2).u16(50).u16(60).u16(1).u16(40).u16(55).u16(3); // ranges out of order at 48
    w.u16(1).u16(0); // empty list at 64
    w.u16(3).u16(1).u16(5); // unknown format at 68
    w.u16(1).u16(9).u16(1).u16(2); // a list the table cannot hold, at 74
    MemoryTable gsub(w.bytes);
    FontInstance font {};
    font.allocator = fontHeapAllocator();
    font.gsubTable = gsub.table;
    struct Case {
        uint32_t offset;
        bool decoded;
    };
    const Case cases[] = { { 0, true }, { 12, true }, { 26, true }, { 48, true }, { 64, true }, { 68, false },
        { 74, false }, { 1000, false } };
    for (const Case& c : cases) {
        const OtDecodedCoverage* d = otDecodedCoverage(&font, gsub.table, c.offset);
        EXPECT_EQ(d != nullptr, c.decoded) << c.offset;
        // Narrow coverages answer from an index a glyph.
        if (d && d->lowest <= d->highest) {
            EXPECT_NE(d->directIndex, nullptr) << c.offset;
        }
        for (uint32_t glyph = 0; glyph < 400; ++glyph) {
            for (const FontStatus before : { FontStatus(0), FontStatus(1) }) {
                FontStatus read = before, decoded = before;
                const uint32_t expected = otCoverageIndex(gsub.table, &read, glyph, c.offset);
                EXPECT_EQ(otFontCoverageIndex(&font, gsub.table, &decoded, glyph, c.offset), expected)
                    << c.offset << " " << glyph << " " << before;
                EXPECT_EQ(decoded, read) << c.offset << " " << glyph << " " << before;
            }
        }
    }
    // ClassDef tables, after the coverages.
    const uint32_t classes = uint32_t(w.bytes.size());
    w.u16(1).u16(7).u16(3).u16(1).u16(2).u16(3); // classes of 7-9
    w.u16(1).u16(0).u16(0); // an empty array from glyph 0, at +12
    w.u16(2).u16(3).u16(50).u16(60).u16(4).u16(10).u16(20).u16(2).u16(300).u16(300).u16(9); // at +18
    w.u16(2).u16(0); // no ranges, at +40
    w.u16(4).u16(0); // unknown format, at +44
    w.u16(1).u16(200).u16(50).u16(1); // an array the table cannot hold, at +48
    MemoryTable gpos(w.bytes);
    // As GDEF's, the ranges are also kept a byte a glyph.
    for (const bool asGdef : { false, true }) {
        FontInstance classFont {};
        classFont.allocator = fontHeapAllocator();
        classFont.gposTable = asGdef ? nullptr : gpos.table;
        classFont.gdefTable = asGdef ? gpos.table : nullptr;
        for (const Case& c : { Case { 0, true }, Case { 12, true }, Case { 18, true }, Case { 40, true },
                 Case { 44, false }, Case { 48, false } }) {
            const OtDecodedCoverage* d = otDecodedClassDef(&classFont, gpos.table, classes + c.offset);
            EXPECT_EQ(d != nullptr, c.decoded) << c.offset;
            if (d && d->format == 2 && d->count) {
                EXPECT_EQ(d->direct != nullptr, asGdef) << c.offset;
            }
            for (uint32_t glyph = 0; glyph < 400; ++glyph) {
                for (const FontStatus before : { FontStatus(0), FontStatus(1) }) {
                    FontStatus read = before, decoded = before;
                    const uint32_t expected = otClassOf(gpos.table, &read, glyph, classes + c.offset);
                    EXPECT_EQ(
                        otFontClassOf(&classFont, gpos.table, &decoded, glyph, classes + c.offset), expected)
                        << c.offset << " " << glyph << " " << before << " " << asGdef;
                    EXPECT_EQ(decoded, read) << c.offset << " " << glyph << " " << before;
                }
            }
        }
        otCoverageCacheDestroy(classFont.coverageCache);
    }
    // Coverages wider than the index's span are searched: a list, and
    // ranges out of order.
    Writer wide;
    wide.u16(1).u16(3).u16(3).u16(20000).u16(20002); // at 0
    wide.u16(2).u16(2).u16(30000).u16(30005).u16(2).u16(4).u16(6).u16(0); // at 10
    MemoryTable wideTable(wide.bytes);
    font.gposTable = wideTable.table;
    for (const uint32_t offset : { 0u, 10u }) {
        const OtDecodedCoverage* d = otDecodedCoverage(&font, wideTable.table, offset);
        ASSERT_NE(d, nullptr) << offset;
        EXPECT_EQ(d->directIndex, nullptr) << offset;
        for (const uint32_t glyph :
            { 0u, 3u, 4u, 5u, 7u, 19999u, 20000u, 20001u, 20002u, 30000u, 30003u, 30006u }) {
            for (const FontStatus before : { FontStatus(0), FontStatus(1) }) {
                FontStatus read = before, decoded = before;
                const uint32_t expected = otCoverageIndex(wideTable.table, &read, glyph, offset);
                EXPECT_EQ(otFontCoverageIndex(&font, wideTable.table, &decoded, glyph, offset), expected)
                    << offset << " " << glyph << " " << before;
                EXPECT_EQ(decoded, read) << offset << " " << glyph << " " << before;
            }
        }
    }
    font.gposTable = nullptr;
    // Another table's coverage at the same offset is another coverage.
    MemoryTable other(Bytes { 0, 1, 0, 1, 0, 7 });
    FontStatus status = 0;
    EXPECT_EQ(otFontCoverageIndex(&font, other.table, &status, 7, 0), 0u);
    EXPECT_EQ(otFontCoverageIndex(&font, gsub.table, &status, 7, 0), kNotCovered);
    otCoverageCacheDestroy(font.coverageCache);
}

// GDEF: glyph classes (format 2: glyphs 1-3 base, 4 ligature, 5 mark) and
// carets for glyph 4 (two, formats 1 and 3) and glyph 5 (a contour point).
Bytes gdefTable()
{
    Writer w;
    w.u32(0x00010000).u16(12).u16(0).u16(34).u16(0);
    // GlyphClassDef at 12.
    w.u16(2).u16(3).u16(1).u16(3).u16(1).u16(4).u16(4).u16(2).u16(5).u16(5).u16(3);
    // LigCaretList at 34: coverage at +32, LigGlyphs at +8 and +24.
    w.u16(32).u16(2).u16(8).u16(24);
    w.u16(2).u16(6).u16(10).u16(1).s16(300).u16(3).s16(-5).u16(0);
    w.u16(1).u16(4).u16(2).u16(7);
    w.u16(1).u16(2).u16(4).u16(5);
    return w.bytes;
}

TEST(LayoutTables, GlyphClassesAndLigatureCarets)
{
    MemoryTable gdef(gdefTable());
    FontStatus status = 0;
    int32_t carets[4] = { 0, 0, 0, 0 };
    EXPECT_EQ(otLigatureCarets(&status, gdef.table, 4, carets, 4), 2);
    EXPECT_EQ(carets[0], 300);
    EXPECT_EQ(carets[1], -5);
    int32_t one[1] = { 77 };
    EXPECT_EQ(otLigatureCarets(&status, gdef.table, 4, one, 1), 2) << "too small: the count, nothing written";
    EXPECT_EQ(one[0], 77);
    EXPECT_EQ(otLigatureCarets(&status, gdef.table, 9, carets, 4), 0) << "not covered";
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(otLigatureCarets(&status, gdef.table, 5, carets, 4), -1);
    EXPECT_EQ(fontErrorKind(status), FontErrorUnsupported);

    status = 0;
    GdefGlyphClassSummary* summary = gdefSummaryCreate(fontHeapAllocator(), &status, gdef.table);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->firstGlyph, 1u);
    EXPECT_EQ(summary->lastGlyph, 3u);
    EXPECT_EQ(summary->glyphClass, 1u);
    gdefSummaryDestroy(summary);
}

TEST(LayoutTables, FontQueries)
{
    using namespace test;
    OpenFont open(buildSfnt(
        { { "head", headTable(1000) }, { "cmap", cmapTable({ { 3, 1, format4({ { 0x41, 1 } }) } }) },
            { "GSUB", layoutTable() }, { "GDEF", gdefTable() } }));
    ASSERT_NE(open.font, nullptr) << open.status;
    FontStatus status = 0;
    EXPECT_EQ(fontHasScript(&status, open.font, 1, fontTag("latn")), 0);
    EXPECT_EQ(fontHasScript(&status, open.font, 1, fontTag("DFLT")), 1);
    EXPECT_EQ(fontHasScript(&status, open.font, 0, fontTag("DFLT")), 0) << "no GPOS";
    const uint32_t liga[] = { fontTag("liga") };
    const uint32_t smcp[] = { fontTag("smcp") };
    EXPECT_EQ(
        fontHasFeatureLookups(open.font, &status, fontTag("GSUB"), fontTag("latn"), fontTag("dflt"), liga, 1),
        1);
    EXPECT_EQ(
        fontHasFeatureLookups(open.font, &status, fontTag("GSUB"), fontTag("latn"), fontTag("dflt"), smcp, 1),
        0);
    EXPECT_EQ(
        fontHasFeatureLookups(open.font, &status, fontTag("GPOS"), fontTag("latn"), fontTag("dflt"), liga, 1),
        0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(otGlyphClass(open.font, &status, 2), uint32_t(GdefBase)) << "from the summary";
    EXPECT_EQ(otGlyphClass(open.font, &status, 5), uint32_t(GdefMark));
    EXPECT_EQ(otGlyphClass(open.font, &status, 6), 0u);
    int32_t carets[2];
    EXPECT_EQ(fontGetLigatureCarets(&status, open.font, 4, carets, 2), 2);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(fontHasFeatureLookups(open.font, &status, fontTag("kern"), 0, 0, liga, 1), 0);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadArgument);
}

} // namespace
} // namespace fontengine
