// text/fonts/tests/BreakPolicyTest.cpp
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/Locale.h"
#include "text/fonts/TextBoundaries.h"
#include "text/fonts/UnicodeData.h"
#include "text/fonts/WidthAccumulator.h"
#include "text/fonts/tests/TextLayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fontengine {
namespace {

using test::bufferOf;
using test::TestAllocator;

// The tag must be non-null and end in a zero byte, since its length is measured here and handed to
// the lookup.
const LocaleRecord* locale(const char* tag)
{
    return localeFind(tag, int32_t(std::strlen(tag)));
}

// A policy with its allocator; option 1 answers as asked.
struct PolicyFixture {
    // Keep this the first member: the option callback turns the allocator's address back into the
    // fixture's, which works only while heap.base lies at the very start of the fixture.
    TestAllocator heap;
    bool option = false;
    BreakPolicy* policy = nullptr;

    PolicyFixture(bool eastAsian, const char* tag, bool optionOn = false)
        : option(optionOn)
    {
        // The hook gets only the allocator pointer, so it reaches the option flag through the
        // fixture that begins at that same address. It is installed before the policy is created,
        // so a query made during creation is answered too. Queries for a number other than 1 get
        // 0.
        heap.base.queryOption = [](FontAllocator* a, int32_t n) -> int32_t {
            return n == 1 && reinterpret_cast<PolicyFixture*>(a)->option ? 1 : 0;
        };
        FontStatus status = 0;
        policy = eastAsian ? eaPolicyCreate(heap.get(), &status, locale(tag))
                           : spacePolicyCreate(heap.get(), &status, locale(tag));
    }
    ~PolicyFixture()
    {
        // The policy goes first, then the live count must be back at zero. Whatever else a test
        // makes on this heap has to be freed earlier, which is why buffers and accumulators are
        // destroyed in the test body or by objects declared after the fixture.
        policyDestroy(policy);
        EXPECT_EQ(heap.live, 0);
    }
};

// Both lists run parallel to the buffer's records. They are copies, so they stay usable after the
// buffer is destroyed.
struct Classified {
    std::vector<uint32_t> classes;
    std::vector<uint32_t> breaks; // the join before each record
};

// The classes the policy gives a text (atoms marked first), and the break
// opportunities the analysis then finds.
Classified classify(BreakPolicy* policy, const std::vector<int32_t>& codes, uint32_t rotation = 0)
{
    // The buffer comes from the policy's own allocator, so one left undestroyed would show up in
    // the fixture's live count.
    GlyphBuffer* b = bufferOf(policy->allocator, codes);
    // The rotation has to be set before the analysis, because the class may depend on it: under
    // the East Asian policy U+FF1A is class 18 with rotation 0 and class 30 with rotation 1.
    for (int32_t k = 0; k < b->count; ++k)
        glyphBufferSetAttribute(b, k, kGlyphRotation, rotation);
    // Atoms come before the analysis, which classes a whole atom at a time: a space with a
    // combining mark after it must not be taken for a lone space.
    markAtoms(b, 0, b->count);
    analyzeLineBreaks(b, 0, b->count, policy);
    Classified out;
    for (int32_t k = 0; k < b->count; ++k) {
        out.classes.push_back(glyphBufferAttribute(b, k, kGlyphBreakClass));
        out.breaks.push_back(glyphBufferJoin(b, k, kJoinBreak));
    }
    glyphBufferDestroy(b);
    return out;
}

TEST(SpacePolicy, FrenchSpacesAreFixedAndKeepTheirNeighbour)
{
    struct Case {
        const char* locale;
        std::vector<int32_t> text;
        int32_t space; // index of the space
        uint32_t klass;
        bool bound; // the record after the space may not start a line
    };
    // The French space is classed by what touches it: 7 before ! and ;, 6 before a colon or a
    // closing guillemet and after an opening one, and 5, the ordinary word space, otherwise. The
    // English rows show that these classes depend on the language.
    const Case cases[] = {
        { "fr", { 'a', ' ', '!' }, 1, 7, true },
        { "fr", { 'a', ' ', ';' }, 1, 7, true },
        { "fr", { 'a', ' ', ':' }, 1, 6, true },
        { "fr", { 'a', ' ', 0xBB }, 1, 6, true },
        { "fr", { 0xAB, ' ', 'a' }, 1, 6, true },
        { "fr", { 'a', ' ', 'b' }, 1, 5, false },
        { "en", { 'a', ' ', '!' }, 1, 5, true }, // no break before ! in any language
        { "en", { 0xAB, ' ', 'a' }, 1, 5, false },
        // At the edges of the classified range nothing is looked at.
        { "fr", { ' ', '!' }, 0, 7, true },
        { "fr", { 0xAB, ' ' }, 1, 6, false },
        { "fr", { 'a', ' ' }, 1, 5, false },
    };
    for (const Case& c : cases) {
        // The locale is given only at creation, so each case needs a policy of its own.
        PolicyFixture f(false, c.locale);
        const Classified got = classify(f.policy, c.text);
        SCOPED_TRACE(testing::Message() << c.locale << " " << std::hex << c.text[0] << " " << c.text[1]);
        EXPECT_EQ(got.classes[c.space], c.klass);
        // Where the space is the last record there is no join after it to check, and the bound
        // value of those cases is not looked at.
        if (size_t(c.space) + 1 < c.text.size()) {
            // A record holds the join before it, so the break after the space is read from the
            // next record. A case that is not bound accepts every value but JoinBreakNone.
            EXPECT_EQ(got.breaks[c.space + 1] == JoinBreakNone, c.bound);
        }
    }
}

TEST(SpacePolicy, ClassesOfOtherCharacters)
{
    PolicyFixture f(false, "en");
    // tab, line feed, paragraph separator, a lone ideographic space, a space
    // followed by a combining mark (one atom of two), a letter.
    const Classified got = classify(f.policy, { 0x09, 0x0A, 0x2029, 0x3000, ' ', 0x301, 'a' });
    // The space and its mark both get 0, the class of a letter, where a space alone would get 5.
    EXPECT_EQ(got.classes, (std::vector<uint32_t> { 1, 2, 2, 6, 0, 0, 0 }));
    // Word spaces, line ends and fixed spaces are adjustable; ordinary text is not.
    EXPECT_TRUE(f.policy->isAdjustable(f.policy, 5));
    EXPECT_TRUE(f.policy->isAdjustable(f.policy, 2));
    EXPECT_TRUE(f.policy->isAdjustable(f.policy, 6));
    EXPECT_FALSE(f.policy->isAdjustable(f.policy, 0));
}

// A lone character's class, for every code point up to past the first
// white space outside Latin-1: the white space the policy names without
// the character data is the white space the data has.
TEST(SpacePolicy, LoneCharactersAreClassedByTheirWhiteSpace)
{
    PolicyFixture f(false, "en");
    // The range starts above zero and takes in U+1680, the first white space after Latin-1.
    for (int32_t c = 1; c < 0x1700; ++c) {
        // The general answer is set first and then overridden for the characters with a class of
        // their own. Vertical tab and form feed have no override, so they are 6 if the character
        // data counts them as white space.
        uint32_t expected = uniIsWhiteSpace(c) ? 6 : 0;
        if (c == 0x09)
            expected = 1;
        else if (c == 0x0A || c == 0x0D || c == 0x85)
            expected = 2;
        else if (c == ' ')
            expected = 5;
        SCOPED_TRACE(testing::Message() << std::hex << c);
        EXPECT_EQ(classify(f.policy, { c }).classes[0], expected);
    }
}

TEST(SpacePolicy, RulesLetterSpacingAndLineEdges)
{
    PolicyFixture en(false, "en");
    PolicyFixture th(false, "th");
    PolicyFixture lo(false, "lo");
    // The second to fourth numbers are the least, preferred and greatest width in 2048ths. A word
    // space 100 wide may thus go from 75 to 150, while classes 6 and 7 have three equal numbers
    // and so no room to change.
    EXPECT_EQ(*en.policy->ruleForClass(en.policy, 5), (SpacingRule { 0, 1536, 2048, 3072, 0, 0 }));
    EXPECT_EQ(*en.policy->ruleForClass(en.policy, 6), (SpacingRule { 1, 2048, 2048, 2048, 1, 1 }));
    EXPECT_EQ(*en.policy->ruleForClass(en.policy, 7), (SpacingRule { 1, 1024, 1024, 1024, 1, 1 }));
    EXPECT_EQ(en.policy->ruleForClass(en.policy, 0), nullptr);
    // This compares addresses: the default rule is the word space rule itself, not a copy with
    // equal values.
    EXPECT_EQ(en.policy->defaultRule(en.policy), en.policy->ruleForClass(en.policy, 5));

    // Without letterSpacing only Thai and Lao justify by letters, up to one em.
    EXPECT_EQ(en.policy->letterSpacingOff(en.policy), 1);
    for (BreakPolicy* p : { th.policy, lo.policy }) {
        EXPECT_EQ(p->letterSpacingOff(p), 0);
        // Between two letters the least and preferred widths are both 0, so this gap can grow but
        // never shrink.
        EXPECT_EQ(*p->ruleBetween(p, 0, 0, BoundaryRight), (SpacingRule { 2, 0, 0, 2048, 2, 2 }));
    }
    // An explicit setting turns letter spacing on for a language that has none by default. The
    // three numbers are those Thai and Lao start with.
    spacePolicySetLetterSpacing(en.policy, 0, 0, 2048);
    EXPECT_EQ(en.policy->letterSpacingOff(en.policy), 0);

    // A line edge (class 2) or a tab next to the atom: no rule, no tracking;
    // a fixed space has none either.
    for (int32_t side : { BoundaryLeft, BoundaryRight }) {
        for (int32_t neighbour : { 1, 2 }) {
            EXPECT_EQ(th.policy->ruleBetween(th.policy, 0, neighbour, side), nullptr);
            EXPECT_EQ(th.policy->canSpaceBetween(th.policy, 0, neighbour, side), 0);
        }
        // Here the fixed space or the tab is the atom itself and its neighbour is a plain letter,
        // so the missing rule comes from the atom's own class.
        EXPECT_EQ(th.policy->ruleBetween(th.policy, 6, 0, side), nullptr);
        EXPECT_EQ(th.policy->ruleBetween(th.policy, 1, 0, side), nullptr);
        // Letter beside letter is the control case: the zeros above come from the neighbour and
        // not from the side or the policy.
        EXPECT_EQ(th.policy->canSpaceBetween(th.policy, 0, 0, side), 1);
    }

    // The justifier's word spacing: levels and priority 0 for word spaces, 1
    // for the others.
    spacePolicySetSpacing(en.policy, SpaceRuleWord, 1024, 2048, 4096);
    EXPECT_EQ(*en.policy->ruleForClass(en.policy, 5), (SpacingRule { 0, 1024, 2048, 4096, 0, 0 }));
    // A fixed space is fixed only by its three equal levels. Given 2000, 2048 and 2100 it can
    // shrink and stretch a little, and it keeps its priority of 1.
    spacePolicySetSpacing(en.policy, SpaceRuleFixed, 2000, 2048, 2100);
    EXPECT_EQ(*en.policy->ruleForClass(en.policy, 6), (SpacingRule { 1, 2000, 2048, 2100, 1, 1 }));
}

TEST(SpacePolicy, AcceptsLevelByTheLowestPriority)
{
    PolicyFixture f(false, "en");
    uint32_t error = 0;
    WidthAccumulator* a = accumulatorCreate(f.heap.get(), &error);
    EXPECT_EQ(f.policy->acceptsLevel(f.policy, a), 1) << "no priority yet";
    // The first number of a rule is its priority. With only priority 2 added the level is
    // accepted; the glue of priority 0 added next lowers the minimum to 0, and the same question
    // is then answered with 0.
    accumulatorAddGlue(a, SpacingRule { 2, 0, 0, 10, 2, 2 }, 100);
    EXPECT_EQ(f.policy->acceptsLevel(f.policy, a), 1);
    accumulatorAddGlue(a, SpacingRule { 0, 0, 0, 10, 0, 0 }, 100);
    EXPECT_EQ(f.policy->acceptsLevel(f.policy, a), 0);
    accumulatorDestroy(a);
}

TEST(SpacePolicy, CreationFailureIsReported)
{
    TestAllocator heap;
    // With no allocation allowed to succeed, creation must return null and report its own error
    // code.
    heap.failAfter = 0;
    FontStatus status = 0;
    EXPECT_EQ(spacePolicyCreate(heap.get(), &status, locale("en")), nullptr);
    EXPECT_EQ(status, kSpacePolicyNoMemory);
    // Cleared so that the code checked below can only have been written by the second creation.
    status = 0;
    EXPECT_EQ(eaPolicyCreate(heap.get(), &status, locale("ja")), nullptr);
    EXPECT_EQ(status, kEastAsianPolicyNoMemory);
}

TEST(EastAsianPolicy, ClassesAndSqueezeByOrientation)
{
    struct Case {
        int32_t code;
        bool vertical;
        bool option;
        uint32_t klass;
        int32_t squeeze;
    };
    // The same character can change class with the direction: U+FF1A is 18 in horizontal text and
    // 30 in vertical, while U+FE35 is 30 in horizontal text and 6 in vertical. The option moves a
    // horizontal U+2013 from 17 to 37. The last rows go beyond the Basic Multilingual Plane, up to
    // the highest code point.
    const Case cases[] = {
        { 0x3001, false, false, 11, 2 },
        { 0x3001, true, false, 11, 2 },
        { 0xFF1A, false, false, 18, 1 },
        { 0xFF1A, true, false, 30, 3 },
        { '5', false, false, 36, 3 },
        { '5', true, false, 30, 3 },
        { 0xFE35, true, false, 6, 0 },
        { 0xFE35, false, false, 30, 3 },
        { 0x2013, false, false, 17, 3 },
        { 0x2013, false, true, 37, 3 },
        { 0x2013, true, true, 30, 3 },
        { 0x300C, false, false, 5, 0 },
        { 0x300D, false, false, 8, 2 },
        { 0x4E00, false, false, 30, 3 },
        { 0x3042, false, false, 28, 3 },
        { 0x3041, false, false, 27, 3 },
        { 0x30A2, false, false, 29, 3 },
        { 0x3000, false, false, 24, 3 },
        { 'a', false, false, 37, 3 },
        { ' ', true, false, 38, 3 },
        { 0x09, false, false, 1, 3 },
        { 0x2028, false, false, 2, 3 },
        { 0x10FFFF, false, false, 37, 3 },
        { 0x20000, false, false, 30, 3 },
    };
    for (const Case& c : cases) {
        PolicyFixture f(true, "ja", c.option);
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.code << (c.vertical ? " vertical" : "")
                                        << (c.option ? " option on" : ""));
        // The direction is passed twice, as a glyph rotation for the class and as a flag for the
        // squeeze, and the two must agree.
        EXPECT_EQ(classify(f.policy, { c.code }, c.vertical ? 1 : 0).classes[0], c.klass);
        EXPECT_EQ(f.policy->squeezeClass(f.policy, c.code, c.vertical), c.squeeze);
    }
}

TEST(EastAsianPolicy, ASpaceWithAMarkIsWestern)
{
    PolicyFixture f(true, "ja");
    // Both records of the atom get 37, the class of a Latin letter; only a space that stands alone
    // is 38.
    EXPECT_EQ(classify(f.policy, { ' ', 0x301 }).classes, (std::vector<uint32_t> { 37, 37 }));
    EXPECT_EQ(classify(f.policy, { ' ' }).classes, (std::vector<uint32_t> { 38 }));
}

TEST(EastAsianPolicy, PairRules)
{
    // In 2048ths of an em this prefers a quarter, shrinks to an eighth and stretches to a half.
    // The two bracket rules prefer their greatest value, 1024, so they can only give space up.
    const SpacingRule quarter { 0, 256, 512, 1024, 0, 0 };
    const SpacingRule bracketPair { 3, 0, 1024, 1024, 3, 3 };
    const SpacingRule bracketEdge { 1, 0, 1024, 1024, -1, -1 };
    struct Case {
        const char* name;
        bool option;
        int32_t klass;
        int32_t neighbour;
        int32_t side;
        const SpacingRule* rule; // null: none
    };
    // A rule is asked for the first class, with the neighbour on the given side. Just one member
    // of a pair carries the space: for 30 beside 37 the ideograph answers 512 and the letter
    // nothing, so the gap is 512 and not twice that.
    const Case cases[] = {
        { "ideograph before a Latin letter: its right side", true, 30, 37, BoundaryRight, &quarter },
        { "the letter after it: nothing", true, 37, 30, BoundaryLeft, nullptr },
        { "a letter before an ideograph: the ideograph's left", true, 30, 37, BoundaryLeft, &quarter },
        { "and nothing on the letter", true, 37, 30, BoundaryRight, nullptr },
        { "closing before opening bracket: the closing one", true, 8, 5, BoundaryRight, &bracketPair },
        { "and nothing on the opening one", true, 5, 8, BoundaryLeft, nullptr },
        { "option on: nothing at a line edge", true, 8, 2, BoundaryRight, nullptr },
        { "option off: a closing bracket before a line edge", false, 8, 2, BoundaryRight, &bracketEdge },
    };
    for (const Case& c : cases) {
        PolicyFixture f(true, "ja", c.option);
        SCOPED_TRACE(c.name);
        const SpacingRule* got = f.policy->ruleBetween(f.policy, c.klass, c.neighbour, c.side);
        if (!c.rule) {
            EXPECT_EQ(got, nullptr);
        } else {
            // A fatal check, because the next line dereferences the pointer.
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(*got, *c.rule);
        }
    }
    PolicyFixture f(true, "ja");
    // A tab or a line edge rules out spacing on both sides, whether it is the atom or the
    // neighbour.
    for (int32_t side : { BoundaryLeft, BoundaryRight }) {
        EXPECT_EQ(f.policy->canSpaceBetween(f.policy, 30, 2, side), 0);
        EXPECT_EQ(f.policy->canSpaceBetween(f.policy, 30, 1, side), 0);
        EXPECT_EQ(f.policy->canSpaceBetween(f.policy, 1, 30, side), 0);
        EXPECT_EQ(f.policy->canSpaceBetween(f.policy, 30, 30, side), 1);
    }
    // This policy lets a word space shrink to half its width, where the space policy stops at
    // three quarters.
    EXPECT_EQ(*f.policy->ruleForClass(f.policy, 38), (SpacingRule { 0, 1024, 2048, 3072, 0, 0 }));
    // Unlike the space policy's default this is no word space: it starts at nothing and may grow
    // to an eighth of an em.
    EXPECT_EQ(*f.policy->defaultRule(f.policy), (SpacingRule { -1, 0, 0, 256, 2, 0 }));
}

TEST(EastAsianPolicy, TrailingIdeographicSpacesHangUnlessComposed)
{
    PolicyFixture f(true, "ja");
    EXPECT_EQ(f.policy->isAdjustable(f.policy, 24), 1);
    EXPECT_EQ(f.policy->isAdjustable(f.policy, 38), 1);
    EXPECT_EQ(f.policy->isAdjustable(f.policy, 2), 1);
    EXPECT_EQ(f.policy->isAdjustable(f.policy, 30), 0);
    // The switch is read at each query, so it takes effect on a policy already in use.
    eaPolicySetIdeographicSpaceAdjustable(f.policy, 0);
    EXPECT_EQ(f.policy->isAdjustable(f.policy, 24), 0);
}

// Two candidates whose accumulators stretch or shrink by different amounts.
struct Candidates {
    // Both accumulators live on the heap passed in. Declare this after the fixture that owns the
    // heap, so that they are destroyed before its live count is checked.
    WidthAccumulator* shortLine;
    WidthAccumulator* longLine;
    explicit Candidates(FontAllocator* heap)
    {
        uint32_t error = 0;
        shortLine = accumulatorCreate(heap, &error);
        longLine = accumulatorCreate(heap, &error);
        // 900 of text with 100 of word space that may stretch to 150;
        // 1100 of text with 200 of space that may shrink to 150.
        accumulatorAddWidth(shortLine, 900);
        // The short line measures 900 + 100 = 1000 and can stretch to 1050.
        accumulatorAddGlue(shortLine, SpacingRule { 0, 1536, 2048, 3072, 0, 0 }, 100);
        // The long line measures 850 + 200 = 1050 and can shrink to 1000, so for widths from 1000
        // to 1050 both candidates can be made to fit.
        accumulatorAddWidth(longLine, 850);
        accumulatorAddGlue(longLine, SpacingRule { 0, 1536, 2048, 3072, 0, 0 }, 200);
    }
    ~Candidates()
    {
        accumulatorDestroy(shortLine);
        accumulatorDestroy(longLine);
    }
};

TEST(EastAsianPolicy, LeastAdjustmentStyleChoosesLikeTheSpacePolicy)
{
    PolicyFixture ea(true, "ja");
    PolicyFixture space(false, "en");
    eaPolicySetStyle(ea.policy, eastAsianStyleFromName("prioritizeLeastAdjustment"));
    Candidates c(ea.heap.get());
    // At 1000 the short line fits as it is, 1020 and 1040 lie within reach of both, 1500 is beyond
    // what either can stretch to, and 800 is below what either can shrink to.
    for (int32_t width : { 1000, 1020, 1040, 1500, 800 }) {
        // The two policies start from different values, so outputs that neither of them wrote
        // would not compare equal.
        int32_t eaChoice = -1, eaLevel = -1, spaceChoice = -2, spaceLevel = -2;
        ea.policy->chooseBreak(
            ea.policy, c.shortLine, 10, c.longLine, 12, width, nullptr, &eaChoice, &eaLevel);
        space.policy->chooseBreak(
            space.policy, c.shortLine, 10, c.longLine, 12, width, nullptr, &spaceChoice, &spaceLevel);
        EXPECT_EQ(eaChoice, spaceChoice) << width;
        EXPECT_EQ(eaLevel, spaceLevel) << width;
    }
    // Width 1020: the short line stretches 20 of its 50, the long one
    // shrinks 30 of its 50: the short one. Width 1040: 40 against 10.
    int32_t choice = -1, level = -1;
    space.policy->chooseBreak(space.policy, c.shortLine, 10, c.longLine, 12, 1020, nullptr, &choice, &level);
    // Choice 1 is the short candidate and 0 the long one.
    EXPECT_EQ(choice, 1);
    space.policy->chooseBreak(space.policy, c.shortLine, 10, c.longLine, 12, 1040, nullptr, &choice, &level);
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(level, 0);
}

TEST(EastAsianPolicy, PushInKinsokuAvoidsAClosingMarkAtALineStart)
{
    PolicyFixture f(true, "ja");
    EXPECT_EQ(eastAsianStyleFromName("pushInKinsoku"), EastAsianPushInKinsoku);
    // "一。二": the short candidate ends before the full stop (class 13).
    GlyphBuffer* b = bufferOf(f.heap.get(), { 0x4E00, 0x3002, 0x4E8C });
    markAtoms(b, 0, b->count);
    analyzeLineBreaks(b, 0, b->count, f.policy);
    Candidates c(f.heap.get());
    int32_t choice = -1, level = -1;
    // The short line fits 1000 exactly, but the next line would then begin with the full stop. The
    // long one can shrink from 1050 to just 1000, so it wins.
    f.policy->chooseBreak(f.policy, c.shortLine, 1, c.longLine, 2, 1000, b, &choice, &level);
    EXPECT_EQ(choice, 0) << "the line takes the full stop in, since it shrinks to fit";
    f.policy->chooseBreak(f.policy, c.shortLine, 1, c.longLine, 2, 900, b, &choice, &level);
    EXPECT_EQ(choice, 1) << "it cannot shrink that far";
    // The candidates and the width are those of the first call, so the different answer below
    // comes from the style alone.
    eaPolicySetStyle(f.policy, EastAsianPushOutOnly);
    f.policy->chooseBreak(f.policy, c.shortLine, 1, c.longLine, 2, 1000, b, &choice, &level);
    EXPECT_EQ(choice, 1);
    glyphBufferDestroy(b);
}

TEST(BreakPolicy, RotatedBoxes)
{
    struct Case {
        uint32_t rotation;
        int32_t left, right, top, bottom;
    };
    // Each turn moves the edges round and negates two of them: with rotation 1 the new left is
    // minus the old top and the new top is the old right. Rotation 1 applied twice gives the row
    // for 2, and 3 undoes 1.
    const Case cases[] = {
        { 0, 1, 2, 3, 4 },
        { 1, -3, -4, 2, 1 },
        { 2, -2, -1, -4, -3 },
        { 3, 4, 3, -1, -2 },
    };
    for (const Case& c : cases) {
        // Four different values, so that edges swapped by mistake cannot go unnoticed.
        int32_t l = 1, r = 2, t = 3, b = 4;
        rotateBox(c.rotation, &l, &r, &t, &b);
        EXPECT_EQ((std::vector<int32_t> { l, r, t, b }),
            (std::vector<int32_t> { c.left, c.right, c.top, c.bottom }))
            << c.rotation;
    }
    EXPECT_EQ(lineJustificationFromName("allButMandatoryBreak"), JustifyAllButMandatoryBreak);
    // A name that is not known gives -1, not a default.
    EXPECT_EQ(lineJustificationFromName("none"), -1);
}

} // namespace
} // namespace fontengine
