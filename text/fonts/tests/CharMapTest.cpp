// text/fonts/tests/CharMapTest.cpp
#include "text/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>
#include <utility>

namespace fontengine::test {
namespace {

// FreeType reads a memory face from the caller's bytes without copying them, so the bytes must
// outlive this object. The tests pass those of an OpenFont declared earlier, which is destroyed
// later.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit FreeTypeFace(const Bytes& bytes)
    {
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face);
    }
    ~FreeTypeFace()
    {
        // The face stays null when the font cannot be opened. An open face has to be closed before
        // its library.
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// Every code point of the fixture's map, with its neighbours and the whole
// Basic Multilingual Plane, maps to the glyph the reference engine gives.
TEST(CharMap, EveryFormatAgreesWithTheReferenceEngine)
{
    const char* const fixtures[] = { "cmap-0.ttf", "cmap-2.ttf", "cmap-4.ttf", "cmap-6.ttf", "cmap-8.ttf",
        "cmap-10.ttf", "cmap-12.ttf" };
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        OpenFont open(readFile(fixturePath(name)));
        ASSERT_NE(open.font, nullptr) << open.status;
        FreeTypeFace reference(open.bytes);
        ASSERT_NE(reference.face, nullptr);
        // Without a selected charmap FreeType answers 0 for every code, and the comparison would
        // mean nothing.
        ASSERT_NE(reference.face->charmap, nullptr);

        std::set<uint32_t> codes;
        for (uint32_t code = 0; code <= 0xFFFF; ++code)
            codes.insert(code);
        FT_UInt glyph = 0;
        // FreeType sets the glyph to 0 when there are no more characters, which ends the loop.
        for (FT_ULong code = FT_Get_First_Char(reference.face, &glyph); glyph != 0;
             code = FT_Get_Next_Char(reference.face, code, &glyph)) {
            codes.insert(uint32_t(code));
            // The code after each mapped one catches a range that runs one too far above U+FFFF,
            // where not every code is tried.
            codes.insert(uint32_t(code) + 1);
        }
        uint32_t mapped = 0;
        for (uint32_t code : codes) {
            const uint32_t expected = FT_Get_Char_Index(reference.face, code);
            // Stops at the first difference, since one wrong range could otherwise report
            // thousands.
            ASSERT_EQ(fontGlyphForChar(&open.status, open.font, code), expected) << std::hex << code;
            mapped += expected != 0;
        }
        // Two engines that both found nothing would agree as well, so a fair number of codes must
        // really be mapped.
        EXPECT_GT(mapped, 50u);
        // Codes without a glyph are an ordinary answer and leave the status clear.
        EXPECT_EQ(open.status, 0u);
    }
}

TEST(CharMap, OfTwoRecordsForOneEncodingTheLastIsUsed)
{
    // Both records have the same platform and encoding and differ only in the glyph for 0x41, so
    // the answer shows which one was read.
    const Bytes file = buildSfnt({ { "head", headTable(1000) },
        { "cmap", cmapTable({ { 3, 1, format4({ { 0x41, 1 } }) }, { 3, 1, format4({ { 0x41, 2 } }) } }) } });
    OpenFont open(file);
    ASSERT_NE(open.font, nullptr);
    EXPECT_EQ(fontGlyphForChar(&open.status, open.font, 0x41), 2u);
    EXPECT_EQ(fontGlyphForChar(&open.status, open.font, 0x42), 0u);
}

TEST(CharMap, UnusableMapsFailTheOpenAsBadData)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    // The Mac Roman case holds a well-formed format 4 subtable, so it is the record's platform and
    // encoding that make it unusable. In each case the open itself must fail, not a later lookup.
    const Case cases[] = {
        { "format 13 is the chosen map", readFile(fixturePath("cmap-13.ttf")) },
        { "subtable longer than cmap", readFile(fixturePath("broken-cmap.ttf")) },
        { "no cmap", buildSfnt({ { "head", headTable(1000) } }) },
        { "only a Mac Roman map",
            buildSfnt({ { "head", headTable(1000) },
                { "cmap", cmapTable({ { 1, 0, format4({ { 0x41, 1 } }) } }) } }) },
    };
    for (const Case& c : cases) {
        OpenFont open(c.file);
        EXPECT_EQ(open.font, nullptr) << c.name;
        EXPECT_EQ(fontErrorKind(open.status), FontErrorBadData) << c.name;
    }
}

// A memory cmap with one subtable, opened directly.
struct DirectMap {
    // The table is opened on these bytes, so they are a member and stay in place until the
    // destructor has released it.
    Bytes bytes;
    FontStatus status = 0;
    FontTable* table = nullptr;
    CharMap* map = nullptr;
    CharMapSubtable* subtable = nullptr;
    explicit DirectMap(const Bytes& subtableBytes)
        : bytes(cmapTable({ { 3, 1, subtableBytes } }))
    {
        table = fontTableFromMemory(fontHeapAllocator(), &status, bytes.data(), int64_t(bytes.size()));
        map = charMapCreate(fontHeapAllocator(), &status, table);
        // Index 0 is the only record of the cmap built above.
        subtable = charMapOpenSubtable(map, &status, 0);
    }
    ~DirectMap()
    {
        // Closed in the reverse order of opening, as each object was made from the one released
        // after it.
        charMapCloseSubtable(map, subtable);
        charMapDestroy(map);
        fontTableRelease(table);
    }
    // The subtable carries the lookup for its own format, so it must have opened. Errors gather in
    // the one status, which a test can check after several lookups.
    uint32_t glyph(uint32_t code) { return subtable->lookup(subtable, &status, code); }
};

// Format 4 over ranges [start, end] with idDelta and, when glyphs are given,
// a glyph array.
Bytes format4Ranges(const std::vector<std::tuple<uint32_t, uint32_t, int32_t>>& ranges,
    const std::vector<uint32_t>& glyphArray = {}, size_t arraySegment = SIZE_MAX)
{
    // One segment more than the ranges, for the closing one at 0xFFFF that format 4 requires.
    const uint32_t segCount = uint32_t(ranges.size()) + 1;
    Writer w;
    // The length is written as 0 and filled in once all the data is there; the three binary search
    // fields stay 0.
    w.u16(4).u16(0).u16(0).u16(2 * segCount).u16(0).u16(0).u16(0);
    for (const auto& r : ranges)
        w.u16(std::get<1>(r));
    w.u16(0xFFFF).u16(0);
    for (const auto& r : ranges)
        w.u16(std::get<0>(r));
    w.u16(0xFFFF);
    for (const auto& r : ranges)
        w.s16(std::get<2>(r));
    // The delta of the closing segment: 0xFFFF + 1 wraps to glyph 0 in 16 bits.
    w.s16(1);
    // An idRangeOffset counts from its own position, so skipping the rest of that array leads to
    // the first glyph. With one range there are two segments, and segment 0 gets 2 * 2 = 4 bytes.
    // The default arraySegment matches no index, so all offsets are then 0.
    for (size_t i = 0; i < segCount; ++i)
        w.u16(i == arraySegment ? 2 * (segCount - uint32_t(i)) : 0);
    for (uint32_t g : glyphArray)
        w.u16(g);
    w.put16(2, uint32_t(w.size()));
    return w.bytes;
}

TEST(CharMap, Format4HintsNarrowTheSearch)
{
    DirectMap one(format4Ranges({ { 0x20, 0x20, 1 }, { 0x21, 0x17F, 1 }, { 0x180, 0x2FF, 1 } }));
    ASSERT_NE(one.subtable, nullptr);
    // Three ranges and the closing segment.
    EXPECT_EQ(one.subtable->first, 4u);
    EXPECT_EQ(one.subtable->second, 1u) << "lowHint";
    EXPECT_EQ(one.subtable->third, 1u) << "midHint";
    EXPECT_EQ(one.glyph(0xE9), 0xEAu) << "found in segment 1";
    // Segment 0 lies below both hints and must still be found.
    EXPECT_EQ(one.glyph(0x20), 0x21u);
    EXPECT_EQ(one.glyph(0x200), 0x201u);

    DirectMap two(format4Ranges({ { 0x20, 0x7E, 0 }, { 0xA0, 0xFF, 0 }, { 0x100, 0x17F, 0 } }));
    ASSERT_NE(two.subtable, nullptr);
    EXPECT_EQ(two.subtable->second, 0u);
    EXPECT_EQ(two.subtable->third, 1u);
    // With a delta of 0 each code is its own glyph. The codes fall in all three ranges and end on
    // the last code of the third.
    for (uint32_t code : { 0x41u, 0xE9u, 0x101u, 0x17Fu })
        EXPECT_EQ(two.glyph(code), code) << code;
    // Both ends of the gap between the first two ranges, and the code just past the third.
    for (uint32_t code : { 0x7Fu, 0x9Fu, 0x180u })
        EXPECT_EQ(two.glyph(code), 0u) << code;
    EXPECT_EQ(two.status, 0u);
}

TEST(CharMap, GlyphArrayZeroStaysZeroUnderADelta)
{
    // Segment 0 maps 0x41-0x43 through the glyph array [7, 0, 9] with
    // idDelta 5.
    DirectMap map(format4Ranges({ { 0x41, 0x43, 5 } }, { 7, 0, 9 }, 0));
    ASSERT_NE(map.subtable, nullptr);
    EXPECT_EQ(map.glyph(0x41), 12u);
    // The delta is added only to entries that are not zero: 7 + 5 = 12 and 9 + 5 = 14, but 0 does
    // not become 5.
    EXPECT_EQ(map.glyph(0x42), 0u);
    EXPECT_EQ(map.glyph(0x43), 14u);
    EXPECT_EQ(map.status, 0u);
}

TEST(CharMap, SmallFormatsAtTheirEdges)
{
    Writer f0;
    f0.u16(0).u16(262).u16(0);
    for (uint32_t i = 0; i < 256; ++i)
        f0.u8(i == 0x41 ? 9 : 0);
    DirectMap zero(f0.bytes);
    EXPECT_EQ(zero.glyph(0x41), 9u);
    EXPECT_EQ(zero.glyph(256), 0u) << "no read for codes past a byte";
    EXPECT_EQ(zero.status, 0u);

    Writer f6;
    // Two glyphs, 4 and 5, for the codes 0x30 and 0x31. The lookups below try the code on either
    // side of them.
    f6.u16(6).u16(14).u16(0).u16(0x30).u16(2).u16(4).u16(5);
    DirectMap six(f6.bytes);
    EXPECT_EQ(six.glyph(0x2F), 0u);
    EXPECT_EQ(six.glyph(0x31), 5u);
    EXPECT_EQ(six.glyph(0x32), 0u);

    // A format 4 subtable that has no segments maps nothing (and reads
    // nothing past its arrays).
    Writer empty;
    // The 16 bytes are the seven header words and the padding word, with a segment count of 0.
    empty.u16(4).u16(16).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
    DirectMap none(empty.bytes);
    ASSERT_NE(none.subtable, nullptr);
    EXPECT_EQ(none.glyph(0x41), 0u);
    EXPECT_EQ(none.status, 0u);

    // Format 2: a two-byte code whose lead byte has no subheader of its
    // own maps to nothing, and a lead byte alone is no character.
    Writer f2;
    f2.u16(2).u16(0).u16(0);
    // A key is the subheader's index times 8, so 0x81 leads to subheader 1 and the other bytes to
    // subheader 0, which stands for single-byte codes.
    for (uint32_t i = 0; i < 256; ++i)
        f2.u16(i == 0x81 ? 8 : 0);
    // Subheader 0: single bytes 0x20-0x7F; subheader 1: 0x40-0x41.
    f2.u16(0x20).u16(0x60).s16(0).u16(8 + 2);
    // The offset counts from its own position: 2 bytes for itself, then the 0x60 glyphs of
    // subheader 0.
    f2.u16(0x40).u16(2).s16(100).u16(2 + 2 * 0x60);
    for (uint32_t i = 0; i < 0x60; ++i)
        f2.u16(i + 1);
    f2.u16(1).u16(0);
    f2.put16(2, uint32_t(f2.size()));
    DirectMap two(f2.bytes);
    ASSERT_NE(two.subtable, nullptr);
    // 0x41 - 0x20 = 0x21, and that entry holds 0x22.
    EXPECT_EQ(two.glyph(0x41), 0x22u);
    // The first entry, 1, plus the delta of 100.
    EXPECT_EQ(two.glyph(0x8140), 101u);
    EXPECT_EQ(two.glyph(0x8141), 0u) << "a zero entry stays zero";
    EXPECT_EQ(two.glyph(0x81), 0u);
    // The high byte 0x02 is not a lead byte, and the low byte must not be looked up alone, which
    // would give 0x22.
    EXPECT_EQ(two.glyph(0x0241), 0u);
    EXPECT_EQ(two.status, 0u);
}

struct Variant {
    uint32_t selector;
    uint32_t glyph;
    int32_t isDefault;
};

TEST(CharMap, VariationSequencesReportDefaultFirst)
{
    OpenFont open(readFile(fixturePath("cmap-14.ttf")));
    ASSERT_NE(open.font, nullptr);
    ASSERT_NE(open.font->variationSubtable, nullptr);
    std::vector<Variant> seen;
    charMapEnumerateVariants(
        open.font->variationSubtable, &open.status, open.font->charMapSubtable, 0x4E00,
        [](uint32_t selector, uint32_t glyph, int32_t isDefault, void* context) -> int32_t {
            // The context is the vector passed at the end of the call, and returning 1 lets the
            // enumeration go on to the next variant.
            static_cast<std::vector<Variant>*>(context)->push_back({ selector, glyph, isDefault });
            return 1;
        },
        &seen);
    const uint32_t base = fontGlyphForChar(&open.status, open.font, 0x4E00);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].selector, 0xFE00u);
    EXPECT_EQ(seen[0].isDefault, 1);
    // A default variant has no glyph of its own in the subtable; it takes the one the ordinary map
    // gives.
    EXPECT_EQ(seen[0].glyph, base);
    EXPECT_EQ(seen[1].isDefault, 0);
    EXPECT_EQ(seen[1].glyph, 42u);
    EXPECT_EQ(fontGlyphForVariant(&open.status, open.font, 0x4E00, 0xFE00), base)
        << "the default glyph is kept";
    EXPECT_EQ(fontGlyphForVariant(&open.status, open.font, 0x4E03, 0xE0100), 43u);
    EXPECT_EQ(fontGlyphForVariant(&open.status, open.font, 0x4E09, 0xE0100),
        fontGlyphForChar(&open.status, open.font, 0x4E09));
    // A sequence the font does not list gives 0, not the base glyph, although U+4E03 has a variant
    // under another selector.
    EXPECT_EQ(fontGlyphForVariant(&open.status, open.font, 0x4E03, 0xFE00), 0u);
    EXPECT_EQ(open.status, 0u);

    FreeTypeFace reference(open.bytes);
    EXPECT_EQ(FT_Face_GetCharVariantIndex(reference.face, 0x4E03, 0xE0100), 43u);

    // A (0,5) record whose subtable is not format 14: no variations, no
    // error.
    OpenFont plain(buildSfnt({ { "head", headTable(1000) },
        { "cmap", cmapTable({ { 0, 5, format4({ { 0x41, 3 } }) }, { 3, 1, format4({ { 0x41, 1 } }) } }) } }));
    ASSERT_NE(plain.font, nullptr);
    EXPECT_EQ(plain.font->variationSubtable, nullptr);
    // The base character does map to glyph 1, but a font without variations answers 0 for any
    // sequence.
    EXPECT_EQ(fontGlyphForVariant(&plain.status, plain.font, 0x41, 0xFE00), 0u);
}

} // namespace
} // namespace fontengine::test
