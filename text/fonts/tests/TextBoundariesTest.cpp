// text/fonts/tests/TextBoundariesTest.cpp
#include "text/fonts/TextBoundaries.h"
#include "text/fonts/BreakMachine.h"
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/Locale.h"
#include "text/fonts/UnicodeData.h"
#include "text/fonts/tests/TextLayoutTestSupport.h"
#include "text/fonts/tests/UnicodeTestFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using test::bufferOf;
using test::TestAllocator;

std::vector<bool> atomBoundariesOf(const GlyphBuffer* b)
{
    std::vector<bool> out;
    for (int32_t k = 0; k <= b->count; ++k)
        out.push_back((b->charMap[k].low & kMapAtomBoundary) != 0);
    return out;
}

std::vector<bool> wordBoundariesOf(const GlyphBuffer* b)
{
    std::vector<bool> out;
    for (int32_t k = 0; k <= b->count; ++k)
        out.push_back((b->charMap[k].low & kMapWordBoundary) != 0);
    return out;
}

// The machine's reports over a list of classes.
struct Recorder {
    BreakCallbacks callbacks;
    std::vector<int32_t> classes;
    std::vector<std::pair<int32_t, int32_t>> reports;
};

std::vector<std::pair<int32_t, int32_t>> runLine(const std::vector<int32_t>& classes)
{
    Recorder r {
        { [](BreakCallbacks* c, int32_t at) { return reinterpret_cast<Recorder*>(c)->classes[size_t(at)]; },
            [](BreakCallbacks* c, int32_t at, int32_t kind) {
                reinterpret_cast<Recorder*>(c)->reports.push_back({ at, kind });
            } },
        classes, {}
    };
    breakRunLineTable(0, int32_t(classes.size()), &r.callbacks);
    return r.reports;
}

TEST(BreakMachine, EmptyRangesAndEndReports)
{
    Recorder word { { [](BreakCallbacks*, int32_t) { return 0; },
                        [](BreakCallbacks* c, int32_t at, int32_t kind) {
                            reinterpret_cast<Recorder*>(c)->reports.push_back({ at, kind });
                        } },
        {}, {} };
    breakRunWordTable(5, 5, &word.callbacks);
    EXPECT_EQ(word.reports, (std::vector<std::pair<int32_t, int32_t>> { { 5, 1 } }));
    word.reports.clear();
    breakRunWordTable(5, 4, &word.callbacks);
    EXPECT_TRUE(word.reports.empty()) << "end before start runs nothing";

    EXPECT_TRUE(runLine({}).empty()) << "the line table reports nothing from state 0";
    // AL SP AL: a break before the second letter, the end mandatory.
    EXPECT_EQ(runLine({ LineAL, LineSP, LineAL }),
        (std::vector<std::pair<int32_t, int32_t>> { { 2, 1 }, { 3, 2 } }));
    // A class out of the table's range acts as its last column, never reads
    // beyond it.
    EXPECT_FALSE(runLine({ LineAL, 200, LineAL }).empty());
}

TEST(BreakMachine, MappedLineClassesBehaveAsTheirTargets)
{
    // Every context of two classes around the mapped one.
    for (int32_t mapped : { 35, 36, 37, 38, 39 }) {
        const int32_t target = mapped == 39 ? LineNS : LineAL;
        for (int32_t before = 0; before <= 34; ++before)
            for (int32_t after :
                { int32_t(LineAL), int32_t(LineSP), int32_t(LineNU), int32_t(LineCL), int32_t(LineID) })
                ASSERT_EQ(runLine({ before, mapped, after }), runLine({ before, target, after }))
                    << mapped << " after " << before << " before " << after;
    }
}

TEST(TextBoundaries, Atoms)
{
    struct Case {
        const char* name;
        std::vector<int32_t> codes;
        std::vector<bool> boundaries;
    };
    const Case cases[] = {
        { "e and combining acute", { 0x65, 0x301 }, { true, false, true } },
        { "ka virama ssa", { 0x915, 0x94D, 0x937 }, { true, false, false, true } },
        { "a virama before a Latin letter ends it", { 0x915, 0x94D, 0x61 }, { true, false, true, true } },
        { "a virama before a Bengali consonant ends it", { 0x915, 0x94D, 0x995 },
            { true, false, true, true } },
        { "a mark after a virama keeps it", { 0x915, 0x94D, 0x200C, 0x937 },
            { true, false, false, false, true } },
        { "CR LF", { 0x0D, 0x0A }, { true, false, true } },
        { "CR CR", { 0x0D, 0x0D }, { true, true, true } },
        { "Hangul L V T", { 0x1100, 0x1161, 0x11A8 }, { true, false, false, true } },
        { "LV syllable and T", { 0xAC00, 0x11A8 }, { true, false, true } },
        { "LVT syllable and V", { 0xAC01, 0x1161 }, { true, true, true } },
        { "three regional indicators join", { 0x1F1E6, 0x1F1E7, 0x1F1E8 }, { true, false, false, true } },
        { "a control breaks before a mark", { 0x07, 0x301 }, { true, true, true } },
    };
    TestAllocator heap;
    for (const Case& c : cases) {
        GlyphBuffer* b = bufferOf(heap.get(), c.codes);
        markAtoms(b, 0, b->count);
        EXPECT_EQ(atomBoundariesOf(b), c.boundaries) << c.name;
        // Inside an atom no line may end.
        for (int32_t k = 1; k < b->count; ++k) {
            if (!c.boundaries[size_t(k)]) {
                EXPECT_FALSE(b->charMap[k].low & kMapClusterStart) << c.name << " at " << k;
            }
        }
        glyphBufferDestroy(b);
    }
}

TEST(TextBoundaries, NonTextRecordsAreAtomsOfTheirOwn)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x65, 0x301, 0x301 });
    b->glyphs[1].attributes = glyphBitsSet(b->glyphs[1].attributes, kGlyphKind, GlyphKindGraphic);
    EXPECT_EQ(markAtoms(b, 0, 3), 3);
    EXPECT_EQ(atomBoundariesOf(b), (std::vector<bool> { true, true, true, true }));
    glyphBufferDestroy(b);
}

// Lines of the conformance files that depend on what 7.0 does not have:
//  - characters unassigned in 7.0;
//  - ZWJ sequences (GB11, WB3c; 11.0) and the later ZWJ classes;
//  - Prepend characters (GB9b has members only from 9.0);
//  - runs of three or more regional indicators, which 9.0 pairs
//    (GB12, GB13, WB15, WB16); 7.0 joins them all;
//  - adjacent white space (WB3d, 11.0);
// and our own Indic clusters: a virama joins a following consonant of its
// script (the conformance files break there).
bool usesLaterRules(const test::BreakTestLine& line)
{
    int32_t regionalRun = 0;
    for (int32_t c : line.codes) {
        if (uniGeneralCategory(c) == UniCn || c == 0x200D)
            return true;
        const int32_t grapheme = uniGraphemeClusterBreak(c);
        if (grapheme == GraphemeVirama || grapheme == GraphemeViramaFinal)
            return true;
        regionalRun = grapheme == GraphemeRegionalIndicator ? regionalRun + 1 : 0;
        if (regionalRun >= 3)
            return true;
    }
    for (const char* rule : { "(Prepend)", "[9.2]", "[3.3]", "[3.4]", "[11.0]" })
        if (line.comment.find(rule) != std::string::npos)
            return true;
    return false;
}

void runConformance(const char* file, bool words)
{
    const std::string path = std::string(test::unicodeDataDir()) + "/auxiliary/" + file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed (unicode-data)";
    TestAllocator heap;
    int32_t checked = 0;
    int32_t failed = 0;
    for (const test::BreakTestLine& line : test::readBreakTest(path)) {
        if (usesLaterRules(line))
            continue;
        GlyphBuffer* b = bufferOf(heap.get(), line.codes);
        markAtoms(b, 0, b->count);
        if (words)
            markWords(b, 0, b->count);
        const std::vector<bool> got = words ? wordBoundariesOf(b) : atomBoundariesOf(b);
        glyphBufferDestroy(b);
        ++checked;
        if (got != line.boundaries && ++failed <= 10)
            ADD_FAILURE() << file << ":" << line.lineNumber << " " << line.comment;
    }
    ::testing::Test::RecordProperty("checked", checked);
    EXPECT_GT(checked, 100);
    EXPECT_EQ(failed, 0) << "of " << checked << " lines";
}

TEST(TextBoundaries, GraphemeBreakTestLinesOfSevenPointZero)
{
    runConformance("GraphemeBreakTest.txt", false);
}

TEST(TextBoundaries, WordBreakTestLinesOfSevenPointZero)
{
    runConformance("WordBreakTest.txt", true);
}

TEST(TextBoundaries, Scripts)
{
    struct Case {
        const char* name;
        std::vector<int32_t> codes;
        std::vector<uint32_t> scripts;
    };
    const Case cases[] = {
        { "digits and punctuation are Latin", { 0x31, 0x2C, 0x32, 0x21 }, { 35, 35, 35, 35 } },
        { "leading common takes the first real script", { 0x20, 0x5D0, 0x20, 0x41 }, { 26, 26, 26, 35 } },
        { "a mark takes its atom's script", { 0x627, 0x64B, 0x20 }, { 1, 1, 1 } },
    };
    TestAllocator heap;
    for (const Case& c : cases) {
        GlyphBuffer* b = bufferOf(heap.get(), c.codes);
        markAtoms(b, 0, b->count);
        assignScripts(b, 0, b->count);
        std::vector<uint32_t> got;
        for (int32_t k = 0; k < b->count; ++k)
            got.push_back(glyphBitsGet(b->glyphs[k].attributes2, kGlyphScript));
        EXPECT_EQ(got, c.scripts) << c.name;
        glyphBufferDestroy(b);
    }
}

TEST(TextBoundaries, AutomaticKerningStopsAtKana)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x41, 0x56, 0x30A2 });
    b->charMap[1].high = glyphBitsSet(b->charMap[1].high, kJoinKerning, 0); // set off by the format
    markAtoms(b, 0, 3);
    assignScripts(b, 0, 3);
    b->charMap[1].high = glyphBitsSet(b->charMap[1].high, kJoinKerning, 2);
    resolveAutoKerning(b, 0, 3);
    EXPECT_EQ(glyphBitsGet(b->charMap[0].high, kJoinKerning), 0u)
        << "the first record follows nothing kernable";
    EXPECT_EQ(glyphBitsGet(b->charMap[1].high, kJoinKerning), 1u) << "A V";
    EXPECT_EQ(glyphBitsGet(b->charMap[2].high, kJoinKerning), 0u) << "V before kana";
    glyphBufferDestroy(b);
}

std::vector<uint32_t> breaksOf(const GlyphBuffer* b)
{
    std::vector<uint32_t> out;
    for (int32_t k = 0; k <= b->count; ++k)
        out.push_back(glyphBitsGet(b->charMap[k].high, kJoinBreak));
    return out;
}

TEST(TextBoundaries, LineBreakOpportunities)
{
    TestAllocator heap;
    BreakPolicy policy {};
    policy.allocator = heap.get();

    // "ab cd": a break before c; the end is mandatory.
    GlyphBuffer* b = bufferOf(heap.get(), { 0x61, 0x62, 0x20, 0x63, 0x64 });
    analyzeLineBreaks(b, 0, 5, &policy);
    EXPECT_EQ(breaksOf(b), (std::vector<uint32_t> { 1, 1, 1, 2, 1, 3 }));
    EXPECT_EQ(glyphBitsGet(b->glyphs[0].attributes2, kGlyphSqueeze), 3u) << "no squeeze operation: never";
    glyphBufferDestroy(b);

    // A soft hyphen never allows a break before itself.
    b = bufferOf(heap.get(), { 0x61, 0x20, 0xAD, 0x62 });
    analyzeLineBreaks(b, 0, 4, &policy);
    EXPECT_EQ(glyphBitsGet(b->charMap[2].high, kJoinBreak), uint32_t(JoinBreakNone));
    glyphBufferDestroy(b);

    // A "no break" from the format survives the machine.
    b = bufferOf(heap.get(), { 0x61, 0x20, 0x62 });
    b->charMap[2].high = glyphBitsSet(b->charMap[2].high, kJoinBreak, JoinBreakNone);
    analyzeLineBreaks(b, 0, 3, &policy);
    EXPECT_EQ(glyphBitsGet(b->charMap[2].high, kJoinBreak), uint32_t(JoinBreakNone));
    glyphBufferDestroy(b);

    // An inline graphic allows breaks around it, as CB does.
    b = bufferOf(heap.get(), { 0x61, 0xFFFC, 0x62 });
    b->glyphs[1].attributes = glyphBitsSet(b->glyphs[1].attributes, kGlyphKind, GlyphKindGraphic);
    analyzeLineBreaks(b, 0, 3, &policy);
    EXPECT_EQ(breaksOf(b), (std::vector<uint32_t> { 1, 2, 2, 3 }));
    EXPECT_EQ(glyphBitsGet(b->glyphs[1].attributes, kGlyphBreakClass), 3u);
    glyphBufferDestroy(b);

    // The policy's classes and override are used.
    policy.classOverride = [](BreakPolicy*, int32_t) { return int32_t(LineID); };
    policy.squeezeClass = [](BreakPolicy*, int32_t, int32_t vertical) { return vertical ? 2 : 1; };
    policy.classify = [](BreakPolicy*, GlyphBuffer* buffer, int32_t first, int32_t end) {
        for (int32_t k = first; k < end; ++k)
            glyphBufferSetAttribute(buffer, k, kGlyphBreakClass, 5);
    };
    b = bufferOf(heap.get(), { 0x61, 0x62 });
    b->glyphs[1].attributes = glyphBitsSet(b->glyphs[1].attributes, kGlyphRotation, 1);
    analyzeLineBreaks(b, 0, 2, &policy);
    EXPECT_EQ(breaksOf(b), (std::vector<uint32_t> { 1, 2, 3 })) << "ID ID breaks";
    EXPECT_EQ(glyphBitsGet(b->glyphs[0].attributes2, kGlyphSqueeze), 1u);
    EXPECT_EQ(glyphBitsGet(b->glyphs[1].attributes2, kGlyphSqueeze), 2u);
    EXPECT_EQ(glyphBitsGet(b->glyphs[1].attributes, kGlyphBreakClass), 5u);
    glyphBufferDestroy(b);
}

// Breaks found for a part of a paragraph settle the joins of that part
// alone: every join inside it is resolved (one the format set stays), the
// one at its end is mandatory, and those before and after it are left
// unresolved, whatever the part's length and where it starts.
TEST(TextBoundaries, LineBreaksOfAPartSettleOnlyItsJoins)
{
    TestAllocator heap;
    BreakPolicy policy {};
    policy.allocator = heap.get();
    struct Case {
        int32_t first;
        int32_t end;
    };
    const Case cases[]
        = { { 0, 11 }, { 0, 10 }, { 1, 11 }, { 1, 10 }, { 3, 4 }, { 2, 9 }, { 5, 8 }, { 4, 11 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "records " << c.first << " to " << c.end);
        // "ab cd ef gh", the join before f set by the format.
        GlyphBuffer* b
            = bufferOf(heap.get(), { 0x61, 0x62, 0x20, 0x63, 0x64, 0x20, 0x65, 0x66, 0x20, 0x67, 0x68 });
        b->charMap[7].high = glyphBitsSet(b->charMap[7].high, kJoinBreak, JoinBreakAllowed);
        analyzeLineBreaks(b, c.first, c.end, &policy);
        const std::vector<uint32_t> breaks = breaksOf(b);
        for (int32_t k = 0; k <= b->count; ++k) {
            if (k == c.end)
                EXPECT_EQ(breaks[size_t(k)], uint32_t(JoinBreakMandatory)) << "join " << k;
            else if (k == 7)
                EXPECT_EQ(breaks[size_t(k)], uint32_t(JoinBreakAllowed)) << "the format's join";
            else if (k < c.first || k > c.end)
                EXPECT_EQ(breaks[size_t(k)], uint32_t(JoinBreakUnresolved)) << "join " << k;
            else
                EXPECT_NE(breaks[size_t(k)], uint32_t(JoinBreakUnresolved)) << "join " << k;
        }
        glyphBufferDestroy(b);
    }
}

// The machine learns of a break before an opening bracket after a prefix or
// postfix sign only at the character after the bracket; the join before the
// bracket must still take it.
TEST(TextBoundaries, ABreakFoundAPositionLateStillLands)
{
    struct Case {
        std::vector<int32_t> codes;
        std::vector<uint32_t> joins;
    };
    const Case cases[] = {
        { { '$', '(', 'a' }, { 1, 2, 1, 3 } },
        { { '$', '(', '1' }, { 1, 1, 1, 3 } },
        { { 'x', ' ', '%', '(', 'b', ')' }, { 1, 1, 2, 2, 1, 1, 3 } },
    };
    TestAllocator heap;
    BreakPolicy policy {};
    policy.allocator = heap.get();
    for (const Case& c : cases) {
        GlyphBuffer* b = bufferOf(heap.get(), c.codes);
        analyzeLineBreaks(b, 0, b->count, &policy);
        EXPECT_EQ(breaksOf(b), c.joins) << "at " << c.codes.size() << " codes";
        glyphBufferDestroy(b);
    }
}

// The analysis steps the line machine through a table of its own: over
// every pair of classes and long mixed runs, its joins must be what the
// machine's own run reports (the first report at a position wins, the
// rest no break, the end mandatory). Private-use characters carry the
// classes through the policy's override.
TEST(TextBoundaries, TheAnalysisBreaksWhereTheMachineReports)
{
    std::vector<std::vector<int32_t>> runs;
    for (int32_t x = 0; x < 40; ++x)
        for (int32_t y = 0; y < 40; ++y)
            runs.push_back({ int32_t(LineAL), x, y, x, int32_t(LineAL) });
    uint32_t seed = 12345;
    for (int32_t n = 0; n < 200; ++n) {
        std::vector<int32_t> classes;
        for (int32_t i = 0; i < 48; ++i) {
            seed = seed * 1103515245u + 12345u;
            classes.push_back(int32_t((seed >> 16) % 40));
        }
        runs.push_back(classes);
    }
    TestAllocator heap;
    BreakPolicy policy {};
    policy.allocator = heap.get();
    constexpr int32_t kBase = 0xE000;
    policy.classOverride = [](BreakPolicy*, int32_t code) { return code - kBase; };
    for (const std::vector<int32_t>& classes : runs) {
        std::vector<uint32_t> expected(classes.size() + 1, JoinBreakUnresolved);
        for (const auto& [at, kind] : runLine(classes))
            if (expected[size_t(at)] == JoinBreakUnresolved)
                expected[size_t(at)] = kind == 1 ? JoinBreakAllowed : JoinBreakMandatory;
        for (uint32_t& join : expected)
            join = join == JoinBreakUnresolved ? uint32_t(JoinBreakNone) : join;
        expected.back() = JoinBreakMandatory;
        std::vector<int32_t> codes;
        for (int32_t klass : classes)
            codes.push_back(kBase + klass);
        GlyphBuffer* b = bufferOf(heap.get(), codes);
        analyzeLineBreaks(b, 0, b->count, &policy);
        ASSERT_EQ(breaksOf(b), expected) << testing::PrintToString(classes);
        glyphBufferDestroy(b);
    }
}

// What the break analysis writes: every record's attribute words and every
// join, nested groups' records after their group's.
std::vector<uint32_t> analysisWordsOf(const GlyphBuffer* b)
{
    std::vector<uint32_t> out;
    for (int32_t k = 0; k < b->count; ++k) {
        out.push_back(b->glyphs[k].attributes);
        out.push_back(b->glyphs[k].attributes2);
        if (const GlyphBuffer* nested = glyphBufferGroup(b, k)) {
            const std::vector<uint32_t> inner = analysisWordsOf(nested);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    for (int32_t k = 0; k <= b->count; ++k)
        out.push_back(b->charMap[k].high);
    return out;
}

// The policies classify an atom at a time in the analysis's one pass over
// the records (the space policy's one-record atoms below 0x80 from its
// table); without that operation they classify whole runs first. Both must
// write the same classes, squeezes and joins: French fixed spaces
// (which hold their neighbour's join), spaces inside longer atoms, runs cut
// by a group and a graphic, vertical records, East Asian punctuation.
TEST(TextBoundaries, PoliciesClassifyAtomsAsTheyClassifyRuns)
{
    struct Case {
        const char* locale;
        bool eastAsian;
        std::u16string text;
    };
    const Case cases[] = {
        { "fr", false,
            u"\u00AB texte \u00BB : oui ! non ; peut-\u00EAtre ? a\u0301 "
            u"b\tc\nd\u00A0e\u2028f\u000Bg\u000C\r\n" },
        { "en", false,
            u"The quick (brown) fox, $(a) 5%(b) 12.5% \u05E9\u05DC\u05D5\u05DD so\u00ADft \u0645\u0631 x" },
        { "ja", true,
            u"\u3053\u308C\u306F\u3001\u300C\u65E5\u672C\u8A9E\u300D\u3067\u3059\u3002 a\u2013b \u3000x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TestAllocator heap;
        FontStatus status = 0;
        const LocaleRecord* locale = localeFind(c.locale, 2);
        BreakPolicy* policy = c.eastAsian ? eaPolicyCreate(heap.get(), &status, locale)
                                          : spacePolicyCreate(heap.get(), &status, locale);
        ASSERT_NE(policy, nullptr);
        ASSERT_NE(policy->classifyAtom, nullptr);
        const auto analysed = [&](bool byAtom) {
            GlyphBuffer* b = bufferOf(heap.get(), test::codesOf(c.text));
            markAtoms(b, 0, b->count);
            for (int32_t k = 0; k < b->count; k += 5)
                b->glyphs[k].attributes = glyphBitsSet(b->glyphs[k].attributes, kGlyphRotation, 1);
            b->glyphs[9].attributes = glyphBitsSet(b->glyphs[9].attributes, kGlyphKind, GlyphKindGraphic);
            glyphBufferMakeGroup(b, 14, 17);
            const auto keep = policy->classifyAtom;
            if (!byAtom)
                policy->classifyAtom = nullptr;
            analyzeLineBreaks(b, 0, b->count, policy);
            policy->classifyAtom = keep;
            EXPECT_EQ(b->error, 0u);
            std::vector<uint32_t> words = analysisWordsOf(b);
            glyphBufferDestroy(b);
            return words;
        };
        EXPECT_EQ(analysed(true), analysed(false));
        policyDestroy(policy);
    }
}

// The space policy's table of one-record atoms answers as its classifyAtom
// does for every code point it holds, under both rules for spaces; the
// analysis takes the table's answer without asking.
TEST(TextBoundaries, AtomClassTableAnswersAsThePolicy)
{
    TestAllocator heap;
    struct Case {
        const char* name;
        int32_t asked;
    };
    // The soft hyphen is asked (the analysis gives it a line class of its
    // own); under French rules the space too, as its class looks at its
    // neighbours.
    const Case cases[] = { { "en", 1 }, { "fr", 2 } };
    for (const Case& c : cases) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        FontStatus status = 0;
        BreakPolicy* policy = spacePolicyCreate(heap.get(), &status, localeFind(name, 2));
        ASSERT_NE(policy, nullptr);
        ASSERT_NE(policy->atomClasses, nullptr);
        int32_t asked = 0;
        for (int32_t code = 0; code < kAtomClassCodes; ++code) {
            const uint8_t known = policy->atomClasses[code];
            if (known == kAtomClassAsk) {
                ++asked;
                continue;
            }
            GlyphBuffer* b = bufferOf(heap.get(), { code });
            ASSERT_EQ(b->count, 1);
            EXPECT_EQ(int32_t(known), policy->classifyAtom(policy, b, 0, 1, 0, 0))
                << "U+" << std::hex << code;
            glyphBufferDestroy(b);
        }
        EXPECT_EQ(asked, c.asked);
        policyDestroy(policy);
    }
}

} // namespace
} // namespace fontengine
