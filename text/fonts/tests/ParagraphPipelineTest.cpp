// text/fonts/tests/ParagraphPipelineTest.cpp
//
// Paragraphs of every script the fixture font has, through the whole
// pipeline: fill, analyse, find breaks, shape, then compose, walk and record
// every line at several widths.
#include "text/fonts/FontInstance.h"
#include "text/fonts/LineOutput.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/tests/FontTestSupport.h"
#include "text/fonts/tests/LineLayoutTestSupport.h"
#include "text/fonts/tests/LineVisitorLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fontengine {
namespace {

using namespace test;

// One sample paragraph. The locale goes both to the break policy and to each glyph, eastAsian
// picks which kind of policy is created, and a base level of -1 leaves the direction to be
// detected.
struct Text {
    const char* name;
    std::u16string text;
    const char* locale;
    bool eastAsian;
    int32_t baseLevel;
};

// All the characters lie in the Basic Multilingual Plane, so each is one UTF-16 unit and the
// text's size is also its number of codes. The coverage count in the test is sized by it.
const Text kTexts[] = {
    { "Latin with ligatures and a tab", u"office fine\tfit ofi affine final, the quick brown fox jumps 12.5",
        "en", false, 0 },
    { "Latin and Hebrew", u"one two \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD three", "en", false,
        0 },
    { "Hebrew paragraph", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD abc \u05D0\u05D1\u05D2  ", "he",
        false, 1 },
    { "Arabic and Latin", u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 word",
        "ar", false, -1 },
    { "Thai",
        u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A "
        u"\u0E01\u0E34\u0E19\u0E02\u0E49\u0E32\u0E27",
        "th", false, 0 },
    { "Han and kana", u"\u4E00\u4E8C\u4E09\u3001\u56DB\u4E94\u3002\u3042\u3044\u3046abc \u4E03\u516B", "ja",
        true, 0 },
    { "mixed", u"ab \u05D0\u05D1 \u0645\u0631 \u0E01\u0E34 \u4E00\u3002 office\n\u05D2\u05D3 fi", "en", false,
        0 },
    // Letter spacing (Thai) and pair rules (East Asian) measure every
    // boundary, across the direction changes too.
    { "mixed, letter-spaced", u"ab \u05D0\u05D1\u05D2 cd \u0645\u0631 \u0E01\u0E34 \u4E00\u3002 of\u05D3fi",
        "th", false, 1 },
    { "mixed, East Asian", u"\u4E00\u300C\u05D0\u05D1\u300D\u4E8C abc\u3001\u0645\u0631 \u3042\u3002", "ja",
        true, 0 },
};

// Owns a buffer that has gone through every step before composition. It must not be copied, since
// each copy would destroy the same buffer.
struct ShapedParagraph {
    GlyphBuffer* buffer;
    ShapedParagraph(FontInstance* font, const Text& t, BreakPolicy* policy)
    {
        buffer = bufferOf(fontHeapAllocator(), codesOf(t.text), t.baseLevel);
        // Font, size and locale are set on each glyph before the analyses, because shaping and the
        // choice of breaks are to work from them.
        for (int32_t k = 0; k < buffer->count; ++k) {
            buffer->glyphs[k].font = font;
            buffer->glyphs[k].fontSize = 12 * kPoint;
            buffer->glyphs[k].payload = const_cast<LocaleRecord*>(localeOf(t.locale));
        }
        // The order is fixed: levels first, then breaks, then shaping of the analysed text. The
        // count is read anew for each call instead of being kept from before the first step.
        analyzeText(buffer, 0, buffer->count);
        analyzeLineBreaks(buffer, 0, buffer->count, policy);
        shapeRuns(buffer, 0, buffer->count, nullptr, 0);
    }
    ~ShapedParagraph() { glyphBufferDestroy(buffer); }
};

// A break opportunity inside the line. A tab that found no stop allows a
// break before itself only once it has been measured, so the join before a
// tab does not count.
bool opportunityInside(const GlyphBuffer* b, int32_t start, int32_t end)
{
    // The join at k lies before glyph k, so the scan starts after the line's first glyph and stops
    // short of end: those two joins are the line's own borders. For a line from 4 to 8 it looks at
    // 5, 6 and 7. Positions within a cluster are passed over, and comparing with at least
    // JoinBreakAllowed also takes in the values above it.
    for (int32_t k = start + 1; k < end; ++k)
        if ((b->charMap[k].low & kMapClusterStart) && glyphBufferJoin(b, k, kJoinBreak) >= JoinBreakAllowed
            && glyphBufferAttribute(b, k, kGlyphBreakClass) != BreakClassTab)
            return true;
    return false;
}

// Each text is composed under both justification modes, five widths and both settings of
// fitSomething. The lines must follow one another without gaps, each text offset must be visited
// once, and a recorded line must replay the same calls as a direct walk.
TEST(ParagraphPipeline, EveryCharacterLandsInOneLineAndReplaysAsWalked)
{
    OpenFont f(readFile(fixturePath("layout-paragraph.ttf")));
    ASSERT_TRUE(f.font) << f.status;
    for (const Text& t : kTexts) {
        for (int32_t mode : { JustifyNone, JustifyAllButLast }) {
            FontStatus status = 0;
            // One policy serves all the widths of a text and mode and is destroyed after them, so
            // the justification mode has to be set before the first composition.
            BreakPolicy* policy = t.eastAsian
                ? eaPolicyCreate(fontHeapAllocator(), &status, localeOf(t.locale))
                : spacePolicyCreate(fontHeapAllocator(), &status, localeOf(t.locale));
            policySetLineJustification(policy, mode);
            // With 12-point type, 5 points is too narrow for many single glyphs and forces
            // overflow, while the larger widths give lines of several words.
            for (int32_t width : { 5, 30, 60, 120, 400 }) {
                for (bool fitSomething : { true, false }) {
                    SCOPED_TRACE(testing::Message() << t.name << ", mode " << mode << ", width " << width
                                                    << (fitSomething ? ", fitSomething" : ""));
                    // Built anew for each combination, because composition writes its results into
                    // the buffer and a second width would start from the first one's changes.
                    ShapedParagraph p(f.font, t, policy);
                    GlyphBuffer* b = p.buffer;
                    TestTabs tabs;
                    const std::vector<Line> lines
                        = composeAll(b, width * kPoint, policy, &tabs.base, nullptr, nullptr, fitSomething);
                    ASSERT_EQ(glyphBufferError(b), 0u);
                    ASSERT_FALSE(lines.empty());
                    // Counts how often each text offset is reached by a walked cluster, over all
                    // lines of the paragraph.
                    std::vector<int32_t> covered(t.text.size(), 0);
                    int32_t expectedStart = 0;
                    for (const Line& line : lines) {
                        const LineResult& r = line.result;
                        EXPECT_EQ(line.start, expectedStart);
                        // Each line must take at least one glyph. This one is fatal because the
                        // checks below need a line that is not empty.
                        ASSERT_GT(r.lineEnd, line.start);
                        expectedStart = r.lineEnd;
                        // Overflow is allowed only when the line had no earlier place to break.
                        // The search ends at contentEnd, so what lies from there to lineEnd is not
                        // held against the line.
                        if (r.finalWidth > width * kPoint) {
                            EXPECT_FALSE(opportunityInside(b, line.start, r.contentEnd))
                                << "a line overflows only where nothing shorter could end it, at "
                                << line.start;
                        }
                        // What composition wrote adds up to the width it reports.
                        const std::vector<int32_t> pen = penPositions(b, line.start, r.contentEnd);
                        // The tolerance grows with the line: two units for each glyph plus two, so
                        // ten glyphs may differ by 22 units.
                        EXPECT_NEAR(
                            double(pen.back()), double(r.finalWidth), 2.0 * (r.contentEnd - line.start) + 2)
                            << "line at " << line.start;
                        LineVisitorLog walked;
                        emitLine(b, line.start, r.contentEnd, r.lineEnd, &walked.base);
                        // A cluster's left offset can be larger than its right one, so the two are
                        // put in order first. Offsets 5 and 3 cover the characters 3 and 4, just
                        // as 3 and 5 would.
                        for (const LoggedCluster& c : walked.clusters)
                            for (int32_t o = std::min(c.offsetLeft, c.offsetRight);
                                 o < std::max(c.offsetLeft, c.offsetRight); ++o)
                                if (o >= 0 && size_t(o) < covered.size())
                                    ++covered[size_t(o)];
                        // Recorded with the same range as the walk above, so any difference in the
                        // two call logs comes from recording or replaying.
                        LineStream* s = recordLine(b, line.start, r.contentEnd, r.lineEnd, 0);
                        ASSERT_NE(s, nullptr);
                        LineVisitorLog replayed;
                        replayLine(s, &replayed.base);
                        EXPECT_EQ(replayed.calls, walked.calls);
                        freeLineStream(fontHeapAllocator(), s);
                    }
                    // Together with the check on each start, this shows that the lines cover the
                    // buffer to its end.
                    EXPECT_EQ(expectedStart, b->count);
                    // A count of 0 means a character was lost and 2 that it was visited twice, for
                    // instance at the border of two lines or of two directions.
                    for (size_t o = 0; o < covered.size(); ++o)
                        EXPECT_EQ(covered[o], 1) << "text offset " << o;
                    // Asked again because walking and recording ran after the first check and may
                    // set the error too.
                    EXPECT_EQ(glyphBufferError(b), 0u);
                }
            }
            policyDestroy(policy);
        }
    }
}

} // namespace
} // namespace fontengine
