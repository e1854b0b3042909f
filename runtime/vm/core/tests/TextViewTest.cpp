// runtime/vm/core/tests/TextViewTest.cpp
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vm/core/SliceBounds.h"
#include "runtime/vm/core/TextView.h"

namespace tvmplus {
namespace {

// Each text in both widths, so every comparison runs the four width pairs.
struct Text {
    std::string narrow;
    std::u16string wide;
    // Each char of the narrow text becomes one 16-bit unit, so an ASCII text has the same length
    // and the same unit values in both widths.
    explicit Text(const char* s)
        : narrow(s)
        , wide(narrow.begin(), narrow.end())
    {
    }
    // The view is built from a pointer into this object's strings, so the Text has to stay alive
    // while the view is in use. Calls such as Text("").view(w) inside an assertion work because
    // the temporary lives to the end of the full expression.
    TextView view(bool w) const
    {
        return w ? TextView::utf16(wide.data(), int32_t(wide.size()))
                 : TextView::latin1(narrow.data(), int32_t(narrow.size()));
    }
};

// Calls f four times, with b's width changing fastest: narrow/narrow, narrow/wide, wide/narrow,
// wide/wide. The expectations inside f are the same for all four, which is how the tests state
// that width must not affect a result.
template <typename F> void forEachWidthPair(const Text& a, const Text& b, F&& f)
{
    for (bool wa : { false, true })
        for (bool wb : { false, true }) {
            // testing::Message prints a bool as a word, so a failure with a narrow and b wide is
            // reported as "widths falsetrue".
            SCOPED_TRACE(testing::Message() << "widths " << wa << wb);
            f(a.view(wa), b.view(wb));
        }
}

// Fixes the exact return value, not just its sign: the difference of the first two units that
// differ, or 1 or -1 when one text is a prefix of the other.
TEST(TextViewTest, CompareRegion)
{
    struct Case {
        const char* self;
        const char* other;
        int32_t start;
        // Caps how much of self is compared, while other is still taken whole; 0 means no cap.
        int32_t limit;
        int32_t expected;
    };
    // With limit 3, "abcd" counts as "abc", and against "abx" the result is 'c' - 'x' = 99 - 120 =
    // -21. With limit 1, "abc" counts as "a", a prefix of the other text, hence -1. A start of -5
    // is taken as 0, giving 'a' - 'b' = -1. A start at or past the end of self gives -1 even when
    // other is empty, which is why "" against "" is not 0.
    const Case cases[] = {
        { "z", "a", 0, 0, 25 },
        { "xyz", "xy", 0, 0, 1 },
        { "xy", "xyz", 0, 0, -1 },
        { "", "", 0, 0, -1 },
        { "q::rst", "rst", 3, 0, 0 },
        { "abc", "abc", 0, 0, 0 },
        { "abcd", "ab", 0, 2, 0 },
        { "abcd", "abx", 0, 3, -21 },
        { "abc", "bc", -5, 0, -1 },
        { "abc", "c", 2, 0, 0 },
        { "abc", "", 3, 0, -1 },
        { "abc", "abc", 0, 1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.self << " vs " << c.other << " from " << c.start);
        forEachWidthPair(Text(c.self), Text(c.other), [&](TextView a, TextView b) {
            EXPECT_EQ(textCompareRegion(a, b, c.start, c.limit), c.expected);
        });
    }
    // Units compare unsigned: U+00E9 sorts after 'z', U+0100 after U+00FF.
    const std::u16string wide = u"\u0100";
    const uint8_t latin[] = { 0xFF };
    // 0x100 - 0xFF = 1. Comparing low bytes would give 0 - 0xFF, and reading 0xFF as a signed char
    // would give 0x100 + 1.
    EXPECT_EQ(textCompareRegion(TextView::utf16(wide.data(), 1), TextView::latin1(latin, 1), 0, 0), 1);
}

TEST(TextViewTest, Searches)
{
    const Text hay("abcabc");
    const Text bc("bc"), empty(""), longer("abcabcabc"), missing("cb");
    // "bc" lies at 1 and 4 in "abcabc". The last argument of textLastIndexOf is the highest start
    // allowed: from 3 the match at 4 is out of reach and 1 is found, and from 0 there is none. A
    // negative start of textIndexOf counts as 0.
    forEachWidthPair(hay, bc, [&](TextView h, TextView n) {
        EXPECT_EQ(textIndexOf(h, n, 0), 1);
        EXPECT_EQ(textIndexOf(h, n, 2), 4);
        EXPECT_EQ(textIndexOf(h, n, 5), -1);
        EXPECT_EQ(textIndexOf(h, n, -7), 1);
        EXPECT_EQ(textLastIndexOf(h, n, 6), 4);
        EXPECT_EQ(textLastIndexOf(h, n, 3), 1);
        EXPECT_EQ(textLastIndexOf(h, n, 0), -1);
        // The last two arguments are a range with an exclusive end, so 0 to 3 just holds the match
        // at 1. In 2 to 5 the match at 4 would need to end at 6. An end of 100 is cut to the
        // text's length.
        EXPECT_EQ(textIndexOfLatin1(h, n, 0, 3), 1);
        EXPECT_EQ(textIndexOfLatin1(h, n, 2, 5), -1) << "must lie wholly inside";
        EXPECT_EQ(textIndexOfLatin1(h, n, 2, 100), 4);
    });
    // An empty needle matches where the search starts, after clamping: 99 becomes 6, the length.
    // Backwards, a negative start is not clamped to 0 but finds nothing. In the ranged search the
    // start must lie before the end, so 2 to 3 matches and 3 to 3 does not.
    forEachWidthPair(hay, empty, [&](TextView h, TextView n) {
        EXPECT_EQ(textIndexOf(h, n, 4), 4);
        EXPECT_EQ(textIndexOf(h, n, 99), 6);
        EXPECT_EQ(textLastIndexOf(h, n, -1), -1);
        EXPECT_EQ(textLastIndexOf(h, n, 10), 6);
        EXPECT_EQ(textIndexOfLatin1(h, n, 2, 3), 2);
        EXPECT_EQ(textIndexOfLatin1(h, n, 3, 3), -1) << "start at the range's end";
    });
    // A first unit found where the rest differs, and a match that ends
    // the text.
    forEachWidthPair(Text("aabab"), Text("ab"), [&](TextView h, TextView n) {
        EXPECT_EQ(textIndexOf(h, n, 0), 1);
        EXPECT_EQ(textIndexOf(h, n, 2), 3);
    });
    // U+0161 has the low byte 0x61, which is 'a'. A search that narrowed the needle to 8 bits
    // would report a match at 0 in "aab".
    const std::u16string aboveLatin1 = u"\u0161";
    EXPECT_EQ(textIndexOf(TextView::latin1("aab", 3), TextView::utf16(aboveLatin1.data(), 1), 0), -1)
        << "a unit no 8-bit text holds";
    forEachWidthPair(hay, longer, [&](TextView h, TextView n) {
        EXPECT_EQ(textIndexOf(h, n, 0), -1);
        EXPECT_EQ(textLastIndexOf(h, n, 6), -1);
    });
    // The first unit, 'c', does occur at 2 and 5, but an 'a' follows the first and the text ends
    // after the second, so finding 'c' alone must not count.
    forEachWidthPair(hay, missing, [&](TextView h, TextView n) {
        EXPECT_EQ(textIndexOf(h, n, 0), -1);
        EXPECT_EQ(textLastIndexOf(h, n, 6), -1);
    });
    // The range end is exclusive and cut to the length: 'c' at 2 is missed by the range -3 to 2,
    // and 3 to 100 still reaches the one at 5.
    for (bool w : { false, true }) {
        EXPECT_EQ(textIndexOfCharCode(hay.view(w), 'c', 0, 6), 2);
        EXPECT_EQ(textIndexOfCharCode(hay.view(w), 'c', 3, 100), 5);
        EXPECT_EQ(textIndexOfCharCode(hay.view(w), 'c', -3, 2), -1);
        EXPECT_EQ(textIndexOfCharCode(hay.view(w), 'a', 4, -1), -1);
    }
}

// Each search resumes after the previous occurrence's end, and the limit
// counts positions; the one-unit needle in 8-bit text takes its own path.
TEST(TextViewTest, Occurrences)
{
    using Positions = std::vector<int32_t>;
    // In "aaaa" the needle "aa" is found at 0 and 2 but not at 1, which would overlap the first
    // match; in "aaa" the unit left over is too short for a second. A limit of 0 yields nothing,
    // and so does an empty needle, unlike in textIndexOf, where it matches.
    const struct {
        const char* hay;
        const char* needle;
        uint32_t limit;
        Positions positions;
    } kCases[] = {
        { ",a,,b,", ",", 100, { 0, 2, 3, 5 } },
        { ",a,,b,", ",", 2, { 0, 2 } },
        { ",a,,b,", ",", 0, {} },
        { "abc", ",", 100, {} },
        { "", ",", 100, {} },
        { ",", ",", 100, { 0 } },
        { "aaaa", "aa", 100, { 0, 2 } },
        { "aaa", "aa", 100, { 0 } },
        { "a--b--", "--", 100, { 1, 4 } },
        { "a--b--", "--", 1, { 1 } },
        { "ab", "abc", 100, {} },
        { "abc", "", 100, {} },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.hay << " / " << c.needle << " / " << c.limit);
        forEachWidthPair(Text(c.hay), Text(c.needle), [&](TextView h, TextView n) {
            // A new vector for each width pair, so the positions compared come from this call
            // alone.
            Positions found;
            textOccurrences(h, n, c.limit, found);
            EXPECT_EQ(found, c.positions);
        });
    }
    const std::u16string aboveLatin1 = u"\u0161";
    Positions none;
    textOccurrences(TextView::latin1("aab", 3), TextView::utf16(aboveLatin1.data(), 1), 100, none);
    EXPECT_TRUE(none.empty()) << "a unit no 8-bit text holds (its low byte is 'a')";
}

TEST(TextViewTest, MatchesAt)
{
    const Text hay("true"), tr("tr"), ue("ue"), upper("RUE"), longText("true!");
    // "tr" is two units long, so at 3 it would need the text to reach 5 where it ends at 4. The
    // answer is then false rather than a comparison of the part that fits.
    forEachWidthPair(hay, tr, [&](TextView h, TextView t) {
        EXPECT_TRUE(textMatchesAt(h, t, 0, false));
        EXPECT_TRUE(textMatchesAt(h, t, -4, false)) << "negative position counts as 0";
        EXPECT_FALSE(textMatchesAt(h, t, 3, false)) << "would run past the end";
        EXPECT_FALSE(textMatchesAt(h, t, 4, false));
    });
    // "RUE" differs from the text at 1 in case alone, so the last argument, which asks for case to
    // be ignored, decides the result.
    forEachWidthPair(hay, upper, [&](TextView h, TextView t) {
        EXPECT_FALSE(textMatchesAt(h, t, 1, false));
        EXPECT_TRUE(textMatchesAt(h, t, 1, true));
    });
    forEachWidthPair(tr, hay, [&](TextView h, TextView t) {
        EXPECT_FALSE(textMatchesAt(h, t, 0, false)) << "'tr' against the text true";
    });
    forEachWidthPair(
        hay, longText, [&](TextView h, TextView t) { EXPECT_FALSE(textMatchesAt(h, t, 0, true)); });
    const std::u16string y = u"\u00FF", Y = u"\u0178";
    // The capital of U+00FF is U+0178, outside the 8-bit range, so ignoring case cannot stay
    // within the first 256 units.
    EXPECT_TRUE(textMatchesAt(TextView::utf16(y.data(), 1), TextView::utf16(Y.data(), 1), 0, true));
}

TEST(TextViewTest, EqualsWhitespaceAndCopies)
{
    forEachWidthPair(Text("abc"), Text("abc"), [](TextView a, TextView b) { EXPECT_TRUE(textEquals(a, b)); });
    forEachWidthPair(
        Text("abc"), Text("abd"), [](TextView a, TextView b) { EXPECT_FALSE(textEquals(a, b)); });
    forEachWidthPair(Text("abc"), Text("ab"), [](TextView a, TextView b) { EXPECT_FALSE(textEquals(a, b)); });
    for (bool w : { false, true }) {
        EXPECT_TRUE(textIsWhitespace(Text("").view(w)));
        EXPECT_TRUE(textIsWhitespace(Text(" \t\r\n").view(w)));
        // The set of whitespace is narrow: neither the vertical tab nor the \xA0 text counts,
        // while an empty text does, having no unit that fails the test.
        EXPECT_FALSE(textIsWhitespace(Text(" \v").view(w)));
        EXPECT_FALSE(textIsWhitespace(Text("\xA0").view(w)));
    }
    const std::u16string wide = u"a\u0142c";
    uint8_t narrow[3];
    // The two arguments after the count give the widths of source and target, 1 for 16-bit and 0
    // for 8-bit, and must agree with the pointers passed. The result points just past the last
    // unit written.
    EXPECT_EQ(copyUnits(wide.data(), narrow, 3, 1, 0), narrow + 3);
    EXPECT_EQ(narrow[1], 0x42) << "narrowing keeps the low byte";
    char16_t back[3];
    EXPECT_EQ(copyUnits(narrow, back, 3, 0, 1), back + 3);
    // U+0142 was cut to 0x42 above, and widening fills the high byte with zero, so the round trip
    // does not restore the unit.
    EXPECT_EQ(back[1], u'\u0042');
}

TEST(TextViewTest, SliceBounds)
{
    struct Case {
        const char* name;
        SliceBounds got;
        int32_t start;
        int32_t end;
    };
    // Each result satisfies 0 <= start <= end <= length. Reversed bounds collapse to an empty
    // range at start and are not swapped. slice counts negatives from the end: -3 and -1 in 5
    // units give 2 and 4. For substr the second argument is a count: -2 in 4 units starts at 2,
    // and one unit more ends at 3. INT32_MIN plus 5 is still negative and becomes 0.
    const Case cases[] = {
        { "substring clamps negatives", substringBounds(-5, 2, 5), 0, 2 },
        { "substring reversed is empty", substringBounds(3, 1, 5), 3, 3 },
        { "substring past the end", substringBounds(2, 99, 5), 2, 5 },
        { "substr negative count from the end", substrBounds(1, -1, 4), 1, 4 },
        { "substr negative start", substrBounds(-2, 1, 4), 2, 3 },
        { "substr count past the end", substrBounds(1, 99, 4), 1, 4 },
        { "substr start past the end", substrBounds(9, 2, 4), 4, 4 },
        { "slice from the end", sliceBounds(-3, -1, 5), 2, 4 },
        { "slice reversed", sliceBounds(3, 1, 5), 3, 3 },
        { "slice whole", sliceBounds(0, 5, 5), 0, 5 },
        { "slice huge negative", sliceBounds(INT32_MIN, INT32_MAX, 5), 0, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.start, c.start);
        EXPECT_EQ(c.got.end, c.end);
    }
}

} // namespace
} // namespace tvmplus
