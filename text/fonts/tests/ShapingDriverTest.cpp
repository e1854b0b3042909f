// text/fonts/tests/ShapingDriverTest.cpp
#include "text/fonts/ShapingDriver.h"

#include "text/fonts/FallbackIterator.h"
#include "text/fonts/FeatureShaping.h"
#include "text/fonts/FontManager.h"
#include "text/fonts/Locale.h"
#include "text/fonts/tests/ShapingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace fontengine::test {
namespace {

// Set before anything asks fontconfig, which reads its configuration once.
const bool kDriverFontsConfigured = setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1) == 0;

// Glyph order of shaping-lookups.ttf, qualified where used: the lookup tests
// spell the same glyphs unqualified and may share this file's unity batch.
namespace driver_glyph {
// Numbering runs on from A at 2, which puts Fi at 10 and CSmcp at 17. A name added or removed in
// the middle moves every later one off its glyph.
enum LatinGlyph : uint32_t { A = 2, B, C, E, F, I, X, Y, Fi, Xy, Acute, Grave, CCase, CTitl, CC2sc, CSmcp };
}

// Does the character mapping that shapeRuns() would otherwise do, for tests that call the feature
// stage directly. The glyph field holds a character code before and a glyph number after, so it
// may run only once per paragraph.
void mapAll(Paragraph& p, FontInstance* font)
{
    for (int32_t i = 0; i < p.count(); ++i) {
        p.buffer->glyphs[i].glyph = glyphFor(font, p.buffer->glyphs[i].glyph);
        // The kind records that the field now holds a glyph number and no longer a character code.
        glyphBufferSetAttribute(p.buffer, i, kGlyphKind, GlyphKindGlyph);
    }
}

// Runs the feature stage alone over the whole paragraph, under the Latin script and with no
// further features passed in. The paragraph has to go through mapAll() first.
int32_t shape(Paragraph& p)
{
    return shapeWithFeatures(p.buffer, 0, p.count(), 0, fontTag("latn"), nullptr, 0, nullptr, 0);
}

TEST(FeatureShaping, CaseFeaturesNeedTheirCaseClass)
{
    OpenFont f(readFile(fixturePath("shaping-lookups.ttf")));
    struct Case {
        uint32_t caseClass;
        uint32_t glyph;
        int32_t advance; // cpsp adds 7 for upper case and small capitals
    };
    // All cases shape the same letter c, and only the class differs. Classes 1 and 2 take the
    // case-sensitive form and the extra spacing, 500 + 7 = 507; classes 3 and 4 take a small
    // capital glyph and keep 500.
    const Case cases[] = { { 0, driver_glyph::C, 500 }, { 1, driver_glyph::CCase, 507 },
        { 2, driver_glyph::CCase, 507 }, { 3, driver_glyph::CC2sc, 500 }, { 4, driver_glyph::CSmcp, 500 } };
    // Stops the build if the enumeration loses its place: 15 names after A at 2 must end at 17.
    static_assert(driver_glyph::CSmcp == 17);
    for (const Case& c : cases) {
        Paragraph p(f.font, { 'c' });
        mapAll(p, f.font);
        // The class has to be set before shape(), because it decides which case features reach
        // this glyph.
        glyphBufferSetAttribute2(p.buffer, 0, kGlyphCaseClass, c.caseClass);
        shape(p);
        EXPECT_EQ(p.buffer->glyphs[0].glyph, c.glyph) << c.caseClass;
        EXPECT_EQ(p.buffer->glyphs[0].advance, c.advance) << c.caseClass;
    }
}

TEST(FeatureShaping, LigatureBitsOfTheJoinChooseTheLigatureFeatures)
{
    OpenFont f(readFile(fixturePath("shaping-lookups.ttf")));
    struct Case {
        uint32_t ligatures;
        std::vector<int32_t> text;
        std::vector<uint32_t> glyphs;
    };
    // The value is a set of bits. With 1 only the required ligature x-y forms, with 3 the ordinary
    // f-i forms as well, and with 0 even the required one is held back.
    const Case cases[] = {
        { 1, { 'x', 'y' }, { driver_glyph::Xy } }, // the minimum level: required only
        { 1, { 'f', 'i' }, { driver_glyph::F, driver_glyph::I } },
        { 3, { 'f', 'i' }, { driver_glyph::Fi } },
        { 0, { 'x', 'y' }, { driver_glyph::X, driver_glyph::Y } }, // after a non-joiner nothing ligates
        { 0, { 'f', 'i' }, { driver_glyph::F, driver_glyph::I } },
    };
    for (const Case& c : cases) {
        Paragraph p(f.font, c.text);
        mapAll(p, f.font);
        // A join is stored on the later of its two glyphs, so index 1 is the join between the
        // first and the second.
        glyphBufferSetJoin(p.buffer, 1, kJoinLigatures, c.ligatures);
        shape(p);
        EXPECT_EQ(p.glyphs(), c.glyphs) << c.ligatures << " " << char(c.text[0]);
    }
}

TEST(FeatureShaping, ANonJoinerInTheTextBlocksTheLigatureAcrossIt)
{
    OpenFont f(readFile(fixturePath("shaping-lookups.ttf")));
    struct Case {
        int32_t joiner;
        std::vector<uint32_t> glyphs;
    };
    // The joiner disappears from the result either way. The non-joiner leaves f and i apart, while
    // the joiner lets them ligate, so three characters end as two glyphs or as one.
    for (const Case& c :
        { Case { 0x200C, { driver_glyph::F, driver_glyph::I } }, Case { 0x200D, { driver_glyph::Fi } } }) {
        Paragraph p(f.font, { 'f', c.joiner, 'i' });
        // No break before the joiner, so it merges into the f.
        glyphBufferSetJoin(p.buffer, 1, kJoinBreak, JoinBreakNone);
        shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
        EXPECT_EQ(p.glyphs(), c.glyphs) << std::hex << c.joiner;
    }
}

TEST(FeatureShaping, KernTableOnlyWhereGposHasNoKerning)
{
    struct Case {
        const char* font;
        int32_t advance; // of a before b
    };
    // kern table a-b -100; GPOS kern a-b -50 in the first font only.
    for (const Case& c : { Case { "shaping-lookups.ttf", 450 }, Case { "shaping-kern.ttf", 400 } }) {
        OpenFont f(readFile(fixturePath(c.font)));
        // The acute is there to show that a font kerned from its kern table still gets its marks
        // placed by GPOS.
        Paragraph p(f.font, { 'a', 'b', 0x301 });
        mapAll(p, f.font);
        // Starts at 1 because the join at index i lies before glyph i, and the first glyph has
        // none to its left.
        for (int32_t i = 1; i < p.count(); ++i)
            glyphBufferSetJoin(p.buffer, i, kJoinKerning, 1);
        shape(p);
        EXPECT_EQ(p.buffer->glyphs[0].advance, c.advance) << c.font;
        // mark and mkmk still apply: the acute sits on the b.
        EXPECT_EQ(p.buffer->glyphs[2].extra->yOffset, 100) << c.font;
    }
}

TEST(FeatureShaping, APairAcrossAJoinWithoutKerningIsRefused)
{
    OpenFont f(readFile(fixturePath("shaping-lookups.ttf")));
    Paragraph p(f.font, { 'a', 'b', 'c' });
    mapAll(p, f.font);
    // The pairs a-b and b-c share the glyph b, so the permission has to be read per join: 500 - 50
    // = 450 for a, while b keeps 500 and would otherwise be 470.
    glyphBufferSetJoin(p.buffer, 1, kJoinKerning, 1);
    glyphBufferSetJoin(p.buffer, 2, kJoinKerning, 0);
    shape(p);
    // a-b kerns (-50), b-c does not (it would be -30).
    EXPECT_EQ(p.advances(), (std::vector<int32_t> { 450, 500, 500 }));
}

TEST(FeatureShaping, MissingScriptFallsBackToDefault)
{
    OpenFont f(readFile(fixturePath("shaping-lookups.ttf")));
    Paragraph p(f.font, { 'f', 'i' });
    mapAll(p, f.font);
    // The font has no Cyrillic script entry, so the ligature can only come from the default
    // script's features. No join is set here, which means that a paragraph allows ordinary
    // ligatures from the start.
    shapeWithFeatures(p.buffer, 0, p.count(), 0, fontTag("cyrl"), nullptr, 0, nullptr, 0);
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { driver_glyph::Fi }));
}

TEST(ShapingDriver, SpecialSpacesTheFontLacks)
{
    OpenFont f(readFile(fixturePath("shaping-driver.ttf")));
    // The size is 24576, large enough to make rounding visible: U+2009 gets 24576 / 8 = 3072, and
    // U+2007 gets 556 * 24576 / 1000 = 13664.256, rounded to 13664.
    const int32_t size = 12 * 2048;
    struct Case {
        int32_t character;
        int32_t width;
    };
    // U+2009 is an eighth of the size; U+2007 as wide as the digit zero.
    const Case cases[] = { { 0x2009, size / 8 }, { 0x2007, (556 * size + 500) / 1000 },
        { 0x00A0, (250 * size + 500) / 1000 } };
    for (const Case& c : cases) {
        Paragraph p(f.font, { c.character });
        // The size must be set before shaping, since these widths are computed from it.
        p.buffer->glyphs[0].fontSize = size;
        shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
        ASSERT_EQ(p.count(), 1);
        // The record borrows the ordinary space's glyph, so the special kind and the stored
        // advance are what tell it from a real space.
        EXPECT_EQ(glyphBufferAttribute(p.buffer, 0, kGlyphKind), GlyphKindSynthesizedSpace) << c.character;
        EXPECT_EQ(p.buffer->glyphs[0].glyph, glyphFor(f.font, ' '));
        EXPECT_EQ(p.buffer->glyphs[0].advance, c.width) << c.character;
        EXPECT_EQ(p.buffer->glyphs[0].extentAfter, c.width) << c.character;
    }
}

TEST(ShapingDriver, DecomposedTextMapsToThePrecomposedGlyph)
{
    OpenFont f(readFile(fixturePath("shaping-driver.ttf")));
    Paragraph p(f.font, { 'e', 0x301 });
    // The return value is the number of records after shaping. Two characters become one record,
    // and the buffer's own count has to agree.
    EXPECT_EQ(shapeRuns(p.buffer, 0, p.count(), nullptr, 0), 1);
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(p.buffer->glyphs[0].glyph, glyphFor(f.font, 0xE9));
    EXPECT_EQ(p.buffer->glyphs[0].advance, 560);
}

TEST(ShapingDriver, FullWidthGlyphsAreSqueezedByTheirClass)
{
    OpenFont f(readFile(fixturePath("shaping-driver.ttf")));
    struct Case {
        uint32_t squeeze;
        int32_t advance, xOffset, before, after;
    };
    // In every row the extent before equals the x offset and the extent after is the advance less
    // that offset: class 1 gives 500 + 250 = 750. Class 0 takes all 500 units from the front,
    // class 1 takes 250 from each side, class 2 takes them from the back, and class 3 leaves the
    // full width.
    const Case cases[] = {
        { 0, 500, -500, -500, 1000 },
        { 1, 500, -250, -250, 750 },
        { 2, 500, 0, 0, 500 },
        { 3, 1000, 0, 0, 1000 },
    };
    for (const Case& c : cases) {
        Paragraph p(f.font, { 0xFF01 });
        // The class is an input to shaping and has to be in place before shapeRuns() computes the
        // advance.
        glyphBufferSetAttribute2(p.buffer, 0, kGlyphSqueeze, c.squeeze);
        shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
        const GlyphRecord& r = p.buffer->glyphs[0];
        EXPECT_EQ(r.advance, c.advance) << c.squeeze;
        EXPECT_EQ(r.extra->xOffset, c.xOffset) << c.squeeze;
        EXPECT_EQ(r.extra->extentBefore, c.before) << c.squeeze;
        EXPECT_EQ(r.extentAfter, c.after) << c.squeeze;
    }
}

TEST(ShapingDriver, LineEndsBecomeSpacesAndOddLevelsMirror)
{
    OpenFont f(readFile(fixturePath("shaping-driver.ttf")));
    Paragraph p(f.font, { 'e', 0x0D, 0x0A }, 0, false);
    // Puts an atom boundary at the carriage return, so it doesn't belong to the atom of the letter
    // before it.
    p.buffer->charMap[1].low |= kMapAtomBoundary;
    defaultPrepare(p.buffer, 0, p.count());
    EXPECT_EQ(p.buffer->glyphs[1].glyph, 0x20u);
    EXPECT_EQ(p.buffer->glyphs[2].glyph, 0x20u);
    // A carriage return and line feed take the room of one space together: both become spaces, but
    // the second has its advance suppressed.
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 1, kGlyphZeroAdvance), 0u);
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 2, kGlyphZeroAdvance), 1u);

    Paragraph odd(f.font, { '(' }, 0, false);
    // An odd level means right-to-left text, where an opening parenthesis has to be drawn as its
    // mirror image. The swap is made on the character code, before any glyph is looked up.
    glyphBufferSetAttribute(odd.buffer, 0, kGlyphLevel, 1);
    defaultPrepare(odd.buffer, 0, 1);
    EXPECT_EQ(odd.buffer->glyphs[0].glyph, uint32_t(')'));
}

// The text engine's font context as the registry sees it: fonts opened by
// name through the font manager.
struct ManagerOwner {
    // Has to stay the first member: open() receives a pointer to this base and casts it back to
    // the whole object.
    FallbackOwner base { open };
    FontStatus status = 0;
    // Declared after status because its initialiser writes there, and members are initialised in
    // the order of declaration.
    FontManager* manager = fontManagerCreate(fontHeapAllocator(), &status);
    ~ManagerOwner() { fontManagerDestroy(manager); }
    // The callback through which the registry opens a font when it needs one. Only the owner and
    // the name are used; a failure shows in the returned pointer alone, as the status is local and
    // dropped.
    static FontInstance* open(
        FallbackOwner* owner, FontAllocator*, uint32_t*, const PlatformFontName* name, void*)
    {
        FontStatus s = 0;
        return fontManagerOpen(&s, reinterpret_cast<ManagerOwner*>(owner)->manager, name);
    }
};

// Keeps a name's characters together with the record that points at them. The record holds a bare
// pointer into text, so the object has to outlive every use of the record and stay where it is.
struct FontName {
    std::u16string text;
    PlatformFontName record;
    // Text is declared, and so built, before the record that takes its address. Each ASCII
    // character widens to one UTF-16 unit.
    explicit FontName(const char* ascii)
        : text(ascii, ascii + std::strlen(ascii))
        , record { text.data(), uint32_t(text.size()), 0, 0 }
    {
    }
};

TEST(ShapingDriver, MissingCharactersComeFromTheMostSpecificFallback)
{
    // Without the test's own font configuration the fallback names below could not be relied on to
    // resolve, so the test stops here if the variable was not set.
    ASSERT_TRUE(kDriverFontsConfigured);
    OpenFont primary(readFile(fixturePath("shaping-driver.ttf")));
    const FontName greek("FixtureFallbackGreek-Regular");
    const FontName root("FixtureFallbackRoot-Regular");
    const FontName block("FixtureFallbackBlock-Regular");
    const LocaleRecord* rootLocale = localeFind("", 0);
    struct Case {
        const char* locale;
        bool scripts; // register the script-class fonts
        uint32_t glyph; // alpha's glyph in the font that should serve
    };
    // Alpha has a different glyph number in each of the three fonts, so the number alone tells
    // which font served it.
    const Case cases[] = {
        { "el", true, 2 }, // the Greek locale's own font
        { "en", true, 3 }, // no English record: the root's
        { "el", false, 4 }, // no script fonts: the block group's
    };
    for (const Case& c : cases) {
        ManagerOwner owner;
        FontStatus status = 0;
        FallbackRegistry* registry = fallbackCreate(fontHeapAllocator(), &status, &owner.base);
        ASSERT_TRUE(registry);
        // The script's number as the buffer classifies it. It is compared with alpha's own script
        // before shaping, so a renumbering fails there and not as a puzzling fallback result.
        const uint32_t greekScript = 20;
        if (c.scripts) {
            // The root's font is registered before the Greek one, yet the Greek locale must get
            // its own: the closer locale wins, not the earlier entry.
            fallbackAddForScript(registry, greekScript, rootLocale, &root.record);
            fallbackAddForScript(registry, greekScript, localeFind("el", 2), &greek.record);
        }
        // Registered in every case, although the first two expect another font. That shows a
        // script entry is preferred to a block group entry.
        fallbackAddForBlockGroup(registry, fallbackBlockGroup(0x3B1), rootLocale, &block.record);
        Paragraph p(primary.font, { 0x3B1 });
        // Shaping reads the text's locale from the record's payload, so it is set before the call.
        // The cast is needed only because the field is not const.
        p.buffer->glyphs[0].payload
            = const_cast<LocaleRecord*>(localeFind(c.locale, int32_t(std::strlen(c.locale))));
        ASSERT_EQ(glyphBufferAttribute2(p.buffer, 0, kGlyphScript), greekScript);
        shapeRuns(p.buffer, 0, p.count(), registry, 0);
        EXPECT_EQ(p.buffer->glyphs[0].glyph, c.glyph) << c.locale << c.scripts;
        EXPECT_NE(p.buffer->glyphs[0].font, primary.font);
        EXPECT_EQ(glyphBufferAttribute(p.buffer, 0, kGlyphFromFallback), 1u);
        // The registry goes first; the owner, whose manager opened the fonts, is destroyed when
        // the loop body ends.
        fallbackDestroy(registry);
    }
}

TEST(ShapingDriver, AnAtomNoFontMapsKeepsThePrimaryMissingGlyph)
{
    OpenFont primary(readFile(fixturePath("shaping-driver.ttf")));
    Paragraph p(primary.font, { 0x3B1 });
    // With no registry there is nowhere to fall back to. The record still ends as an ordinary
    // glyph, number 0, in the primary font, so whatever reads it later finds a valid font and
    // kind.
    shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
    EXPECT_EQ(p.buffer->glyphs[0].glyph, 0u);
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 0, kGlyphKind), GlyphKindGlyph);
    EXPECT_EQ(p.buffer->glyphs[0].font, primary.font);
}

} // namespace
} // namespace fontengine::test

namespace fontengine::test {
namespace {

TEST(TextTransforms, TypographicCaseMapsAndClassesCharacters)
{
    struct Case {
        uint32_t transform;
        std::vector<int32_t> text;
        std::vector<uint32_t> result;
        std::vector<uint32_t> classes;
    };
    // Transform 1 turns two characters into three, and both letters made from U+00DF carry the
    // class. Transform 3 marks only the a it raised with class 3; the B was a capital already and
    // keeps 0.
    const Case cases[] = {
        { 1, { 0xDF, 'a' }, { 'S', 'S', 'A' }, { 2, 2, 2 } }, // one to many expands the record
        { 2, { 'A', 'b' }, { 'a', 'b' }, { 0, 0 } },
        { 3, { 'a', 'B', '1' }, { 'A', 'B', '1' }, { 3, 0, 0 } }, // small capitals only where it changed
    };
    for (const Case& c : cases) {
        Paragraph p(nullptr, c.text);
        // The count passed in is the one before the change, and the return value is the one after
        // it. The loop below asks for the count again, so it also covers the added records.
        EXPECT_EQ(applyTypographicCase(p.buffer, 0, p.count(), c.transform), int32_t(c.result.size()));
        EXPECT_EQ(p.glyphs(), c.result) << c.transform;
        std::vector<uint32_t> classes;
        for (int32_t i = 0; i < p.count(); ++i)
            classes.push_back(glyphBufferAttribute2(p.buffer, i, kGlyphCaseClass));
        EXPECT_EQ(classes, c.classes) << c.transform;
    }
}

TEST(TextTransforms, AutomaticRotationFollowsTheEastAsianWidth)
{
    Paragraph p(nullptr, { 0x3042, 'a', 0xFF21 });
    // The value 4 marks a rotation still to be decided. Resolving it replaces it in each record:
    // the two wide characters get 0 and the narrow letter gets 1.
    for (int32_t i = 0; i < p.count(); ++i)
        glyphBufferSetAttribute(p.buffer, i, kGlyphRotation, 4);
    resolveAutoRotation(p.buffer, 0, p.count(), 0, 1);
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 0, kGlyphRotation), 0u);
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 1, kGlyphRotation), 1u);
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 2, kGlyphRotation), 0u);
}

TEST(TextTransforms, BaselineOffsetsOfGlyphsAndGraphics)
{
    OpenFont f(readFile(fixturePath("shaping-driver.ttf")));
    // The six positions all differ, so reading the wrong baseline's entry changes the result.
    // Baseline 3 picks the 40.
    const int32_t positions[6] = { 10, 20, 30, 40, 50, 60 };
    Paragraph p(f.font, { 'e' });
    glyphBufferSetExtra(p.buffer, 0, &GlyphExtra::dominantBaseline, uint8_t(3));
    glyphBufferSetExtra(p.buffer, 0, &GlyphExtra::alignmentBaseline, uint8_t(3));
    glyphBufferSetExtra(p.buffer, 0, &GlyphExtra::baselineShift, 5);
    applyBaselineOffsets(p.buffer, 0, 1, positions);
    FontStatus status = 0;
    // Shift plus the dominant baseline's position less the font's roman baseline.
    EXPECT_EQ(p.buffer->glyphs[0].extra->baselineOffset, 5 + 40 - fontGetBaseline(&status, f.font, 3, 0));
}

} // namespace
} // namespace fontengine::test

namespace fontengine::test {
namespace {

// At namespace scope so that the release callback can count without capturing anything.
int gReleased = 0;

TEST(ShapingDriver, DestroyingTheRegistryReleasesEveryName)
{
    FontStatus status = 0;
    // No owner is given, which is enough here because nothing is shaped and so no font has to be
    // opened.
    FallbackRegistry* registry = fallbackCreate(fontHeapAllocator(), &status, nullptr);
    const FontName a("A"), b("B");
    fallbackAddForScript(registry, 20, localeFind("el", 2), &a.record);
    fallbackAddForBlockGroup(registry, 3, localeFind("", 0), &b.record);
    // The name a is registered a second time, now for a block group. The release runs once per
    // registration and not once per distinct name, which makes the expected count 3.
    fallbackAddForBlockGroup(registry, 3, localeFind("", 0), &a.record);
    // Cleared right before the destruction, so only releases made by it are counted.
    gReleased = 0;
    fallbackDestroy(registry, [](const PlatformFontName*) { ++gReleased; });
    EXPECT_EQ(gReleased, 3);
}

} // namespace
} // namespace fontengine::test

namespace fontengine::test {
namespace {

// Everything shaping leaves in a paragraph, folded into one number: every
// record's glyph, attribute words and advance, every map entry (sentinel
// included), the positions and ligature components of the extra records
// and their component maps.
uint64_t shapedDigest(const GlyphBuffer* b)
{
    uint64_t h = 14695981039346656037ull;
    // Feeds a value in as eight bytes, lowest first. The bytes are taken by shifting, so the
    // digest doesn't depend on the machine's byte order.
    auto mix = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= v >> (8 * i) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    mix(uint64_t(b->count));
    for (int32_t i = 0; i < b->count; ++i) {
        const GlyphRecord& r = b->glyphs[i];
        mix(r.glyph);
        mix(uint64_t(r.attributes) << 32 | r.attributes2);
        // The casts to 32 bits matter for negative values: an extentAfter of -1 would otherwise
        // widen to 64 one bits and wipe out the advance in the upper half.
        mix(uint64_t(uint32_t(r.advance)) << 32 | uint32_t(r.extentAfter));
        // Read without a null check, so every record handed in must have its extra part.
        const GlyphExtra* e = r.extra;
        mix(uint64_t(uint32_t(e->xOffset)) << 32 | uint32_t(e->yOffset));
        mix(uint64_t(uint32_t(e->yAdvance)) << 32 | uint32_t(e->extentBefore));
        mix(uint64_t(e->ligatureComponent) << 16 | e->ligatureComponentCount);
        // Only ligatures with a component map add these words. The first word counts the entries,
        // and the map has two words for each plus two more: a count of 2 gives 6 words.
        if (const LigatureComponentMap* m = e->componentMap)
            for (int32_t w = 0; w < 2 * m->words[0] + 2; ++w)
                mix(uint32_t(m->words[w]));
    }
    // The map has one entry more than there are glyphs, hence the <= in the condition.
    for (int32_t i = 0; i <= b->count; ++i)
        mix(uint64_t(b->charMap[i].low) << 32 | b->charMap[i].high);
    return h;
}

// Long paragraphs where most lookups ligate or delete many times: the
// shaped records must be those the engine gave when every ligature moved
// the rest of the paragraph (the digests were taken from that engine).
TEST(ShapingDriver, ParagraphsOfManyLigaturesShapeAsBefore)
{
    struct Case {
        const char* name;
        std::string font;
        std::u16string sentence;
        uint64_t digest;
    };
    // A digest covers glyph numbers and advances, so it holds for one particular font file.
    // Another release of the same font can change it with the shaper untouched.
    const Case cases[] = {
        { "Latin ligatures", kDejaVuSans, u"affine office traffic, fluffy waffles; ffi ffl fi fl. ",
            0xb8090fcdc561f1bcull },
        { "Latin marks", kDejaVuSans, u"Cre\u0301me bru\u0302le\u0301e, na\u0131\u0308ve n\u0303 fi ",
            0x244befc4bd743e55ull },
        { "Arabic lam-alef", notoPath("NotoSansArabic-Regular.ttf"),
            u"\u0644\u0627 \u0644\u0623 \u0644\u0622 \u0644\u0625 \u0627\u0644\u0644\u0651\u064e\u0647\u0650 "
            u"\u0645\u064f\u062d\u064e\u0645\u0651\u064e\u062f\u064c ",
            0xc649dd52ce1c540cull },
        { "Devanagari conjuncts", notoPath("NotoSansDevanagari-Regular.ttf"),
            u"\u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f \u0930\u093e\u0937\u094d\u091f\u094d\u0930 "
            u"\u0915\u094d\u200d\u0937 \u0915\u094d\u200c\u0937 \u0927\u0930\u094d\u092e ",
            0x639dfdecbf3af019ull },
        { "fixture lookups", fixturePath("shaping-lookups.ttf"), u"fixy xy fi \u0301fi f\u0301i x\u0300y ",
            0x84f7f148ef327cf5ull },
        { "Latin kerning", kDejaVuSans,
            u"The quick brown fox jumps over the lazy dog; affine office traffic, WAVE AVATAR. ",
            0x5d56776d1363b875ull },
        { "Arabic words", notoPath("NotoSansArabic-Regular.ttf"),
            u"\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062d\u0645\u0646 "
            u"\u0627\u0644\u0631\u062d\u064a\u0645 \u0643\u062a\u0628\u064e "
            u"\u0627\u0644\u0648\u064e\u0644\u064e\u062f\u064f "
            u"\u0644\u0627 \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645. ",
            0xe0e36b827041fcfdull },
    };
    for (const Case& c : cases) {
        OpenFont font(readFile(c.font));
        ASSERT_TRUE(font.font) << c.font;
        std::u16string text;
        // Whole sentences are added until at least 3000 UTF-16 units are reached, so the text
        // never stops inside a cluster.
        while (text.size() < 3000)
            text += c.sentence;
        Paragraph p(font.font, codesOf(text));
        shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
        // Checked before the digest, since a buffer with an error would only give a mismatch that
        // says nothing about its cause.
        ASSERT_EQ(glyphBufferError(p.buffer), 0u) << c.name;
        // Guards the sample itself: fewer records than characters means that something was ligated
        // or deleted, which is what the case is meant to exercise.
        EXPECT_LT(p.count(), int32_t(codesOf(text).size())) << c.name << ": nothing ligated";
        // On a mismatch the digest actually computed is printed in hexadecimal, next to the name
        // of the case.
        EXPECT_EQ(shapedDigest(p.buffer), c.digest) << c.name << std::hex << " 0x" << shapedDigest(p.buffer);
    }
}

} // namespace
} // namespace fontengine::test
