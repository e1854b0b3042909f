// text/fonts/tests/ParagraphAnalysisTest.cpp
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/UnicodeData.h"
#include "text/fonts/tests/TextLayoutTestSupport.h"
#include "text/fonts/tests/UnicodeTestFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using test::bufferOf;
using test::TestAllocator;

// Glyph k stands for character k of the list given to bufferOf as long as no group was made, so
// the result compares directly with a literal list. The levels inside a group are read by passing
// the group's own buffer.
std::vector<uint32_t> levelsOf(const GlyphBuffer* b)
{
    std::vector<uint32_t> out;
    for (int32_t k = 0; k < b->count; ++k)
        out.push_back(glyphBitsGet(b->glyphs[k].attributes, kGlyphLevel));
    return out;
}

constexpr int32_t kAlef = 0x5D0, kBet = 0x5D1, kArabicAlef = 0x627;
constexpr int32_t kLRE = 0x202A, kRLE = 0x202B, kPDF = 0x202C, kLRO = 0x202D;
constexpr int32_t kFSI = 0x2068, kPDI = 0x2069;

TEST(ParagraphAnalysis, Levels)
{
    // A base level of -1 lets the analysis find the paragraph level from the first strong
    // character; 0 and 1 fix it. The levels list has one entry for each code, formatting
    // characters included, while paragraphOdd is one value that each glyph of the text must carry.
    struct Case {
        const char* name;
        int32_t baseLevel;
        std::vector<int32_t> codes;
        std::vector<uint32_t> levels;
        uint32_t paragraphOdd;
    };
    // The digits show the usual path: Alef is the first strong character, so the paragraph is at
    // 1, and European digits at an odd level go up to 2 while the spaces stay at 1. LRO at level 0
    // opens the next even level, 2, and makes the Hebrew count as L, so it stays at 2. For
    // brackets around a Latin letter between Hebrew letters, the content is against the paragraph
    // but so is the text before it to the content, so the brackets stay at 1 and only the letter
    // goes to 2.
    const Case cases[] = {
        { "Latin, detected", -1, { 0x61, 0x20, 0x62 }, { 0, 0, 0 }, 0 },
        { "Hebrew with digits", -1, { kAlef, 0x20, 0x31, 0x32, 0x20, kBet }, { 1, 1, 2, 2, 1, 1 }, 1 },
        { "LRO..PDF makes Hebrew left-to-right", 0, { kLRO, kAlef, kBet, kPDF }, { 0, 2, 2, 0 }, 0 },
        { "an FSI opening with Arabic is odd", 0, { 0x61, kFSI, kArabicAlef, 0x62, kPDI, 0x63 },
            { 0, 0, 1, 2, 0, 0 }, 0 },
        { "a PDI without an initiator changes nothing", 0, { 0x61, kPDI, 0x62 }, { 0, 0, 0 }, 0 },
        { "brackets take the direction inside them", 1, { 0x61, 0x20, 0x28, 0x62, 0x29, 0x20, 0x63 },
            { 2, 2, 2, 2, 2, 2, 2 }, 1 },
        { "brackets around Hebrew in Latin context", 1, { kAlef, 0x20, 0x28, 0x61, 0x29, 0x20, kBet },
            { 1, 1, 1, 2, 1, 1, 1 }, 1 },
        { "trailing spaces take the paragraph level", 1, { 0x61, 0x20, 0x20 }, { 2, 1, 1 }, 1 },
    };
    TestAllocator heap;
    for (const Case& c : cases) {
        GlyphBuffer* b = bufferOf(heap.get(), c.codes, c.baseLevel);
        analyzeText(b, 0, b->count);
        EXPECT_EQ(b->error, 0u) << c.name;
        // Comparing whole vectors also catches a glyph count that differs from the number of
        // codes.
        EXPECT_EQ(levelsOf(b), c.levels) << c.name;
        for (int32_t k = 0; k < b->count; ++k)
            EXPECT_EQ(glyphBitsGet(b->glyphs[k].attributes, kGlyphParagraphOdd), c.paragraphOdd) << c.name;
        glyphBufferDestroy(b);
    }
}

// The same failing allocator is used for two texts: Latin must not notice it, Hebrew must report
// it. Together they show both that the shortcut is taken and that the longer path survives a lack
// of memory.
TEST(ParagraphAnalysis, LatinOnlyTextSkipsTheBidiSteps)
{
    // A failing allocator shows that no paragraph arrays are asked for.
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x61, 0x62, 0x63 }, -1);
    // Set only after bufferOf, which allocates too: with the limit equal to the allocations made
    // so far, the very next request fails.
    heap.failAfter = heap.allocations;
    analyzeText(b, 0, b->count);
    EXPECT_EQ(b->error, 0u);
    EXPECT_EQ(levelsOf(b), (std::vector<uint32_t> { 0, 0, 0 }));
    // Analysis went on: atoms and scripts are there.
    EXPECT_TRUE(b->charMap[1].low & kMapAtomBoundary);
    EXPECT_EQ(glyphBitsGet(b->glyphs[0].attributes2, kGlyphScript), 35u);

    // Hebrew needs the arrays: their failure is reported, levels stay 0
    // and the boundary analyses still run.
    heap.failAfter = -1;
    // The limit is off again at this point, or this second buffer could not be built.
    GlyphBuffer* h = bufferOf(heap.get(), { kAlef, kBet }, -1);
    heap.failAfter = heap.allocations;
    analyzeText(h, 0, h->count);
    // Only the kind is compared, so the test does not depend on what else the error word holds.
    EXPECT_EQ(fontErrorKind(h->error), FontErrorNoMemory);
    EXPECT_EQ(levelsOf(h), (std::vector<uint32_t> { 0, 0 }));
    EXPECT_TRUE(h->charMap[1].low & kMapAtomBoundary);
    heap.failAfter = -1;
    glyphBufferDestroy(b);
    glyphBufferDestroy(h);
}

TEST(ParagraphAnalysis, EmbeddingsStopAtTheMaximumDepth)
{
    // 126 nested embeddings, alternately RLE and LRE: the levels climb one
    // at a time to 125; the 126th overflows, and its PDF is matched against
    // the overflow count first, so the next PDF still closes level 125.
    std::vector<int32_t> codes;
    // Alternating the two kinds makes each step climb by exactly one: RLE takes the next odd level
    // and LRE the next even one. The last RLE, at i = 124, reaches 125; the LRE at i = 125 would
    // need 126 and overflows. Embeddings of one kind would climb by two and overflow much sooner.
    for (int32_t i = 0; i < 126; ++i)
        codes.push_back(i % 2 == 0 ? kRLE : kLRE);
    codes.push_back(0x61); // at 125
    codes.push_back(kPDF); // the overflow one
    codes.push_back(0x62); // still 125
    codes.push_back(kPDF); // closes 125
    codes.push_back(0x63); // at 124
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), codes, 0);
    analyzeText(b, 0, b->count);
    // The 126 embedding codes fill indexes 0 to 125, so the three letters are at 126, 128 and 130,
    // with a PDF between each two.
    const std::vector<uint32_t> levels = levelsOf(b);
    // 125 is odd: the letters there are L at an odd level, so they gain 1
    // to 126, beyond which no level goes.
    EXPECT_EQ(levels[126], 126u);
    EXPECT_EQ(levels[128], 126u);
    // Level 124 is even, so an L there keeps it.
    EXPECT_EQ(levels[130], 124u);
    glyphBufferDestroy(b);
}

TEST(ParagraphAnalysis, BracketPairingStopsAtSixtyFourOpenBrackets)
{
    // In a right-to-left paragraph, b ( ... ( a ): the closing bracket pairs
    // with the last opening one and takes the direction of the b before
    // it; with one opening bracket more the pairing stops, and the bracket
    // is a plain neutral between a and the paragraph's end.
    TestAllocator heap;
    // The two counts lie on either side of the limit: the bidi algorithm's bracket stack holds 63
    // entries, and a 64th opening bracket ends the pairing for the whole run.
    for (int32_t open : { 63, 64 }) {
        std::vector<int32_t> codes { 0x62 };
        codes.insert(codes.end(), size_t(open), 0x28);
        codes.push_back(0x61);
        codes.push_back(0x29);
        GlyphBuffer* b = bufferOf(heap.get(), codes, 1);
        analyzeText(b, 0, b->count);
        // The last glyph is the closing bracket. Level 2 means it became L and was raised from the
        // odd paragraph level; level 1 means it kept the paragraph's own direction.
        EXPECT_EQ(glyphBitsGet(b->glyphs[b->count - 1].attributes, kGlyphLevel), open == 63 ? 2u : 1u)
            << open;
        glyphBufferDestroy(b);
    }
}

TEST(ParagraphAnalysis, ParagraphsAndQueries)
{
    TestAllocator heap;
    // Three paragraphs at indexes 0 to 2, 3 to 6 and 7. The returned end is exclusive and includes
    // the separator: from 0 it is 3, past both CR and LF, and from 3 it runs over the CR at 4 to
    // 7, just past U+2029.
    GlyphBuffer* b = bufferOf(heap.get(), { kAlef, 0x0D, 0x0A, 0x61, 0x0D, 0x62, 0x2029, 0x63 }, -1);
    EXPECT_EQ(paragraphEnd(b, 0, 8), 3) << "after CR LF";
    EXPECT_EQ(paragraphEnd(b, 3, 8), 7) << "a lone CR ends nothing";
    // One call covers all the paragraphs, yet with base level -1 each finds its own: Alef makes
    // the first odd and the Latin letter at index 3 makes the second even.
    analyzeText(b, 0, b->count);
    EXPECT_EQ(glyphBitsGet(b->glyphs[0].attributes, kGlyphParagraphOdd), 1u);
    EXPECT_EQ(glyphBitsGet(b->glyphs[3].attributes, kGlyphParagraphOdd), 0u);
    glyphBufferDestroy(b);

    // With this flag on the allocator the text is a single paragraph whatever separators it holds,
    // so the line feed at index 1 does not end it. The conformance tests below rely on the same
    // flag.
    TestAllocator oneParagraph(true);
    b = bufferOf(oneParagraph.get(), { 0x61, 0x0A, 0x62 });
    EXPECT_EQ(paragraphEnd(b, 0, 3), 3);
    glyphBufferDestroy(b);

    // The Latin letter at index 2 comes first but lies between FSI and PDI, so the search passes
    // on to Alef at 4. The isolate's end is given as the index of the PDI itself, and a range with
    // no strong character, here the lone space, gives -1.
    b = bufferOf(heap.get(), { 0x20, kFSI, 0x61, kPDI, kAlef });
    EXPECT_EQ(firstStrongDirection(b, 0, 5), 1) << "isolate contents are skipped";
    EXPECT_EQ(matchingIsolateEnd(b, 1, 5), 3);
    EXPECT_EQ(firstStrongDirection(b, 0, 1), -1);
    glyphBufferDestroy(b);
}

TEST(ParagraphAnalysis, GroupsAreSearchedInside)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x20, kAlef, kBet, 0x61 }, -1);
    // Glyphs 1 and 2 become one group glyph at index 1, so the buffer shrinks from four glyphs to
    // three and the Latin letter moves from index 3 to 2.
    glyphBufferMakeGroup(b, 1, 3);
    // The only Hebrew is inside the group and stands before the Latin letter, so 1 can come only
    // from a search that enters the group.
    EXPECT_EQ(firstStrongDirection(b, 0, b->count), 1);
    analyzeText(b, 0, b->count);
    GlyphBuffer* group = glyphBufferGroup(b, 1);
    EXPECT_EQ(glyphBitsGet(b->glyphs[1].attributes, kGlyphLevel), 1u) << "a group gets the paragraph level";
    EXPECT_EQ(levelsOf(group), (std::vector<uint32_t> { 1, 1 }));
    EXPECT_EQ(glyphBitsGet(b->glyphs[2].attributes, kGlyphLevel), 2u);
    glyphBufferDestroy(b);
}

// One character of each bidi class, for the class-sequence test file.
int32_t representative(const std::string& name)
{
    // One character can stand for a whole class because the bidi rules look at the class alone,
    // with paired brackets as the exception. ON is therefore an exclamation mark, which keeps
    // bracket pairing out of these lines.
    static const std::pair<const char*, int32_t> table[] = {
        { "L", 0x61 },
        { "R", kAlef },
        { "AL", kArabicAlef },
        { "EN", 0x31 },
        { "ES", 0x2B },
        { "ET", 0x24 },
        { "AN", 0x661 },
        { "CS", 0x2C },
        { "NSM", 0x300 },
        { "BN", 0xAD },
        { "B", 0x2029 },
        { "S", 0x09 },
        { "WS", 0x20 },
        { "ON", 0x21 },
        { "LRE", kLRE },
        { "RLE", kRLE },
        { "PDF", kPDF },
        { "LRO", kLRO },
        { "RLO", 0x202E },
        { "LRI", 0x2066 },
        { "RLI", 0x2067 },
        { "FSI", kFSI },
        { "PDI", kPDI },
    };
    for (const auto& [n, code] : table)
        if (name == n)
            return code;
    // No code point is negative, so an unknown class name cannot pass for a real character.
    return -1;
}

// Levels of the analysis against a line's expected levels ("x" for the
// characters that take no level).
bool levelsMatch(const GlyphBuffer* b, const std::vector<std::string>& expected)
{
    // A wrong count is a mismatch, and testing it first keeps the loop within the expected list.
    if (expected.size() != size_t(b->count))
        return false;
    // The x test must precede std::stoul, which throws on text that is not a number.
    for (int32_t k = 0; k < b->count; ++k)
        if (expected[size_t(k)] != "x"
            && std::stoul(expected[size_t(k)]) != glyphBitsGet(b->glyphs[k].attributes, kGlyphLevel))
            return false;
    return true;
}

TEST(ParagraphAnalysis, BidiTestLines)
{
    const std::string path = std::string(test::unicodeDataDir()) + "/BidiTest.txt";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed (unicode-data)";
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> levels;
    TestAllocator heap(true); // a line is one paragraph, B inside it
    int32_t number = 0;
    int32_t checked = 0;
    int32_t failed = 0;
    while (std::getline(in, line)) {
        ++number;
        // A levels line holds for all the data lines up to the next one, so it is kept across
        // iterations. It has to be recognised before the test below, which drops all lines that
        // begin with @.
        if (line.rfind("@Levels:", 0) == 0) {
            levels = test::words(line.substr(8));
            continue;
        }
        if (line.empty() || line[0] == '#' || line[0] == '@')
            continue;
        const std::vector<std::string> fields = test::splitFields(line, ';');
        if (fields.size() < 2)
            continue;
        std::vector<int32_t> codes;
        for (const std::string& name : test::words(fields[0]))
            codes.push_back(representative(name));
        // The field is a set of bits that pick entries of bases: 1 for detection, 2 for
        // left-to-right, 4 for right-to-left. A value of 3, for example, runs the line with base
        // levels -1 and 0.
        const int32_t directions = std::stoi(fields[1]);
        const int32_t bases[] = { -1, 0, 1 };
        for (int32_t bit = 0; bit < 3; ++bit) {
            if (!(directions & (1 << bit)))
                continue;
            GlyphBuffer* b = bufferOf(heap.get(), codes, bases[bit]);
            analyzeText(b, 0, b->count);
            ++checked;
            // The increment runs only on a mismatch, so failed counts them all while just the
            // first ten are printed.
            if (!levelsMatch(b, levels) && ++failed <= 10)
                ADD_FAILURE() << "BidiTest.txt:" << number << " base " << bases[bit] << ": " << fields[0];
            glyphBufferDestroy(b);
        }
    }
    ::testing::Test::RecordProperty("checked", checked);
    // Without this lower bound a truncated file, or parsing that skips its lines, would pass with
    // nothing checked.
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(failed, 0) << "of " << checked;
}

// Lines that rest on what came after 7.0: characters unassigned in 7.0,
// and a nonspacing mark after a bracket (boundary neutrals between them
// aside), which since 8.0 takes the bracket's resolved direction (N0).
bool usesLaterBidiRules(const std::vector<int32_t>& codes)
{
    int32_t lastKept = -1; // the last character X9 keeps
    for (int32_t c : codes) {
        // An unassigned character settles the matter at once, wherever it stands in the line.
        if (uniGeneralCategory(c) == UniCn)
            return true;
        const int32_t klass = uniBidiClass(c);
        // For an opening bracket, a soft hyphen and U+0300, the soft hyphen is BN and leaves
        // lastKept on the bracket, so the mark is found to follow it. With a letter in place of
        // the soft hyphen lastKept moves on and the line is kept.
        if (klass == BidiNSM && lastKept >= 0 && uniBracketPair(lastKept) != 0)
            return true;
        if (klass != BidiBN)
            lastKept = c;
    }
    return false;
}

TEST(ParagraphAnalysis, BidiCharacterTestLines)
{
    const std::string path = std::string(test::unicodeDataDir()) + "/BidiCharacterTest.txt";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed (unicode-data)";
    std::ifstream in(path);
    std::string line;
    TestAllocator heap(true);
    int32_t number = 0;
    int32_t checked = 0;
    int32_t failed = 0;
    while (std::getline(in, line)) {
        // Counted before anything is skipped, so the number in a message is the line's place in
        // the file.
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = test::splitFields(line, ';');
        if (fields.size() < 4)
            continue;
        std::vector<int32_t> codes;
        for (const std::string& hex : test::words(fields[0]))
            codes.push_back(int32_t(std::stoul(hex, nullptr, 16)));
        // Lines left out here do not add to checked, so the lower bound at the end is on lines
        // really compared.
        if (usesLaterBidiRules(codes))
            continue;
        const int32_t direction = std::stoi(fields[1]);
        // The file writes 2 for a detected direction, where the buffer takes -1; 0 and 1 mean the
        // same in both.
        GlyphBuffer* b = bufferOf(heap.get(), codes, direction == 2 ? -1 : direction);
        analyzeText(b, 0, b->count);
        ++checked;
        const uint32_t paragraphOdd
            = b->count ? glyphBitsGet(b->glyphs[0].attributes, kGlyphParagraphOdd) : 0;
        // Glyphs keep only whether the paragraph level is odd, so the expected level is reduced to
        // its lowest bit before the comparison.
        if ((!levelsMatch(b, test::words(fields[3])) || paragraphOdd != uint32_t(std::stoi(fields[2]) & 1))
            && ++failed <= 10)
            ADD_FAILURE() << "BidiCharacterTest.txt:" << number << ": " << fields[0];
        glyphBufferDestroy(b);
    }
    ::testing::Test::RecordProperty("checked", checked);
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(failed, 0) << "of " << checked;
}

} // namespace
} // namespace fontengine
