// text/fonts/tests/ScriptShapersTest.cpp
#include "text/fonts/ScriptShapers.h"

#include "text/fonts/ShapingDriver.h"
#include "text/fonts/tests/ShapingTestSupport.h"

#include <gtest/gtest.h>

namespace fontengine::test {
namespace {

std::vector<uint32_t> shapeClasses(const Paragraph& p)
{
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < p.count(); ++i)
        out.push_back(glyphBufferAttribute2(p.buffer, i, kGlyphShapeClass));
    return out;
}

// In a paragraph made without a font the glyph field still holds character codes, so the prepare
// steps can be checked as code sequences.
std::vector<uint32_t> codes(const Paragraph& p)
{
    return p.glyphs();
}

// Calls arabicPrepare() directly and without a font, so only the choice of form is tested and no
// font's substitutions.
TEST(ArabicShaper, JoiningFormsFollowTheJoiningTypes)
{
    constexpr int32_t beh = 0x628, alef = 0x627, fatha = 0x64E, tatweel = 0x640;
    struct Case {
        std::vector<int32_t> text;
        std::vector<uint32_t> forms; // 0 isolated, 1 initial, 2 medial, 3 final, 4 transparent
    };
    // A letter's form depends on both neighbours. In beh, alef, beh the alef joins to the first
    // beh and becomes final (3), but offers no join to what follows, so the last beh is isolated
    // (0). Latin letters and digits break the join on both sides.
    const Case cases[] = {
        { { beh }, { 0 } },
        { { beh, beh }, { 1, 3 } },
        { { beh, beh, beh }, { 1, 2, 3 } },
        { { beh, alef, beh }, { 1, 3, 0 } }, // alef joins only backwards
        { { beh, fatha, beh }, { 1, 4, 3 } }, // the mark is transparent
        { { beh, tatweel, beh }, { 1, 2, 3 } },
        { { beh, 'a', beh }, { 0, 0, 0 } },
        { { beh, '1', beh }, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        Paragraph p(nullptr, c.text, 1);
        arabicPrepare(p.buffer, 0, p.count());
        // The second character tells the cases apart in a failure message; for a text of one
        // character, 1 % 1 is 0 and the first is printed instead.
        EXPECT_EQ(shapeClasses(p), c.forms) << c.text.size() << " " << std::hex << c.text[1 % c.text.size()];
    }
}

TEST(ArabicShaper, AJoinerGivesTheLetterItsInitialFormAndMarksStayAdvanceFree)
{
    constexpr int32_t beh = 0x628, fatha = 0x64E;
    // No letter follows the beh, yet the zero width joiner counts as a joining neighbour: the
    // expected form is 1, where a beh alone gets 0.
    Paragraph p(nullptr, { beh, 0x200D }, 1);
    arabicPrepare(p.buffer, 0, p.count());
    EXPECT_EQ(glyphBufferAttribute2(p.buffer, 0, kGlyphShapeClass), 1u);
    Paragraph marks(nullptr, { beh, fatha }, 1);
    arabicPrepare(marks.buffer, 0, marks.count());
    EXPECT_EQ(glyphBufferAttribute(marks.buffer, 1, kGlyphZeroAdvance), 1u);
    EXPECT_EQ(glyphBufferAttribute(marks.buffer, 0, kGlyphZeroAdvance), 0u);
}

// The glyph order of shaping-indic.ttf (make_shaping_fixtures.py).
enum IndicGlyph : uint32_t {
    // Glyph 0 is the missing glyph, so the names start at 1 and count up to RaBelow at 17. Adding
    // a name in the middle shifts all later ones away from the font's order.
    Ka = 1,
    Ssa,
    Ra,
    Virama,
    IMatra,
    AaMatra,
    KaHalf,
    Reph,
    Kssa,
    DottedCircle,
    BKa,
    BRa,
    BVirama,
    BAa,
    BE,
    BReph,
    RaBelow,
};

// Runs the whole of shapeRuns(), so the expected values are glyph numbers of the fixture font and
// cover mapping, reordering and substitution together.
TEST(IndicShaper, SyllablesAreReorderedAndTheirFormsChosen)
{
    OpenFont f(readFile(fixturePath("shaping-indic.ttf")));
    ASSERT_TRUE(f.font);
    constexpr int32_t ka = 0x915, ssa = 0x937, ra = 0x930, virama = 0x94D, i = 0x93F, aa = 0x93E;
    constexpr int32_t bka = 0x995, bra = 0x9B0, bvirama = 0x9CD, baa = 0x9BE, bo = 0x9CB;
    constexpr int32_t zwj = 0x200D, zwnj = 0x200C;
    struct Case {
        const char* what;
        std::vector<int32_t> text;
        std::vector<uint32_t> glyphs;
    };
    // Joiners steer the result but leave no glyph: ka, virama, non-joiner, ssa are four characters
    // and three glyphs. A leading ra and virama merge into one reph that moves behind the base,
    // past the AA sign in Devanagari and before it in Bengali. The Bengali O sign becomes two
    // glyphs that enclose the consonant.
    const Case cases[] = {
        { "pre-base sign", { ka, i }, { IMatra, Ka } },
        { "conjunct", { ka, virama, ssa }, { Kssa } },
        { "non-joiner keeps the virama", { ka, virama, zwnj, ssa }, { Ka, Virama, Ssa } },
        { "joiner: half form, no conjunct", { ka, virama, zwj, ssa }, { KaHalf, Ssa } },
        { "sign before the half form", { ka, virama, zwj, ssa, i }, { IMatra, KaHalf, Ssa } },
        { "Devanagari reph after AA", { ra, virama, ka, aa }, { Ka, AaMatra, Reph } },
        { "Bengali reph before AA", { bra, bvirama, bka, baa }, { BKa, BReph, BAa } },
        { "Bengali O splits, E first", { bka, bo }, { BE, BKa, BAa } },
        { "final virama stays", { ka, virama }, { Ka, Virama } },
        { "sign on a dotted circle", { 0x25CC, i }, { IMatra, DottedCircle } },
    };
    for (const Case& c : cases) {
        Paragraph p(f.font, c.text);
        shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
        EXPECT_EQ(p.glyphs(), c.glyphs) << c.what;
        // The glyphs could match even though the buffer had recorded an error, so the error is
        // checked on its own.
        EXPECT_EQ(p.buffer->error, 0u) << c.what;
    }
}

TEST(IndicShaper, AFontWithOnlyTheOldTagGetsItsPairsSwapped)
{
    OpenFont f(readFile(fixturePath("shaping-indic-old.ttf")));
    ASSERT_TRUE(f.font);
    // The text has ka, virama, ra. With the last two swapped to ra, virama the font's rule matches
    // and turns them into one below-base glyph, which leaves two glyphs out of three characters.
    Paragraph p(f.font, { 0x915, 0x94D, 0x930 });
    shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { Ka, RaBelow }));
}

TEST(IndicShaper, AFontWithoutGsubKeepsLogicalOrder)
{
    OpenFont f(readFile(fixturePath("shaping-indic-nogsub.ttf")));
    ASSERT_TRUE(f.font);
    // Both reorderings would apply to this text, the reph's and the pre-base sign's. Without
    // substitution tables neither happens, and the glyphs stay in the order of the characters.
    Paragraph p(f.font, { 0x930, 0x94D, 0x915, 0x93F });
    shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
    EXPECT_EQ(p.glyphs(), (std::vector<uint32_t> { Ra, Virama, Ka, IMatra }));
}

TEST(ThaiShaper, SaraAmSplitsAndItsNikhahitGoesBeforeTheToneMark)
{
    struct Case {
        std::vector<int32_t> text;
        std::vector<uint32_t> result;
    };
    // U+0E33 splits into U+0E4D and U+0E32, and the first part moves in front of a tone mark, so
    // three codes become four. The Lao case is the same sequence with every code 0x80 higher.
    const Case cases[] = {
        { { 0xE01, 0xE48, 0xE33 }, { 0xE01, 0xE4D, 0xE48, 0xE32 } },
        { { 0xE01, 0xE33 }, { 0xE01, 0xE4D, 0xE32 } },
        { { 0xE81, 0xEC8, 0xEB3 }, { 0xE81, 0xECD, 0xEC8, 0xEB2 } }, // Lao
    };
    for (const Case& c : cases) {
        Paragraph p(nullptr, c.text);
        thaiPrepare(p.buffer, 0, p.count());
        EXPECT_EQ(codes(p), c.result) << std::hex << c.text[0];
    }
}

TEST(ThaiShaper, FontsWithoutGsubTakeTheirPrivateUseVariants)
{
    OpenFont f(readFile(fixturePath("shaping-thai.ttf")));
    ASSERT_TRUE(f.font);
    struct Case {
        std::vector<int32_t> text;
        std::vector<uint32_t> glyphs;
    };
    FontInstance* font = f.font;
    // Expected glyphs are looked up in the same font, so the cases name the private-use characters
    // and don't depend on the fixture's glyph order.
    const Case cases[] = {
        { { 0xE1B, 0xE34 }, { glyphFor(font, 0xE1B), glyphFor(font, 0xF701) } }, // left-shifted SARA I
        { { 0xE0D, 0xE38 }, { glyphFor(font, 0xF70F), glyphFor(font, 0xE38) } }, // YO YING without descender
        { { 0xE01, 0xE48 }, { glyphFor(font, 0xE01), glyphFor(font, 0xF70A) } }, // lowered MAI EK
        // A variant the font lacks: the glyph that stood there stays.
        { { 0xE1B, 0xE48 }, { glyphFor(font, 0xE1B), glyphFor(font, 0xE48) } },
    };
    for (const Case& c : cases) {
        Paragraph p(font, c.text);
        shapeRuns(p.buffer, 0, p.count(), nullptr, 0);
        EXPECT_EQ(p.glyphs(), c.glyphs) << std::hex << c.text[0] << " " << c.text[1];
    }
}

TEST(TibetanShaper, StacksAreOrderedAndCompoundSignsSplit)
{
    struct Case {
        std::vector<int32_t> text;
        std::vector<uint32_t> result;
    };
    // In the first case the vowel sign U+0F74 stands before the subjoined letter U+0F90 and has to
    // move behind it. U+0F77 splits into three codes and U+0F73 into two, so the buffer grows
    // during the call.
    const Case cases[] = {
        { { 0xF40, 0xF74, 0xF90 }, { 0xF40, 0xF90, 0xF74 } },
        { { 0xF40, 0xF77 }, { 0xF40, 0xFB2, 0xF71, 0xF80 } },
        { { 0xF40, 0xF73 }, { 0xF40, 0xF71, 0xF72 } },
    };
    for (const Case& c : cases) {
        Paragraph p(nullptr, c.text);
        tibetanPrepare(p.buffer, 0, p.count());
        // Every case starts with the same letter, so the second character is the one that
        // identifies it.
        EXPECT_EQ(codes(p), c.result) << std::hex << c.text[1];
    }
}

} // namespace
} // namespace fontengine::test
