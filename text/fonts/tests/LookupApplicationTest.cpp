// text/fonts/tests/LookupApplicationTest.cpp
#include "text/fonts/LookupApplication.h"

#include "text/fonts/LayoutTables.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/tests/ShapingTestSupport.h"

#include <gtest/gtest.h>

namespace fontengine::test {
namespace {

// Runs GSUB and GPOS lookups from fixture fonts over small buffers and checks the glyphs,
// advances, offsets and range ends that result. A typical test opens a Fixture, builds a Paragraph
// of characters, calls mapAndAdvance to turn them into glyphs with widths, and then calls apply,
// which goes through the feature entry point. Two tests call otApplyLookups directly to see the
// status it reports. The skip test works without a font file, on a GDEF table written by markGdef.
constexpr uint32_t kGsub = fontTag("GSUB");
constexpr uint32_t kGpos = fontTag("GPOS");
constexpr uint32_t kLatin = fontTag("latn");
constexpr uint32_t kDefault = fontTag("dflt");

// Glyph order of the lookup fixtures (make_shaping_fixtures.py).
enum LatinGlyph : uint32_t {
    // Counting starts at 1 because glyph 0 is .notdef. The other values follow from their place,
    // for example A is 2 and Fi is 10, so a name inserted in the middle shifts all those after it.
    Space = 1,
    A,
    B,
    C,
    E,
    F,
    I,
    X,
    Y,
    Fi,
    Xy,
    Acute,
    Grave,
    CCase,
    CTitl,
    CC2sc,
    CSmcp,
    Eacute,
    G,
    H,
};

struct Fixture {
    OpenFont font;
    explicit Fixture(const char* name)
        : font(readFile(fixturePath(name)))
    {
    }
};

// Maps every character of the paragraph in its font and sets the default
// advances, as the driver does before positioning.
void mapAndAdvance(Paragraph& p, FontInstance* font)
{
    // The glyph field holds the character until this loop replaces it with the glyph index. A
    // second call on the same paragraph would look up glyph indices as if they were characters.
    for (int32_t i = 0; i < p.count(); ++i) {
        p.buffer->glyphs[i].glyph = glyphFor(font, p.buffer->glyphs[i].glyph);
        glyphBufferSetAttribute(p.buffer, i, kGlyphKind, GlyphKindGlyph);
    }
    // The advances are looked up by glyph, so this has to come after the mapping loop.
    setDefaultAdvances(p.buffer, 0, p.count(), font, 0);
}

// Applies the features to the whole buffer under the Latin script and returns the end of the range
// afterwards, which differs from the old count when glyphs were merged or inserted. A tag's
// position in the list is the request index that a gate sees.
int32_t apply(
    Paragraph& p, FontInstance* font, uint32_t table, std::vector<uint32_t> tags, OtGate* gate = nullptr)
{
    return fontApplyFeatures(font, table, kLatin, kDefault, tags.data(), int32_t(tags.size()), p.buffer, 0,
        p.count(), 0, p.count(), gate);
}

// A gate that notes what it was asked and lets each application go ahead by returning 1. As base
// is the first member, allow can cast the OtGate pointer back to the recorder. The arrays are
// copied, so the records do not depend on the caller's memory after the call.
struct RecordingGate {
    OtGate base { allow };
    std::vector<std::vector<int32_t>> requests;
    std::vector<std::vector<int32_t>> positions;
    static int32_t allow(OtGate* g, GlyphBuffer*, const int32_t* positions, int32_t positionCount,
        const int32_t* requestIndices, int32_t requestCount)
    {
        auto* self = reinterpret_cast<RecordingGate*>(g);
        self->requests.emplace_back(requestIndices, requestIndices + requestCount);
        self->positions.emplace_back(positions, positions + positionCount);
        return 1;
    }
};

TEST(LookupApplication, TwoFeaturesSharingALookupApplyItOnceWithBothRequests)
{
    Fixture f("shaping-lookups.ttf");
    ASSERT_TRUE(f.font.font);
    Paragraph p(f.font.font, { 'g', 'c', 'g' });
    mapAndAdvance(p, f.font.font);
    RecordingGate gate;
    // Both tags lead to the same lookup, which turns G into H. Running it separately for each
    // feature would show up as more gate calls, each with a single request.
    apply(p, f.font.font, kGsub, { fontTag("ccmp"), fontTag("locl") }, &gate.base);
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { H, C, H }));
    // One application per matched glyph, each naming both features.
    ASSERT_EQ(gate.requests.size(), 2u);
    for (const auto& r : gate.requests)
        EXPECT_EQ(r, (std::vector<int32_t> { 0, 1 }));
    // The positions are those of the two g glyphs; the c at 1 does not match and never reaches the
    // gate.
    EXPECT_EQ(gate.positions, (std::vector<std::vector<int32_t>> { { 0 }, { 2 } }));
}

TEST(LookupApplication, MarkAttachmentNeedsTheMarkInsideAnAtom)
{
    Fixture f("shaping-lookups.ttf");
    struct Case {
        bool markStartsAtom;
        int32_t xOffset, yOffset;
    };
    // Base anchor (250, 600), mark anchor (100, 500), base advance 500.
    for (const Case& c : { Case { false, 250 - 100 - 500, 100 }, Case { true, 0, 0 } }) {
        Paragraph p(f.font.font, { 'a', 0x301 });
        mapAndAdvance(p, f.font.font);
        // The flag makes the mark start an atom of its own, and then the lookup must leave its
        // offsets at 0.
        if (c.markStartsAtom)
            p.buffer->charMap[1].low |= kMapAtomBoundary;
        apply(p, f.font.font, kGpos, { fontTag("mark") });
        EXPECT_EQ(p.buffer->glyphs[1].extra->xOffset, c.xOffset) << c.markStartsAtom;
        EXPECT_EQ(p.buffer->glyphs[1].extra->yOffset, c.yOffset) << c.markStartsAtom;
        // The join flag follows the attachment, so it tells an unattached mark from one attached
        // with zero offsets.
        EXPECT_EQ(glyphBufferJoin(p.buffer, 1, kJoinChainAttached), c.markStartsAtom ? 0u : 1u);
    }
}

TEST(LookupApplication, LigatureOverMarksKeepsThemAfterItAndNumbersTheirComponents)
{
    Fixture f("shaping-lookups.ttf");
    Paragraph p(f.font.font, { 'f', 0x301, 'i', 0x300 });
    mapAndAdvance(p, f.font.font);
    // The match passes over the acute to reach the i. Four glyphs become three, and the returned
    // end moves from 4 to 3 with them.
    const int32_t end = apply(p, f.font.font, kGsub, { fontTag("liga") });
    EXPECT_EQ(end, 3);
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { Fi, Acute, Grave }));
    // The component count stays with the ligature, and each mark gets the zero-based number of the
    // letter it followed, so marks can still be placed on the right part.
    EXPECT_EQ(p.buffer->glyphs[0].extra->ligatureComponentCount, 2);
    EXPECT_EQ(p.buffer->glyphs[1].extra->ligatureComponent, 0); // after the f
    EXPECT_EQ(p.buffer->glyphs[2].extra->ligatureComponent, 1); // after the i
    EXPECT_EQ(p.buffer->error, 0u);
}

TEST(LookupApplication, MultipleSubstitutionGrowsTheRangeAndGoesOnAfterIt)
{
    Fixture f("shaping-lookups.ttf");
    Paragraph p(f.font.font, { 'e', 'e' });
    mapAndAdvance(p, f.font.font);
    // Each e becomes three glyphs, so the end grows from 2 to 6. After the first substitution the
    // second e stands at 3, and it is replaced only if the walk follows the growth.
    EXPECT_EQ(apply(p, f.font.font, kGsub, { fontTag("mult") }), 6);
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { A, B, C, A, B, C }));
}

TEST(LookupApplication, PairAdjustmentsContinueAtTheSecondGlyphOnlyWithoutItsValue)
{
    Fixture f("shaping-lookups.ttf");
    struct Case {
        std::vector<int32_t> text;
        std::vector<int32_t> advances;
    };
    // The default advance is 500. In the first text a loses 50 before b and b loses 30 before c;
    // in the second the pair e-a adds 20 to its second glyph.
    const Case cases[] = {
        // No value for b: b starts the next pair.
        { { 'a', 'b', 'c' }, { 450, 470, 500 } },
        // a takes a value: the walk goes on after it, so a-e is no pair.
        { { 'e', 'a', 'e' }, { 500, 520, 500 } },
    };
    for (const Case& c : cases) {
        Paragraph p(f.font.font, c.text);
        mapAndAdvance(p, f.font.font);
        apply(p, f.font.font, kGpos, { fontTag("kern") });
        EXPECT_EQ(p.advances(), c.advances) << c.text[0];
    }
}

TEST(LookupApplication, ReverseChainingIsUnsupportedAndLeavesTheGlyphs)
{
    Fixture f("shaping-lookups.ttf");
    FontInstance* font = f.font.font;
    Paragraph p(font, { 'e', 'c' });
    mapAndAdvance(p, font);
    FontStatus status = 0;
    const uint32_t tag = fontTag("rvch");
    // The selection is built by hand here because apply does not give access to the status of the
    // lookup run.
    OtLanguageSystem* system
        = otOpenLanguageSystem(fontHeapAllocator(), &status, font->gsubTable, kLatin, kDefault, 0);
    OtLookupSelection* selection
        = otCollectLookups(fontHeapAllocator(), &status, font->gsubTable, system, &tag, 1);
    ASSERT_EQ(status, 0u);
    ASSERT_EQ(selection->count, 1);
    // An unsupported lookup still returns the end of the range, 2, and the failure is seen in the
    // status alone.
    EXPECT_EQ(otApplyLookups(fontHeapAllocator(), &status, p.buffer, kGsub, font->gsubTable, font->gdefTable,
                  font->gdefSummary, selection, 0, 2, 0, 2, nullptr, nullptr, font),
        2);
    EXPECT_EQ(fontErrorKind(status), FontErrorUnsupported);
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { E, C }));
    otFreeLookupSelection(selection);
    otCloseLanguageSystem(system);
    // Through the feature entry the run goes on: the buffer keeps no error.
    apply(p, font, kGsub, { tag });
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { E, C }));
    EXPECT_EQ(p.buffer->error, 0u);
}

TEST(LookupApplication, IgnoringMarksNeedsGdef)
{
    struct Case {
        const char* font;
        std::vector<int32_t> text;
        std::vector<uint32_t> glyphs;
    };
    // The same text f, acute, i gives a ligature with one font and none with the other, so the
    // difference comes from the GDEF table.
    const Case cases[] = {
        { "shaping-nogdef.ttf", { 'f', 'i' }, { Fi } },
        // Without GDEF the mark is no mark: nothing is skipped.
        { "shaping-nogdef.ttf", { 'f', 0x301, 'i' }, { F, Acute, I } },
        { "shaping-lookups.ttf", { 'f', 0x301, 'i' }, { Fi, Acute } },
    };
    for (const Case& c : cases) {
        Fixture f(c.font);
        ASSERT_TRUE(f.font.font) << c.font;
        Paragraph p(f.font.font, c.text);
        mapAndAdvance(p, f.font.font);
        apply(p, f.font.font, kGsub, { fontTag("liga") });
        EXPECT_EQ(p.glyphs(), c.glyphs) << c.font << " " << c.text.size();
    }
}

// GDEF 1.2: glyphs 1-3 base, 4 ligature, 5-9 marks of attachment classes
// 1 2 1 3 2, mark glyph sets {5, 7} and {6, 8, 9}; markSets replaces the
// sets' offset, setsFormat their format.
Bytes markGdef(uint32_t markSets, uint32_t setsFormat)
{
    Writer w;
    // The header takes 14 bytes, which puts the glyph classes at 14. They take 4 + 3 * 6 = 22
    // bytes, so the attachment classes start at 36; these take 6 + 5 * 2 = 16 and end at 52, where
    // the mark glyph sets begin.
    w.u32(0x00010002).u16(14).u16(0).u16(0).u16(36).u16(markSets);
    w.u16(2).u16(3).u16(1).u16(3).u16(1).u16(4).u16(4).u16(2).u16(5).u16(9).u16(3); // at 14
    w.u16(1).u16(5).u16(5).u16(1).u16(2).u16(1).u16(3).u16(2); // at 36
    // The two set offsets count from the start of this part: 52 + 12 = 64 and 52 + 20 = 72. The
    // table ends at 82, so an offset of 900 lies outside it.
    w.u16(setsFormat).u16(2).u32(12).u32(20); // at 52
    w.u16(1).u16(2).u16(5).u16(7); // at 64
    w.u16(1).u16(3).u16(6).u16(8).u16(9); // at 72
    return w.bytes;
}

// The skip test's GDEF reads, done once a lookup, answer as the reads at
// each glyph do (status included), and give way to them where a read
// fails or the GDEF is not the font's own.
TEST(LookupApplication, SkipTestsReadOnceAnswerAsTheReadsAtEachGlyph)
{
    struct Case {
        uint32_t markSets;
        uint32_t setsFormat;
        uint32_t flag;
        uint32_t set;
        bool once;
    };
    // By the OpenType lookup flags, 0x10 selects a mark filtering set and the high byte an
    // attachment class. 0x312 therefore combines class 3 with a filtering set and ignored bases.
    // Cases without 0x10 carry 0xFFFF as their set.
    const Case cases[] = {
        { 52, 1, 0x10, 0, true },
        { 52, 1, 0x10, 1, true },
        { 52, 1, 0x10, 2, false }, // no such set
        { 52, 2, 0x10, 0, false }, // unknown format
        { 0, 1, 0x10, 0, true }, // no sets at all
        { 900, 1, 0x10, 0, false }, // sets past the table
        { 52, 1, 0x100, 0xFFFF, true },
        { 52, 1, 0x200, 0xFFFF, true },
        { 52, 1, 0x312, 1, true },
        { 52, 1, 0x216, 0, true },
        { 52, 1, 0x08, 0xFFFF, false }, // nothing of GDEF to read
        { 52, 1, 0x02, 0xFFFF, false },
    };
    uint32_t error = 0;
    GlyphBuffer* buffer = glyphBufferCreate(fontHeapAllocator(), &error, -1);
    // The text just provides twelve records. The loop below makes the glyph index equal to the
    // position, which covers 0, 10 and 11 as well, glyphs that have no class in markGdef.
    const std::u16string text(12, u'a');
    glyphBufferAppendText(buffer, text.data(), 0, int32_t(text.size()), glyphDecodeUtf16, 0);
    for (int32_t i = 0; i < buffer->count; ++i)
        buffer->glyphs[i].glyph = uint32_t(i);
    for (const Case& k : cases) {
        MemoryTable gdef(markGdef(k.markSets, k.setsFormat));
        FontInstance font {};
        font.allocator = fontHeapAllocator();
        font.gdefTable = gdef.table;
        // Starting from a status that already holds an error checks that both ways treat an
        // earlier failure alike.
        for (const FontStatus before : { FontStatus(0), FontStatus(1) }) {
            for (int32_t glyph = 0; glyph < buffer->count; ++glyph) {
                FontStatus onceStatus = before, eachStatus = before;
                // Both contexts and statuses are made anew for each glyph, so a failed read at one
                // glyph cannot influence the answer for the next.
                OtLookupContext once {}, each {};
                for (OtLookupContext* c : { &once, &each }) {
                    c->buffer = buffer;
                    c->gdef = gdef.table;
                    c->lookupFlag = k.flag;
                    c->markFilteringSet = k.set;
                }
                // Only this context gets a font and decoded glyph classes. The other has neither,
                // so its preparation leaves ready at 0 and it reads GDEF at each glyph.
                once.font = &font;
                once.status = &onceStatus;
                // 14 is the offset of the glyph classes in markGdef and has to change with that
                // layout.
                once.glyphClasses = otDecodedClassDef(&font, gdef.table, 14);
                each.status = &eachStatus;
                otPrepareSkipTest(&once);
                otPrepareSkipTest(&each);
                EXPECT_EQ(once.skip.ready != 0, k.once) << k.flag << " " << k.markSets;
                EXPECT_EQ(each.skip.ready, 0);
                EXPECT_EQ(otIsSkipped(&once, glyph), otIsSkipped(&each, glyph))
                    << k.flag << " " << k.set << " " << k.markSets << " " << glyph << " " << before;
                EXPECT_EQ(onceStatus, eachStatus) << k.flag << " " << k.set << " " << glyph << " " << before;
            }
        }
        // The font is a bare local structure, so the cache it gathered during the case is released
        // by hand before it goes out of scope.
        otCoverageCacheDestroy(font.coverageCache);
    }
    glyphBufferDestroy(buffer);
}

TEST(LookupApplication, BadArgumentsReturnTheEnd)
{
    Fixture f("shaping-lookups.ttf");
    Paragraph p(f.font.font, { 'a' });
    FontStatus status = 0;
    OtLookupSelection selection {};
    // The tag kern names neither GSUB nor GPOS. The selection is empty as well, so the error comes
    // from checking the arguments and not from running a lookup.
    EXPECT_EQ(otApplyLookups(fontHeapAllocator(), &status, p.buffer, fontTag("kern"), f.font.font->gsubTable,
                  nullptr, nullptr, &selection, 0, 1, 0, 1, nullptr, nullptr, nullptr),
        1);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadArgument);
}

} // namespace
} // namespace fontengine::test
