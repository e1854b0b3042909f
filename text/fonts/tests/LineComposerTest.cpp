// text/fonts/tests/LineComposerTest.cpp
#include "text/fonts/LineComposer.h"
#include "text/fonts/WidthAccumulator.h"
#include "text/fonts/tests/LineLayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fontengine {
namespace {

using namespace test;

// Builds one accumulator with two glue rules and checks how a target width is shared between them,
// whether it can be reached by shrinking, and which badness pair it earns. The expected numbers
// depend on both rules staying as they are.
TEST(WidthAccumulator, StretchUsesLowerLevelsFirstThenTheLowestPriority)
{
    uint32_t error = 0;
    WidthAccumulator* a = accumulatorCreate(fontHeapAllocator(), &error);
    // The second to fourth fields are the smallest, natural and largest size as 2048ths of the
    // amount given to accumulatorAddGlue. With 100 that is 1536/2048 = 75, 2048/2048 = 100 and
    // 3072/2048 = 150.
    const SpacingRule word { 0, 1536, 2048, 3072, 0, 0 }; // +-50%... of 100: +50, -25
    const SpacingRule letters { 2, 0, 0, 2048, 2, 2 }; // 0 to +100
    accumulatorAddWidth(a, 1000);
    accumulatorAddGlue(a, word, 100);
    accumulatorAddGlue(a, letters, 100);
    // 1000 of plain width, 100 of word space at its natural size, and nothing for the letters,
    // whose natural size is 0.
    EXPECT_EQ(accumulatorWidth(a), 1100);
    struct Case {
        int32_t target;
        int32_t wordSpace;
        int32_t letterSpace;
    };
    // Worked through for 1350: 250 must be added to 1100. Level 0 takes 50 and level 2 takes 100;
    // the 100 left over goes to the word space beyond its maximum, which makes it 100 + 50 + 100 =
    // 250.
    const Case cases[] = {
        { 1100, 100, 0 }, // natural
        { 1125, 125, 0 }, // half of level 0
        { 1150, 150, 0 }, // all of level 0
        { 1200, 150, 50 }, // level 0 full, half of level 2
        { 1350, 250, 100 }, // every level full: the rest to priority 0
        { 1075, 75, 0 }, // shrinking: only the word space can
    };
    for (const Case& c : cases) {
        const GlueSolution s = accumulatorSolve(a, c.target, false);
        EXPECT_EQ(s.width, c.target) << c.target;
        EXPECT_EQ(glueSpacing(s, &word, 100, false), c.wordSpace) << c.target;
        EXPECT_EQ(glueSpacing(s, &letters, 100, false), c.letterSpace) << c.target;
        // With the last argument true the answer is the rule's natural size, 2048/2048 of 100,
        // whatever the solution holds.
        EXPECT_EQ(glueSpacing(s, &word, 100, true), 100) << "natural";
    }
    // The narrowest reachable width is 1000 + 75 for the shrunken word space + 0 for the letters,
    // so 1075 is the exact limit and 1074 lies just past it.
    EXPECT_TRUE(accumulatorFits(a, 1075));
    EXPECT_FALSE(accumulatorFits(a, 1074)) << "shrinks no further";
    int32_t first = 0, second = 0;
    accumulatorBadness(a, 1350, &first, &second);
    EXPECT_EQ(first, 1) << "the lowest priority had to stretch without limit";
    accumulatorBadness(a, 1150, &first, &second);
    EXPECT_EQ(first, 0);
    // The second value is how much of the level's stretch is used, in 2048ths: 1150 needs 50 of
    // the 50 that level 0 offers.
    EXPECT_EQ(second, 2048) << "level 0 used up";
    accumulatorBadness(a, 1000, &first, &second);
    EXPECT_EQ(first, INT32_MAX);
    EXPECT_EQ(second, INT32_MAX) << "too wide";
    // Clearing drops the ability to stretch but keeps the width the glue has already added. The
    // natural width stays 1100, which is why a target of 1200 is then short by 100, and that
    // shortfall becomes the second value.
    accumulatorClearGlue(a);
    accumulatorBadness(a, 1200, &first, &second);
    EXPECT_EQ(first, INT32_MAX);
    EXPECT_EQ(second, 100) << "short by 100";
    accumulatorDestroy(a);
}

// Composition copies accumulators over one another at every candidate;
// a copy must leave nothing of what the target held, whichever glue levels
// either used, and clearing must reach every level used.
TEST(WidthAccumulator, AssignAndClearLeaveNoGlueBehind)
{
    uint32_t error = 0;
    // Returns a new accumulator of width 1000 plus 100 of glue per rule, all three rules below
    // having a natural size of 2048. The caller must destroy it.
    auto make = [&](std::initializer_list<SpacingRule> rules) {
        WidthAccumulator* a = accumulatorCreate(fontHeapAllocator(), &error);
        accumulatorAddWidth(a, 1000);
        for (const SpacingRule& r : rules)
            accumulatorAddGlue(a, r, 100);
        return a;
    };
    const SpacingRule low { 0, 1536, 2048, 3072, 0, 0 };
    const SpacingRule high { 9, 1024, 2048, 4096, 9, 1 };
    const SpacingRule beyond { 40, 0, 2048, 8192, 40, 3 }; // past the top level
    struct Case {
        const char* name;
        std::initializer_list<SpacingRule> target;
        std::initializer_list<SpacingRule> source;
    };
    // The pairs differ in which levels the two sides use, in both directions and with either side
    // empty, so that a copy which walks just the source's levels, or just the target's, would show
    // up as a different solution.
    const Case cases[] = {
        { "fewer levels over more", { low, high, beyond }, { low } },
        { "more levels over fewer", { low }, { low, high, beyond } },
        { "nothing over glue", { high, beyond }, {} },
        { "glue over nothing", {}, { high } },
    };
    for (const Case& c : cases) {
        WidthAccumulator* target = make(c.target);
        WidthAccumulator* source = make(c.source);
        // The target comes first. Its previous width has to go along with its glue: in the first
        // case it falls from 1300 to the source's 1100.
        accumulatorAssign(target, source);
        // The widths run from below what the glue can shrink to up to far beyond its stretch. For
        // a source with all three rules the range is 1125 to 1750 around a natural 1300, so 900
        // cannot be reached and 2000 and 4000 overflow the levels.
        for (const int32_t width : { 900, 1000, 1100, 1300, 2000, 4000 }) {
            const GlueSolution want = accumulatorSolve(source, width, false);
            const GlueSolution got = accumulatorSolve(target, width, false);
            EXPECT_EQ(got.width, want.width) << c.name << " " << width;
            EXPECT_EQ(got.position, want.position) << c.name << " " << width;
            EXPECT_EQ(got.remainder, want.remainder) << c.name << " " << width;
            EXPECT_EQ(got.missed, want.missed) << c.name << " " << width;
        }
        accumulatorClearGlue(target);
        const GlueSolution cleared = accumulatorSolve(target, 1500, false);
        // After clearing, the target of 1500 cannot be reached, so the solution falls back to the
        // natural width copied from the source, for instance 1100 when the source held the low
        // rule alone.
        EXPECT_EQ(cleared.width, accumulatorWidth(source)) << c.name << ": no stretch after clearing";
        accumulatorDestroy(target);
        accumulatorDestroy(source);
    }
}

TEST(LineComposer, AWordWiderThanTheLine)
{
    SpacePolicyOf en("en", JustifyNone);
    struct Case {
        const char* name;
        int32_t width;
        bool fitSomething;
        int32_t lineEnd;
        int32_t contentEnd;
    };
    // Letters are 10 points wide and the space 5. At 35 points three letters (30) fit and a fourth
    // would need 40. At 80 the eight letters fill the line exactly, and the space after them
    // belongs to the line without counting against its width, so lineEnd is 9 and contentEnd 8.
    const Case cases[] = {
        { "no atom fits; fitSomething takes the first", 5 * kPoint, true, 1, 1 },
        { "no atom fits; else the first break opportunity", 5 * kPoint, false, 9, 8 },
        { "atoms fit: the line ends after the last that does", 35 * kPoint, true, 3, 3 },
        { "the word and its space fit", 80 * kPoint, true, 9, 8 },
    };
    for (const Case& c : cases) {
        // Composing writes spacing and join flags into the buffer, so each case gets a paragraph
        // of its own.
        TestParagraph p(fontHeapAllocator(), u"abcdefgh ij", en.policy, plainWidth);
        LineResult r {};
        composeLine(p.buffer, 0, p.buffer->count, c.width, c.fitSomething, 0, en.policy, nullptr, nullptr,
            nullptr, &r);
        EXPECT_EQ(r.lineEnd, c.lineEnd) << c.name;
        EXPECT_EQ(r.contentEnd, c.contentEnd) << c.name;
        // The join of a record describes the boundary before it, so the flag for the end of a line
        // is found on the first record of the next one.
        EXPECT_EQ(glyphBufferJoin(p.buffer, r.lineEnd, kJoinLineEnd), 1u) << c.name;
    }
}

TEST(LineComposer, TrailingSpacesHang)
{
    SpacePolicyOf en("en", JustifyNone);
    TestParagraph p(fontHeapAllocator(), u"ab   cd", en.policy, plainWidth);
    // "ab" takes 20 points and the first space brings the line to 25; the second and third go past
    // the limit. The three still stay with the first line, and the next one starts at record 5
    // with the "c".
    const std::vector<Line> lines = composeAll(p.buffer, 25 * kPoint, en.policy);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].result.lineEnd, 5) << "the spaces stay on the line though they do not fit";
    EXPECT_EQ(lines[0].result.contentEnd, 2);
    // The natural width covers the content up to contentEnd, so the hanging spaces add nothing to
    // it.
    EXPECT_EQ(lines[0].result.naturalWidth, 20 * kPoint);
    EXPECT_EQ(lines[1].result.lineEnd, 7);
}

// The spacing composition wrote into the records first..end-1.
int64_t addedSpace(const GlyphBuffer* b, int32_t first, int32_t end)
{
    // Summed in 64 bits because the two parts are 32-bit values that pile up over a whole line.
    // The part before a glyph lives in the record's extra block, the part after it in the record
    // itself.
    int64_t sum = 0;
    for (int32_t k = first; k < end; ++k)
        sum += int64_t(b->glyphs[k].extra->spaceBefore) + b->glyphs[k].spaceAfter;
    return sum;
}

TEST(LineComposer, AllButLastStretchesWordSpacesBeforeLetters)
{
    SpacePolicyOf en("en", JustifyAllButLast);
    spacePolicySetLetterSpacing(en.policy, 0, 0, 2048); // the justifier's letterSpacing
    struct Case {
        int32_t width; // the natural line "aa bb" is 45 points
        int32_t spaceAfter; // of the space, points x 2048: at least this
        bool lettersSpaced;
    };
    // The space is 5 points wide and may grow by half, 2.5 points. At 46 points the missing 1
    // point fits in that. At 55 points 10 are missing, so the space gives its 2.5 and the
    // remaining 7.5 are spread as letter spacing.
    const Case cases[] = {
        { 46 * kPoint, 1 * kPoint, false }, // within the space's own stretch (2.5 points)
        { 55 * kPoint, 5 * kPoint / 2, true }, // beyond it: letters take the rest
    };
    for (const Case& c : cases) {
        TestParagraph p(fontHeapAllocator(), u"aa bb cc dd", en.policy, plainWidth);
        const std::vector<Line> lines = composeAll(p.buffer, c.width, en.policy);
        ASSERT_GE(lines.size(), 2u);
        const LineResult& first = lines[0].result;
        // Six records: "aa bb" and the space after it. Adding "cc" would need 70 points, more than
        // either width even with the spaces shrunk.
        ASSERT_EQ(first.lineEnd, 6) << c.width;
        EXPECT_EQ(first.naturalWidth, 45 * kPoint);
        EXPECT_EQ(first.finalWidth, c.width);
        // Record 2 is the space between the words. It receives letter spacing as well once letters
        // are spaced, hence more than 2.5 points in the second case and exactly 1 point in the
        // first.
        if (c.lettersSpaced)
            EXPECT_GT(p.buffer->glyphs[2].spaceAfter, c.spaceAfter) << "its stretch and its letter spacing";
        else
            EXPECT_EQ(p.buffer->glyphs[2].spaceAfter, c.spaceAfter);
        // Record 0 is a letter, so spacing on either side of it shows that letters took part in
        // the justification.
        EXPECT_EQ(addedSpace(p.buffer, 0, 1) != 0 || p.buffer->glyphs[0].spaceAfter != 0, c.lettersSpaced);
        // Records 0 to 4 leave out the trailing space, which hangs outside the justified width.
        // The tolerance of 8 is in layout units, 2048 to a point, and allows for rounding when the
        // space is divided.
        EXPECT_NEAR(double(addedSpace(p.buffer, 0, 5)), double(c.width - 45 * kPoint), 8.0) << c.width;
        const LineResult& last = lines.back().result;
        EXPECT_EQ(last.lineEnd, p.buffer->count);
        EXPECT_EQ(last.finalWidth, last.naturalWidth) << "the last line keeps its natural width";
        EXPECT_EQ(addedSpace(p.buffer, lines.back().start, p.buffer->count), 0);
    }
}

TEST(LineComposer, ModesThatKeepTheNaturalWidth)
{
    struct Case {
        int32_t mode;
        const char16_t* text;
        bool justified; // the first line
    };
    // The width below is 60 points. "aa bb cc" is 70 wide and has to wrap, while "aa bb" is 45 and
    // leaves 15 to fill. The two cases of the last mode therefore differ in how the first line
    // ends: at a line feed it keeps its 45 points, at an ordinary wrap it is stretched.
    const Case cases[] = {
        { JustifyNone, u"aa bb cc", false },
        { JustifyAll, u"aa bb", true }, // the last line too
        { JustifyAllButMandatoryBreak, u"aa bb\ncc", false },
        { JustifyAllButMandatoryBreak, u"aa bb cc", true },
    };
    for (const Case& c : cases) {
        SpacePolicyOf en("en", c.mode);
        TestParagraph p(fontHeapAllocator(), c.text, en.policy, plainWidth);
        const std::vector<Line> lines = composeAll(p.buffer, 60 * kPoint, en.policy);
        ASSERT_FALSE(lines.empty());
        // Comparing the two widths works as a test for justification because no first line here is
        // naturally 60 points wide; one that was would look unjustified.
        EXPECT_EQ(lines[0].result.finalWidth != lines[0].result.naturalWidth, c.justified) << c.mode;
    }
}

TEST(LineComposer, TabStops)
{
    SpacePolicyOf en("en", JustifyNone);
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<TabStop> stops;
        int32_t index; // a record whose position is checked
        bool atItsEnd; // its end (else its origin, or its centre for a full stop)
        int32_t position;
    };
    // Digits and the full stop are 8 points wide. An end tab at 100 starts "123" at 100 - 24 = 76,
    // and a centre tab starts "12" at 100 - 8 = 92. For "12.5" the full stop starts at 96, so that
    // its centre falls on 100. A token without a full stop ends at the stop.
    const Case cases[] = {
        { "no stops: the next multiple of 48 points", u"a\tb", {}, 2, false, 48 * kPoint },
        { "and again after 48", u"aaaaa\tb", {}, 6, false, 96 * kPoint },
        { "an end tab ends 123 at its stop", u"\t123", { { 100 * kPoint, TabEnd, 0 } }, 3, true,
            100 * kPoint },
        { "a centre tab centres 12", u"\t12", { { 100 * kPoint, TabCentre, 0 } }, 1, false, 92 * kPoint },
        { "a decimal tab aligns 12.5 on its full stop", u"\t12.5", { { 100 * kPoint, TabDecimal, 0 } }, 3,
            false, 100 * kPoint },
        { "and ends 125 like an end tab", u"\t125", { { 100 * kPoint, TabDecimal, 0 } }, 3, true,
            100 * kPoint },
    };
    for (const Case& c : cases) {
        TestParagraph p(fontHeapAllocator(), c.text, en.policy, plainWidth);
        TestTabs tabs;
        tabs.stops = c.stops;
        TestDecimals decimals;
        // The decimal service looks up text offsets in its own copy of the text, so that copy has
        // to be the string the paragraph was made from.
        decimals.text = c.text;
        LineResult r {};
        composeLine(p.buffer, 0, p.buffer->count, 300 * kPoint, 1, 0, en.policy, &tabs.base, &decimals.base,
            nullptr, &r);
        ASSERT_EQ(r.lineEnd, p.buffer->count) << c.name;
        // Holds one position more than there are records, the last being the end of the line. This
        // is what makes index + 1 valid for the final record.
        const std::vector<int32_t> pen = penPositions(p.buffer, 0, p.buffer->count);
        int32_t at = c.atItsEnd ? pen[size_t(c.index) + 1] : pen[size_t(c.index)];
        // Glyph numbers in a test paragraph are the character codes, so a full stop can be
        // recognised by its glyph; half its advance moves the checked point from its origin to its
        // centre.
        if (!c.atItsEnd && p.buffer->glyphs[c.index].glyph == u'.')
            at += p.buffer->glyphs[c.index].advance / 2;
        EXPECT_EQ(at, c.position) << c.name;
        // The tab's resolved advance counts towards the natural width, which must match the pen
        // after the last record.
        EXPECT_EQ(r.naturalWidth, pen.back()) << c.name;
    }
}

TEST(LineComposer, ATabWithoutAStopInTheLineGoesToItsEnd)
{
    SpacePolicyOf en("en", JustifyNone);
    TestParagraph p(fontHeapAllocator(), u"aaaaa\tb", en.policy, plainWidth);
    TestTabs tabs;
    // The only stop lies at 20 points, but the tab starts at 50, after five letters. The service
    // finds no later stop and does not allow going beyond the line.
    tabs.stops = { { 20 * kPoint, TabStart, 0 } };
    LineResult r {};
    composeLine(p.buffer, 0, p.buffer->count, 80 * kPoint, 1, 0, en.policy, &tabs.base, nullptr, nullptr, &r);
    EXPECT_EQ(r.lineEnd, 6) << "the tab reaches the line's end";
    // The tab takes what is left of the line, 80 - 50 = 30 points, which leaves no room for the
    // "b".
    EXPECT_EQ(p.buffer->glyphs[5].advance, 30 * kPoint);
    EXPECT_EQ(glyphBufferJoin(p.buffer, 5, kJoinBreak), uint32_t(JoinBreakAllowed))
        << "and allows a break before itself from now on";
}

// Every field of the records and map entries from first on, the lineEnd
// flag of the joins left out.
std::vector<uint64_t> recordsFrom(const GlyphBuffer* b, int32_t first)
{
    // The record count goes in first, so an inserted or missing record makes two snapshots differ
    // even before their fields are compared.
    std::vector<uint64_t> out { uint64_t(b->count) };
    for (int32_t k = first; k < b->count; ++k) {
        const GlyphRecord& r = b->glyphs[k];
        // The extra block is compared by address, so undoing a hyphenation has to bring back the
        // same block and not just equal contents. The lineEnd flag is masked out because composing
        // sets it as lines move.
        out.insert(out.end(),
            { r.glyph, r.attributes, uint64_t(r.advance), uint64_t(r.extentAfter), uint64_t(r.fontSize),
                uint64_t(reinterpret_cast<uintptr_t>(r.extra)), r.attributes2, b->charMap[k].low,
                glyphBitsSet(b->charMap[k].high, kJoinLineEnd, 0) });
    }
    return out;
}

TEST(LineComposer, HyphenatedFormsThatDoNotFitAreUndone)
{
    SpacePolicyOf en("en", JustifyNone);
    const std::u16string text = u"aaaa hyphen";
    struct Case {
        int32_t width;
        int32_t lineEnd;
        bool hyphenated;
    };
    // "aaaa " is 45 points, "aaaa hy-" 73 with the hyphen of 8, "aaaa hyphen" 105.
    const Case cases[] = { { 60 * kPoint, 5, false }, { 80 * kPoint, 8, true } };
    for (const Case& c : cases) {
        TestParagraph p(fontHeapAllocator(), text, en.policy, plainWidth);
        TestHyphenator hyphenator;
        hyphenator.text = text;
        hyphenator.words = { u"hy-phen" };
        // Taken before composing and from record 5, where "hyphen" starts, since the text before
        // that word is not replaced.
        const std::vector<uint64_t> before = recordsFrom(p.buffer, 5);
        LineResult r {};
        // The return value is the end of the text after composing. It moves when a hyphen is
        // inserted, here from 11 to 12, so the next call must use it in place of the old end.
        const int32_t end = composeLine(
            p.buffer, 0, p.buffer->count, c.width, 1, 0, en.policy, nullptr, nullptr, &hyphenator.base, &r);
        // "aaaa" fits at both widths, so the hyphenator is consulted once, for the word that does
        // not.
        EXPECT_EQ(hyphenator.asked, 1);
        EXPECT_EQ(r.lineEnd, c.lineEnd) << c.width;
        EXPECT_EQ(end, p.buffer->count);
        if (c.hyphenated) {
            EXPECT_EQ(p.buffer->count, 12);
            // The form replaces records 5 to 10: "h" at 5, "y" at 6 and the hyphen at 7, which
            // puts the break before record 8.
            EXPECT_EQ(p.buffer->glyphs[7].glyph, uint32_t('-'));
            EXPECT_EQ(r.naturalWidth, 73 * kPoint);
            // The next line starts after the hyphen and keeps the form.
            LineResult next {};
            // Records 8 to 11 are "phen", 40 points wide. The call passes no hyphenator, so the
            // inserted hyphen has to survive from the first call.
            composeLine(p.buffer, r.lineEnd, end, c.width, 1, 0, en.policy, nullptr, nullptr, nullptr, &next);
            EXPECT_EQ(next.lineEnd, 12);
            EXPECT_EQ(p.buffer->count, 12);
            // Composing the paragraph again from its start puts the word back.
            composeLine(p.buffer, 0, p.buffer->count, 300 * kPoint, 1, 0, en.policy, nullptr, nullptr,
                nullptr, &next);
            // The comparison includes the count, so it also shows that the inserted record is gone
            // and the buffer is back to 11.
            EXPECT_EQ(recordsFrom(p.buffer, 5), before);
        } else {
            EXPECT_EQ(recordsFrom(p.buffer, 5), before) << "the buffer is exactly as before";
        }
    }
}

TEST(LineComposer, BadArgumentsEndTheText)
{
    SpacePolicyOf en("en");
    TestParagraph p(fontHeapAllocator(), u"ab cd", en.policy, plainWidth);
    LineResult r {};
    // The start lies after the end. The line is given the end it was asked for, and the error is
    // recorded in the buffer, where it stays; the next call relies on that.
    EXPECT_EQ(composeLine(p.buffer, 3, 2, 100, 1, 0, en.policy, nullptr, nullptr, nullptr, &r), 2);
    EXPECT_EQ(r.lineEnd, 2);
    EXPECT_EQ(fontErrorKind(glyphBufferError(p.buffer)), FontErrorBadArgument);
    // A buffer in error is one line, so that a loop over its lines ends.
    EXPECT_EQ(
        composeLine(p.buffer, 1, p.buffer->count, kPoint, 1, 0, en.policy, nullptr, nullptr, nullptr, &r),
        p.buffer->count);
    EXPECT_EQ(r.lineEnd, p.buffer->count);
}

TEST(LineComposer, OutOfMemoryEndsTheLineWhereItWas)
{
    SpacePolicyOf en("en", JustifyNone);
    // Moves the first failing allocation along, one step at a time. A short line may need fewer
    // allocations than the limit allows, so only the bounds of the line end are checked and not
    // that an error occurred.
    for (int64_t failAfter = 0; failAfter < 4; ++failAfter) {
        TestAllocator heap;
        TestParagraph p(heap.get(), u"ab cd ef", en.policy, plainWidth);
        // The limit is counted from the allocations already made, so building the paragraph does
        // not use it up.
        heap.failAfter = heap.allocations + failAfter;
        LineResult r {};
        composeLine(
            p.buffer, 0, p.buffer->count, 15 * kPoint, 1, 0, en.policy, nullptr, nullptr, nullptr, &r);
        // An end past the start matters to a loop over lines, which would otherwise stop early or
        // never move on.
        EXPECT_GT(r.lineEnd, 0);
        EXPECT_LE(r.lineEnd, p.buffer->count);
        heap.failAfter = -1;
    }
}

// The line ends, their widths and every record's spacing and joins,
// folded into one value.
uint64_t compositionDigest(const std::vector<Line>& lines, const GlyphBuffer* b)
{
    uint64_t digest = 14695981039346656037u;
    // Each value goes in as eight bytes, lowest first, so the result does not depend on the
    // machine's byte order. The multiplication after each byte makes the order of values count, so
    // adding, removing or moving a fold call invalidates all the stored digests.
    auto fold = [&](int64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8)
            digest = (digest ^ uint64_t(v & 0xFF)) * 1099511628211u;
    };
    for (const Line& line : lines) {
        fold(line.start);
        fold(line.result.contentEnd);
        fold(line.result.lineEnd);
        fold(line.result.naturalWidth);
        fold(line.result.finalWidth);
        fold(line.result.breakKind);
    }
    // Reads the buffer as it stands after the last line, so the caller must have composed the
    // whole paragraph first.
    for (int32_t k = 0; k < b->count; ++k) {
        const GlyphRecord& r = b->glyphs[k];
        fold(r.advance);
        fold(r.spaceAfter);
        fold(r.extra->spaceBefore);
        fold(b->charMap[k].high);
    }
    return digest;
}

// Twelve sentences, each ended by a line feed or (ends) by a space.
std::u16string longMixedParagraph(char16_t ends = u'\n')
{
    // One sentence mixes Latin, Hebrew and Arabic words, two kinds of digits, a run of three
    // spaces, a combining mark and a no-break space. It has 93 characters and its ending makes 94,
    // or 1128 for the paragraph. With a space as the ending there are no forced breaks.
    std::u16string text;
    for (int i = 0; i < 12; ++i)
        text += u"The quick (brown) fox, 12 lazy dogs; co-operation! "
                u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024 "
                u"\u0645\u0631\u062D\u0628\u0627 \u0661\u0662 caf\u00E9   na\u0308ive\u00A0end."
            + std::u16string(1, ends);
    return text;
}

struct CompositionCase {
    const char* name;
    int32_t mode;
    bool letterSpacing; // a second pass with boundary spacing
    bool tracked; // every seventh record tracked on its right
    int32_t width;
    // Checked apart from the digest, so a failure tells whether the line breaks moved or just the
    // spacing inside the lines.
    size_t lines;
    uint64_t digest;
};

void expectComposedAsBefore(const CompositionCase& c, const std::u16string& text)
{
    SpacePolicyOf en("en", c.mode);
    if (c.letterSpacing)
        spacePolicySetLetterSpacing(en.policy, -100, 0, 2048);
    TestParagraph p(fontHeapAllocator(), text, en.policy, plainWidth);
    // Tracking has to be in place before composing, because it changes the widths the lines are
    // chosen by. It falls on records 0, 7, 14 and so on.
    if (c.tracked)
        for (int32_t k = 0; k < p.buffer->count; k += 7)
            glyphBufferSetTrackingRight(p.buffer, k, 200);
    const std::vector<Line> lines = composeAll(p.buffer, c.width, en.policy);
    const uint64_t digest = compositionDigest(lines, p.buffer);
    EXPECT_EQ(lines.size(), c.lines) << c.name;
    // Prints the digest found in hexadecimal, the form in which the expected ones are written
    // below.
    EXPECT_EQ(digest, c.digest) << c.name << std::hex << " 0x" << digest;
}

// A long mixed paragraph composed line after line at several widths, with
// and without a pass of boundary spacing and with tracked records: the
// digest is the composer's before it kept its candidates and the policy's
// answers in place.
TEST(LineComposer, ALongParagraphAtSeveralWidthsComposesAsBefore)
{
    // Twelve equal sentences, each closed by a line feed, break alike, so the line counts are
    // multiples of 12: at 300 points 36 lines are 3 per sentence, at 60 points ragged 204 are 17.
    const CompositionCase cases[] = {
        { "ragged, narrow", JustifyNone, false, false, 60 * kPoint, 204, 0x4bc08eb7a4f15586u },
        { "justified, narrow", JustifyAllButLast, false, false, 60 * kPoint, 192, 0x3d8c76efc26879ccu },
        { "justified, wide", JustifyAllButLast, false, false, 300 * kPoint, 36, 0x898d177329062b24u },
        { "letter spacing, middle", JustifyAll, true, false, 150 * kPoint, 72, 0xafa82ac710151269u },
        { "tracked, middle", JustifyAllButMandatoryBreak, false, true, 150 * kPoint, 84,
            0x5fb8531295f4b880u },
        { "tracked with letter spacing, wide", JustifyAllButLast, true, true, 300 * kPoint, 36,
            0xb20ada4a05b229abu },
    };
    for (const CompositionCase& c : cases)
        expectComposedAsBefore(c, longMixedParagraph());
}

// Lines of more atoms than the composer holds itself move them to the heap
// as they grow; they compose as they did when every line's atoms were on
// the heap (the digests are that composer's).
TEST(LineComposer, LinesOfManyAtomsComposeAsBefore)
{
    // These paragraphs end their sentences with spaces, so no line feed cuts a line short. At
    // INT32_MAX the 1128 records form a single line.
    const CompositionCase cases[] = {
        { "ragged, very wide", JustifyNone, false, false, 1500 * kPoint, 7, 0x6ab80ff18e790a50u },
        { "justified, very wide", JustifyAll, false, false, 2500 * kPoint, 4, 0xd16a0b2d919fe010u },
        { "letter spacing, very wide", JustifyAll, true, false, 2000 * kPoint, 5, 0x2bbec4d2835593au },
        { "tracked with letter spacing, unlimited", JustifyAllButLast, true, true, INT32_MAX, 1,
            0xbbabd1a0728c47e1u },
    };
    for (const CompositionCase& c : cases)
        expectComposedAsBefore(c, longMixedParagraph(u' '));
}

// Spaces of no advance and of a negative one (a font may kern a space
// back), marks of none.
int32_t oddWidth(char16_t c)
{
    // With negative spaces a line can get narrower as it grows: "ab" is 20 points and "ab " is 18.
    // Neither way of measuring may assume that widths only increase.
    if (c == u' ')
        return -2 * kPoint;
    if (c == u'\u00A0' || (c >= 0x300 && c < 0x370))
        return 0;
    return plainWidth(c);
}

// A line with no tab, boundary spacing or hyphenator is summed rather than
// measured atom by atom; a hyphenator that has no form for any word sends
// the same lines through the measuring pass. Both must make the same lines
// and leave every record the same.
TEST(LineComposer, SummedAndMeasuredLinesAreTheSame)
{
    struct Case {
        const char* name;
        const char* locale;
        std::u16string text;
        int32_t (*width)(char16_t);
        int32_t baseLevel;
        bool alternateSpaces = false; // word spaces of -2 and 7 points in turn
    };
    const Case cases[] = {
        { "mixed sentences", "en", longMixedParagraph(), plainWidth, 0 },
        { "mixed sentences, right to left", "en", longMixedParagraph(u' '), plainWidth, 1 },
        { "French fixed and half spaces", "fr",
            u"\u00AB Oui \u00BB, dit-il : non ! Quoi ? Bien ; "
            u"\u00AB encore \u00BB et encore : fin ! \u00AB Oui \u00BB, dit-il : non ! ",
            plainWidth, 0 },
        { "runs of spaces, leading and trailing", "en",
            u"   a  bb   ccc    dddd a bb ccc dddd     eeeee\n   f  g      h      ", plainWidth, 0 },
        { "a word wider than any line", "en", u"supercalifragilisticexpialidocious is long", plainWidth, 0 },
        { "spaces of negative and no advance", "en", u"a\u0301b c\u00A0d e  f g\u0308h ij kl mn op qr st",
            oddWidth, 0 },
        { "line feeds only", "en", u"\n\nab\n\ncd ef\n", plainWidth, 0 },
        // No word space to justify by: a justified line is measured again
        // with boundary spacing.
        { "words joined by hyphens", "en", u"well-known-self-evident-co-operation-again-and-again",
            plainWidth, 0 },
        // Glue of one rule given a negative amount, then a positive one,
        // leaves another lowest priority's amount than their sum would.
        { "word spaces backwards and forwards", "en", u"ab cd ef gh ij kl mn op qr st uv wx yz ab cd ef gh",
            plainWidth, 0, true },
    };
    const int32_t modes[] = { JustifyNone, JustifyAllButLast, JustifyAll, JustifyAllButMandatoryBreak };
    // 12 points hold a single letter of 10, which forces breaks inside words and brings
    // fitSomething into play; INT32_MAX leaves forced breaks as the sole reason to end a line.
    const int32_t widths[] = { 12 * kPoint, 45 * kPoint, 150 * kPoint, INT32_MAX };
    // Nine texts, four modes, four widths and both values of fitSomething make 288 combinations,
    // each composed in two separate buffers.
    for (const Case& c : cases)
        for (int32_t mode : modes)
            for (int32_t width : widths)
                for (bool fitSomething : { true, false }) {
                    SpacePolicyOf policy(c.locale, mode);
                    // Hands out a fresh function at every call. The alternating one counts the
                    // spaces it has seen, so sharing it would let the second paragraph go on from
                    // the first one's count; this way both start at -2 points.
                    const auto widths = [&]() -> std::function<int32_t(char16_t)> {
                        if (!c.alternateSpaces)
                            return c.width;
                        return [n = 0](char16_t ch) mutable {
                            if (ch != u' ')
                                return plainWidth(ch);
                            return ++n % 2 ? -2 * kPoint : 7 * kPoint;
                        };
                    };
                    TestParagraph summed(fontHeapAllocator(), c.text, policy.policy, widths(), c.baseLevel);
                    TestParagraph measured(fontHeapAllocator(), c.text, policy.policy, widths(), c.baseLevel);
                    // Its word list is empty, so it answers null for every word. Its presence
                    // alone is what selects the measuring pass.
                    TestHyphenator none;
                    // Needed although no word will match: the hyphenator cuts the asked word out
                    // of this text, and substr throws when the offset is past the end of an empty
                    // string.
                    none.text = c.text;
                    const std::vector<Line> a = composeAll(
                        summed.buffer, width, policy.policy, nullptr, nullptr, nullptr, fitSomething);
                    const std::vector<Line> b = composeAll(
                        measured.buffer, width, policy.policy, nullptr, nullptr, &none.base, fitSomething);
                    const std::string where = std::string(c.name) + ", mode " + std::to_string(mode)
                        + ", width " + std::to_string(width) + (fitSomething ? ", fitting something" : "");
                    // Fatal on a mismatch, because the loop below indexes both vectors by the size
                    // of the first. The record counts further down are guarded for the same
                    // reason.
                    ASSERT_EQ(a.size(), b.size()) << where;
                    for (size_t i = 0; i < a.size(); ++i) {
                        const LineResult& x = a[i].result;
                        const LineResult& y = b[i].result;
                        EXPECT_EQ(a[i].start, b[i].start) << where << ", line " << i;
                        EXPECT_EQ(x.contentEnd, y.contentEnd) << where << ", line " << i;
                        EXPECT_EQ(x.lineEnd, y.lineEnd) << where << ", line " << i;
                        EXPECT_EQ(x.naturalWidth, y.naturalWidth) << where << ", line " << i;
                        EXPECT_EQ(x.finalWidth, y.finalWidth) << where << ", line " << i;
                        EXPECT_EQ(x.breakKind, y.breakKind) << where << ", line " << i;
                    }
                    ASSERT_EQ(summed.buffer->count, measured.buffer->count) << where;
                    for (int32_t k = 0; k < summed.buffer->count; ++k) {
                        const GlyphRecord& x = summed.buffer->glyphs[k];
                        const GlyphRecord& y = measured.buffer->glyphs[k];
                        EXPECT_EQ(x.advance, y.advance) << where << ", record " << k;
                        EXPECT_EQ(x.spaceAfter, y.spaceAfter) << where << ", record " << k;
                        EXPECT_EQ(x.extra->spaceBefore, y.extra->spaceBefore) << where << ", record " << k;
                        // The whole word is compared, lineEnd flag included, since both buffers
                        // went through the same sequence of lines.
                        EXPECT_EQ(summed.buffer->charMap[k].high, measured.buffer->charMap[k].high)
                            << where << ", record " << k;
                    }
                }
}

// A line that outgrows the composer's own atoms allocates; when that fails
// the line still ends where composition stood, the failure is reported and
// nothing is left allocated.
TEST(LineComposer, OutOfMemoryOnALongLineEndsItWhereItWas)
{
    SpacePolicyOf en("en", JustifyAllButLast);
    std::u16string text;
    // 450 records, which an unlimited width puts on one line.
    for (int i = 0; i < 150; ++i)
        text += u"ab ";
    for (int64_t failAfter = 0; failAfter < 4; ++failAfter) {
        TestAllocator heap;
        {
            TestParagraph p(heap.get(), text, en.policy, plainWidth);
            // Taken with the paragraph already built, so that its own blocks are part of the
            // baseline. The policy uses another allocator and does not count here.
            const int64_t live = heap.live;
            heap.failAfter = heap.allocations + failAfter;
            LineResult r {};
            composeLine(
                p.buffer, 0, p.buffer->count, INT32_MAX, 1, 0, en.policy, nullptr, nullptr, nullptr, &r);
            heap.failAfter = -1;
            EXPECT_GT(r.lineEnd, 0) << failAfter;
            EXPECT_LE(r.lineEnd, p.buffer->count) << failAfter;
            // Required at all four limits, unlike in the short-line test: a line this long must
            // reach the failing allocation each time.
            EXPECT_EQ(fontErrorKind(glyphBufferError(p.buffer)), FontErrorNoMemory) << failAfter;
            // Checked while the paragraph still exists, so a difference is memory that composing
            // took and did not give back, or a block of the buffer it lost.
            EXPECT_EQ(heap.live, live) << failAfter;
        }
        // The inner scope has destroyed the paragraph by now, so nothing may remain, even from a
        // buffer that ended in error.
        EXPECT_EQ(heap.live, 0) << failAfter;
    }
}

} // namespace
} // namespace fontengine
