// text/fonts/tests/LineOutputTest.cpp
#include "text/fonts/LineOutput.h"
#include "text/fonts/tests/LineLayoutTestSupport.h"
#include "text/fonts/tests/LineVisitorLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fontengine {
namespace {

using namespace test;

// Checks how a line is walked out to a visitor, either directly by emitLine or from a LineStream
// that recordLine makes and replayLine plays back. Most tests build a short paragraph, alter glyph
// records or map flags by hand where a special case is needed, run the walk into a LineVisitorLog
// and compare glyph order, positions and cluster edges with worked values. The stream tests also
// look at the opcodes and at recordings cut short by failed allocations. A recorded stream belongs
// to the test, which frees it with the allocator the paragraph was built on.
std::vector<uint32_t> glyphOrder(const LineVisitorLog& log)
{
    std::vector<uint32_t> out;
    for (const LoggedGlyph& g : log.glyphs)
        out.push_back(g.glyph);
    return out;
}

TEST(LineOutput, RightToLeftTrailingSpacesStandAtTheLeft)
{
    SpacePolicyOf en("en");
    TestParagraph p(fontHeapAllocator(), u"\u05D0\u05D1\u05D2  ", en.policy, plainWidth, 1);
    LineVisitorLog log;
    // The content is [0, 3) and the line runs on to 5, so the spaces at 3 and 4 are trailing. At 5
    // points each they lie before the origin, at -10 and -5, and do not push the content along.
    emitLine(p.buffer, 0, 3, 5, &log.base);
    EXPECT_EQ(glyphOrder(log), (std::vector<uint32_t> { ' ', ' ', 0x5D2, 0x5D1, 0x5D0 }));
    EXPECT_EQ(log.glyphs[0].x, -10 * kPoint);
    EXPECT_EQ(log.glyphs[1].x, -5 * kPoint);
    EXPECT_EQ(log.glyphs[2].x, 0) << "the content starts at the line's origin";
    // The attribute changes at the content end: set on the first space at 3, clear on the last
    // letter at 2.
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 3, kGlyphTrailing), 1u);
    EXPECT_EQ(glyphBufferAttribute(p.buffer, 2, kGlyphTrailing), 0u);
}

TEST(LineOutput, EmbeddedRightToLeftTextIsReversed)
{
    SpacePolicyOf en("en");
    // One width for all characters makes the x of visual position i simply 10 * i points,
    // whichever character stands there.
    TestParagraph p(
        fontHeapAllocator(), u"abc\u05D0\u05D1\u05D2def", en.policy, [](char16_t) { return 10 * kPoint; });
    LineVisitorLog log;
    emitLine(p.buffer, 0, 9, 9, &log.base);
    EXPECT_EQ(glyphOrder(log), (std::vector<uint32_t> { 'a', 'b', 'c', 0x5D2, 0x5D1, 0x5D0, 'd', 'e', 'f' }));
    for (size_t i = 0; i < log.glyphs.size(); ++i)
        EXPECT_EQ(log.glyphs[i].x, int32_t(i) * 10 * kPoint) << i;
    // Clusters in visual order, each with its own offsets; the Hebrew ones
    // run from their logical end on the left to their start on the right.
    ASSERT_EQ(log.clusters.size(), 9u);
    // Visual position 3 holds the last Hebrew letter, which covers offsets 5 to 6 of the text, so
    // its left edge is 6 and its right edge 5.
    EXPECT_EQ(log.clusters[3].offsetLeft, 6);
    EXPECT_EQ(log.clusters[3].offsetRight, 5);
    EXPECT_EQ(log.clusters[3].level, 1);
    EXPECT_EQ(log.clusters[0].left, 0);
    EXPECT_EQ(log.clusters[8].right, 90 * kPoint);
    for (size_t i = 1; i < log.clusters.size(); ++i)
        EXPECT_EQ(log.clusters[i].left, log.clusters[i - 1].right) << "the edges meet";
}

TEST(LineOutput, ALigatureOverTwoAtomsSplitsItsExtent)
{
    SpacePolicyOf en("en");
    TestParagraph p(fontHeapAllocator(), u"fix", en.policy, plainWidth);
    // Ligating leaves two glyph records for three characters, yet the walk below must still report
    // three clusters.
    glyphBufferLigate(p.buffer, 0, 2, 0xFB01);
    ASSERT_EQ(p.buffer->count, 2);
    // The ligature gets the width of two plain letters, 20 points, so an even split between f and
    // i falls at 10.
    p.buffer->glyphs[0].advance = p.buffer->glyphs[0].extentAfter = 20 * kPoint;
    LineVisitorLog log;
    emitLine(p.buffer, 0, 2, 2, &log.base);
    ASSERT_EQ(log.clusters.size(), 3u);
    EXPECT_EQ(log.clusters[0].left, 0);
    EXPECT_EQ(log.clusters[0].right, 10 * kPoint);
    EXPECT_EQ(log.clusters[1].left, 10 * kPoint);
    EXPECT_EQ(log.clusters[1].right, 20 * kPoint);
    EXPECT_EQ(log.clusters[0].offsetRight, 1);
    EXPECT_EQ(log.clusters[1].offsetLeft, 1);
    EXPECT_EQ(log.clusters[1].offsetRight, 2);
    // The log sums marker flags; the ligature has a single inner boundary, between f and i.
    EXPECT_EQ(log.innerMarkers, 1);
}

TEST(LineOutput, ZeroWidthClustersWaitForTheMidpoint)
{
    SpacePolicyOf en("en");
    // a, a lone combining mark (its own atom after a space is impossible,
    // so the mark record is made an atom by hand), b.
    TestParagraph p(fontHeapAllocator(), u"a\u0301b", en.policy, plainWidth);
    // With this flag the mark is a cluster of its own, which puts a zero-width cluster between two
    // wide ones.
    p.buffer->charMap[1].low |= kMapAtomBoundary;
    p.buffer->glyphs[1].advance = p.buffer->glyphs[1].extentAfter = 0;
    LineVisitorLog log;
    emitLine(p.buffer, 0, 3, 3, &log.base);
    ASSERT_EQ(log.clusters.size(), 3u);
    EXPECT_EQ(log.clusters[0].right, 10 * kPoint);
    EXPECT_EQ(log.clusters[1].left, 10 * kPoint);
    EXPECT_EQ(log.clusters[1].right, 10 * kPoint);
    EXPECT_EQ(log.clusters[2].left, 10 * kPoint);
}

TEST(LineStream, ShortGlyphIndicesRideInTheOpcode)
{
    SpacePolicyOf en("en");
    struct Case {
        uint32_t glyph;
        bool shortForm;
    };
    // 236 and 237 stand on either side of the limit: 236 is the last index that fits into the
    // opcode byte, 237 the first that needs LineOpGlyph.
    for (const Case& c :
        { Case { 0, true }, Case { 236, true }, Case { 237, false }, Case { 60000, false } }) {
        TestParagraph p(fontHeapAllocator(), u"a", en.policy, plainWidth);
        p.buffer->glyphs[0].glyph = c.glyph;
        LineStream* s = recordLine(p.buffer, 0, 1, 1, 0);
        ASSERT_NE(s, nullptr);
        const uint8_t* begin = s->ops;
        const uint8_t* end = s->ops + s->opCount;
        // The range check comes first because the cast to a byte would wrap for a large index, and
        // the search could then hit an unrelated byte.
        const bool hasShort
            = c.glyph < kLineShortGlyphs && std::find(begin, end, uint8_t(LineOpShortGlyph + c.glyph)) != end;
        const bool hasLong = std::find(begin, end, uint8_t(LineOpGlyph)) != end;
        EXPECT_EQ(hasShort, c.shortForm) << c.glyph;
        EXPECT_EQ(hasLong, !c.shortForm) << c.glyph;
        EXPECT_EQ(s->ops[s->opCount - 1], LineOpEnd);
        LineVisitorLog log;
        replayLine(s, &log.base);
        ASSERT_EQ(log.glyphs.size(), 1u);
        EXPECT_EQ(log.glyphs[0].glyph, c.glyph);
        freeLineStream(fontHeapAllocator(), s);
    }
}

TEST(LineStream, ReplayGivesTheWalkItRecorded)
{
    SpacePolicyOf en("en");
    TestAllocator heap;
    // The buffer lives on the test's own allocator so that the loop at the end can make
    // allocations fail during recording.
    TestParagraph p(heap.get(), u"ab \u05D0\u05D1 cd\u0301 e", en.policy, plainWidth);
    // Client data and vertical offsets that change along the line.
    for (int32_t k = 0; k < p.buffer->count; ++k) {
        // The client data changes at every third glyph and the offset at every glyph, so the two
        // change at different places along the line.
        p.buffer->glyphs[k].clientData[0] = uint8_t(k / 3);
        glyphBufferSetExtra(p.buffer, k, &GlyphExtra::yOffset, k % 2 ? 100 : 0);
    }
    composeLine(p.buffer, 0, p.buffer->count, INT32_MAX, 1, 0, en.policy, nullptr, nullptr, nullptr, nullptr);
    LineVisitorLog walked;
    emitLine(p.buffer, 0, p.buffer->count, p.buffer->count, &walked.base);
    LineStream* s = recordLine(p.buffer, 0, p.buffer->count, p.buffer->count, 0);
    ASSERT_NE(s, nullptr);
    LineVisitorLog first;
    LineVisitorLog second;
    // Playing the stream twice shows that a replay does not use it up or alter it.
    replayLine(s, &first.base);
    replayLine(s, &second.base);
    EXPECT_EQ(first.calls, second.calls);
    EXPECT_EQ(first.calls, walked.calls);
    freeLineStream(heap.get(), s);
    // The same walk cut short by every allocation failure ends cleanly.
    for (int64_t fail = 0; fail < 12; ++fail) {
        // The limit is set relative to the allocations already made, so pass 0 aims at the next
        // one and pass 11 at the twelfth from here. A null stream is accepted; a stream that does
        // come back must be terminated and replayable.
        heap.failAfter = heap.allocations + fail;
        if (LineStream* cut = recordLine(p.buffer, 0, p.buffer->count, p.buffer->count, 0)) {
            EXPECT_EQ(cut->ops[cut->opCount - 1], LineOpEnd);
            LineVisitorLog log;
            replayLine(cut, &log.base);
            // A cut recording may lose calls, but may not give more than the full walk did.
            EXPECT_LE(log.calls.size(), walked.calls.size());
            freeLineStream(heap.get(), cut);
        }
        heap.failAfter = -1;
    }
}

TEST(LineOutput, AnUnmappedRecordIsAnError)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 'a' });
    LineVisitorLog log;
    // The record goes in as bufferOf made it, and the error is read from the buffer afterwards.
    emitLine(b, 0, 1, 1, &log.base);
    EXPECT_EQ(fontErrorKind(glyphBufferError(b)), FontErrorBadArgument);
    glyphBufferDestroy(b);
}

} // namespace
} // namespace fontengine
